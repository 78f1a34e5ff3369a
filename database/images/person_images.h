#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A person's photo and signature, stored once per person in "Images" as
// JPEG (quality 70) with small thumbnails for lists: photo 48 x 64,
// signature 48 x 12, on white, aspect kept, at the top left.
namespace vantix::database {

class DbConnection;
class RowBuffer;

inline constexpr int kStoredJpegQuality = 70;
// The thumbnail of a picture in a box of the given size.
QImage MakeThumbnail(const QImage &picture, int width, int height);

// Writes the given non-empty JPEG streams into the person's row (created
// when missing), stamping PhotoDate / SignatureDate. False when nothing was
// given or on error (LastDbError set).
bool WritePersonImages(DbConnection &connection, qint64 personId, const QByteArray &photo,
                       const QByteArray &signature, const QByteArray &signatureMini,
                       const QByteArray &photoMini);
// Encodes the pictures (either may be null) and their thumbnails.
bool SavePersonImages(DbConnection &connection, qint64 personId, const QImage *photo,
                      const QImage *signature);
// Image files re-encoded as JPEG (no thumbnails); unreadable files count as missing.
bool SavePersonImageFiles(DbConnection &connection, qint64 personId, const QString &photoFile,
                          const QString &signatureFile);
// Contents of blob columns of another source (null = not given).
bool CopyPersonImageBlobs(DbConnection &connection, qint64 personId, const QByteArray &photoBlob,
                          const QByteArray &signatureBlob);
// what 1 deletes the row, 2 clears the photo, 3 the signature (the row goes
// when the other picture is missing too). True when done or when the person
// has no row; false on error (LastDbError set).
bool DeletePersonImages(DbConnection &connection, qint64 personId, int what);
// The stored JPEG data unchanged; see the rules of the card database.
bool ReadPersonImageStreams(DbConnection &connection, qint64 personId, QByteArray *photo,
                            QByteArray *signature);
// The stored photo and signature bytes as they are (empty when missing);
// false only on error. The card editor keeps them to tell at its save
// whether another workstation changed the pictures meanwhile.
bool ReadPersonPictureBytes(DbConnection &connection, qint64 personId, QByteArray *photo, QByteArray *signature);
// Inside the caller's transaction: locks the person's row and compares
// each given picture with what is stored now, exactly. 1 all the same,
// 0 one differs, -1 on error (LastDbError set).
int PersonPicturesUnchanged(DbConnection &connection, qint64 personId, const QByteArray *photo,
                            const QByteArray *signature);
// What a read of a person's pictures found: a photo, none (no row, a null
// or undecodable photo), or nothing known because the read failed
// (LastDbError set): a print tells the last apart from the second.
enum class PersonPictures { Photo, NoPhoto, Failed };
// The pictures decoded; cleared when missing and when the read failed.
PersonPictures ReadPersonImages(DbConnection &connection, qint64 personId, QImage *photo, QImage *signature);
// The same; true when a photo was loaded (false alike for none and a failure).
bool LoadPersonImages(DbConnection &connection, qint64 personId, QImage *photo, QImage *signature);
bool LoadRecordPersonImages(DbConnection &connection, const RowBuffer &dataset, QImage *photo,
                            QImage *signature);

// One blob column of a buffer's current row: written from bytes (the row
// must be editing), read whole (false for NULL or an unknown column), or
// decoded as a JPEG picture.
bool WriteBlobFromStream(const QString &column, RowBuffer &query, const QByteArray &stream);
bool ReadBlobToStream(const QString &column, const RowBuffer &query, QByteArray &stream);
bool LoadBlobImage(const QString &column, const RowBuffer &query, QImage &image);

} // namespace vantix::database

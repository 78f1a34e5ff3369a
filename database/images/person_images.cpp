/*
 * Stores, reads and deletes a person's photo and signature in the Images table, one row per
 * PersonID, with the full JPEG pictures, small thumbnails and the time each picture was stored.
 * Every call looks up the quoted table and column names through the connection (imageNames).
 * Statements go through runImageSql, which records a failure with SetLastDbError.
 * WritePersonImages is the only writer: the Save and Copy functions turn their input into bytes
 * and pass them to it. The readers select the two full picture columns and decode them as JPEG.
 * The last helpers move bytes between a RowBuffer column and a byte array.
 */
#include "database/images/person_images.h"

#include "database/connection/db_connection.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "foundation/format_settings.h"
#include "foundation/graphics/image_resample.h"
#include "layout/images/image_save.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QSqlQuery>

namespace vantix::database {

namespace {

// A null image gives an empty array, and WritePersonImages leaves the matching column unchanged
// when it gets an empty array.
QByteArray jpegOf(const QImage &image)
{
    if (image.isNull())
        return {};
    QBuffer buffer;
    layout::EncodeBitmapAsJpeg(image, kStoredJpegQuality, buffer);
    return buffer.data();
}

struct ImageNames
{
    QString table, person, photo, photoMini, photoDate, signature, signatureMini, signatureDate;
};

// Returns nullopt when the table or any of its seven columns cannot be quoted. Most callers treat
// this as a failure, and ReadPersonImages uses the catalogue error to tell the cases apart.
std::optional<ImageNames> imageNames(DbConnection &c)
{
    const QString t = QStringLiteral("Images");
    ImageNames n;
    const std::pair<QString *, const char *> all[] = {{&n.person, "PersonID"},
                                                      {&n.photo, "Photo"},
                                                      {&n.photoMini, "PhotoMini"},
                                                      {&n.photoDate, "PhotoDate"},
                                                      {&n.signature, "Signature"},
                                                      {&n.signatureMini, "SignatureMini"},
                                                      {&n.signatureDate, "SignatureDate"}};
    const auto table = c.quotedTable(t);
    if (!table)
        return std::nullopt;
    n.table = *table;
    for (const auto &[target, name] : all) {
        const auto column = c.quotedColumn(t, QString::fromLatin1(name));
        if (!column)
            return std::nullopt;
        *target = *column;
    }
    return n;
}

// Binds values by position, in the order given. When out is passed, the caller can step through
// the result rows afterwards. On any failure the driver error and the statement text are recorded.
bool runImageSql(DbConnection &c, const QString &sql, const QVariantList &values, QSqlQuery *out = nullptr)
{
    QSqlQuery local(c.database());
    QSqlQuery &q = out ? *out : local;
    if (!q.prepare(sql)) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        SetLastDbError(q.lastError(), sql);
        return false;
    }
    return true;
}

QVariant blob(const QByteArray &bytes)
{
    return QVariant(bytes);
}

} // namespace

// Fits the picture inside the box, keeping its aspect ratio, and draws it at the top left on
// white. For example, an 800x600 picture in 48x64 becomes 48x36, with white below it. expandedTo
// keeps very thin pictures drawable: 1000x1 in 48x12 scales to 48x0, which becomes 48x1. A null or
// empty picture gives plain white.
QImage MakeThumbnail(const QImage &picture, int width, int height)
{
    QImage thumb(width, height, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return thumb;
    const QSize fitted = picture.size().scaled(width, height, Qt::KeepAspectRatio);
    QImage scaled(fitted.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    ResampleBitmap(picture.convertToFormat(QImage::Format_RGB32), scaled, -1);
    QPainter painter(&thumb);
    painter.drawImage(0, 0, scaled);
    return thumb;
}

// Returns false when all four arrays are empty. Otherwise it works inside one transaction: it
// creates the person's row if it is missing, then updates only the columns whose bytes are
// non-empty. Each full picture also sets its date, while a thumbnail alone leaves the dates
// unchanged. A failing step returns before the commit.
bool WritePersonImages(DbConnection &connection, qint64 personId, const QByteArray &photo,
                       const QByteArray &signature, const QByteArray &signatureMini,
                       const QByteArray &photoMini)
{
    if (photo.isEmpty() && signature.isEmpty() && signatureMini.isEmpty() && photoMini.isEmpty())
        return false;
    const auto n = imageNames(connection);
    if (!n)
        return false;
    TransactionScope tx(connection);
    if (!tx.ok())
        return false;
    QSqlQuery q(connection.database());
    if (!runImageSql(connection, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(n->table, n->person),
             {personId}, &q) ||
        !q.next())
        return false;
    const bool exists = q.value(0).toLongLong() > 0;
    // Frees the count result before the next statement runs on the same connection.
    q.finish();
    if (!exists && !runImageSql(connection, QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(n->table, n->person),
                        {personId}))
        return false;
    // One converted time is used for both dates, so a photo and a signature saved together get the
    // same date.
    const QVariant now = connection.dialect().dateTimeValue(Now());
    QStringList sets;
    QVariantList values;
    if (!photo.isEmpty()) {
        sets << n->photo + QStringLiteral(" = ?") << n->photoDate + QStringLiteral(" = ?");
        values << blob(photo) << now;
    }
    if (!photoMini.isEmpty()) {
        sets << n->photoMini + QStringLiteral(" = ?");
        values << blob(photoMini);
    }
    if (!signature.isEmpty()) {
        sets << n->signature + QStringLiteral(" = ?") << n->signatureDate + QStringLiteral(" = ?");
        values << blob(signature) << now;
    }
    if (!signatureMini.isEmpty()) {
        sets << n->signatureMini + QStringLiteral(" = ?");
        values << blob(signatureMini);
    }
    // The person number is added last because its placeholder in the WHERE clause comes after the
    // SET placeholders. For example, photo plus signatureMini gives "Photo = ?, PhotoDate = ?,
    // SignatureMini = ?" bound to photo, now, mini and then the id.
    values << personId;
    if (!runImageSql(connection,
             QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                 .arg(n->table, sets.join(QStringLiteral(", ")), n->person),
             values))
        return false;
    return tx.commit();
}

// A null pointer or a zero-width picture is skipped, and if both are skipped the result is false.
// Photo thumbnails are 48x64 and signature thumbnails are 48x12.
bool SavePersonImages(DbConnection &connection, qint64 personId, const QImage *photo, const QImage *signature)
{
    QByteArray photoJpeg, photoMini, signatureJpeg, signatureMini;
    if (photo && photo->width() > 0) {
        photoJpeg = jpegOf(*photo);
        photoMini = jpegOf(MakeThumbnail(*photo, 48, 64));
    }
    if (signature && signature->width() > 0) {
        signatureJpeg = jpegOf(*signature);
        signatureMini = jpegOf(MakeThumbnail(*signature, 48, 12));
    }
    return WritePersonImages(connection, personId, photoJpeg, signatureJpeg, signatureMini, photoMini);
}

bool SavePersonImageFiles(DbConnection &connection, qint64 personId, const QString &photoFile,
                          const QString &signatureFile)
{
    // Gives empty bytes for an empty name, a missing file or an encoder result of 0 or less.
    auto encode = [](const QString &file) {
        QBuffer buffer;
        if (file.isEmpty() || !QFileInfo::exists(file) ||
            layout::EncodeImageFileAsJpeg(file, kStoredJpegQuality, buffer) <= 0)
            return QByteArray();
        return buffer.data();
    };
    const QByteArray photo = encode(photoFile);
    const QByteArray signature = encode(signatureFile);
    if (photo.isEmpty() && signature.isEmpty())
        return false;
    // No thumbnails are passed, so any thumbnails already stored are kept.
    return WritePersonImages(connection, personId, photo, signature, {}, {});
}

bool CopyPersonImageBlobs(DbConnection &connection, qint64 personId, const QByteArray &photoBlob,
                          const QByteArray &signatureBlob)
{
    if (photoBlob.isEmpty() && signatureBlob.isEmpty())
        return false;
    // The bytes are stored as given, without being encoded again as JPEG.
    return WritePersonImages(connection, personId, photoBlob, signatureBlob, {}, {});
}

// what 1 deletes the row, 2 clears the photo columns and 3 clears the signature columns. Any other
// value gives false.
bool DeletePersonImages(DbConnection &connection, qint64 personId, int what)
{
    const auto n = imageNames(connection);
    if (!n)
        return false;
    QSqlQuery q(connection.database());
    if (!runImageSql(connection,
             QStringLiteral("SELECT %1 IS NULL, %2 IS NULL FROM %3 WHERE %4 = ?")
                 .arg(n->photo, n->signature, n->table, n->person),
             {personId}, &q))
        return false;
    // A person without a row has nothing to delete.
    if (!q.next())
        return true;
    const bool noPhoto = q.value(0).toBool();
    const bool noSignature = q.value(1).toBool();
    q.finish();
    // Clearing one picture when the other is already NULL would leave a row with no pictures, so
    // the whole row is deleted. For example, what 2 with no signature stored deletes the row.
    if ((what == 2 && noSignature) || (what == 3 && noPhoto))
        what = 1;
    if (what == 1)
        return runImageSql(connection, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(n->table, n->person),
                   {personId});
    if (what == 2)
        return runImageSql(connection,
                   QStringLiteral("UPDATE %1 SET %2 = NULL, %3 = NULL, %4 = NULL WHERE %5 = ?")
                       .arg(n->table, n->photo, n->photoMini, n->photoDate, n->person),
                   {personId});
    if (what == 3)
        return runImageSql(connection,
                   QStringLiteral("UPDATE %1 SET %2 = NULL, %3 = NULL, %4 = NULL WHERE %5 = ?")
                       .arg(n->table, n->signature, n->signatureMini, n->signatureDate, n->person),
                   {personId});
    return false;
}

namespace {

// The person's photo and signature, as stored: false when the statement
// cannot run.
bool selectPictures(DbConnection &connection, qint64 personId, QSqlQuery &q)
{
    // A table that cannot be named gives false without running any statement.
    const auto n = imageNames(connection);
    return n && runImageSql(connection,
                            QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                .arg(n->photo, n->signature, n->table, n->person),
                            {personId}, &q);
}

} // namespace

// Returns true whenever the statement runs. A missing row or a NULL column gives an empty array,
// and a null pointer is skipped.
bool ReadPersonPictureBytes(DbConnection &connection, qint64 personId, QByteArray *photo, QByteArray *signature)
{
    QSqlQuery q(connection.database());
    if (!selectPictures(connection, personId, q))
        return false;
    const bool found = q.next();
    if (photo)
        *photo = found && !q.value(0).isNull() ? q.value(0).toByteArray() : QByteArray();
    if (signature)
        *signature = found && !q.value(1).isNull() ? q.value(1).toByteArray() : QByteArray();
    return true;
}

// Returns -1 on any failure, 0 when a given picture differs from the stored one and 1 otherwise. A
// null pointer is not compared, and a person without a row is compared against empty arrays.
int PersonPicturesUnchanged(DbConnection &connection, qint64 personId, const QByteArray *photo,
                            const QByteArray *signature)
{
    const auto n = imageNames(connection);
    if (!n)
        return -1;
    // An update that changes nothing takes the row's lock, so that a
    // workstation saving at the same time waits and then reads this one's
    // pictures.
    if (!runImageSql(connection, QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = ?").arg(n->table, n->person),
             {personId}))
        return -1;
    // These are read after the locking update, so they are the bytes another save has just
    // committed.
    QByteArray storedPhoto, storedSignature;
    if (!ReadPersonPictureBytes(connection, personId, &storedPhoto, &storedSignature))
        return -1;
    if (photo && *photo != storedPhoto)
        return 0;
    if (signature && *signature != storedSignature)
        return 0;
    return 1;
}

// Returns false and clears both outputs when the statement fails, when there is no row, or when
// the photo is asked for and is NULL; in that last case a stored signature is not returned. When
// photo is null, only the signature is read and the result stays true.
bool ReadPersonImageStreams(DbConnection &connection, qint64 personId, QByteArray *photo,
                            QByteArray *signature)
{
    QSqlQuery q(connection.database());
    if (!selectPictures(connection, personId, q) || !q.next()) {
        if (photo)
            photo->clear();
        if (signature)
            signature->clear();
        return false;
    }
    bool result = true;
    if (photo) {
        result = !q.value(0).isNull();
        *photo = result ? q.value(0).toByteArray() : QByteArray();
    }
    if (result && signature)
        *signature = q.value(1).isNull() ? QByteArray() : q.value(1).toByteArray();
    if (!result) {
        if (photo)
            photo->clear();
        if (signature)
            signature->clear();
    }
    return result;
}

// Both outputs are cleared first, so a failure never leaves an old picture behind. The result is
// Photo only when a photo was asked for and decoded, so passing a null photo pointer never gives
// Photo.
PersonPictures ReadPersonImages(DbConnection &connection, qint64 personId, QImage *photo, QImage *signature)
{
    if (photo)
        *photo = QImage();
    if (signature)
        *signature = QImage();
    const auto n = imageNames(connection);
    if (!n) {
        // A schema without the table holds no pictures; a catalogue that
        // could not be read tells nothing of them.
        if (connection.catalogueError().isEmpty())
            return PersonPictures::NoPhoto;
        SetLastDbError(-1, connection.catalogueError());
        return PersonPictures::Failed;
    }
    QSqlQuery q(connection.database());
    if (!runImageSql(connection,
             QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                 .arg(n->photo, n->signature, n->table, n->person),
             {personId}, &q))
        return PersonPictures::Failed;
    if (!q.next()) {
        // A row the engine could not step to is a failure, not a person
        // without pictures.
        if (q.lastError().isValid()) {
            SetLastDbError(q.lastError(), q.lastQuery());
            return PersonPictures::Failed;
        }
        return PersonPictures::NoPhoto;
    }
    // Returns false for a null target or a NULL column, and otherwise returns whether the decoder
    // reported success.
    auto decode = [](const QVariant &value, QImage *target) {
        if (!target || value.isNull())
            return false;
        QByteArray bytes = value.toByteArray();
        QBuffer buffer(&bytes);
        return layout::DecodeJpegToBitmap(*target, buffer) > 0;
    };
    // The signature is decoded first, and its outcome does not affect the result.
    decode(q.value(1), signature);
    return decode(q.value(0), photo) ? PersonPictures::Photo : PersonPictures::NoPhoto;
}

// Returns true only when a photo was decoded. A missing row, no photo or a failure all give false.
bool LoadPersonImages(DbConnection &connection, qint64 personId, QImage *photo, QImage *signature)
{
    return ReadPersonImages(connection, personId, photo, signature) == PersonPictures::Photo;
}

// The person number is read from the dataset's PersonID column.
bool LoadRecordPersonImages(DbConnection &connection, const RowBuffer &dataset, QImage *photo,
                            QImage *signature)
{
    return LoadPersonImages(connection, GetFieldInteger(QStringLiteral("PersonID"), dataset), photo,
                            signature);
}

bool WriteBlobFromStream(const QString &column, RowBuffer &query, const QByteArray &stream)
{
    return query.setValue(column, QVariant(stream));
}

// The stream is cleared first, so a false result always leaves it empty. The result is false when
// the column is missing from the row or is NULL.
bool ReadBlobToStream(const QString &column, const RowBuffer &query, QByteArray &stream)
{
    stream.clear();
    const QVariant value = query.value(column);
    if (!query.hasField(column) || value.isNull())
        return false;
    stream = value.toByteArray();
    return true;
}

// Returns false when the column has no bytes or when the decoder reports 0 or less.
bool LoadBlobImage(const QString &column, const RowBuffer &query, QImage &image)
{
    QByteArray bytes;
    if (!ReadBlobToStream(column, query, bytes))
        return false;
    QBuffer buffer(&bytes);
    return layout::DecodeJpegToBitmap(image, buffer) > 0;
}

} // namespace vantix::database

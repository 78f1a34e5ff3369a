#pragma once

#include <QImage>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <vector>

// Writing a person's photo and signature as JPEG files named after the
// card's data, and re-adjusting a stored picture in the capture dialog.
namespace vantix::database {

class DbConnection;
class ExportFileBatch;

// Section "Image" of the settings store.
struct ImageExportSettings
{
    QString exportImageDirectory; // "Export image directory", ends in a separator
    QString photoExportNameFormat = QStringLiteral("{Field1} {Field2}");
    QString signatureExportNameFormat = QStringLiteral("{Field1} {Field2} s");
    int exportImageResolution = 0; // dots per inch; 0 keeps the picture's size
    bool exportPhotoAuto = false;
    bool exportSignatureAuto = false;
    bool signatureShown = false; // set by the main window
};
extern ImageExportSettings ImageExport;

// Printed width of an exported picture (the shown layout's box does not
// change it).
inline constexpr double kExportedImageWidthMm = 30.0;
inline constexpr int kExportJpegQuality = 70;
enum ImageKind : int { PhotoImage = 1, SignatureImage = 2 };

// The small value format of file-name tokens and the row import:
// "start,count[&old,new]" or a width n.
QString ApplyImportValueFormat(const QString &format, const QString &value);

// "{Name}", "{Name:Format}" or "{Name]Format}" replaced by the row's column
// text (trailing blanks removed); a column the row lacks reads as empty.
QString ExpandRecordFieldTokens(const QString &text, const QSqlRecord &record);

// Shrinks the picture in place to dpi x mm / 25.4 pixels wide, keeping its
// aspect ratio, through a 24-bit bitmap on white; a narrower picture keeps
// its width. False (and the picture untouched) on any error.
bool ShrinkGraphicToWidth(QImage &graphic, int dpi, double widthMm);
bool ScaleGraphicToWidth(QImage &graphic, int dpi, double widthMm);

// The export file of one kind for the row: the folder, the expanded name
// made a valid file name (no separators, no "..") and ".jpg"; empty when
// the trimmed name is empty.
QString ExportImageFilePath(int kind, const QSqlRecord &record,
                            const ImageExportSettings &settings = ImageExport);

// Asks for the file (starting at the expanded name) and saves the picture
// as JPEG, whole or not at all; a new folder becomes the export folder
// (stored through saveFolder). A file that could not be written is told in
// *failure, naming it and the cause, for the caller to show.
using SaveFileChooser = std::function<QString(const QString &suggestedPath)>;
QString ChooseJpegFileWithDialog(const QString &suggestedPath);
bool ExportImageToFile(QImage &image, int kind, const QSqlRecord &record,
                       const SaveFileChooser &chooser = ChooseJpegFileWithDialog,
                       const std::function<void(const QString &folder)> &saveFolder = {},
                       QString *failure = nullptr);

// Writes a capture's pictures without asking, each whole or not at all. The
// names are expanded on record; with an empty record and a person number,
// on that person's last saved card. Null images are not written. The files
// that could not be written are told in one *failure, each named with its
// cause, for the caller to show.
bool AutoExportPersonImages(const QImage *photoImage, const QImage *signatureImage, const QSqlRecord &record,
                            DbConnection *connection, qint64 personId, QString *failure = nullptr);

// The stored pictures of many records ("Exportera alla i listan"): a
// record's photo and signature named after it (both formats expanded on
// the record), nothing for a person without a photo, each picture byte for
// byte at resolution 0 and otherwise shrunk to 30 mm at the resolution and
// written as JPEG. A batch of files at a time: the files of a batch are
// written under temporary names, synced together (while the next batch is
// written) and then renamed over their names, so that a file is in place
// only once whole on disk. A file whose own name cannot be made (too long,
// or a name the folder's file system refuses) is skipped and named (the
// signature is never put in place without its photo); the folder's failure
// (full, not writable, gone), the sync's, or a sync thread that cannot be
// started ends the run: the files written whole before it are kept, the
// rest of the batch is removed.
class ImageExportRun
{
public:
    ImageExportRun(DbConnection &connection, int resolution);
    ~ImageExportRun();
    ImageExportRun(const ImageExportRun &) = delete;
    ImageExportRun &operator=(const ImageExportRun &) = delete;

    // Exports the record's pictures; false once the run has ended.
    bool add(qint64 personId, const QSqlRecord &record);
    // Puts the last batch in place; false when the run ended on a failure.
    bool finish();

    // Records with a file put in place, whole on disk.
    int exported() const { return m_exported; }
    // The file, its folder and the cause that ended the run; empty if none.
    const QString &failure() const { return m_failure; }
    // The names of the files skipped, in order.
    const QStringList &skipped() const { return m_skipped; }
    // The skipped files counted and named, for the end of the run's
    // message; empty when none was skipped.
    QString skippedText() const;

    // Starts a batch's sync on a thread of its own (std::async); throws
    // std::system_error where no thread can be started.
    std::function<std::future<void>(std::function<void()>)> startThread;

private:
    struct Record
    {
        int firstFile = 0;
        int files = 0;
    };
    struct SyncOutcome
    {
        bool ok = false;
        QString failedPath;
        int error = 0;
    };
    // Waits for the earlier batch's sync, then starts the current batch's.
    bool startSync();
    // Renames the files of the synced batch, or removes them when its sync failed.
    bool putSyncedInPlace();
    void stop(const QString &path, int error);

    DbConnection &m_connection;
    int m_resolution = 0;
    std::unique_ptr<ExportFileBatch> m_batch; // being written
    std::vector<Record> m_records;
    std::unique_ptr<ExportFileBatch> m_syncing; // its sync running
    std::vector<Record> m_syncingRecords;
    std::future<void> m_synced;
    SyncOutcome m_syncOutcome; // written by the sync, read once it is over
    int m_exported = 0;
    QString m_failure;
    QStringList m_skipped;
};

// The image when flag is set, else null.
const QImage *SelectImage(const QImage *image, bool flag);

// The capture dialog's adjustment of an existing picture; the capture
// subsystem implements it.
class ImageAdjuster
{
public:
    virtual ~ImageAdjuster() = default;
    // kind 1 photo, 2 signature; settings: Contrast, Brightness, Red, Green,
    // Blue, Proportion as a tab list. True when the user confirmed; the
    // adjusted picture is then in image.
    virtual bool AdjustImage(int kind, QImage &image, const QString &settings, const QString &caption,
                             double printedWidthMm) = 0;
};
// Installed by the capture subsystem; creates one adjuster per call.
extern std::function<std::unique_ptr<ImageAdjuster>()> MakeImageAdjuster;

// Opens the adjustment on a non-empty picture, at the printed width of its
// box (kind 2 the signature's, else the photo's) in the layout the card
// display shows; 30 mm without one.
bool AdjustPersonImage(QImage &image, int kind, const QString &settings);

// The menu commands for the name formats; no effect.
void EditExportFileNameFormat(int kind);

} // namespace vantix::database

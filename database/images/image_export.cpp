/*
 * Turns the photo and signature of a card into JPEG files named from the card's fields. It covers
 * three paths: one picture saved through a save dialog, the pictures written on their own when a
 * card is saved, and ImageExportRun, which exports many records. A run writes its files into an
 * ExportFileBatch. After 4096 files it swaps that batch with a second one, syncs the full batch on
 * a thread while the next fills, and renames the synced files into place before the following
 * swap. Field tokens, value formats and shrinking by resolution are shared by all three paths.
 */
#include "database/images/image_export.h"

#include "database/connection/db_connection.h"
#include "database/images/export_file_batch.h"
#include "database/images/person_images.h"
#include "database/print_engine_services.h"
#include "database/sql/query_runner.h"
#include "foundation/files/contained_path.h"
#include "foundation/numbers/conversion.h"
#include "foundation/files/file_operations.h"
#include "foundation/numbers/rounding.h"
#include "foundation/files/stored_path.h"
#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "foundation/text/text_utils.h"
#include "layout/images/graphic.h"
#include "layout/images/picture_limits.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSqlQuery>

#include <cerrno>
#include <system_error>


namespace vantix::database {

// Settings that the export functions below read. ExportImageToFile also updates its folder to the
// one last chosen in the dialog.
ImageExportSettings ImageExport;
// Factory of the adjuster that AdjustPersonImage uses. When it is empty, no picture is adjusted.
std::function<std::unique_ptr<ImageAdjuster>()> MakeImageAdjuster;

namespace {

// Only trailing white space goes, so "  Ann  " becomes "  Ann". Field values are cut this way
// before they are formatted.
QString trimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

QString exportFolder(const ImageExportSettings &settings)
{
    return StoredToNative(settings.exportImageDirectory);
}

// The picture as the export writes it, JPEG at the export's quality;
// empty when it cannot be encoded.
QByteArray encodeExportJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kExportJpegQuality);
    // An encoder failure yields an empty array, and callers read an empty result as a picture that
    // cannot be encoded.
    if (!writer.write(layout::Graphic::FromBitmap(image).toBitmap()))
        return {};
    return bytes;
}

// The picture under path as JPEG, whole or not at all; false when it
// cannot be encoded, or with why it could not be written in *problem.
bool saveJpeg(const QImage &image, const QString &path, QString *problem)
{
    const QByteArray bytes = encodeExportJpeg(image);
    // When encoding fails, no file is touched and *problem stays empty. Callers then report
    // nothing beyond the false.
    return !bytes.isEmpty() && WriteWholeFile(path, bytes, problem);
}

// Shrinks (when a resolution is set) and saves; false when either fails,
// with why the file could not be written in *problem.
bool writePicture(QImage image, const QString &path, int resolution, QString *problem)
{
    // A null picture or an empty path fails without a problem text.
    if (image.isNull() || path.isEmpty())
        return false;
    // A resolution of zero or less writes the picture at its own size.
    if (resolution > 0 && !ShrinkGraphicToWidth(image, resolution, kExportedImageWidthMm))
        return false;
    return saveJpeg(image, path, problem);
}

// The message of a picture file the export could not write.
QString exportFailure(const QStringList &problems)
{
    // The message, then one line for each problem, joined with CR LF.
    return TranslateText(QStringLiteral("The picture could not be exported."),
                         QStringLiteral("Bilden kunde inte exporteras.")) +
           QStringLiteral("\r\n") + problems.join(QStringLiteral("\r\n"));
}

// The last saved card of a person.
QSqlRecord lastCardOfPerson(DbConnection &connection, qint64 personId)
{
    const auto table = connection.quotedTable(QStringLiteral("Data"));
    const auto key = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("PersonID"));
    const auto order = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("CardID"));
    // Any name the connection cannot quote yields an empty record, which callers read as no card.
    if (!table || !key || !order)
        return {};
    std::unique_ptr<QSqlQuery> q;
    // Newest CardID first, so the one row read is the highest CardID of the person.
    const SqlFragment sql{
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY %3 DESC").arg(*table, *key, *order),
        {QVariant(personId)},
        {}};
    if (!OpenQuery(connection, sql, q, true) || !q->next())
        return {};
    return q->record();
}

} // namespace

// Two forms. "start,count[&old,new]" takes count characters from the 1-based start; "*" stands for
// 0 on either side. Example: "2,3" on "ABCDEF" gives "BCD". With start 0, the last count
// characters are kept, so "*,2" gives "EF". A count at least the value's length zero-pads instead,
// so "0,8" on "123" gives "00000123". The optional "&old,new" then replaces each old with new. A
// plain width instead cuts or pads, as traced below. An unparsable format leaves the value as it
// is.
QString ApplyImportValueFormat(const QString &format, const QString &value)
{
    if (format.isEmpty())
        return value;
    if (format.contains(QLatin1Char(','))) {
        const qsizetype comma = format.indexOf(QLatin1Char(','));
        QString startText = format.left(comma);
        QString countText = format.mid(comma + 1);
        QString oldText;
        QString newText;
        // Text after the first '&' of the count part is the replacement pair, split at its first
        // comma. Example: "1,4&-," on "12-34" takes "12-3", then removes "-" to give "123".
        if (const qsizetype amp = countText.indexOf(QLatin1Char('&')); amp >= 0) {
            const QString pair = countText.mid(amp + 1);
            countText = countText.left(amp);
            const qsizetype split = pair.indexOf(QLatin1Char(','));
            oldText = split < 0 ? pair : pair.left(split);
            newText = split < 0 ? QString() : pair.mid(split + 1);
        }
        if (startText == QLatin1String("*"))
            startText = QStringLiteral("0");
        if (countText == QLatin1String("*"))
            countText = QStringLiteral("0");
        const auto start = ToInt32(startText);
        const auto count = ToInt32(countText);
        if (!IsInteger(startText) || !IsInteger(countText) || !start.ok || !count.ok)
            return value;
        // Equal and opposite numbers, such as "0,0" or "3,-3", return the value untouched.
        if (qint64(count.value) == -qint64(start.value))
            return value;
        QString out;
        if (start.value != 0)
            out = value.mid(std::max(start.value, 1) - 1, count.value == 0 ? -1 : count.value);
        else if (count.value < value.size())
            out = count.value < 0 ? value : value.right(count.value);
        else
            out = value.rightJustified(count.value, QLatin1Char('0'));
        if (!oldText.isEmpty())
            out.replace(oldText, newText, Qt::CaseSensitive);
        return out;
    }
    if (!IsInteger(format))
        return value;
    const auto width = ToInt32(format);
    if (!width.ok)
        return value;
    // A shorter width cuts, so "3" on "ABCDEF" gives "ABC". A negative width gives an empty text.
    if (width.value < value.size())
        return width.value < 0 ? QString() : value.left(width.value);
    // A value that is not an integer is padded on the left with spaces, so "6" on "AB" gives "
    // AB".
    if (!IsInteger(value))
        return value.rightJustified(width.value, QLatin1Char(' '));
    // An integer that fits in 32 bits is zero-padded, so "5" on "42" gives "00042". A larger one
    // stays as it is.
    return ToInt32(value).ok ? value.rightJustified(width.value, QLatin1Char('0')) : value;
}

// Each "{Name}" is replaced by the field's value, trimmed on the right. "{Name:format}" or
// "{Name]format}" first passes the value through ApplyImportValueFormat. Example:
// "{LastName}_{CardNo:6}" with Smith and 42 gives "Smith_000042". A '{' with no later '}' and the
// text after it are copied as they stand.
QString ExpandRecordFieldTokens(const QString &text, const QSqlRecord &record)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open + 1);
        if (open < 0 || close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const QString token = text.mid(open + 1, close - open - 1);
        // ':' is looked for first, so a ']' before a ':' stays part of the format.
        qsizetype mark = token.indexOf(QLatin1Char(':'));
        if (mark < 0)
            mark = token.indexOf(QLatin1Char(']'));
        const QString name = (mark < 0 ? token : token.left(mark)).trimmed();
        // A marker with nothing after it gives an empty format, which returns the value unchanged.
        const QString format = mark < 0 ? QString() : token.mid(mark + 1);
        // A column the row lacks reads as empty, as a failed read does.
        if (!name.isEmpty()) {
            const int index = record.indexOf(name);
            const QString value = index < 0 ? QString() : trimRight(record.value(index).toString());
            out += mark < 0 ? value : ApplyImportValueFormat(format, value);
        }
        i = close + 1;
    }
    return out;
}

// The target width in pixels is dpi × width in mm / 25.4, never more than the current width, so a
// picture is only ever shrunk. Example: 300 dpi at 30 mm gives 354.33, which rounds to 354. A
// 1000×800 picture then becomes 354×283.
bool ShrinkGraphicToWidth(QImage &graphic, int dpi, double widthMm)
{
    if (graphic.isNull() || graphic.width() <= 0 || dpi <= 0 || widthMm <= 0)
        return false;
    const qint64 target = std::min<qint64>(RoundHalfEven(dpi * widthMm / 25.4), graphic.width());
    // A tiny dpi × width can round to zero pixels, which fails rather than making an empty bitmap.
    if (target <= 0)
        return false;
    const double factor = double(target) / graphic.width();
    const int width = int(RoundHalfEven(graphic.width() * factor));
    const int height = std::max<int>(1, int(RoundHalfEven(graphic.height() * factor)));
    QImage bitmap(width, height, QImage::Format_RGB32);
    if (bitmap.isNull())
        return false;
    // The picture is drawn onto white, so transparent parts come out white in the JPEG.
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The size is fitted with the aspect ratio kept, so rounding never stretches the picture
        // past the bitmap.
        const QSize fitted = graphic.size().scaled(bitmap.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(0, 0), fitted), graphic);
    }
    // The result is 24-bit RGB with no alpha. A failed conversion reports false.
    graphic = bitmap.convertToFormat(QImage::Format_RGB888);
    return !graphic.isNull();
}

bool ScaleGraphicToWidth(QImage &graphic, int dpi, double widthMm)
{
    // The same shrink; a picture narrower than the target keeps its width here too.
    return ShrinkGraphicToWidth(graphic, dpi, widthMm);
}

QString ExportImageFilePath(int kind, const QSqlRecord &record, const ImageExportSettings &settings)
{
    const QString format =
        kind == SignatureImage ? settings.signatureExportNameFormat : settings.photoExportNameFormat;
    // Separators and dots become "_"; the path is checked to stay inside
    // the folder all the same.
    const QString name = MakeValidFileName(ExpandRecordFieldTokens(format, record).trimmed(), false);
    // A format that expands to nothing yields no path, and callers take that as nothing to export.
    if (name.trimmed().isEmpty())
        return {};
    return PathInsideFolder(exportFolder(settings), name + QStringLiteral(".jpg"));
}

QString ChooseJpegFileWithDialog(const QString &suggestedPath)
{
    QString path = QFileDialog::getSaveFileName(nullptr, QString(), suggestedPath,
                                                QStringLiteral("JPEG (*.jpg *.jpeg)"));
    // A name typed without a suffix gets ".jpg". A cancelled dialog returns an empty path.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".jpg");
    return path;
}

bool ExportImageToFile(QImage &image, int kind, const QSqlRecord &record, const SaveFileChooser &chooser,
                       const std::function<void(const QString &folder)> &saveFolder, QString *failure)
{
    QString suggested = ExportImageFilePath(kind, record);
    // With no name from the card's fields, the dialog opens on the export folder.
    if (suggested.isEmpty())
        suggested = exportFolder(ImageExport);
    // Without a chooser nothing is saved.
    const QString path = chooser ? chooser(suggested) : QString();
    if (path.isEmpty())
        return false;
    // The caller's picture is shrunk in place, and stays shrunk even when the save fails.
    if (ImageExport.exportImageResolution > 0 &&
        !ShrinkGraphicToWidth(image, ImageExport.exportImageResolution, kExportedImageWidthMm))
        return false;
    QString problem;
    const bool saved = saveJpeg(image, path, &problem);
    // *failure is set only when the write gave a reason. A picture that could not be encoded
    // leaves it as it was.
    if (!problem.isEmpty() && failure)
        *failure = exportFailure({problem});
    const QString folder = QFileInfo(path).absolutePath();
    // The folder chosen in the dialog becomes the export folder, ending in '/', whether or not the
    // save succeeded. saveFolder hears of it only when it differs from the current folder.
    if (QDir::cleanPath(folder) != QDir::cleanPath(exportFolder(ImageExport))) {
        ImageExport.exportImageDirectory = folder + QLatin1Char('/');
        if (saveFolder)
            saveFolder(ImageExport.exportImageDirectory);
    }
    return saved;
}

bool AutoExportPersonImages(const QImage *photoImage, const QImage *signatureImage, const QSqlRecord &record,
                            DbConnection *connection, qint64 personId, QString *failure)
{
    QSqlRecord row = record;
    // With no record given, the person's newest card names the files. A negative personId keeps
    // the empty record.
    if (row.isEmpty() && personId >= 0) {
        if (!connection)
            return false;
        row = lastCardOfPerson(*connection, personId);
        if (row.isEmpty())
            return false;
    }
    // The photo is written only when automatic photo export is on. The signature is written only
    // when it is also shown.
    const QString photoPath = ImageExport.exportPhotoAuto ? ExportImageFilePath(PhotoImage, row) : QString();
    const QString signaturePath = ImageExport.signatureShown && ImageExport.exportSignatureAuto
                                      ? ExportImageFilePath(SignatureImage, row)
                                      : QString();
    if (photoPath.isEmpty() && signaturePath.isEmpty())
        return false;
    bool result = false;
    QStringList problems;
    // Each write stores its own outcome in result, so the value returned is that of the last
    // picture written.
    const auto write = [&](const QImage &image, const QString &path) {
        QString problem;
        result = writePicture(image, path, ImageExport.exportImageResolution, &problem);
        if (!problem.isEmpty())
            problems << problem;
    };
    if (!photoPath.isEmpty() && photoImage && !photoImage->isNull())
        write(*photoImage, photoPath);
    if (!signaturePath.isEmpty() && signatureImage && !signatureImage->isNull())
        write(*signatureImage, signaturePath);
    if (!problems.isEmpty() && failure)
        *failure = exportFailure(problems);
    return result;
}

namespace {

// A run's batch is synced after this many files: few enough syncs to keep
// the pace of writes that are not synced.
constexpr int kFilesInBatch = 4096;

// The record's own file name cannot be made: too long, or refused by the
// folder's file system. Any other failure is the folder's.
bool isOwnNameFailure(int error)
{
    return error == ENAMETOOLONG || error == EINVAL;
}

} // namespace

// Two batches trade places: one fills while the other syncs. startThread runs the sync on a thread
// of its own through std::async.
ImageExportRun::ImageExportRun(DbConnection &connection, int resolution)
    : startThread([](std::function<void()> task) { return std::async(std::launch::async, std::move(task)); })
    , m_connection(connection)
    , m_resolution(resolution)
    , m_batch(std::make_unique<ExportFileBatch>())
    , m_syncing(std::make_unique<ExportFileBatch>())
{
}

// The sync thread holds pointers to m_syncing and m_syncOutcome, so both must outlive it.
ImageExportRun::~ImageExportRun()
{
    // The batch being synced is removed only once its sync is over.
    if (m_synced.valid())
        m_synced.wait();
}

void ImageExportRun::stop(const QString &path, int error)
{
    // Only the first failure is kept and shown.
    if (m_failure.isEmpty())
        m_failure = FileWriteProblem(path, error);
}

bool ImageExportRun::add(qint64 personId, const QSqlRecord &record)
{
    // Once a failure is recorded, no further record is taken.
    if (!m_failure.isEmpty())
        return false;
    const QString photoPath = ExportImageFilePath(PhotoImage, record);
    const QString signaturePath = ExportImageFilePath(SignatureImage, record);
    // A record whose names expand to nothing, or whose person has no photo, is passed over and not
    // counted. The run goes on.
    if (photoPath.isEmpty() && signaturePath.isEmpty())
        return true;
    QByteArray photo;
    QByteArray signature;
    if (!ReadPersonImageStreams(m_connection, personId, &photo, &signature) || photo.isEmpty())
        return true;
    // The record counts only when each of its files is whole: the first
    // that is not ends it, and the signature's outcome never hides the photo's.
    Record written{m_batch->size(), 0};
    const auto write = [&](const QByteArray &data, const QString &path) {
        if (path.isEmpty() || data.isEmpty())
            return true;
        QByteArray bytes = data;
        // With a resolution set, the stored picture is decoded, shrunk and encoded again.
        // Otherwise the stored bytes are written as they are.
        if (m_resolution > 0) {
            QImage image = layout::DecodePicture(data);
            // A picture that cannot be decoded or shrunk drops the record, but sets no failure, so
            // the run goes on.
            if (image.isNull() || !ShrinkGraphicToWidth(image, m_resolution, kExportedImageWidthMm))
                return false;
            bytes = encodeExportJpeg(image);
            if (bytes.isEmpty())
                return false;
        }
        int error = 0;
        if (!m_batch->write(path, bytes, error)) {
            stop(path, error);
            return false;
        }
        ++written.files;
        return true;
    };
    // The signature is not written when the photo fails.
    if (!write(photo, photoPath) || !write(signature, signaturePath)) {
        for (int i = written.firstFile; i < m_batch->size(); ++i)
            m_batch->drop(i);
        // The records written whole before the folder failed are kept.
        if (!m_failure.isEmpty())
            finish();
        return m_failure.isEmpty();
    }
    m_records.push_back(written);
    // A full batch starts its sync at once.
    if (m_batch->size() >= kFilesInBatch)
        return startSync();
    return true;
}

bool ImageExportRun::startSync()
{
    // One batch is synced while the next is written.
    const bool written = m_batch->size() > 0;
    // The previous batch is waited for and put in place first. If that fails, this batch's files
    // are removed and the run stops.
    if (!putSyncedInPlace()) {
        m_batch->clear();
        m_records.clear();
        return false;
    }
    if (!written) {
        // Records with no file to write have nothing to wait for.
        m_exported += int(m_records.size());
        m_batch->clear();
        m_records.clear();
        return true;
    }
    // The written batch becomes the syncing one, and the emptied one takes the next records.
    std::swap(m_batch, m_syncing);
    m_syncingRecords = std::move(m_records);
    m_records.clear();
    // The outcome is reset before the thread starts, since only the thread writes it until
    // putSyncedInPlace waits.
    m_syncOutcome = SyncOutcome();
    // std::async throws std::system_error when it cannot start a thread.
    try {
        m_synced = startThread([batch = m_syncing.get(), outcome = &m_syncOutcome] {
            outcome->ok = batch->sync(outcome->failedPath, outcome->error);
        });
    } catch (const std::system_error &) {
        // Nothing is put in place unsynced: the batch goes and the run ends.
        m_syncing->clear();
        m_syncingRecords.clear();
        if (m_failure.isEmpty())
            m_failure = TranslateText(QStringLiteral("The export could not go on: the system could not start a "
                                                     "thread to write its files to the disk."),
                                      QStringLiteral("Exporten kunde inte fortsätta: systemet kunde inte starta "
                                                     "en tråd som skriver filerna till disken."));
        return false;
    }
    return true;
}

bool ImageExportRun::putSyncedInPlace()
{
    // With no sync started, there is nothing to wait for or put in place.
    if (!m_synced.valid())
        return true;
    m_synced.get();
    // The outcome is read only after get(), once the thread has finished writing it.
    const SyncOutcome synced = m_syncOutcome;
    bool ok = synced.ok;
    // A failed sync renames nothing. The clear below removes every file of the batch.
    if (!ok)
        stop(synced.failedPath, synced.error);
    // Example: a record with a photo and a signature. If the photo's name is too long, that name
    // is listed as skipped, the signature is dropped, and the record is not counted. If the photo
    // is renamed and only the signature's name fails, the record counts and the signature's name
    // is listed.
    for (const Record &record : m_syncingRecords) {
        if (!ok)
            break;
        // A record counts by what of it is in place; after a file whose
        // name failed, the next (a signature after its photo) is not put
        // in place alone.
        bool placed = false;
        bool whole = true;
        for (int i = record.firstFile; i < record.firstFile + record.files && ok; ++i) {
            if (!whole) {
                m_syncing->drop(i);
                continue;
            }
            int error = 0;
            if (m_syncing->rename(i, error)) {
                placed = true;
                continue;
            }
            whole = false;
            if (isOwnNameFailure(error)) {
                m_skipped << QFileInfo(m_syncing->path(i)).fileName();
            } else {
                // Any other rename error is the folder's: the run stops, and the files after this
                // one are removed by the clear.
                stop(m_syncing->path(i), error);
                ok = false;
            }
        }
        if (placed)
            ++m_exported;
    }
    // What is not renamed by now is removed.
    m_syncing->clear();
    m_syncingRecords.clear();
    return ok;
}

bool ImageExportRun::finish()
{
    // startSync sends off the last batch, then putSyncedInPlace waits for it. Every false path of
    // both records its reason in m_failure, so that alone tells the outcome.
    startSync();
    putSyncedInPlace();
    return m_failure.isEmpty();
}

QString ImageExportRun::skippedText() const
{
    if (m_skipped.isEmpty())
        return {};
    // A list of every name would not fit on the screen.
    constexpr int kShown = 10;
    // Example: 13 skipped names give the count line, the first 10 names, and "and 3 more".
    QString text = TranslateText(QStringLiteral("%1 files were skipped: their file names cannot be made in the "
                                                "folder:"),
                                 QStringLiteral("%1 filer hoppades över: deras filnamn kan inte skapas i mappen:"))
                       .arg(m_skipped.size());
    for (qsizetype i = 0; i < m_skipped.size() && i < kShown; ++i)
        text += QStringLiteral("\r\n") + m_skipped[i];
    if (m_skipped.size() > kShown)
        text += QStringLiteral("\r\n") + TranslateText(QStringLiteral("and %1 more"), QStringLiteral("och %1 till"))
                                             .arg(m_skipped.size() - kShown);
    return text;
}

const QImage *SelectImage(const QImage *image, bool flag)
{
    return flag ? image : nullptr;
}

namespace {

// As the layout queries answer for a layout without the picture's box.
constexpr double kNoBoxWidthMm = 30.0;

// The width of the picture's box in the layout the card display shows.
double ShownLayoutImageWidth(int kind)
{
    const PrintEngineServices *engine = GetPrintEngineServices();
    // Without print engine services, the width is the 30 mm the layout queries report when there
    // is no box.
    if (!engine)
        return kNoBoxWidthMm;
    const QString file = engine->DisplayedLayoutFile();
    return kind == SignatureImage ? engine->GetLayoutSignatureWidth(file) : engine->GetLayoutPhotoWidth(file);
}

} // namespace

bool AdjustPersonImage(QImage &image, int kind, const QString &settings)
{
    if (image.isNull() || !MakeImageAdjuster)
        return false;
    // A new adjuster is made for each call. A factory that yields none means no adjustment.
    const std::unique_ptr<ImageAdjuster> adjuster = MakeImageAdjuster();
    return adjuster && adjuster->AdjustImage(kind, image, settings, QStringLiteral("Justera"),
                                             ShownLayoutImageWidth(kind));
}

void EditExportFileNameFormat(int) {}

} // namespace vantix::database

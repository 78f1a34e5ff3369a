#include "printing/printers/pdf_output.h"

#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/files/whole_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/rounding.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/system/app_folders.h"
#include "foundation/text/property_string.h"
#include "layout/records/layout_record.h"
#include "printing/layouts/layout_queries.h"
#include "printing/printers/pdf_file_sink.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace vantix::printing {
namespace {

struct PdfDocument
{
    QString fileName;
    // The user chose the name in the save dialog, which asked before a file
    // it would replace.
    bool mayReplace = false;
    // Drawn into the whole-file writer's new file as it goes, then renamed
    // when whole: memory does not grow with the pages, and nothing is left
    // behind when it cannot be written. Declared first, it goes after the
    // painter, the writer and the sink that write into it.
    std::unique_ptr<WholeFileWriter> file;
    std::unique_ptr<PdfFileSink> sink;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    // Why the new file could not be made (the writer's error()), 0 when it was.
    int openError = 0;
    // Jobs of a run that have drawn their pages on it.
    int jobsDone = 0;
};

std::unique_ptr<PdfDocument> &Document()
{
    static std::unique_ptr<PdfDocument> document;
    return document;
}

int g_resolution = 300;
int g_runDepth = 0;
// The user cancelled the run's file dialog: its later jobs ask nothing.
bool g_runCancelled = false;
// A file dialog was cancelled since TakePdfFileChoiceCancelled() last asked.
bool g_choiceCancelled = false;

QStringList &WrittenFiles()
{
    static QStringList files;
    return files;
}

// The save dialog belongs to the window the user works in: a run's
// progress window while one is up, else a job's status window while one is
// up (a report's "Laddar layout"), else the active window. It stands above
// that window (the progress and status windows stay on top, so the dialog
// does too) and has the keyboard while it is open.
QString AskForPdfFile(const QString &proposed, const QString &folder)
{
    QWidget *owner = QApplication::activeWindow();
    if (TdlgProgress *progress = dlgProgress(); progress && progress->isVisible())
        owner = progress;
    else if (TdlgDispStatus *status = StatusDialog(); status && status->isVisible())
        owner = status;
    QFileDialog dialog(
        owner, QString(), QDir(folder).filePath(proposed),
        TranslateText(QStringLiteral("PDF files (*.pdf)"), QStringLiteral("PDF-filer (*.pdf)")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

PdfFileChooser &Chooser()
{
    static PdfFileChooser chooser;
    return chooser;
}

QString Setting(const char *name, const QString &defaultValue)
{
    return GetPropValueDef(QString::fromLatin1(name), PdfSettings(), defaultValue);
}

// The name itself when free, else the name with " (2)", " (3)" ... before
// its extension.
QString FreeFileName(const QString &wanted)
{
    if (!QFileInfo::exists(wanted))
        return wanted;
    const QFileInfo info(wanted);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate =
            info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(info.completeBaseName()).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// A file that could not be written is not the next job's: that job asks
// for its file as the first one does, starting in this file's folder (in
// the program folder when that folder has gone).
void ForgetPdfFile(const QString &fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    PdfSettings() = SetPropValue(QStringLiteral("Filename"), QFileInfo(folder).isDir() ? folder : QString(),
                                 PdfSettings());
}

// With cardsKept the message says that the cards of the run stay as they
// were.
// error: the errno of the step that failed (0: none known).
void ReportNotSaved(const QString &fileName, bool cardsKept = false, int error = 0)
{
    QString text = TranslateText("The PDF file %1 could not be saved.", "PDF-filen %1 kunde inte sparas.")
                       .arg(QDir::toNativeSeparators(fileName));
    if (error != 0)
        text += QStringLiteral("\r\n") + FileWriteProblem(fileName, error);
    if (cardsKept)
        text += QStringLiteral("\r\n\r\n") +
                TranslateText("None of the cards is marked printed: they stay as they were.",
                              "Inget av korten är markerat som utskrivet: de är som de var.");
    ShowMessageBox(text, MbIconWarning, MbOk);
}

// The page that follows takes the layout's size.
void SetLayoutPageSize(QPdfWriter &writer, const QString &layoutFile)
{
    const QPageSize page = PdfLayoutPageSize(layoutFile);
    if (page.isValid())
        writer.setPageSize(page);
}

// Ends the painter and the document's new file, synced, then gives it its
// name by the whole-file writer's rules: the chosen one when the user chose
// it (a link there stays, the earlier file's permissions too), else the
// next free name, so that no file appearing meanwhile is replaced. Nothing
// stays behind when it fails.
bool WriteDocument(PdfDocument &document, bool cardsKept = false)
{
    bool ok = document.painter->end();
    ok = document.sink->flushToFile() && ok;
    WholeFileWriter &file = *document.file;
    int error = document.openError ? document.openError : document.sink->error();
    QString written = document.fileName;
    if (ok && document.mayReplace) {
        ok = file.commit();
    } else if (ok) {
        bool taken = true;
        ok = false;
        for (int attempt = 0; attempt < 100 && !ok && taken; ++attempt) {
            written = FreeFileName(document.fileName);
            ok = file.commitNew(written, &taken);
        }
    }
    if (!ok && error == 0)
        error = file.error();
    file.cancel();
    if (!ok) {
        ForgetPdfFile(document.fileName);
        ReportNotSaved(document.fileName, cardsKept, error);
        return false;
    }
    PdfSettings() = SetPropValue(QStringLiteral("Filename"), written, PdfSettings());
    WrittenFiles() << written;
    return true;
}

// A job of a run begins a new page of the run's document.
bool ContinueRunDocument(PdfDocument &document, const QString &layoutFile)
{
    SetLayoutPageSize(*document.writer, layoutFile);
    return document.writer->newPage();
}

} // namespace

QString &PdfSettings()
{
    static QString settings;
    return settings;
}

int PdfResolution()
{
    return g_resolution;
}

void SetPdfFileChooser(PdfFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

QPageSize PdfLayoutPageSize(const QString &layoutFile)
{
    double widthMm = 0;
    double heightMm = 0;
    GetLayoutPageSize(layoutFile, widthMm, heightMm);
    // A PDF page is at most 14,400 points a side; a layout stating more (a
    // damaged size, 1e28 mm) keeps the writer's own page.
    const auto pagePoints = [](double mm) {
        const double points = mm * 72 / 25.4;
        return std::isfinite(points) && points > 0 && points <= 14400 ? int(RoundHalfEven(points)) : 0;
    };
    const QSize points(pagePoints(widthMm), pagePoints(heightMm));
    if (points.width() <= 0 || points.height() <= 0)
        return {};
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

bool GetLayoutPageSize(const QString &layoutFile, double &widthMm, double &heightMm)
{
    layout::ScopedLayoutScale unscaled(0);
    const QString header = GetLayoutHeaderLine(layoutFile);
    if (header.isEmpty())
        return false;
    widthMm = layout::ParseLayoutNumber(layout::GetLayoutValue(QStringLiteral("wid"), header)).value;
    heightMm = layout::ParseLayoutNumber(layout::GetLayoutValue(QStringLiteral("hei"), header)).value;
    const QString mould = layout::GetLayoutValue(QStringLiteral("mal"), header);
    if (!mould.isEmpty() && mould != QLatin1String("BacksideNewPage")) {
        const QString mouldFile = layout::GetFileFolder(layoutFile) + mould + QStringLiteral(".kvm");
        if (QFileInfo::exists(mouldFile))
            return GetLayoutPageSize(mouldFile, widthMm, heightMm);
    }
    return true;
}

bool StartPdfDocument(const QString &layoutFile, bool *failureTold)
{
    if (failureTold)
        *failureTold = false;
    if (g_runDepth > 0 && Document()) {
        // A write of the run's file failed: nothing more is drawn on it, and
        // the run's end says so once.
        if (PdfWriteFailed())
            return false;
        return ContinueRunDocument(*Document(), layoutFile);
    }
    if (g_runDepth > 0 && g_runCancelled)
        return false;
    const QDateTime now = Now();
    const QString stamped =
        FormatDateTime(Setting("NameFormat", QStringLiteral("yyyymmdd hhmmss")), now) + QStringLiteral(".pdf");
    QString fileName = Setting("Filename", QString());
    // A file whose folder has gone can be written nowhere: asked for anew.
    if (!fileName.isEmpty() && !QFileInfo(fileName).isDir() && !QFileInfo(fileName).dir().exists())
        fileName.clear();
    bool mayReplace = false;
    if (fileName.isEmpty() || QFileInfo(fileName).isDir()) {
        const QString folder = fileName.isEmpty() ? GetAppFolder() : fileName;
        fileName = Chooser() ? Chooser()(stamped, folder) : AskForPdfFile(stamped, folder);
        if (fileName.isEmpty()) {
            g_runCancelled = g_runDepth > 0;
            g_choiceCancelled = true;
            return false;
        }
        // The dialog asked before replacing the name it was given whole.
        mayReplace = !QFileInfo(fileName).suffix().isEmpty();
        if (!mayReplace)
            fileName += QStringLiteral(".pdf");
    } else if (QFileInfo::exists(fileName)) {
        // An earlier job's file stays: this one gets a new file beside it.
        fileName = QFileInfo(fileName).dir().filePath(stamped);
    }
    if (!mayReplace)
        fileName = FreeFileName(fileName);
    PdfSettings() = SetPropValue(QStringLiteral("Filename"), fileName, PdfSettings());

    auto document = std::make_unique<PdfDocument>();
    document->fileName = fileName;
    document->mayReplace = mayReplace;
    // A file that cannot be made (or an earlier one that may not be
    // replaced) fails the document when it is written, as a full disk
    // does: a run of cards then ends with one message.
    document->file = std::make_unique<WholeFileWriter>(fileName);
    const bool opened = document->file->open();
    document->openError = opened ? 0 : document->file->error();
    document->sink = std::make_unique<PdfFileSink>(opened ? document->file->descriptor() : -1);
    document->writer = std::make_unique<QPdfWriter>(document->sink.get());
    QPdfWriter &writer = *document->writer;
    writer.setCreator(Setting("Creator", QString()));
    writer.setTitle(Setting("Title", QFileInfo(fileName).completeBaseName()));
    g_resolution = Setting("Resolution", QStringLiteral("300")).toInt();
    if (g_resolution <= 0)
        g_resolution = 300;
    writer.setResolution(g_resolution);
    SetLayoutPageSize(writer, layoutFile);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    document->painter = std::make_unique<QPainter>();
    if (!document->painter->begin(&writer)) {
        ShowMessageBox(
            TranslateText("The PDF document could not be started.", "PDF-dokumentet kunde inte startas."),
            MbIconError, MbOk);
        if (failureTold)
            *failureTold = true;
        return false;
    }
    Document() = std::move(document);
    return true;
}

QPainter *PdfPainter()
{
    return Document() ? Document()->painter.get() : nullptr;
}

QPdfWriter *PdfWriter()
{
    return Document() ? Document()->writer.get() : nullptr;
}

bool FinishPdfDocument(bool save)
{
    if (g_runDepth > 0 && Document()) {
        PdfDocument &document = *Document();
        if (save) {
            ++document.jobsDone;
            return true;
        }
        if (document.jobsDone == 0) {
            Document().reset();
            return true;
        }
        // A page of the run cannot be taken back: the failed card's page is
        // left blank rather than half drawn.
        QPainter &painter = *document.painter;
        painter.save();
        painter.resetTransform();
        painter.setClipping(false);
        painter.fillRect(QRect(QPoint(0, 0), QSize(document.writer->width(), document.writer->height())), Qt::white);
        painter.restore();
        return true;
    }
    std::unique_ptr<PdfDocument> document = std::move(Document());
    if (!document)
        return !save;
    if (!save) {
        document->painter->end();
        return true;
    }
    return WriteDocument(*document);
}

QStringList TakeWrittenPdfFiles()
{
    return std::exchange(WrittenFiles(), QStringList());
}

void TellWrittenPdfFiles(const QStringList &files, const QString &english, const QString &swedish)
{
    if (files.isEmpty())
        return;
    QStringList shown;
    for (const QString &file : files)
        shown << QDir::toNativeSeparators(file);
    ShowInfo(TranslateText(english, swedish).arg(shown.join(QLatin1Char('\n'))));
}

bool PdfWriteFailed()
{
    return Document() && Document()->sink->failed();
}

bool TakePdfFileChoiceCancelled()
{
    return std::exchange(g_choiceCancelled, false);
}

int PdfRunJobs()
{
    return g_runDepth > 0 && Document() ? Document()->jobsDone : 0;
}

bool PdfRunStopped()
{
    return g_runDepth > 0 && (g_runCancelled || PdfWriteFailed());
}

PdfRun::PdfRun()
{
    if (g_runDepth++ == 0)
        g_runCancelled = false;
}

PdfRun::~PdfRun()
{
    end();
}

bool PdfRun::end()
{
    if (!std::exchange(m_open, false))
        return true;
    if (--g_runDepth > 0)
        return true;
    g_runCancelled = false;
    std::unique_ptr<PdfDocument> document = std::move(Document());
    if (!document)
        return true;
    if (document->jobsDone == 0) {
        document->painter->end();
        return true;
    }
    // The cards drawn on it wait for it: they are not marked printed.
    return WriteDocument(*document, true);
}

} // namespace vantix::printing

/*
 * Drives the one DataCard job, held in a static DataCardJob, through its states (closed, printer
 * open, document started, page started), and each step refuses to run from the wrong state.
 * DataCard_DoFeed opens the job up to the fed card; ContinueDatacardJob, FinishDatacardJob or
 * AbortDatacardJob then let the card go and unwind the job. Vendor commands go through
 * CurrentDataCardIce with the job's printer name. Drawing goes to a spooled queue printer or a PDF
 * printer, whose painter begins only at the first drawing or at the document's end. step keeps the
 * label of a failing step for the messages.
 */
#include "devices/printer_chip/datacard_station.h"

#include "devices/printer_chip/printer_chip_reader.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/system/trace_log.h"
#include "foundation/text/property_string.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstring>

namespace vantix::devices {

namespace {

constexpr int kDocNameLength = 31;
// The status record's buffer; only its first four 32-bit values are read.
constexpr quint32 kStatusBufferSize = 32;
constexpr int kStatusLevel = 1;

struct DataCardJob
{
    QString printerName;
    // A queue's printer takes the document whole at its end, so that a
    // queue refusing the card is seen; a PDF printer writes its own file.
    std::unique_ptr<printing::SpooledPrinter> spool;
    std::unique_ptr<QPrinter> pdfPrinter;
    std::unique_ptr<QPainter> painter;
    int state = DataCardClosed;
    bool interactive = false;
    // True after a successful feed until DataCard_Continue succeeds or AbortDatacardJob clears it;
    // it survives DataCard_Relese.
    bool cardFed = false;
    bool documentEnded = false;
    QString cardIdentity;
    QString printerStatus;
    // The label of the last step that failed; only step and the clears in DataCard_DoFeed and
    // FinishDatacardJob change it.
    QString lastStep;
};

DataCardJob &job()
{
    // Every function here shares this one object, so only one job can be open at a time.
    static DataCardJob state;
    return state;
}

QPrinter *jobPrinter()
{
    DataCardJob &j = job();
    return j.spool ? &j.spool->printer() : j.pdfPrinter.get();
}

// Begins the painter, and with it the document and its first page; a
// queue's printer that cannot start it is told.
bool beginDocument()
{
    DataCardJob &j = job();
    return j.spool ? j.spool->begin(*j.painter) : j.painter->begin(j.pdfPrinter.get());
}

DataCardPrinterFactory &printerFactory()
{
    static DataCardPrinterFactory factory;
    return factory;
}

void traceDatacard(const QString &text)
{
    AppendLineToFile(text, false, QString::fromLatin1(kTraceFileName));
}

// The step ran, or it left its label.
bool step(bool done, const char *label)
{
    // Success leaves an earlier label in place, so after a chain of steps the label is that of the
    // last one that failed.
    if (!done)
        job().lastStep = QString::fromLatin1(label);
    return done;
}

void logCardIdentity()
{
    DataCardJob &j = job();
    DataCardCardId id;
    // A refused identity leaves cardIdentity as it was, which DataCard_DoFeed has just cleared.
    if (!CurrentDataCardIce().GetCardId(j.printerName, id))
        return;
    j.cardIdentity = QStringLiteral("JobId=%1\tCardNum=%2\thPrinter=%3").arg(id.jobId).arg(id.cardNum).arg(id.hPrinter);
    WriteLog(QStringLiteral("CardID: ") + j.cardIdentity, false);
}

// Asked once for its size; read only when it fits the record's buffer.
void logPrinterStatus()
{
    DataCardJob &j = job();
    DataCardIce &ice = CurrentDataCardIce();
    quint32 needed = 0;
    quint32 count = 0;
    // The first call passes no buffer and is asked only for needed. Its result is ignored, and a
    // needed of 0 lets the second call decide.
    ice.GetCardPrinterStatus(j.printerName, kStatusLevel, nullptr, 0, needed, count);
    if (needed > kStatusBufferSize)
        return;
    // Zeroed, so a record shorter than 16 bytes shows zeros in its missing fields.
    char buffer[kStatusBufferSize] = {};
    if (!ice.GetCardPrinterStatus(j.printerName, kStatusLevel, buffer, kStatusBufferSize, needed, count))
        return;
    qint32 record[4];
    std::memcpy(record, buffer, sizeof record);
    j.printerStatus = QStringLiteral("winJobID=%1\tprnJobId=%2\tcardNum=%3\tcopyNum=%4")
                          .arg(record[0])
                          .arg(record[1])
                          .arg(record[2])
                          .arg(record[3]);
    WriteLog(QStringLiteral("PrinterStatus: ") + j.printerStatus, false);
}

} // namespace

void SetDataCardPrinterFactory(DataCardPrinterFactory factory)
{
    printerFactory() = std::move(factory);
}

std::unique_ptr<QPrinter> OpenDataCardPrinter(const QString &printerName)
{
    // A set factory takes over entirely, also for the empty name.
    if (printerFactory())
        return printerFactory()(printerName);
    if (printerName.isEmpty())
        return printing::CreateCurrentPrinter();
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // The queue's own medium (a card): the locale's paper would turn the
    // card and cut it.
    if (info.defaultPageSize().isValid())
        printer->setPageSize(info.defaultPageSize());
    return printer;
}

int DataCardJobState()
{
    return job().state;
}

bool DataCardCardFed()
{
    return job().cardFed;
}

QString DataCardPrinterName()
{
    return job().printerName;
}

QString DataCardLastStep()
{
    return job().lastStep;
}

QString DataCardCardIdentity()
{
    return job().cardIdentity;
}

QString DataCardPrinterStatus()
{
    return job().printerStatus;
}

bool DataCardDocumentEnded()
{
    return job().documentEnded;
}

QPainter *DataCardPainter()
{
    DataCardJob &j = job();
    if (j.state < DataCardDocumentStarted)
        return nullptr;
    // The printer's document begins with the first drawing, so that a job
    // ended before it was drawn leaves nothing behind at the printer.
    if (!j.painter->isActive() && !beginDocument())
        return nullptr;
    return j.painter.get();
}

double DataCardResolution()
{
    const QPrinter *printer = jobPrinter();
    return printer ? printer->resolution() : 0;
}

quint16 DataCardFeedCode(bool magData, bool printData)
{
    // E.g. magnetic data without printing gives 16 + 4 = 20; both give 21.
    return quint16(16 + (magData ? 4 : 0) + (printData ? 1 : 0));
}

bool DataCard_Init(const QString &printerName)
{
    DataCardJob &j = job();
    // A job already open is not replaced; DataCard_Relese or DataCard_ResetMifare must close it
    // first.
    if (j.state != DataCardClosed)
        return false;
    // The job's printer from here on, also when it cannot be opened.
    j.printerName = printerName;
    std::unique_ptr<QPrinter> printer = OpenDataCardPrinter(printerName);
    // On failure the state stays closed, though printerName is already set.
    if (!printer || !printer->isValid())
        return false;
    // With "" the name becomes that of the printer actually opened, so vendor calls get a real
    // name.
    if (printerName.isEmpty())
        j.printerName = printer->printerName();
    // A native queue printer is spooled; any other output format, such as PDF, is written by the
    // printer itself.
    if (printer->outputFormat() == QPrinter::NativeFormat)
        j.spool = std::make_unique<printing::SpooledPrinter>(std::move(printer));
    else
        j.pdfPrinter = std::move(printer);
    j.state = DataCardPrinterOpen;
    return true;
}

bool DataCard_InteractiveMode(bool on)
{
    DataCardJob &j = job();
    if (j.state == DataCardClosed || !CurrentDataCardIce().SetInteractiveMode(j.printerName, on))
        return false;
    j.interactive = on;
    return true;
}

bool DataCard_StartDoc(const QString &docName)
{
    DataCardJob &j = job();
    if (j.state != DataCardPrinterOpen)
        return false;
    jobPrinter()->setDocName(
        (docName.isEmpty() ? QStringLiteral("DataCard print") : docName).left(kDocNameLength));
    // The painter is created but not begun, so no document reaches the printer yet.
    j.painter = std::make_unique<QPainter>();
    j.documentEnded = false;
    j.state = DataCardDocumentStarted;
    return true;
}

bool DataCard_StartPage()
{
    DataCardJob &j = job();
    if (j.state != DataCardDocumentStarted)
        return false;
    // The first page is the one beginning the painter starts.
    if (j.painter->isActive() && !jobPrinter()->newPage())
        return false;
    j.state = DataCardPageStarted;
    return true;
}

bool DataCard_EndPage()
{
    DataCardJob &j = job();
    if (j.state != DataCardPageStarted)
        return false;
    // Only the state changes; the page itself ends at the next newPage or at the document's end.
    j.state = DataCardDocumentStarted;
    return true;
}

bool DataCard_NextPage()
{
    return DataCard_EndPage() && DataCard_StartPage();
}

bool DataCard_EndDoc()
{
    DataCardJob &j = job();
    // An open page is ended first, so the document can end from either state.
    if (j.state == DataCardPageStarted)
        DataCard_EndPage();
    if (j.state != DataCardDocumentStarted)
        return false;
    // Nothing drawn still makes a job of one empty page. A queue that
    // refuses the document is told by the spool.
    const bool begun = j.painter->isActive() || beginDocument();
    if (j.spool)
        j.documentEnded = begun && j.spool->finish(*j.painter);
    else
        j.documentEnded = j.painter->end() && begun;
    j.painter.reset();
    // The job returns to printer open whether or not the document ended, so a new document can
    // start.
    j.state = DataCardPrinterOpen;
    return j.documentEnded;
}

bool DataCard_AbortDoc()
{
    DataCardJob &j = job();
    if (j.state == DataCardPageStarted)
        DataCard_EndPage();
    if (j.state != DataCardDocumentStarted)
        return false;
    bool aborted = true;
    // An inactive painter never began, so nothing reached the printer and the abort counts as
    // done.
    if (j.painter->isActive()) {
        // A queue's document is simply not queued. Other engines may refuse
        // to take a begun document back: what was drawn then goes out, and
        // the abort failed.
        if (!j.spool)
            aborted = j.pdfPrinter->abort();
        if (j.painter->isActive())
            j.painter->end();
    }
    j.painter.reset();
    j.state = DataCardPrinterOpen;
    return aborted;
}

bool DataCard_Relese()
{
    DataCardJob &j = job();
    // An open document is aborted first; its result is ignored, and release always reports true.
    if (j.state >= DataCardDocumentStarted)
        DataCard_AbortDoc();
    j.spool.reset();
    j.pdfPrinter.reset();
    j.state = DataCardClosed;
    return true;
}

bool DataCard_ResetMifare()
{
    DataCardJob &j = job();
    // The card is let go first, with the resetting value, before the document is taken down.
    if (j.cardFed && !DataCard_Continue(true))
        DebugShowString(QStringLiteral("Fel: DataCard_Continue"));
    // Each check reads the state the previous step left, so the job is unwound one level at a time
    // from wherever it stood.
    if (j.state == DataCardPageStarted && !DataCard_EndPage())
        DebugShowString(QStringLiteral("Fel: DataCard_EndPage"));
    if (j.state == DataCardDocumentStarted && !DataCard_AbortDoc())
        DebugShowString(QStringLiteral("Fel: DataCard_AbortDoc"));
    if (j.state == DataCardPrinterOpen && !DataCard_Relese())
        DebugShowString(QStringLiteral("Fel: DataCard_Relese"));
    return j.state == DataCardClosed;
}

bool DataCard_Feed(bool magData, bool printData)
{
    DataCardJob &j = job();
    if (j.state == DataCardClosed)
        return false;
    j.cardFed = CurrentDataCardIce().FeedCard(j.printerName, DataCardFeedCode(magData, printData));
    return j.cardFed;
}

bool DataCard_Continue(bool resetting)
{
    DataCardJob &j = job();
    // Without a job and a card there is no printer to tell.
    if (j.state == DataCardClosed && !j.cardFed)
        return false;
    if (!CurrentDataCardIce().SmartCardContinue(j.printerName, resetting ? 1 : 0))
        return false;
    // The card is forgotten only when the printer accepted the continue.
    j.cardFed = false;
    return true;
}

bool DataCard_FinishUnprinted()
{
    DataCardJob &j = job();
    // Each applicable step runs even after an earlier failure, because step is called before
    // finished is read; any failure makes the result false.
    bool finished = true;
    if (j.state == DataCardPageStarted)
        finished = step(DataCard_EndPage(), "DataCard_EndPage") && finished;
    if (j.state == DataCardDocumentStarted)
        finished = step(DataCard_AbortDoc(), "DataCard_AbortDoc") && finished;
    if (j.interactive && j.state != DataCardClosed)
        finished = step(DataCard_InteractiveMode(false), "DataCard_InteractiveMode") && finished;
    return step(DataCard_Relese(), "DataCard_Relese") && finished;
}

bool DataCard_DoFeed(const QString &printerName, bool magData, bool printData)
{
    DataCardJob &j = job();
    j.lastStep.clear();
    // The || chain stops at the first failing step, whose label is left; e.g. a refused
    // DataCard_Init never opens the document.
    if (!step(DataCard_ResetMifare(), "DataCard_ResetMifare") || !step(DataCard_Init(printerName), "DataCard_Init")
        || !step(DataCard_InteractiveMode(true), "DataCard_InteractiveMode")
        || !step(DataCard_StartDoc(), "DataCard_StartDoc") || !step(DataCard_StartPage(), "DataCard_StartPage"))
        return false;
    j.cardIdentity.clear();
    j.printerStatus.clear();
    // Reading the identity and status only feeds the log: their failures do not fail the feed.
    logCardIdentity();
    logPrinterStatus();
    return step(DataCard_Feed(magData, printData), "DataCard_Feed");
}

bool GetDatacardMifareID(const QString &printerName, const QString &settings, bool magData, bool printData)
{
    traceDatacard(QStringLiteral("GetDatacardMifareID - start"));
    traceDatacard(QStringLiteral("GetDatacardMifareID - printer: ") + printerName);
    traceDatacard(QStringLiteral("GetDatacardMifareID - params: ") + settings);
    CloseStatus();
    SetStatusCaption(QStringLiteral("Mifare"));
    StatusAbortCaption = TranslateText(QStringLiteral("Abort"), QStringLiteral("Avbryt"));
    ShowStatusWithCancel(TranslateText(QStringLiteral("Feeding card to mifare-unit, please wait..."),
                                       QStringLiteral("Matar kort till mifare-enhet, vänta...")));
    traceDatacard(QStringLiteral("GetDatacardMifareID - feed"));
    if (DataCard_DoFeed(printerName, magData, printData))
        return true;
    CloseStatus();
    QString message = QStringLiteral("Error DataCard_DoFeed: %1").arg(DataCardLastStep());
    // A step fails the same way whether the printer or the missing library
    // refused it: say which.
    if (const QString problem = IceApiProblem(); !problem.isEmpty())
        message += QLatin1Char('\n') + problem;
    ShowMessageBox(message, MbIconError, MbOk);
    return false;
}

bool ReadAndEncodeDatacardChip(QString &uid, const QString &printerName, const QString &settings,
                               const QString &chipLayout, bool magData, bool printData)
{
    uid.clear();
    if (!GetDatacardMifareID(printerName, settings, magData, printData))
        return false;
    return GetMifareID_PCSC(uid, settings, chipLayout);
}

bool ContinueDatacardJob(bool finish)
{
    // The continue always runs first; with finish, its failure shows only in DataCardLastStep.
    const bool continued = step(DataCard_Continue(), "DataCard_Continue");
    if (!finish)
        return continued;
    return DataCard_FinishUnprinted();
}

bool FinishDatacardJob(const QString &options)
{
    QString props = options;
    // Semicolons become tabs, so either separator reaches GetPropValue as a tab.
    props.replace(QLatin1Char(';'), QLatin1Char('\t'));
    bool finished = true;
    // Only the value "1" skips; any other value, or none, runs the steps.
    if (GetPropValue(QStringLiteral("SkipEndPageDoc"), props) != QLatin1String("1")) {
        // The page is ended here under its own label; DataCard_EndDoc would otherwise end it
        // silently.
        if (job().state == DataCardPageStarted)
            finished = step(DataCard_EndPage(), "DataCard_EndPage") && finished;
        finished = step(DataCard_EndDoc(), "DataCard_EndDoc") && finished;
    }
    if (GetPropValue(QStringLiteral("SkipInteractiveOffRelese"), props) != QLatin1String("1")) {
        finished = step(DataCard_InteractiveMode(false), "DataCard_InteractiveMode") && finished;
        finished = step(DataCard_Relese(), "DataCard_Relese") && finished;
    }
    // Success clears labels left by earlier steps of the job; a failure keeps the last failing
    // one.
    if (finished)
        job().lastStep.clear();
    return finished;
}

bool AbortDatacardJob()
{
    DataCardJob &j = job();
    // printerName stays set after DataCard_Relese, so a released job can still be aborted at its
    // printer.
    if (j.printerName.isEmpty())
        return false;
    if (!CurrentDataCardIce().SendPrinterCommand(j.printerName, 0, 2))
        return false;
    // Cleared before the reset, so DataCard_ResetMifare does not send the printer a continue.
    j.cardFed = false;
    DataCard_ResetMifare();
    // True once the command was sent, whatever the reset reports.
    return true;
}

} // namespace vantix::devices

#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;

// The DataCard printer's chip station: an interactive print job that stops
// the card at the chip station, where the printer's PC/SC reader reads and
// writes the chip, lets it go on and then draws the card onto the job's
// page. The printer commands go through the vendor's library (DataCardIce);
// the job itself is a QPrinter with its QPainter (beginning the painter
// starts the document and its first page). One job at a time; every step
// is true on success and leaves its label in DataCardLastStep() on failure.
namespace vantix::devices {

// The identity of the card in the job and the printer's status record, as
// the vendor's library gives them.
struct DataCardCardId
{
    qint32 jobId = 0;
    qint32 cardNum = 0;
    qint32 hPrinter = 0;
};

// The vendor's printer commands. The job's printer name stands for the
// device context the vendor's calls take.
class DataCardIce
{
public:
    virtual ~DataCardIce() = default;

    // While on, the job stops the card at the chip station.
    virtual bool SetInteractiveMode(const QString &printerName, bool on) = 0;
    virtual bool FeedCard(const QString &printerName, quint16 code) = 0;
    // value 0 in the job, 1 when resetting it.
    virtual bool SmartCardContinue(const QString &printerName, int value) = 0;
    virtual bool GetCardId(const QString &printerName, DataCardCardId &id) = 0;
    // buffer (size bytes) gets the record of level; needed the size it
    // takes, count the records.
    virtual bool GetCardPrinterStatus(const QString &printerName, int level, char *buffer, quint32 size,
                                      quint32 &needed, quint32 &count) = 0;
    virtual bool SendPrinterCommand(const QString &printerName, quint16 first, quint16 second) = 0;
};

inline constexpr char kIceApiFile[] = "ICE_API.so";

// Binds the vendor's library kIceApiFile in the program folder (program
// start); false when it is missing, and then every command fails.
bool BindIceApi();
void UnbindIceApi();
// Why the bound library cannot serve the DataCard commands (not loaded, or
// lacking exports), in the user's words; empty when it can or a test
// installed its own.
QString IceApiProblem();
// The library bound, or the one a test installed.
DataCardIce &CurrentDataCardIce();

class ScopedDataCardIce
{
public:
    explicit ScopedDataCardIce(DataCardIce &ice);
    ~ScopedDataCardIce();
    ScopedDataCardIce(const ScopedDataCardIce &) = delete;
    ScopedDataCardIce &operator=(const ScopedDataCardIce &) = delete;

private:
    DataCardIce *m_previous;
};

// The printer a job opens ("" the current printer); tests hand out PDF
// printers. The default opens the CUPS queue of that name. A queue's
// document reaches it whole when the document ends (a spool of ours), so
// that a queue refusing it is told and the document counts as not ended.
using DataCardPrinterFactory = std::function<std::unique_ptr<QPrinter>(const QString &printerName)>;
void SetDataCardPrinterFactory(DataCardPrinterFactory factory);
// The printer a job on printerName opens (DataCard_Init), not begun: its
// page is the one the card is drawn on. None when it cannot be opened.
std::unique_ptr<QPrinter> OpenDataCardPrinter(const QString &printerName);

// Job states.
enum DataCardJobStates : int {
    DataCardClosed = 0,
    DataCardPrinterOpen = 1,
    DataCardDocumentStarted = 2,
    DataCardPageStarted = 3,
};

// What the job holds.
int DataCardJobState();
bool DataCardCardFed();
QString DataCardPrinterName();
QString DataCardLastStep();
// The card identity ("JobId", "CardNum", "hPrinter") and the printer status
// ("winJobID", "prnJobId", "cardNum", "copyNum") last read.
QString DataCardCardIdentity();
QString DataCardPrinterStatus();
// The job's document was ended and its printer took it: false from
// DataCard_StartDoc until DataCard_EndDoc succeeds.
bool DataCardDocumentEnded();
// The job's painter while a document is open, else nullptr; the printer's
// resolution in dots per inch.
QPainter *DataCardPainter();
double DataCardResolution();

// 16, plus 4 with magnetic data, plus 1 when the card is also printed.
quint16 DataCardFeedCode(bool magData, bool printData);

// The steps of the job.
bool DataCard_Init(const QString &printerName);
bool DataCard_InteractiveMode(bool on);
bool DataCard_StartDoc(const QString &docName = QStringLiteral("DataCard print"));
bool DataCard_StartPage();
bool DataCard_EndPage();
// EndPage then StartPage: the page callback between a card's sides.
bool DataCard_NextPage();
bool DataCard_EndDoc();
bool DataCard_AbortDoc();
bool DataCard_Relese();
// Lets a waiting card go and closes whatever is open; failures are shown
// in the "String" box. True when nothing is open afterwards.
bool DataCard_ResetMifare();
bool DataCard_Feed(bool magData, bool printData);
bool DataCard_Continue(bool resetting = false);
// EndPage, AbortDoc, interactive mode off, release.
bool DataCard_FinishUnprinted();

// Starts a job on the printer up to the fed card (reset, init, interactive
// mode, document, page, the card's identity and the printer's status in
// the log, feed).
bool DataCard_DoFeed(const QString &printerName, bool magData, bool printData);
// DataCard_DoFeed under the status window, which stays open for the chip
// step; a failure closes it and is shown with the step's label.
bool GetDatacardMifareID(const QString &printerName, const QString &settings, bool magData, bool printData);
// GetDatacardMifareID, then the chip through the printer's reader
// (GetMifareID_PCSC with settings and chipLayout).
bool ReadAndEncodeDatacardChip(QString &uid, const QString &printerName, const QString &settings,
                               const QString &chipLayout, bool magData, bool printData);
// Lets the waiting card go on: the result says whether it did. With
// finish the job ends unprinted, and the result is that of ending it.
// Does nothing (false) while no job is open and no card waits.
bool ContinueDatacardJob(bool finish);
// After the card was drawn; options "SkipEndPageDoc" and
// "SkipInteractiveOffRelese" ("1"), separated by TAB or ";".
bool FinishDatacardJob(const QString &options);
// Sends the printer its abort command, then closes the job; false, with
// nothing sent, when no job printer is known.
bool AbortDatacardJob();

} // namespace vantix::devices

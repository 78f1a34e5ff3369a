/*
 * Runs the PC/SC side of the printer's chip station. It finds the reader named by the settings'
 * Driver, waits for a card through a status callback and connects it. It then reads the card's
 * identifier and, when given a chip layout, writes the chip. GetMifareID_PCSC and
 * ConnectPrinterMifareReader share findAndConnectCard and differ only in its ReaderSearch values.
 * Every failure goes through failFlow, which closes the status window, shows the message, and
 * releases the reader and any DataCard job that is waiting. The printer status in a function-local
 * static is filled by PrinterChipStatusCallback while status reporting runs, and read by the card
 * wait and by the two status getters.
 */
#include "devices/printer_chip/printer_chip_reader.h"

#include "devices/chip_operations/chip_operations.h"
#include "devices/chip_layout/chip_values.h"
#include "devices/printer_chip/datacard_station.h"
#include "devices/pcsc/external_mifare_unit.h"
#include "devices/pcsc/pcsc_api.h"
#include "devices/pcsc/pcsc_apdu.h"
#include "devices/pcsc/pcsc_reader.h"
#include "devices/pcsc/reader_card_wait.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/text/text_case.h"
#include "foundation/system/trace_log.h"

#include <QFileInfo>

namespace vantix::devices {

namespace {

// These go into the CardWaitPlan: up to 20 state checks 100 ms apart, and 240 insert tries for the
// print flow or 60 for the main window's connect.
constexpr int kStateTries = 20;
constexpr int kStateTryMs = 100;
constexpr int kFlowInsertTries = 240;
constexpr int kConnectInsertTries = 60;
// The key passed to ReadBlockWithKeys for both ID06 LF-number blocks.
constexpr char kChipTransportKey[] = "FFFFFFFFFFFF";

ReaderCardStatus &printerStatus()
{
    // Shared by the status callback, which writes it, and by the card wait and the getters, which
    // read it.
    static ReaderCardStatus status;
    return status;
}

void traceFlow(const QString &step)
{
    AppendLineToFile(QStringLiteral("GetMifareID_PCSC - ") + step, false, QString::fromLatin1(kTraceFileName));
}

// The station's flow opened the status window with Cancel already; on its
// own the flow opens it.
void showFlowStatus(const QString &text)
{
    if (StatusDialog() && StatusDialog()->isVisible())
        UpdateStatus(text);
    else
        ShowStatusWithCancel(text);
}

// Also lets a DataCard card that waits at the chip station go on, ending
// its job unprinted; nothing happens there when no DataCard job is open.
void ReleasePcscReaderAndJob()
{
    // Status reporting is stopped first, then the card is disconnected, and only then is the
    // context released.
    pcscStatusStop();
    pcscDisconnect(kLeaveCard);
    pcscReleaseContext();
    ContinueDatacardJob(true);
}

// Always returns false, so callers can return its result directly. An empty message skips the box
// but still releases the reader.
bool failFlow(const QString &message)
{
    CloseStatus();
    if (!message.isEmpty())
        ShowInfo(message);
    ReleasePcscReaderAndJob();
    return false;
}

// What differs between the print job's flow and the main window's connect.
struct ReaderSearch
{
    // For the connect, the context failure also shows PcscLastError.
    bool forConnect = false;
    int insertTries = kFlowInsertTries;
    // false for the main window's connect, which cannot be cancelled.
    bool cancellable = true;
};

// Finds the reader named by "Driver", waits for the card and connects it;
// false after failFlow.
bool findAndConnectCard(const QString &settings, const ReaderSearch &search, QString &reader)
{
    showFlowStatus(TranslateText(QStringLiteral("Searching for mifare-unit..."),
                                 QStringLiteral("Söker efter mifare-enhet...")));
    traceFlow(QStringLiteral("pcscEstablishContext"));
    if (!pcscEstablishContext()) {
        const QString text =
            TranslateText(QStringLiteral("Failed to connect PCSC."), QStringLiteral("Kan inte ansluta till PCSC."));
        return failFlow(search.forConnect ? text + ' ' + PcscLastError() : text);
    }
    QStringList readers;
    if (!ListReaders(readers))
        return failFlow(TranslateText(search.forConnect ? QStringLiteral("Could not find any connected mifare unit")
                                                        : QStringLiteral("Could not find any connected mifare unit."),
                                      QStringLiteral("Kan inte hitta någon ansluten mifare-enhet."))
                        + ' ' + PcscLastError());
    const QString driver = GetPropValue(QStringLiteral("Driver"), settings);
    // The name as the service spells it: the service compares names exactly.
    const auto found = std::find_if(readers.cbegin(), readers.cend(),
                                    [&](const QString &name) { return SameTextCI(name, driver); });
    // An empty Driver always fails. The match ignores case, so "printer reader 0" finds "Printer
    // Reader 0", and the service's own spelling is the one kept.
    if (driver.isEmpty() || found == readers.cend())
        return failFlow(TranslateFmt(QStringLiteral("Could not find mifare unit %s."),
                                     QStringLiteral("Kan inte hitta mifare-enhet %s."), {driver}));
    reader = *found;

    // Cleared so that a status left by an earlier run cannot satisfy this wait.
    printerStatus().clear();
    UpdateStatus(TranslateText(QStringLiteral("Mifare-unit found..."), QStringLiteral("Mifare-enhet hittad...")));
    traceFlow(QStringLiteral("pcscStatusStart"));
    // From here until pcscStatusStop, the callback fills printerStatus, which WaitForReaderCard
    // reads through plan.status.
    if (!pcscStatusStart(reader, PrinterChipStatusCallback))
        return failFlow(QStringLiteral("pcscStatusStart. error"));
    traceFlow(QStringLiteral("wait for status"));
    CardWaitPlan plan;
    plan.status = &printerStatus();
    plan.stateTries = kStateTries;
    plan.stateTryMs = kStateTryMs;
    plan.insertTries = search.insertTries;
    plan.cancellable = search.cancellable;
    const CardWait card = WaitForReaderCard(plan);
    // Stopped whatever the wait's outcome, before the card is connected.
    pcscStatusStop();
    if (card != CardWait::Ready)
        return failFlow(QStringLiteral("Mifare-unit not ready. error"));

    UpdateStatus(TranslateText(QStringLiteral("Mifare-unit ready..."), QStringLiteral("Mifare-enhet redo...")));
    traceFlow(QStringLiteral("ready"));
    UpdateStatus(TranslateText(QStringLiteral("Connecting to card..."), QStringLiteral("Ansluter till kort...")));
    traceFlow(QStringLiteral("pcscConnect"));
    // Shared access, accepting either the T=0 or the T=1 protocol.
    if (!pcscConnect(reader, kShareShared, kProtocolT0 | kProtocolT1))
        return failFlow(QStringLiteral("Could not connect to card.\r\n") + PcscLastError());
    return true;
}

bool isId06Layout(const QString &chipLayout)
{
    // Only the file name counts, ignoring case: "/layouts/ID06_front.lay" is ID06, but
    // "/id06/plain.lay" is not.
    return QFileInfo(chipLayout).fileName().contains(QLatin1String("id06"), Qt::CaseInsensitive);
}

// The chip's values: the print engine's, the identifier as "MifareID", and
// for an ID06 card its two numbers where the record has none. False after
// failFlow.
bool chipValuesFor(const QString &uid, const QString &chipLayout, QString &values)
{
    // Starts from the print engine's values, with MifareID set to the raw identifier before any
    // formatting.
    values = SetPropValue(QStringLiteral("MifareID"), uid, GetPrintDataValues());
    if (!isId06Layout(chipLayout))
        return true;
    const QString uidField = QStringLiteral("Fält 14");
    const QString lfField = QStringLiteral("Fält 15");
    // Values already in the record win; only empty fields are filled.
    if (GetPropValue(uidField, values).isEmpty())
        values = SetPropValue(uidField, uid, values);
    if (GetPropValue(lfField, values).isEmpty()) {
        QString lf;
        ReadId06LfNumber(lf);
        // An empty LF number fails the flow, including when the user declined the second read.
        if (lf.isEmpty())
            return failFlow(QStringLiteral("Kunde inte läsa LFnummer"));
        values = SetPropValue(lfField, lf, values);
    }
    return true;
}

} // namespace

int PrinterChipStatusCode()
{
    return printerStatus().code();
}

QString PrinterChipStatusText()
{
    return printerStatus().text();
}

// Only the code and the text are kept; the third argument is ignored.
void PrinterChipStatusCallback(int code, const QString &text, const QString &)
{
    printerStatus().store(code, text);
}

bool GetMifareID_PCSC(QString &uid, const QString &settings, const QString &chipLayout, bool *cancelled)
{
    // The outputs are reset first, so a failure leaves uid empty and cancelled false unless the
    // preview was cancelled.
    uid.clear();
    if (cancelled)
        *cancelled = false;
    QString reader;
    // Default ReaderSearch: the print flow's insert tries, with Cancel allowed.
    if (!findAndConnectCard(settings, {}, reader))
        return false;

    CardUidSteps steps;
    steps.statusFailure = QStringLiteral("Could not read status.");
    steps.connectFailure = QStringLiteral("Could not connect to card.");
    steps.blockZero = false;
    steps.trace = [](const QString &step) {
        // The first PUPI step keeps the trace label the log readers know.
        if (step == QLatin1String("pcscSetPUPI"))
            AppendLineToFile(QStringLiteral("GetDatacardMifareID - pcscSetPUPI"), false,
                             QString::fromLatin1(kTraceFileName));
        else
            traceFlow(step);
    };
    QString cardUid;
    QString failure;
    // The failure text comes from ReadConnectedCardUid, and failFlow then releases the reader.
    if (!ReadConnectedCardUid(reader, cardUid, failure, steps))
        return failFlow(failure);
    UpdateStatus(TranslateText(QStringLiteral("Connected OK..."), QStringLiteral("Ansluten OK...")));

    // Without a layout, the chip is only read and never written.
    if (!chipLayout.isEmpty()) {
        traceFlow(QStringLiteral("Encoding"));
        QString values;
        if (!chipValuesFor(cardUid, chipLayout, values))
            return false;
        UpdateStatus(TranslateText(QStringLiteral("Encoding Mifare..."), QStringLiteral("Kodar Mifare...")));
        traceFlow(QStringLiteral("Encoding 2"));
        // The preview is shown unless EncodeMethod is exactly "NoPreview".
        const bool preview = GetPropValue(QStringLiteral("EncodeMethod"), settings) != QLatin1String("NoPreview");
        bool previewCancelled = false;
        // A card whose chip was not written must not be printed.
        if (!Chip_Write(values, chipLayout, preview, true, &previewCancelled)) {
            // cancelled is set only when the write failed, so the caller can tell a cancelled
            // preview from a failed write.
            if (cancelled)
                *cancelled = previewCancelled;
            return failFlow(previewCancelled
                                ? TranslateText(QStringLiteral("Encoding was cancelled; the card was not encoded."),
                                                QStringLiteral("Kodningen avbröts, kortet kodades inte."))
                                : TranslateText(QStringLiteral("The chip could not be encoded."),
                                                QStringLiteral("Chipet kunde inte kodas.")));
        }
    }

    // The chip was written with the raw identifier; only the returned identifier is formatted with
    // MifareIDFormat.
    uid = FormatMifareId(cardUid, GetPropValue(QStringLiteral("MifareIDFormat"), settings));
    UpdateStatus(TranslateText(QStringLiteral("Releaseing reader..."), QStringLiteral("Avslutar kontakt med läsare...")));
    // On success, the card is left in place and the context released here; ContinueDatacardJob is
    // called only by failFlow.
    pcscDisconnect(kLeaveCard);
    pcscReleaseContext();
    CloseStatus();
    traceFlow(QStringLiteral("end"));
    return true;
}

bool ConnectPrinterMifareReader(const QString &settings)
{
    ReaderSearch search;
    search.forConnect = true;
    search.insertTries = kConnectInsertTries;
    search.cancellable = false;
    QString reader;
    // On success the card stays connected and the context open; ReleasePrinterMifareReader
    // disconnects the card and releases the context.
    return findAndConnectCard(settings, search, reader);
}

bool ReadPrinterChip(const QString &chipLayout)
{
    // No layout means nothing to read, which counts as success.
    if (chipLayout.isEmpty())
        return true;
    if (ReadChip({}, chipLayout))
        return true;
    ShowInfo(TranslateText(QStringLiteral("Failed to read mifare card."), QStringLiteral("Misslyckades att läsa mifarekort.")));
    return false;
}

bool ReleasePrinterMifareReader()
{
    UpdateStatus(TranslateText(QStringLiteral("Releaseing reader..."), QStringLiteral("Avslutar kontakt med läsare...")));
    pcscDisconnect(kLeaveCard);
    // The result reflects only the context release; the disconnect's result is not checked.
    const bool released = pcscReleaseContext();
    CloseStatus();
    return released;
}

void ReadId06LfNumber(QString &text)
{
    text.clear();
    const QString key = QString::fromLatin1(kChipTransportKey);
    QString block;
    // Block 16's first 16 characters count only when they are not all '0'.
    if (ReadBlockWithKeys(16, key, {}, false, block) && block.left(16) != QString(16, QLatin1Char('0')))
        text = block.left(16);
    if (!text.isEmpty())
        return;
    const QString question =
        QStringLiteral("LF-Serienummer är blankt. Vill du prova att läsa på fel plats (ACSC fel) ?");
    // Any answer but OK leaves text empty.
    if (ShowMessageBox(question, MbIconQuestion, MbOkCancel) != IdOk)
        return;
    // Eight characters of block 17 follow the fixed prefix; a block starting "AB12CD34" gives
    // "00000001AB12CD34".
    if (ReadBlockWithKeys(17, key, {}, false, block))
        text = QStringLiteral("00000001") + block.left(8);
}

} // namespace vantix::devices

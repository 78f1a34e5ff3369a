/*
 * Connects the stand-alone PC/SC reader step by step under a cancellable status window. It
 * establishes a context, finds the reader named in the settings, runs the status thread whose
 * callback stores card states into one shared ReaderCardStatus, and waits for a card. It then
 * connects the card and reads its identifier through a chain of fallbacks. The abort flag is
 * checked between steps, and every failure after the context exists goes through giveUp, which
 * tears everything down in a fixed order before any message.
 */
#include "devices/pcsc/external_mifare_unit.h"

#include "devices/device_wait.h"
#include "devices/pcsc/pcsc_api.h"
#include "devices/pcsc/pcsc_apdu.h"
#include "devices/pcsc/pcsc_reader.h"
#include "devices/pcsc/reader_card_wait.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/text/text_case.h"


namespace vantix::devices {

namespace {

constexpr int kReconnectPauseMs = 100;

// A function-local static, created on first use: the status thread writes it through
// ChipStatusCallback and the main thread reads it.
ReaderCardStatus &chipStatus()
{
    static ReaderCardStatus status;
    return status;
}

QString translated(const char *english, const char *swedish)
{
    return TranslateText(QString::fromUtf8(english), QString::fromUtf8(swedish));
}

void closeExternalUnit()
{
    // The window goes first, then the status thread stops, the card is left in the reader and the
    // context is released last.
    CloseStatus();
    pcscStatusStop();
    pcscDisconnect(kLeaveCard);
    pcscReleaseContext();
}

// Ends a failed attempt: the status window goes before the message.
bool giveUp(const QString &message)
{
    closeExternalUnit();
    if (!message.isEmpty())
        ShowInfo(message);
    return false;
}

bool aborted()
{
    // Polled between steps; an abort is noticed only at these checks, not during a blocking reader
    // call.
    return StatusAborted;
}

bool connectCard(const QString &reader)
{
    return pcscConnect(reader, kShareShared, kProtocolT0 | kProtocolT1);
}

void traceStep(const CardUidSteps &steps, const QString &step)
{
    if (steps.trace)
        steps.trace(step);
}

// Sets failure only when the status query fails; an empty result with an empty failure means the
// ATR held no identifier, and the caller tries the next way.
QString uidFromAtr(const CardUidSteps &steps, const QString &pupiStep, QString &failure)
{
    traceStep(steps, pupiStep);
    pcscSetPUPI(true); // readers without it still may give the identifier
    if (!pcscReadStatus()) {
        failure = steps.statusFailure;
        return {};
    }
    const QString uid = PcscState().statusUid;
    traceStep(steps, QStringLiteral("mf: ") + uid);
    return uid;
}

QString uidFromBlock0()
{
    QString block;
    // Uses the all-FF transport key. The first 8 hex digits are the first 4 bytes of block 0,
    // reversed, e.g. "04A1B2C3..." gives "C3B2A104"; a failed read gives "".
    if (!ReadBlockWithKeys(0, QStringLiteral("FFFFFFFFFFFF"), {}, true, block))
        return {};
    return ReverseByteOrder(block.left(8));
}

} // namespace

int ChipStatusCode()
{
    return chipStatus().code();
}

QString ChipStatusText()
{
    return chipStatus().text();
}

void ClearChipStatus()
{
    chipStatus().clear();
}

void ChipStatusCallback(int code, const QString &text, const QString &)
{
    chipStatus().store(code, text);
}

bool ReadConnectedCardUid(const QString &reader, QString &uid, QString &failure, const CardUidSteps &steps)
{
    failure.clear();
    uid.clear();
    QString data;
    traceStep(steps, QStringLiteral("mf transmit pcsc ver. 2.0"));
    // FFCA000000 is the PC/SC GET DATA command for the card identifier. Its data comes back
    // reversed, and on failure uid stays empty for the next fallback.
    if (SendApduGetData(QStringLiteral("FFCA000000"), data))
        uid = ReverseByteOrder(data);
    traceStep(steps, QStringLiteral("mf transmit pcsc ver. 2.0 OK"));
    if (uid.isEmpty()) {
        uid = uidFromAtr(steps, QStringLiteral("pcscSetPUPI"), failure);
        if (!failure.isEmpty())
            return false;
    }
    if (uid.isEmpty()) {
        // Reconnects with the card left in place after a short pause, so the reader can rebuild
        // the ATR with the identifier that pcscSetPUPI asked for.
        pcscDisconnect(kLeaveCard);
        PauseForDevice(kReconnectPauseMs);
        traceStep(steps, QStringLiteral("pcscConnect 2"));
        if (!connectCard(reader)) {
            failure = steps.connectFailure + QStringLiteral("\r\n") + PcscLastError();
            return false;
        }
        uid = uidFromAtr(steps, QStringLiteral("pcscSetPUPI 2"), failure);
        if (!failure.isEmpty())
            return false;
    }
    // Block 0 is the last resort and may still give "", yet the result is true. Only a status or
    // reconnect failure returns false.
    if (uid.isEmpty() && steps.blockZero)
        uid = uidFromBlock0();
    return true;
}

bool ConnectExternalMifareUnit(QString &uid, const QString &settings)
{
    uid.clear();
    SetStatusCaption(translated("External mifare unit", "Extern mifareenhet"));
    StatusAbortCaption = translated("Abort", "Avbryt");
    ShowStatusWithCancel(translated("Connecting, please wait...", "Anluter, vänta..."));

    // Only the status window exists yet, so it is closed directly instead of through giveUp, which
    // would also stop the thread and release a context.
    if (!pcscEstablishContext()) {
        CloseStatus();
        ShowInfo(translated("Could not connect PCSC.", "Kan inte ansluta PCSC."));
        return false;
    }
    if (aborted())
        return giveUp({});

    const QString driver = GetPropValue(QStringLiteral("Driver"), settings);
    QStringList readers;
    if (!ListReaders(readers))
        return giveUp(translated("Could not find any connected mifare unit.", "Kan inte hitta någon ansluten mifare-enhet.")
                      + ' ' + PcscLastError());
    // The name as the service spells it: the service compares names exactly.
    const auto found = std::find_if(readers.cbegin(), readers.cend(),
                                    [&](const QString &name) { return SameTextCI(name, driver); });
    // An empty Driver setting fails here even when readers are connected; the message names the
    // driver text as given.
    if (driver.isEmpty() || found == readers.cend())
        return giveUp(TranslateFmt(QStringLiteral("Could not find mifare unit %s."),
                                   QStringLiteral("Kan inte hitta enhet %s."), {driver}));
    const QString reader = *found;
    if (aborted())
        return giveUp({});

    UpdateStatus(translated("Unit found...", "Enhet hittad..."));
    ClearChipStatus();
    // The status thread feeds chipStatus through ChipStatusCallback, which was cleared just before
    // so no earlier state counts.
    if (!pcscStatusStart(reader, ChipStatusCallback))
        return giveUp(QStringLiteral("pcscStatusStart. error"));
    CardWaitPlan plan;
    // The wait reads the states the status thread stores in the shared object.
    plan.status = &chipStatus();
    plan.showCode = true;
    const CardWait card = WaitForReaderCard(plan);
    // Stopped before the result is examined, so the thread no longer runs while the card is
    // connected.
    pcscStatusStop();
    if (card == CardWait::Aborted || aborted())
        return giveUp({});
    if (card == CardWait::NotReady)
        return giveUp(QStringLiteral("Unit not ready. error"));

    UpdateStatus(translated("Unit ready...", "Enhet redo..."));
    UpdateStatus(translated("Connecting to card...", "Ansluter till kort..."));
    if (!connectCard(reader))
        return giveUp(CardUidSteps().connectFailure + QStringLiteral("\r\n") + PcscLastError());
    if (aborted())
        return giveUp({});

    QString failure;
    // Default steps: block 0 is tried and nothing is traced.
    if (!ReadConnectedCardUid(reader, uid, failure)) {
        uid.clear();
        return giveUp(failure);
    }
    if (aborted()) {
        uid.clear();
        return giveUp({});
    }
    // Formatting happens only after a successful read, e.g. "04A1" with format "Dec" becomes
    // "1185".
    uid = FormatMifareId(uid, GetPropValue(QStringLiteral("MifareIDFormat"), settings));
    // Only the window closes on success; the reader context and card connection stay for later
    // chip operations until DisconnectExternalMifareUnit.
    CloseStatus();
    return true;
}

bool DisconnectExternalMifareUnit()
{
    closeExternalUnit();
    return true;
}

} // namespace vantix::devices

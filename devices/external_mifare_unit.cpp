/*
 * Connects to an external Mifare reader through PC/SC and reads the identifier of the card on it.
 * A process-wide ChipStatus, written by the reader's status callback and read under its mutex,
 * carries the reader's state code and text, which waitForCard polls and then waits on for a card.
 * ConnectExternalMifareUnit runs its steps in order behind a cancellable status window: context,
 * reader lookup by the Driver setting, status watch, card wait, connect, identifier read and
 * formatting by MifareIDFormat. Every failure or Cancel after the context goes through giveUp,
 * which tears the whole unit down before showing its message.
 */
#include "devices/external_mifare_unit.h"

#include "devices/device_wait.h"
#include "devices/pcsc_api.h"
#include "devices/pcsc_apdu.h"
#include "devices/pcsc_reader.h"

#include "foundation/language.h"
#include "foundation/message_boxes.h"
#include "foundation/property_string.h"
#include "foundation/status_dialog.h"
#include "foundation/text_case.h"

#include <atomic>
#include <mutex>

namespace vantix::devices {

namespace {

constexpr int kStateTries = 20;
constexpr int kStateTryMs = 10;
constexpr int kInsertTries = 20;
constexpr int kInsertTryMs = 1000;
constexpr int kReconnectPauseMs = 100;

struct ChipStatus
{
    // -1 means no report yet. The callback stores the text and then the code under the lock, while
    // ChipStatusCode reads the atomic code without taking it.
    std::atomic<int> code{-1};
    std::mutex lock;
    QString text;
};

ChipStatus &chipStatus()
{
    static ChipStatus status;
    return status;
}

QString translated(const char *english, const char *swedish)
{
    return TranslateText(QString::fromUtf8(english), QString::fromUtf8(swedish));
}

void closeExternalUnit()
{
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
    return StatusAborted;
}

// Codes 1 and 2 count as a card being present; a code of 0 is what makes waitForCard ask for a
// card.
bool readerPresent(int code)
{
    return code == 1 || code == 2;
}

// The reader's first report, then (no card) the wait for one. Nothing
// but Cancel ends it early.
enum class CardWait { Ready, NotReady, Aborted };
CardWait waitForCard()
{
    // Up to 20 polls 10 ms apart, about 200 ms, for a first report in 0..2. Any other code keeps
    // polling, and after the last try the code stands as it is, so a reader that never reports
    // ends NotReady.
    for (int i = 0; i < kStateTries; ++i) {
        UpdateStatus(ChipStatusText() + QString::number(ChipStatusCode()));
        const int code = ChipStatusCode();
        if (code >= 0 && code <= 2)
            break;
        if (PauseForDevice(kStateTryMs, aborted) == WaitEnd::Cancelled)
            return CardWait::Aborted;
    }
    // Only a reported 0 prompts for a card: 20 waits of up to one second each, with the shown
    // number counting down. Each wait ends as soon as the code turns 1 or 2.
    if (ChipStatusCode() == 0) {
        for (int left = kInsertTries; left > 0 && !readerPresent(ChipStatusCode()); --left) {
            UpdateStatus(translated("Please insert card in mifare-unit...", "Sätt i kortet i läsaren...") + ' '
                         + QString::number(left));
            DeviceWait wait;
            wait.done = [] { return readerPresent(ChipStatusCode()); };
            wait.cancelled = aborted;
            wait.timeLimitMs = kInsertTryMs;
            if (WaitForDevice(wait) == WaitEnd::Cancelled)
                return CardWait::Aborted;
        }
    }
    return readerPresent(ChipStatusCode()) ? CardWait::Ready : CardWait::NotReady;
}

bool connectCard(const QString &reader)
{
    return pcscConnect(reader, kShareShared, kProtocolT0 | kProtocolT1);
}

QString connectFailureText()
{
    return QStringLiteral("Failed to connect to card.\r\n") + PcscLastError();
}

// A failed status read sets failure. An empty identifier with no failure lets the caller go on to
// its next source.
QString uidFromAtr(QString &failure)
{
    pcscSetPUPI(true); // readers without it still may give the identifier
    if (!pcscReadStatus()) {
        failure = QStringLiteral("Failed to read status.");
        return {};
    }
    return PcscState().statusUid;
}

QString uidFromBlock0()
{
    QString block;
    if (!ReadBlockWithKeys(0, QStringLiteral("FFFFFFFFFFFF"), {}, true, block))
        return {};
    // A failed block read gives an empty identifier. Otherwise the first 8 characters of the block
    // are returned in reversed byte order.
    return ReverseByteOrder(block.left(8));
}

} // namespace

int ChipStatusCode()
{
    return chipStatus().code.load();
}

QString ChipStatusText()
{
    ChipStatus &status = chipStatus();
    const std::lock_guard lock(status.lock);
    return status.text;
}

void ClearChipStatus()
{
    ChipStatus &status = chipStatus();
    const std::lock_guard lock(status.lock);
    status.code = -1;
    status.text.clear();
}

void ChipStatusCallback(int code, const QString &text, const QString &)
{
    ChipStatus &status = chipStatus();
    const std::lock_guard lock(status.lock);
    status.text = text;
    status.code = code;
}

// Tries the sources in turn, each only while uid is still empty: the APDU FFCA000000 with its data
// byte-reversed, the status read, the status read again after a disconnect, a 100 ms pause and a
// reconnect, and then block 0. Returns false only on a failed status read or reconnect, with
// failure set; true with an empty uid is possible.
bool ReadConnectedCardUid(const QString &reader, QString &uid, QString &failure)
{
    failure.clear();
    uid.clear();
    QString data;
    if (SendApduGetData(QStringLiteral("FFCA000000"), data))
        uid = ReverseByteOrder(data);
    if (uid.isEmpty()) {
        uid = uidFromAtr(failure);
        if (!failure.isEmpty())
            return false;
    }
    if (uid.isEmpty()) {
        pcscDisconnect(kLeaveCard);
        PauseForDevice(kReconnectPauseMs);
        if (!connectCard(reader)) {
            failure = connectFailureText();
            return false;
        }
        uid = uidFromAtr(failure);
        if (!failure.isEmpty())
            return false;
    }
    if (uid.isEmpty())
        uid = uidFromBlock0();
    return true;
}

// uid is cleared on every failure and holds the formatted identifier only on true. Cancel is
// checked between steps, so a click during a step takes effect after that step.
bool ConnectExternalMifareUnit(QString &uid, const QString &settings)
{
    uid.clear();
    SetStatusCaption(translated("External mifare unit", "Extern mifareenhet"));
    StatusAbortCaption = translated("Abort", "Avbryt");
    ShowStatusWithCancel(translated("Connecting, please wait...", "Anluter, vänta..."));

    // This failure closes only the status window before its message; giveUp's PC/SC teardown is
    // not run.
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
    if (driver.isEmpty() || found == readers.cend())
        return giveUp(TranslateFmt(QStringLiteral("Could not find mifare unit %s."),
                                   QStringLiteral("Kan inte hitta enhet %s."), {driver}));
    const QString reader = *found;
    if (aborted())
        return giveUp({});

    UpdateStatus(translated("Unit found...", "Enhet hittad..."));
    ClearChipStatus();
    // The status is cleared first so that waitForCard sees only reports from this watch. The watch
    // is stopped after the wait, whichever way the wait ended.
    if (!pcscStatusStart(reader, ChipStatusCallback))
        return giveUp(QStringLiteral("pcscStatusStart. error"));
    const CardWait card = waitForCard();
    pcscStatusStop();
    if (card == CardWait::Aborted || aborted())
        return giveUp({});
    if (card == CardWait::NotReady)
        return giveUp(QStringLiteral("Unit not ready. error"));

    UpdateStatus(translated("Unit ready...", "Enhet redo..."));
    UpdateStatus(translated("Connecting to card...", "Ansluter till kort..."));
    if (!connectCard(reader))
        return giveUp(connectFailureText());
    if (aborted())
        return giveUp({});

    QString failure;
    if (!ReadConnectedCardUid(reader, uid, failure)) {
        uid.clear();
        return giveUp(failure);
    }
    if (aborted()) {
        uid.clear();
        return giveUp({});
    }
    uid = FormatMifareId(uid, GetPropValue(QStringLiteral("MifareIDFormat"), settings));
    CloseStatus();
    return true;
}

bool DisconnectExternalMifareUnit()
{
    closeExternalUnit();
    return true;
}

} // namespace vantix::devices

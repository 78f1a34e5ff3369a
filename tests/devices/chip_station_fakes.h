#pragma once

#include "devices/printer_chip/datacard_station.h"
#include "devices/printer_chip/fargo_station.h"
#include "devices/pcsc/pcsc_reader.h"
#include "devices/printer_chip/printer_chip_reader.h"
#include "tests/common/temp_dir.h"
#include "tests/devices/chip_layout_fixture.h"
#include "tests/devices/device_fixture.h"
#include "tests/devices/pcsc_rig.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <cstring>
#include <functional>

// Scripted card printers with a chip station: they record every call and
// play the states a test gives them. With a rig ("PC/SC inside the
// printer"), moving a card to the chip station puts the virtual card on
// the rig's reader and letting it go on takes it away, so the flows run
// through the real pcscd. A card that goes on is gone from the reader
// when the move returns, as in a printer, whose next card comes seconds
// later: pcscd looks for cards only now and then, and a card fed at once
// would find it still telling of the card before.
namespace vantix::devices::testing {

// A wait clock for flows that wait for the printer's reader: it stands
// still while the reader's status thread runs and news of the reader is
// due, so that the news always comes within the waits however busy the
// machine: before its first report, and while it reports no card although
// the card is on the rig's reader (pcscd looks for cards only now and
// then). Otherwise it moves on by step each time it is read.
struct PrinterReaderClock
{
    SteppingClock clock;
    const PcscRig *rig = nullptr;
    qint64 operator()() const { return newsDue() ? *clock.now : clock(); }
    bool newsDue() const
    {
        if (!PcscStatusRunning())
            return false;
        const int code = PrinterChipStatusCode();
        return code < 0 || (code == 0 && rig && rig->card().connected());
    }
};

// A chip layout in folder writing the placeholder's value into the first
// block of sector 1 (block 4).
inline QString WriteChipLayout(const ::vantix::test::TempDir &folder, const QString &name,
                               const QString &placeholder)
{
    return folder.write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mifarelayout>"
                                  + test::TransportSector("1", "<Object Block=\"0\" Byte=\"0\">{" + placeholder
                                                                   + "}</Object>")
                                        .toUtf8()
                                  + "</mifarelayout>");
}

// The card leaves the printer's reader: back once pcscd saw it gone.
inline void TakeCardAway(PcscRig &rig)
{
    EXPECT_TRUE(rig.remove()) << "pcscd still tells of a card on " << rig.readerName().toStdString();
}

class FakeFargoStation : public FargoChipStation
{
public:
    // Station codes in turn; the last one repeats.
    QList<quint32> statuses{FargoCardNotPresent};
    QString lcd = QStringLiteral("Ready");
    QString readReply = QStringLiteral("04A1B2C3:0004:00");
    // Moves fail for the targets listed here.
    QList<int> failingMoves;
    int initResult = 0x181;
    PcscRig *rig = nullptr;
    // Runs at each status poll (its number from 1).
    std::function<void(int)> onPoll;

    QStringList calls;
    int polls = 0;

    int MifareInit(const QString &printerName, const std::optional<QString> &port, int hopper) override
    {
        calls << QStringLiteral("MifareInit(%1,%2,%3)").arg(printerName, port ? *port : QStringLiteral("<none>"))
                     .arg(hopper);
        return initResult;
    }
    quint32 MifareStationStatus(const QString &printerName) override
    {
        calls << QStringLiteral("MifareStationStatus(%1)").arg(printerName);
        const quint32 code = statuses.value(qMin(polls, int(statuses.size()) - 1));
        ++polls;
        if (onPoll)
            onPoll(polls);
        return code;
    }
    QString MifareLCDInfoAll(const QString &printerName) override
    {
        calls << QStringLiteral("MifareLCDInfoAll(%1)").arg(printerName);
        return lcd;
    }
    QString MifareReadID() override
    {
        calls << QStringLiteral("MifareReadID");
        return readReply;
    }
    bool MifareMoveCard(int target) override
    {
        calls << QStringLiteral("MifareMoveCard(%1)").arg(target);
        if (failingMoves.contains(target))
            return false;
        if (rig && target == FargoToChipStation)
            rig->insert(false);
        else if (rig)
            TakeCardAway(*rig);
        return true;
    }

    QStringList moves() const { return calls.filter(QStringLiteral("MifareMoveCard")); }
};

class FakeDataCardIce : public DataCardIce
{
public:
    bool interactiveResult = true;
    bool feedResult = true;
    bool continueResult = true;
    bool cardIdResult = true;
    bool statusResult = true;
    bool commandResult = true;
    DataCardCardId cardId{7, 3, 11};
    quint32 statusNeeded = 16;
    qint32 status[4] = {21, 22, 3, 1};
    PcscRig *rig = nullptr;

    QStringList calls;

    bool SetInteractiveMode(const QString &printerName, bool on) override
    {
        calls << QStringLiteral("SetInteractiveMode(%1,%2)").arg(printerName).arg(on ? 1 : 0);
        return interactiveResult;
    }
    bool FeedCard(const QString &printerName, quint16 code) override
    {
        calls << QStringLiteral("FeedCard(%1,%2)").arg(printerName).arg(code);
        if (feedResult && rig)
            rig->insert(false);
        return feedResult;
    }
    bool SmartCardContinue(const QString &printerName, int value) override
    {
        calls << QStringLiteral("SmartCardContinue(%1,%2)").arg(printerName).arg(value);
        if (continueResult && rig)
            TakeCardAway(*rig);
        return continueResult;
    }
    bool GetCardId(const QString &printerName, DataCardCardId &id) override
    {
        calls << QStringLiteral("GetCardId(%1)").arg(printerName);
        id = cardId;
        return cardIdResult;
    }
    bool GetCardPrinterStatus(const QString &printerName, int level, char *buffer, quint32 size,
                              quint32 &needed, quint32 &count) override
    {
        calls << QStringLiteral("GetCardPrinterStatus(%1,%2,%3)").arg(printerName).arg(level).arg(size);
        needed = statusNeeded;
        count = 1;
        if (!buffer || size < statusNeeded)
            return false;
        std::memcpy(buffer, status, qMin<quint32>(size, sizeof status));
        return statusResult;
    }
    bool SendPrinterCommand(const QString &printerName, quint16 first, quint16 second) override
    {
        calls << QStringLiteral("SendPrinterCommand(%1,%2,%3)").arg(printerName).arg(first).arg(second);
        return commandResult;
    }
};

} // namespace vantix::devices::testing

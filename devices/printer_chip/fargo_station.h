#pragma once

#include "printing/card_printing/chip_station.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The Fargo printer's chip station: before a card is printed it is fed
// from the hopper into the chip station and its chip identifier read,
// either by the maker's plug-in itself or, in PC/SC mode (settings with a
// "Driver"), by the PC/SC reader built into the printer, which also writes
// the chip. A card whose chip could not be read or written goes to the
// reject bin. The main window feeds and ejects cards the same way.
namespace vantix::devices {

// The calls of the maker's plug-in the flows make.
class FargoChipStation
{
public:
    virtual ~FargoChipStation() = default;

    // Prepares the printer; no port in PC/SC mode.
    virtual int MifareInit(const QString &printerName, const std::optional<QString> &port, int hopper) = 0;
    // The station's state (FargoStationCode).
    virtual quint32 MifareStationStatus(const QString &printerName) = 0;
    // The printer's display; "Ready" in it means the printer is idle.
    virtual QString MifareLCDInfoAll(const QString &printerName) = 0;
    // "part0:type:part2", or "Error:" and the reason.
    virtual QString MifareReadID() = 0;
    virtual bool MifareMoveCard(int target) = 0;
    // Whether every call above can be made.
    virtual bool complete() const { return true; }
};

enum FargoMoveTarget : int {
    FargoEjectCard = 0,
    FargoRejectBin = 1,
    FargoToChipStation = 5,
};

enum FargoStationCode : quint32 {
    FargoCardNotPresent = 0,
    FargoCardPresent = 1,
    FargoCardLoading = 2,
    FargoNotSupported = 0xFFFFFFFF,
};

// The name of a station code in the log ("CardPresent"); "" for others.
QString FargoStationStatusName(quint32 code);
// Idle: no card, or a card with "Ready" on the display.
bool FargoStationReady(quint32 code, const QString &lcdText);
// The identifier in a "MifareReadID" reply: an "Error:" reply unchanged;
// else its parts (each of odd length given a leading "0") as part0 +
// part2 for type "0100", part0 for "0004", the whole reply otherwise.
QString ParseFargoReadId(const QString &reply);

// The folder the plug-in is loaded from, filled by the main window's
// plug-in discovery; "" leaves the plug-in unavailable.
extern QString FargoPluginFolder;
inline constexpr char kFargoPluginFile[] = "voDevurAdoduz.so";

// 0 loaded, 2 loaded already, 3 failed with an exception, 4 the library
// could not be loaded (or there is no plug-in folder).
int LoadFargoMifarePluginDll();
// Frees the plug-in; false when none was loaded or the system kept it
// loaded (then logged; the instance is dropped all the same).
bool UnloadFargoMifarePluginDll();
bool FargoPluginLoaded();
// The printer SDK's COM registration has no counterpart here: always -1,
// the result for a missing SDK file.
int RegisterFargoSdk();
// The SDK file the registration would use.
QString FargoSdkPath();

// The plug-in, or a station a test installed; nullptr when neither.
FargoChipStation *CurrentFargoStation();
class ScopedFargoStation
{
public:
    explicit ScopedFargoStation(FargoChipStation &station);
    ~ScopedFargoStation();
    ScopedFargoStation(const ScopedFargoStation &) = delete;
    ScopedFargoStation &operator=(const ScopedFargoStation &) = delete;

private:
    FargoChipStation *m_previous;
};

// True with the identifier in uidOrErrors. False with the reasons there as
// a TAB list (in PC/SC mode also the notices of the reader's flow, which
// are not shown; its questions are asked), or empty when the user
// cancelled or the printer never became ready; a card that was fed but not
// read (or, in PC/SC mode, not written) is in the reject bin. wait is
// shared by a card's attempts (nullptr: this call's own): the user is
// asked once whether to go on waiting for the printer, and a No or Cancel
// sets its ended, as does Cancel at the chip write's preview (PC/SC mode).
bool GetFargoMifareID(QString &uidOrErrors, const QString &printerName, const QString &settings,
                      const QString &chipLayout, printing::FargoCardWait *wait = nullptr);
// PC/SC mode only: waits for the printer and moves a card into the chip
// station; the caller reports a failure.
bool FeedFargoCardToChipStation(const QString &printerName, const QString &settings);
// Ejects the card; without a printer name the plug-in is loaded and
// prepared first. A failure is shown.
bool EjectFargoCard(const QString &printerName);

} // namespace vantix::devices

/*
 * Drives the Fargo printer's chip station through whichever FargoChipStation is current: a station
 * a ScopedFargoStation installed, or else the plug-in held in a function-local static.
 * GetFargoMifareID and FeedFargoCardToChipStation each build a FargoFlow. A flow replaces the
 * status window's captions for its lifetime, loads the plug-in on demand and polls the station
 * until it is idle. After MifareInit and that wait, the card is moved or read, either by the
 * plug-in's MifareReadID or, in PC/SC mode, by GetMifareID_PCSC; a card whose chip was not read
 * goes to the reject bin. EjectFargoCard uses the same current station.
 */
#include "devices/printer_chip/fargo_station.h"

#include "devices/device_wait.h"
#include "devices/printer_chip/fargo_plugin.h"
#include "devices/pcsc/pcsc_apdu.h"
#include "devices/printer_chip/printer_chip_reader.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/system/trace_log.h"

#include <QDir>
#include <QFileInfo>

namespace vantix::devices {

// LoadFargoMifarePluginDll returns 4 while this is empty, so it must be set before any flow can
// load the plug-in.
QString FargoPluginFolder;

namespace {

// With kPollMs, one series of polls takes about a hundred seconds before the user is asked whether
// to keep waiting.
constexpr int kPollsPerSeries = 100;
constexpr int kPollMs = 1000;
constexpr int kSettleMs = 1000;
// Code=name pairs split on ';' by FargoStationStatusName; 4294967295 is 0xFFFFFFFF, the value of
// FargoNotSupported.
constexpr char kStationStatusNames[] = "4294967295=NotSupported;0=CardNotPresent;1=CardPresent;2=CardLoading;"
                                       "3=CardReading;4=CardWriting;5=CardEjecting;6=Error;7=ErrorRead;"
                                       "8=ErrorWrite;9=ErrorLoad;10=ErrorEject";

// Owns the loaded plug-in from LoadFargoMifarePluginDll until UnloadFargoMifarePluginDll resets
// it; it is created on first use.
std::unique_ptr<FargoMifarePluginDll> &plugin()
{
    static std::unique_ptr<FargoMifarePluginDll> loaded;
    return loaded;
}

// Not owned. It points at the station a ScopedFargoStation installed, and it takes precedence over
// the plug-in in CurrentFargoStation.
FargoChipStation *&installedStation()
{
    static FargoChipStation *station = nullptr;
    return station;
}

void log(const QString &text)
{
    WriteLogIfEnabled(text, true);
}

QString notAvailableText()
{
    return TranslateText(QStringLiteral("The Fargo chip plug-in is not available."),
                         QStringLiteral("Fargos chip-plugin finns inte."));
}

QString feedingText()
{
    return TranslateText(QStringLiteral("Feeding card and reding mifare-ID, please wait..."),
                         QStringLiteral("Matar in kort och läser mifare-ID, vänta..."));
}

QString fargoCaption()
{
    return TranslateText(QStringLiteral("Fargo Mifare"), QStringLiteral("Fargo Mifare"));
}

// NotReady covers a No to the question and an ended wait from an earlier attempt; Cancelled means
// the status window's abort was used.
enum class StationWait { Ready, NotReady, Cancelled };

// One feeding flow: its status window, the caption it found and gives
// back, its stopwatch and the station it talks to.
class FargoFlow
{
public:
    // The captions are saved before anything replaces them, so the destructor can put them back.
    // PC/SC mode is decided once, by whether settings has a non-empty Driver.
    FargoFlow(const QString &printerName, const QString &settings)
        : m_printer(printerName)
        , m_settings(settings)
        , m_pcscMode(!GetPropValue(QStringLiteral("Driver"), settings).isEmpty())
        , m_started(WaitClockNow())
        , m_savedCaption(StatusCaption)
        , m_savedAbortCaption(StatusAbortCaption)
    {
        PauseForDevice(kSettleMs);
        CloseStatus();
        SetStatusCaption(fargoCaption());
        StatusAbortCaption = TranslateText(QStringLiteral("Abort"), QStringLiteral("Avbryt"));
        ShowStatusWithCancel(feedingText());
    }

    ~FargoFlow()
    {
        // The abort callback is cleared before the window closes, and the captions return to the
        // values saved at construction. Because every public flow holds a FargoFlow, this runs on
        // each early return as well.
        StatusAbortCallback = nullptr;
        CloseStatus();
        SetStatusCaption(m_savedCaption);
        StatusAbortCaption = m_savedAbortCaption;
    }

    bool pcscMode() const { return m_pcscMode; }
    QString setting(const char *name) const { return GetPropValue(QLatin1String(name), m_settings); }
    // 0 when settings has no Hopper value.
    int hopper() const { return GetPropInt(QStringLiteral("Hopper"), m_settings, 0); }

    // The plug-in, loaded when it is not yet; nullptr when it cannot serve.
    FargoChipStation *station()
    {
        // Loads only when nothing is current, so an installed test station is used without loading
        // the plug-in.
        if (!CurrentFargoStation()) {
            const int code = LoadFargoMifarePluginDll();
            log(QStringLiteral("LoadFargoMifarePluginDll : %1 (%2)").arg(code).arg(FargoSdkPath()));
        }
        FargoChipStation *station = CurrentFargoStation();
        // A station that is not complete counts as unavailable, so the flows never call into it.
        return station && station->complete() ? station : nullptr;
    }

    // Polls the station once a second, in series of a hundred, until it is
    // idle. After the first series the user decides whether to go on
    // waiting, once a card: a Yes holds for the card's later waits, which
    // Cancel still ends; a No or Cancel ends the card's attempts.
    StationWait waitUntilReady(FargoChipStation &station, const QString &lcdSeparator,
                               printing::FargoCardWait &wait)
    {
        const auto aborted = [] { return StatusAborted; };
        // Cancel marks the shared wait ended, so the card's later attempts stop as well.
        const auto cancelled = [&wait] {
            wait.ended = true;
            return StationWait::Cancelled;
        };
        for (;;) {
            for (int poll = 0; poll < kPollsPerSeries; ++poll) {
                if (aborted())
                    return cancelled();
                // The station is polled before the first pause, so an idle station is reported at
                // once.
                if (pollReady(station, lcdSeparator)) {
                    SetStatusCaption(fargoCaption());
                    UpdateStatus(feedingText(), true);
                    return StationWait::Ready;
                }
                // The pause itself watches the abort flag, so Cancel takes effect within one poll
                // interval.
                if (PauseForDevice(kPollMs, aborted) == WaitEnd::Cancelled)
                    return cancelled();
                // The caption shows whole seconds since the flow started; for example, 37 500 ms
                // elapsed gives "Fargo Mifare 37".
                SetStatusCaption(fargoCaption() + ' ' + QString::number((WaitClockNow() - m_started) / 1000));
                UpdateStatus(TranslateText(QStringLiteral("Waiting for printer..."),
                                           QStringLiteral("Väntar på skrivare...")),
                             true);
            }
            // The question was already asked for this card. If its wait has ended (No, Cancel, or
            // a cancelled preview), stop; after a Yes, another series starts without asking again.
            if (wait.asked) {
                if (wait.ended)
                    return StationWait::NotReady;
                continue;
            }
            wait.asked = true;
            const QString question = TranslateText(QStringLiteral("Printer has not responded, continue waiting?"),
                                                   QStringLiteral("Skrivaren har fortfarande inte svarat, fortsätt vänta?"));
            // Any answer but Yes ends the wait, and it also ends the wait for the card's later
            // attempts.
            if (ShowMessageBox(question, MbIconQuestion, MbYesNo) != IdYes) {
                wait.ended = true;
                return StationWait::NotReady;
            }
        }
    }

private:
    // The display text is fetched only for CardPresent, the one code for which FargoStationReady
    // looks at it. The log line gets the LCD after lcdSeparator.
    bool pollReady(FargoChipStation &station, const QString &lcdSeparator)
    {
        const quint32 code = station.MifareStationStatus(m_printer);
        QString line = QStringLiteral("dll_MifareStationStatus: 0x") + Hex8(code) + QStringLiteral(" (")
                       + FargoStationStatusName(code) + ')';
        QString lcd;
        if (code == FargoCardPresent) {
            lcd = station.MifareLCDInfoAll(m_printer);
            line += lcdSeparator + lcd;
        }
        log(line);
        return FargoStationReady(code, lcd);
    }

    const QString m_printer;
    const QString m_settings;
    const bool m_pcscMode;
    const qint64 m_started;
    const QString m_savedCaption;
    const QString m_savedAbortCaption;
};

// Sends the card to the reject bin; errors gets the failure.
void rejectCard(FargoChipStation &station, QString &errors)
{
    // A failed move adds its message as one more TAB-separated item after any earlier reasons.
    if (!station.MifareMoveCard(FargoRejectBin))
        errors = AppendItem(TranslateText(QStringLiteral("Could not send card to reject bin"),
                                          QStringLiteral("Kunde inte skicka kortet till reject")),
                            errors, QStringLiteral("\t"));
}

QString addError(const QString &error, const QString &errors)
{
    return AppendItem(error, errors, QStringLiteral("\t"));
}

} // namespace

QString FargoStationStatusName(quint32 code)
{
    const QString names = QString::fromLatin1(kStationStatusNames);
    // For example, code 2 looks up "2" and gives "CardLoading".
    return GetDelimitedPropValue(QString::number(code), names, QStringLiteral(";"));
}

bool FargoStationReady(quint32 code, const QString &lcdText)
{
    // A present card whose display does not yet say "Ready" is not idle, and neither is
    // CardLoading nor any error code.
    return code == FargoCardNotPresent || (code == FargoCardPresent && lcdText.contains(QLatin1String("Ready")));
}

QString ParseFargoReadId(const QString &reply)
{
    // Error replies pass through unchanged, so the caller can still recognise them by the same
    // prefix.
    if (reply.startsWith(QLatin1String("Error:"), Qt::CaseInsensitive))
        return reply;
    QStringList parts = reply.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return reply;
    // Each odd-length part is padded, and the type field too. For example, "ABC:0100:1" becomes
    // "0ABC" and "01", which gives "0ABC01".
    for (QString &part : parts)
        if (part.size() % 2 == 1)
            part.prepend(QLatin1Char('0'));
    if (parts[1] == QLatin1String("0100"))
        return parts[0] + parts[2];
    // For example, "1234567:0004:xx" gives "01234567".
    if (parts[1] == QLatin1String("0004"))
        return parts[0];
    // Any other type returns the reply without the padding.
    return reply;
}

int RegisterFargoSdk()
{
    return -1;
}

QString FargoSdkPath()
{
    // The SDK14 file is preferred when it exists; otherwise the plain name is returned even if
    // that file is missing too.
    const QDir redist(QDir(FargoPluginFolder).filePath(QStringLiteral("FargoSDK_redist")));
    const QString sdk14 = redist.filePath(QStringLiteral("FargoPrinterSDK14.DLL"));
    return QFileInfo(sdk14).isFile() ? sdk14 : redist.filePath(QStringLiteral("FargoPrinterSDK.DLL"));
}

int LoadFargoMifarePluginDll()
{
    RegisterFargoSdk();
    // This also returns 2 when only a test station is installed, without loading the plug-in.
    if (CurrentFargoStation())
        return 2;
    // Any exception during the load or the construction is reported as 3.
    try {
        if (FargoPluginFolder.isEmpty())
            return 4;
        const QString file = QDir(FargoPluginFolder).filePath(QLatin1String(kFargoPluginFile));
        QString error;
        std::unique_ptr<platform::PluginLibrary> library =
            platform::PluginLibrary::Load(file, FargoMifarePluginDll::ExportNames(), error);
        if (!library) {
            log(QStringLiteral("LoadFargoMifarePluginDll: ") + error);
            return 4;
        }
        // Replaces the static owner; an installed test station still takes precedence over it.
        plugin() = std::make_unique<FargoMifarePluginDll>(std::move(library));
        return 0;
    } catch (...) {
        return 3;
    }
}

bool UnloadFargoMifarePluginDll()
{
    if (!plugin())
        return false;
    QString error;
    const bool unloaded = plugin()->library().unload(error);
    if (!unloaded)
        log(QStringLiteral("UnloadFargoMifarePluginDll: ") + error);
    // The instance is dropped even when the unload failed, so plugin() is empty afterwards either
    // way.
    plugin().reset();
    return unloaded;
}

bool FargoPluginLoaded()
{
    // Also true when only a test station is installed.
    return CurrentFargoStation() != nullptr;
}

FargoChipStation *CurrentFargoStation()
{
    return installedStation() ? installedStation() : plugin().get();
}

ScopedFargoStation::ScopedFargoStation(FargoChipStation &station)
    : m_previous(installedStation())
{
    // Scopes nest: each destructor restores the station that was current before it, so they must
    // end in reverse order of creation.
    installedStation() = &station;
}

ScopedFargoStation::~ScopedFargoStation()
{
    installedStation() = m_previous;
}

bool GetFargoMifareID(QString &uidOrErrors, const QString &printerName, const QString &settings,
                      const QString &chipLayout, printing::FargoCardWait *wait)
{
    // Used when the caller passes no wait, so the ask-once rule then covers only this call.
    printing::FargoCardWait ownWait;
    uidOrErrors.clear();
    // The flow is built before the station check, so its status window is restored on every return
    // below.
    FargoFlow flow(printerName, settings);
    FargoChipStation *station = flow.station();
    if (!station) {
        uidOrErrors = notAvailableText();
        return false;
    }
    log(QStringLiteral("printer: ") + printerName + QStringLiteral(" Port: ") + flow.setting("Port")
        + QStringLiteral(" Hopper: ") + flow.setting("Hopper"));
    // PC/SC mode passes no port; otherwise the "Port" setting is passed, empty when it is unset.
    const int init = flow.pcscMode() ? station->MifareInit(printerName, std::nullopt, flow.hopper())
                                     : station->MifareInit(printerName, flow.setting("Port"), flow.hopper());
    log(QStringLiteral("Resultat: ") + QString::number(init & 0x7F));

    // With the caller's wait, a No or Cancel from an earlier attempt makes this wait end after its
    // first series of polls.
    printing::FargoCardWait &cardWait = wait ? *wait : ownWait;
    switch (flow.waitUntilReady(*station, QStringLiteral(", LCD: "), cardWait)) {
    case StationWait::Cancelled:
        log(QStringLiteral("Aborted by user"));
        return false;
    case StationWait::NotReady:
        log(QStringLiteral("Mifarereader not present"));
        return false;
    case StationWait::Ready:
        break;
    }

    QString errors;
    QString uid;
    bool read = false;
    if (flow.pcscMode()) {
        // The card must be in the chip station before the printer's PC/SC reader can reach it.
        if (!station->MifareMoveCard(FargoToChipStation)) {
            errors = addError(TranslateText(QStringLiteral("Could not feed card to mifare station"),
                                            QStringLiteral("Kunde inte mata kortet till mifare stationen")),
                              errors);
        } else {
            // What the reader would tell becomes the card's reasons, which
            // the caller tells once after the card's attempts.
            QStringList told;
            bool cancelled = false;
            {
                // Notices raised while this object lives are collected instead of shown, so they
                // can become the card's reasons.
                const CollectedNotices notices;
                read = GetMifareID_PCSC(uid, settings, chipLayout, &cancelled);
                told = notices.texts();
            }
            // A chip that was not read or not written must not be printed.
            if (!read) {
                for (const QString &text : std::as_const(told))
                    errors = addError(text, errors);
                rejectCard(*station, errors);
            }
            // The user stopped the write at its preview: no other card is
            // fed for this one.
            if (cancelled)
                cardWait.ended = true;
        }
    } else {
        // Plug-in mode reads the identifier straight from the station, with no PC/SC reader
        // involved.
        const QString reply = station->MifareReadID();
        log(QStringLiteral("dll_MifareReadID: ") + reply);
        uid = ParseFargoReadId(reply);
        // For an error reply, the text after the six-character "Error:" prefix becomes the reason;
        // "Error: no card" gives "no card".
        if (reply.startsWith(QLatin1String("Error:"), Qt::CaseInsensitive)) {
            errors = addError(reply.mid(6).trimmed(), errors);
            rejectCard(*station, errors);
        } else {
            log(QStringLiteral("MF: ") + uid);
            read = true;
        }
    }
    // One output carries either the identifier or the TAB list of reasons.
    uidOrErrors = read ? uid : errors;
    return read;
}

bool FeedFargoCardToChipStation(const QString &printerName, const QString &settings)
{
    // Without a Driver this is not PC/SC mode, so nothing is fed.
    const QString driver = GetPropValue(QStringLiteral("Driver"), settings);
    if (driver.isEmpty())
        return false;
    FargoFlow flow(printerName, settings);
    FargoChipStation *station = flow.station();
    if (!station)
        return false;
    log(QStringLiteral("printer: ") + printerName + QStringLiteral(" Driver: ") + driver + QStringLiteral(" Hopper: ")
        + flow.setting("Hopper"));
    // Here the Driver name is passed as the port, and the init result is ignored.
    station->MifareInit(printerName, driver, flow.hopper());
    // A fresh wait, so the user is asked at most once during this call.
    printing::FargoCardWait wait;
    if (flow.waitUntilReady(*station, QStringLiteral(" "), wait) != StationWait::Ready)
        return false;
    return station->MifareMoveCard(FargoToChipStation);
}

bool EjectFargoCard(const QString &printerName)
{
    // Without a printer name, the plug-in is loaded if needed and initialised with an empty name,
    // port "-1" and hopper -9 before the move.
    if (printerName.isEmpty()) {
        if (!CurrentFargoStation())
            LoadFargoMifarePluginDll();
        if (FargoChipStation *station = CurrentFargoStation(); station && station->complete())
            station->MifareInit({}, QStringLiteral("-1"), -9);
    }
    FargoChipStation *station = CurrentFargoStation();
    // No station, or one that is not complete, counts as a failed move, and the message is shown.
    const bool moved = station && station->complete() && station->MifareMoveCard(FargoEjectCard);
    if (!moved)
        ShowInfo(TranslateText(QStringLiteral("Could not eject card"), QStringLiteral("Kunde inte mata ut kortet")));
    return moved;
}

} // namespace vantix::devices

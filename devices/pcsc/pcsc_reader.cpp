/*
 * Implements the reader layer on one process-wide Unit that holds the reader state, the context
 * and card handles, and the status thread. Each public call clears lastError, makes its calls
 * through CurrentPcscApi, and records the result code, status words and error text in that state
 * for PcscLastError and the error box. The Mifare operations build on one another: LoadKeys tries
 * each dialect until one accepts the key and stores it, AuthenticateBlock, ReadBlock and
 * WriteBlock then send commands in that dialect, and the sector functions loop over the four
 * blocks. The status thread gets a context of its own, released only after the thread has stopped.
 */
#include "devices/pcsc/pcsc_reader.h"

#include "devices/chip_layout/chip_hex.h"
#include "devices/pcsc/pcsc_api.h"
#include "devices/pcsc/pcsc_apdu.h"
#include "devices/pcsc/pcsc_status_thread.h"
#include "devices/chip_layout/sector_trailer.h"

#include "foundation/system/app_folders.h"
#include "foundation/system/ini_file.h"
#include "foundation/messages/message_boxes.h"

#include <QRegularExpression>

#include <memory>

namespace vantix::devices {

namespace {

constexpr char kReaderTransportKey[] = "FFFFFFFFFFFF";
constexpr char kDefaultBuiltInKeys[] = "FFFFFFFFFFFF,A0A1A2A3A4A5,7C3E9B0D58F2,000000000000";

// All state the layer keeps between calls lives here; there is a single instance, the static in
// unit().
struct Unit
{
    PcscReaderState state;
    PcscHandle context = 0;
    PcscHandle card = 0;
    // The status thread and the context it waits on.
    std::unique_ptr<TpcscStatusThread> statusThread;
    // The interface the status context came from, kept so that stop releases it through the same
    // one even if a test installed another meanwhile.
    PcscApi *statusApi = nullptr;
    PcscHandle statusContext = 0;
};

Unit &unit()
{
    static Unit u;
    return u;
}

PcscReaderState &readerState()
{
    return unit().state;
}

void clearError()
{
    readerState().lastError.clear();
}

// Records a failed call; returns false for the caller to pass on.
bool failed(const QString &prefix, PcscResult rv)
{
    // Sets both the code and the text, e.g. prefix "Status: " followed by the code as eight hex
    // digits.
    readerState().lastResult = PcscCode(rv);
    readerState().lastError = prefix + Hex8(PcscCode(rv));
    return false;
}

// Leaves lastResult and the status words as they are, so the box still shows the SW1 and SW2 of
// the command that failed.
bool fail(const QString &text)
{
    readerState().lastError = text;
    return false;
}

QString hex2(int value)
{
    // Two upper-case hex digits, e.g. 10 gives "0A".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// The box of the sector operations.
void showError()
{
    DebugShowFormat(QStringLiteral("error: %s - %s %s"),
                    {readerState().lastError, hex2(readerState().lastSW1), hex2(readerState().lastSW2)});
}

// An error to put back when a later step fails for its sake.
struct RememberedError
{
    bool set = false;
    QString text;
    int sw1 = 0;
    int sw2 = 0;

    void remember()
    {
        set = true;
        text = readerState().lastError;
        sw1 = readerState().lastSW1;
        sw2 = readerState().lastSW2;
    }
    void restore() const
    {
        if (!set)
            return;
        readerState().lastError = text;
        readerState().lastSW1 = sw1;
        readerState().lastSW2 = sw2;
    }
};

bool transmit(const QByteArray &command, QString &dataHex)
{
    return TransmitBin(command, dataHex);
}

bool transmit(const QByteArray &command)
{
    QString ignored;
    return TransmitBin(command, ignored);
}

// Tries the load command of each dialect in turn; the first accepted sets
// the dialect.
bool loadKey(const QString &key, bool keyB)
{
    // A key that is not strict hex or not exactly 6 bytes (12 digits) fails without sending
    // anything.
    const auto bytes = StrictHexToBytes(key);
    if (bytes && bytes->size() == 6) {
        // A rejected dialect leaves its status words, so after all fail the error shows those of
        // the last dialect tried.
        for (const int dialect : kDialectTryOrder) {
            if (transmit(LoadKeyCommand(dialect, keyB, *bytes))) {
                readerState().dialect = dialect;
                return true;
            }
        }
    }
    return fail(keyB ? QStringLiteral("Load key B") : QStringLiteral("Load key A"));
}

bool authenticatesPerBlock(int dialect)
{
    // Dialects 2 to 4 need an authenticate before each block in the sector loops.
    return dialect >= 2 && dialect <= 4;
}

} // namespace

const PcscReaderState &PcscState()
{
    return readerState();
}

QString PcscLastError()
{
    return readerState().lastError;
}

QStringList MifareBuiltInKeys()
{
    const IniFile ini(GetDefaultIniFileName());
    // A missing entry gives an empty string, which falls back to the built-in list below.
    const QString setting = ini.value(QString::fromLatin1(kMifareSettingsSection), QStringLiteral("BuiltInKeys"))
                                .value_or(QString())
                                .trimmed();
    QStringList keys;
    const QString text = setting.isEmpty() ? QString::fromLatin1(kDefaultBuiltInKeys) : setting;
    // Either separator is accepted and empty items are skipped: "ab12, cd34;;" gives "AB12" and
    // "CD34". The digits are checked only when loadKey converts them.
    for (const QString &item : text.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        keys.append(item.trimmed().toUpper());
    return keys;
}

bool pcscEstablishContext()
{
    clearError();
    // Releasing first keeps a second call from dropping the handle of an open context.
    if (readerState().contextEstablished)
        pcscReleaseContext();
    PcscHandle context = 0;
    const PcscResult rv = CurrentPcscApi().establishContext(0, context);
    readerState().lastResult = PcscCode(rv);
    if (PcscCode(rv) != kScardSuccess)
        return failed(QStringLiteral("Cannot establish connection: "), rv);
    unit().context = context;
    readerState().contextEstablished = true;
    return true;
}

bool pcscReleaseContext()
{
    clearError();
    if (!readerState().contextEstablished)
        return true;
    const PcscResult rv = CurrentPcscApi().releaseContext(unit().context);
    // Released either way.
    unit().context = 0;
    readerState().contextEstablished = false;
    readerState().lastResult = PcscCode(rv);
    if (PcscCode(rv) != kScardSuccess)
        return failed(QStringLiteral("Cannot Release connection: "), rv);
    return true;
}

bool ListReaders(QStringList &list)
{
    list.clear();
    // Without an open context one is opened just for the query and released afterwards.
    const bool ownContext = !readerState().contextEstablished;
    if (ownContext && !pcscEstablishContext())
        return false;
    clearError();
    QByteArray names;
    const PcscResult rv = CurrentPcscApi().listReaders(unit().context, names);
    readerState().lastResult = PcscCode(rv);
    const bool listed = PcscCode(rv) == kScardSuccess;
    if (listed) {
        for (const QByteArray &name : names.split('\0'))
            if (const QString trimmed = QString::fromLocal8Bit(name).trimmed(); !trimmed.isEmpty())
                list.append(trimmed);
    }
    // The error is built before the release because pcscReleaseContext clears lastError; it is
    // written back after it.
    const QString error = listed ? QString() : QStringLiteral("Cannot List Readers: ") + Hex8(PcscCode(rv));
    if (ownContext)
        pcscReleaseContext();
    readerState().lastError = error;
    return listed;
}

bool GetReaderNames(QString &tabList)
{
    QStringList list;
    const bool listed = ListReaders(list);
    tabList = list.join(QLatin1Char('\t'));
    return listed;
}

bool pcscConnect(const QString &readerName, quint32 shareMode, quint32 preferredProtocols)
{
    clearError();
    PcscHandle card = 0;
    quint32 protocol = 0;
    const PcscResult rv =
        CurrentPcscApi().connect(unit().context, readerName, shareMode, preferredProtocols, card, protocol);
    readerState().lastResult = PcscCode(rv);
    // Only an unknown reader records the hex code; other failures get the text of
    // ConnectErrorText.
    if (PcscCode(rv) == kScardUnknownReader)
        return failed(QStringLiteral("Unknown reader: "), rv);
    if (PcscCode(rv) != kScardSuccess)
        return fail(QStringLiteral("CardConnect: ") + ConnectErrorText(PcscCode(rv)));
    unit().card = card;
    readerState().cardConnected = true;
    readerState().readerName = readerName;
    // pcsc-lite sends nothing without the protocol's control information,
    // so the protocol the connect chose is used until a status query.
    readerState().activeProtocol = int(protocol);
    return true;
}

bool pcscDisconnect(quint32 disposition)
{
    clearError();
    if (!readerState().cardConnected)
        return true;
    // The handle and flag are cleared even when the disconnect fails, so a second disconnect
    // returns true without calling the service.
    const PcscResult rv = CurrentPcscApi().disconnect(unit().card, disposition);
    unit().card = 0;
    readerState().cardConnected = false;
    readerState().lastResult = PcscCode(rv);
    if (PcscCode(rv) != kScardSuccess)
        return failed(QStringLiteral("DisConnect: "), rv);
    return true;
}

bool pcscReadStatus()
{
    clearError();
    quint32 cardState = 0;
    quint32 protocol = 0;
    QByteArray atr;
    const PcscResult rv = CurrentPcscApi().status(unit().card, cardState, protocol, atr);
    readerState().lastResult = PcscCode(rv);
    if (PcscCode(rv) != kScardSuccess)
        return failed(QStringLiteral("Status: "), rv);
    // Replaces the protocol chosen at connect with the one the service now reports.
    readerState().activeProtocol = int(protocol);
    readerState().statusUid = AtrUid(atr.left(kAtrBufferSize));
    return true;
}

bool pcscSetPUPI(bool on)
{
    clearError();
    QByteArray input;
    input.append(char(0x9B)).append(char(on ? 0x01 : 0x00));
    QByteArray output;
    const PcscResult rv = CurrentPcscApi().control(unit().card, PcscControlCode(3500), input, output);
    readerState().lastResult = PcscCode(rv);
    if (PcscCode(rv) != kScardSuccess)
        return failed(QStringLiteral("SetPUPI: "), rv);
    return true;
}

bool TransmitBin(const QByteArray &bytes, QString &dataHex)
{
    clearError();
    dataHex.clear();
    // Reset first, so a call that fails before a response arrives leaves status words 0 and 0.
    readerState().lastSW1 = 0;
    readerState().lastSW2 = 0;
    // An oversized command is refused without being sent and is recorded as the invalid-value
    // code.
    if (bytes.size() > kMaxCommandBytes)
        return failed(QStringLiteral("TransmitBin: "), kScardInvalidValue);
    QByteArray response;
    const PcscResult rv = CurrentPcscApi().transmit(unit().card, quint32(readerState().activeProtocol), bytes, response);
    readerState().lastResult = PcscCode(rv);
    if (PcscCode(rv) != kScardSuccess)
        return failed(QStringLiteral("TransmitBin: "), rv);
    const ApduResponse split = SplitResponse(response.left(kReceiveBufferSize));
    readerState().lastSW1 = split.sw1;
    readerState().lastSW2 = split.sw2;
    // A status word other than 90 00 returns false with lastError still empty; callers such as
    // ReadBlock add their own text.
    if (!split.succeeded())
        return false;
    dataHex = split.dataHex;
    return true;
}

bool SendApdu(const QString &hexText)
{
    QString ignored;
    return TransmitBin(ApduHexToBytes(hexText), ignored);
}

bool SendApduGetData(const QString &hexText, QString &dataHex)
{
    return TransmitBin(ApduHexToBytes(hexText), dataHex);
}

bool LoadKeys(const QString &keyA, const QString &keyB)
{
    clearError();
    // Reset so that a failed load leaves no dialect from an earlier card.
    readerState().dialect = kDialectNone;
    bool loaded = false;
    if (!keyA.isEmpty())
        loaded = loadKey(keyA, false);
    // With both keys given the result is that of key B alone; with both empty it is false with no
    // error text.
    if (!keyB.isEmpty())
        loaded = loadKey(keyB, true);
    return loaded;
}

bool AuthenticateBlock(int block, bool withKeyA, bool withKeyB)
{
    clearError();
    if (withKeyA && !transmit(AuthenticateCommand(readerState().dialect, block, false)))
        return fail(QStringLiteral("Authentication key A"));
    if (withKeyB && !transmit(AuthenticateCommand(readerState().dialect, block, true)))
        return fail(QStringLiteral("Authentication key B"));
    // Asked for neither key it returns false without sending anything.
    return withKeyA || withKeyB;
}

bool ReadBlock(int block, QString &hex, int dialect)
{
    clearError();
    // A dialect of 0 uses the one LoadKeys stored.
    if (!transmit(ReadBlockCommand(dialect ? dialect : readerState().dialect, block), hex))
        return fail(QStringLiteral("Read block %1").arg(block));
    return true;
}

bool WriteBlock(int block, const QString &hex, int dialect)
{
    clearError();
    const auto data = StrictHexToBytes(hex);
    if (!data || data->size() != kBlockBytes)
        return fail(QStringLiteral("Write block %1").arg(block));
    // Every fourth block is a sector trailer: block 7 is checked as the trailer of sector 7 / 4 =
    // 1.
    if (block % 4 == 3) {
        if (const TrailerFault fault = CheckTrailerBlock(*data); fault != TrailerFault::None)
            return fail(TrailerFaultText(fault, QString::number(block / 4)));
    }
    if (!transmit(WriteBlockCommand(dialect ? dialect : readerState().dialect, block, *data)))
        return fail(QStringLiteral("Write block %1").arg(block));
    return true;
}

bool ReadBlockWithKeys(int block, const QString &keyA, const QString &keyB, bool quiet, QString &hex)
{
    hex.clear();
    RememberedError authentication;
    bool read = LoadKeys(keyA, keyB);
    if (read) {
        // Only dialects 2 and 3 authenticate before this single-block read.
        if ((readerState().dialect == 2 || readerState().dialect == 3)
            && !AuthenticateBlock(block, !keyA.isEmpty(), !keyB.isEmpty()))
            authentication.remember();
        read = ReadBlock(block, hex);
        if (!read)
            authentication.restore();
    }
    if (!read && !quiet)
        showError();
    return read;
}

bool pcscReadSector(int sector, const QString &keyA, const QString &keyB, bool quiet, QString &blocks)
{
    blocks.clear();
    // The keys are loaded once for the whole sector; only the authenticates repeat per block.
    if (!LoadKeys(keyA, keyB)) {
        if (!quiet)
            showError();
        return false;
    }
    QStringList read;
    // Sector 2 reads blocks 8 to 11; the first failing block ends the read with blocks left empty.
    for (int block = sector * 4; block < sector * 4 + 4; ++block) {
        RememberedError authentication;
        if (authenticatesPerBlock(readerState().dialect) && !AuthenticateBlock(block, !keyA.isEmpty(), !keyB.isEmpty()))
            authentication.remember();
        QString hex;
        if (!ReadBlock(block, hex)) {
            authentication.restore();
            if (!quiet)
                showError();
            return false;
        }
        read.append(hex);
    }
    blocks = read.join(QLatin1Char('\t'));
    return true;
}

bool pcscWriteSector(int sector, const QString &keyA, const QString &keyB, const QString &block0,
                     const QString &block1, const QString &block2, const QString &block3)
{
    clearError();
    // A trailer that would lock the sector never reaches the card.
    if (!block3.isEmpty()) {
        if (const TrailerFault fault = CheckTrailerHex(block3); fault != TrailerFault::None)
            return fail(TrailerFaultText(fault, QString::number(sector)));
    }
    // Blanking sector 0's block 0 makes the write loop skip it like any empty block.
    const QString blocks[4] = {sector == 0 ? QString() : block0, block1, block2, block3};

    QString useKeyA = keyA;
    const QString &useKeyB = keyB;
    if (!keyA.isEmpty() || !keyB.isEmpty()) {
        if (!LoadKeys(keyA, keyB)) {
            showError();
            return false;
        }
    } else {
        // Each built-in key is loaded as key A and tried on the sector's first block; the first
        // that authenticates is used, and a key that cannot be loaded ends the write.
        for (const QString &key : MifareBuiltInKeys()) {
            if (!LoadKeys(key, {})) {
                showError();
                return false;
            }
            if (AuthenticateBlock(sector * 4, true, false)) {
                useKeyA = key;
                break;
            }
        }
        // Still empty means no key authenticated, or the list had no entries.
        if (useKeyA.isEmpty()) {
            showError();
            return false;
        }
    }

    // Blocks go out in order; a failing block stops the loop, and blocks already written stay
    // written.
    for (int i = 0; i < 4; ++i) {
        if (blocks[i].isEmpty())
            continue;
        const int block = sector * 4 + i;
        RememberedError authentication;
        if (authenticatesPerBlock(readerState().dialect)
            && !AuthenticateBlock(block, !useKeyA.isEmpty(), !useKeyB.isEmpty()))
            authentication.remember();
        // A failed block write returns without a box, unlike a failed key load above.
        if (!WriteBlock(block, blocks[i])) {
            authentication.restore();
            return false;
        }
    }
    return true;
}

bool pcscStatusStart(const QString &readerName, PcscStatusCallback callback)
{
    clearError();
    // Any running thread is stopped and its context released before a new one starts.
    pcscStatusStop();
    if (!readerName.isEmpty())
        readerState().readerName = readerName;
    // The thread waits on a context of its own: pcsc-lite serialises the
    // calls on one context, so a wait would hold up the main thread's calls.
    PcscApi &api = CurrentPcscApi();
    PcscHandle context = 0;
    const PcscResult rv = api.establishContext(0, context);
    readerState().lastResult = PcscCode(rv);
    if (PcscCode(rv) != kScardSuccess)
        return failed(QStringLiteral("Cannot establish connection: "), rv);
    unit().statusApi = &api;
    unit().statusContext = context;
    // The thread gets the stored reader name, so an empty readerName reuses the last one set.
    unit().statusThread = std::make_unique<TpcscStatusThread>(api, context, readerState().readerName, std::move(callback));
    unit().statusThread->start();
    return true;
}

void pcscStatusStop()
{
    Unit &u = unit();
    if (!u.statusThread)
        return;
    // Stopped before the release, since the thread waits on this context until stop returns.
    u.statusThread->stop();
    u.statusThread.reset();
    u.statusApi->releaseContext(u.statusContext);
    u.statusApi = nullptr;
    u.statusContext = 0;
}

bool PcscStatusRunning()
{
    // False when none was started, after a stop, or when the thread ended on a failed query.
    return unit().statusThread && unit().statusThread->running();
}

} // namespace vantix::devices

/*
 * Implements PcscRig: it takes one of the two vpcd readers through a lock file per card port, then
 * checks through pcsc-lite that pcscd lists the reader, can tell its state and shows no card. It
 * stores the first problem found, and an empty problem text means the rig is up. insert and remove
 * connect the VirtualMifareCard to the slot's port or drop it, then optionally wait through
 * readerState until pcscd reports the change.
 */
#include "tests/devices/pcsc_rig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <PCSC/winscard.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantix::devices::testing {

namespace {

constexpr quint16 kDefaultVpcdPort = 35963; // vpcd's own default
constexpr int kSlots = 2;
constexpr int kSlotWaitMs = 90000;

// The reader's state as pcscd sees it, or nothing when it cannot be asked.
std::optional<DWORD> readerState(const QString &reader, DWORD timeoutMs, DWORD current)
{
    // Each call opens and releases its own context, independent of any context the code under test
    // holds.
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return std::nullopt;
    const QByteArray name = reader.toLatin1();
    SCARD_READERSTATE state = {};
    // szReader points into name, which stays alive until after the call that reads it.
    state.szReader = name.constData();
    state.dwCurrentState = current;
    const LONG rv = SCardGetStatusChange(context, timeoutMs, &state, 1);
    SCardReleaseContext(context);
    // A timeout still yields the state pcscd gave back; any other error means the reader cannot be
    // asked.
    if (rv != SCARD_S_SUCCESS && rv != SCARD_E_TIMEOUT)
        return std::nullopt;
    return state.dwEventState;
}

} // namespace

PcscRig::PcscRig()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("VANTIX_VPCD_PORT", &ok);
    // Only 1 to 65534 is taken from the variable; any other value, or none, falls back to vpcd's
    // default.
    m_basePort = ok && port > 0 && port < 65535 ? quint16(port) : kDefaultVpcdPort;
    if (!takeSlot()) {
        m_problem = QStringLiteral("no free virtual reader within %1 s").arg(kSlotWaitMs / 1000);
        return;
    }
    m_problem = check();
}

PcscRig::~PcscRig()
{
    // Waits for pcscd to see the removal only when the rig is up, so a broken rig is not waited
    // on.
    if (m_card.connected())
        remove(isUp());
    if (m_lockFile >= 0)
        ::close(m_lockFile); // releases the reader
}

bool PcscRig::Expected()
{
    return qEnvironmentVariable("VANTIX_PCSC_RIG") == QLatin1String("1");
}

QString PcscRig::readerName() const
{
    // Slot 1 gives "Virtual PCD 00 01".
    return QStringLiteral("Virtual PCD 00 %1").arg(m_slot, 2, 10, QLatin1Char('0'));
}

quint16 PcscRig::cardPort() const
{
    // With the default base port, slot 1 listens on 35964.
    return quint16(m_basePort + m_slot);
}

bool PcscRig::takeSlot()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kSlotWaitMs) {
        for (int slot = 0; slot < kSlots; ++slot) {
            const QString path = QDir::temp().filePath(QStringLiteral("vantix-vpcd-%1.lock").arg(m_basePort + slot));
            // O_CLOEXEC keeps the descriptor, and with it the lock, from passing to child
            // processes.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                continue;
            // A non-blocking exclusive flock: failing means another process holds this reader, so
            // the descriptor is closed and the next slot tried.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                m_lockFile = fd;
                m_slot = slot;
                return true;
            }
            ::close(fd);
        }
        // Each round over both slots is followed by a 20 ms pause, until 90 s have passed.
        QThread::msleep(20);
    }
    return false;
}

QString PcscRig::check() const
{
    SCARDCONTEXT context = 0;
    const LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
    if (rv != SCARD_S_SUCCESS)
        return QStringLiteral("pcscd does not answer (%1)").arg(QString::fromLatin1(pcsc_stringify_error(rv)));
    DWORD size = 0;
    QByteArray names;
    // The first call gets the size of the NUL-separated name list, the second fills it.
    if (SCardListReaders(context, nullptr, nullptr, &size) == SCARD_S_SUCCESS) {
        names.resize(qsizetype(size));
        SCardListReaders(context, nullptr, names.data(), &size);
    }
    SCardReleaseContext(context);
    if (!names.split('\0').contains(readerName().toLatin1()))
        return QStringLiteral("pcscd lists no reader \"%1\"").arg(readerName());
    if (!readerState(readerName(), 0, SCARD_STATE_UNAWARE))
        return QStringLiteral("pcscd cannot tell the state of \"%1\"").arg(readerName());
    // A card left by a test process that ended is gone at pcscd's next look.
    if (!waitForCard(false))
        return QStringLiteral("a card stays on \"%1\"").arg(readerName());
    return {};
}

bool PcscRig::waitForCard(bool present, int timeoutMs) const
{
    QElapsedTimer waited;
    waited.start();
    DWORD current = SCARD_STATE_UNAWARE;
    while (waited.elapsed() < timeoutMs) {
        // Passes the time left, at least 1 ms, so the last call never gets a zero timeout that
        // would return at once.
        const auto state = readerState(readerName(), DWORD(qMax<qint64>(1, timeoutMs - waited.elapsed())), current);
        if (!state)
            return false;
        if (bool(*state & SCARD_STATE_PRESENT) == present)
            return true;
        // Dropping the changed bit from the reported state makes the next call block until a
        // further change; starting from unaware makes the first call return at once.
        current = *state & ~SCARD_STATE_CHANGED;
    }
    return false;
}

bool PcscRig::insert(bool waitUntilSeen)
{
    if (!m_card.connectTo(cardPort()))
        return false;
    // Fails at once when the card cannot connect to the slot's port.
    return !waitUntilSeen || waitForCard(true);
}

bool PcscRig::remove(bool waitUntilSeen)
{
    m_card.disconnect();
    return !waitUntilSeen || waitForCard(false);
}

} // namespace vantix::devices::testing

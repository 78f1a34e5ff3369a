/*
 * Emulates a contactless storage card on the far side of vpcd's TCP socket so reader code can be
 * tested against pcsc-lite. The test thread configures the card through the public setters and
 * reads its state back through the getters. The thread that connectTo starts runs serve, which
 * reads length-prefixed frames, handles one-byte control frames itself and hands each APDU to
 * answer. answer dispatches to loadKey, authenticate, readBlock and writeBlock, which share the
 * loaded keys, the authenticated sector and the 1024-byte memory. Every member shared by the two
 * threads is touched only under m_lock, except m_socket, which the owner thread alone changes.
 */
#include "tests/devices/virtual_mifare_card.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantix::devices::testing {

namespace {

// Every block is 16 bytes, so block n starts at byte n * 16 of m_memory, and sector s's trailer is
// block s * 4 + 3.
constexpr int kBlockSize = 16;

// Builds the two status bytes that end every reply, with or without data before them.
QByteArray sw(int sw1, int sw2)
{
    QByteArray bytes;
    bytes.append(char(sw1)).append(char(sw2));
    return bytes;
}

const QByteArray kOk = sw(0x90, 0x00);
const QByteArray kNotSupported = sw(0x6A, 0x81);
const QByteArray kUnknownCommand = sw(0x6D, 0x00);
const QByteArray kWrongLength = sw(0x67, 0x00);
const QByteArray kAuthenticationFailed = sw(0x63, 0x00);
const QByteArray kNotAuthenticated = sw(0x69, 0x82);
const QByteArray kNotAllowed = sw(0x69, 0x86);
const QByteArray kMemoryFailure = sw(0x65, 0x81);

// Returns the byte as 0..255 so that comparisons with values such as 0xFF work even where char is
// signed.
int byteAt(const QByteArray &bytes, int index)
{
    return quint8(bytes.at(index));
}

// Every access bit stored both plain and inverted.
bool accessBitsHold(const QByteArray &trailer)
{
    const int b6 = byteAt(trailer, 6);
    const int b7 = byteAt(trailer, 7);
    const int b8 = byteAt(trailer, 8);
    // For the transport bytes FF 07 80: b6's low nibble F matches ~0 from b7's high nibble, b6's
    // high nibble F matches ~0 from b8's low nibble, and b7's low nibble 7 matches ~8 from b8's
    // high nibble.
    const bool c1 = (b6 & 0x0F) == (~(b7 >> 4) & 0x0F);
    const bool c2 = (b6 >> 4) == (~b8 & 0x0F);
    const bool c3 = (b7 & 0x0F) == (~(b8 >> 4) & 0x0F);
    return c1 && c2 && c3;
}

// Loops until exactly size bytes have arrived. It returns false on an error or on 0 from recv,
// which happens when the peer closes or when disconnect shuts the socket down.
bool readAll(int socket, char *data, qsizetype size)
{
    while (size > 0) {
        // vpcd sends a frame's length and its bytes as two writes; acknowledging
        // at once keeps the second from waiting for a delayed acknowledgement.
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        const ssize_t got = ::recv(socket, data, size_t(size), 0);
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

// Prefixes the payload with its length as two big-endian bytes. MSG_NOSIGNAL turns a write to a
// closed peer into an error instead of SIGPIPE. A partial send also counts as a failure.
bool sendFrame(int socket, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char((payload.size() >> 8) & 0xFF)).append(char(payload.size() & 0xFF)).append(payload);
    return ::send(socket, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size();
}

} // namespace

// m_memory starts as 64 zeroed blocks, and every sector trailer is then overwritten with the
// transport trailer.
VirtualMifareCard::VirtualMifareCard()
    : m_memory(kBlocks * kBlockSize, '\0')
    , m_dialects{1, 2, 3, 4}
{
    for (int sector = 0; sector < kSectors; ++sector)
        m_memory.replace((sector * 4 + 3) * kBlockSize, kBlockSize, TransportTrailer());
    // Writes block 0 and derives the ATR, which is why the constructor calls it after the memory
    // exists.
    setUid(QByteArray::fromHex("04A1B2C3"));
}

VirtualMifareCard::~VirtualMifareCard()
{
    // Joins the serving thread before the members it uses through this are destroyed.
    disconnect();
}

QByteArray VirtualMifareCard::TransportTrailer()
{
    return QByteArray::fromHex("FFFFFFFFFFFFFF078069FFFFFFFFFFFF");
}

QByteArray VirtualMifareCard::AtrForUid(const QByteArray &uid)
{
    // Keeps the first 9 of the 10 fixed historical bytes and appends the UID length and the UID.
    // For a 4-byte UID that makes 14 bytes, padded with one zero to 15. With the 4-byte prefix,
    // the length lands at ATR byte 13 and the ATR reaches 19 bytes.
    QByteArray historical = QByteArray::fromHex("804F0CA0000003060300").left(9);
    historical.append(char(uid.size())).append(uid);
    while (historical.size() < 15)
        historical.append('\0');
    QByteArray atr = QByteArray::fromHex("3B8F8001") + historical;
    // The check byte is the XOR of every ATR byte after the first one. It is appended as the last
    // byte, so a 4-byte UID yields a 20-byte ATR.
    int check = 0;
    for (qsizetype i = 1; i < atr.size(); ++i)
        check ^= quint8(atr.at(i));
    return atr.append(char(check));
}

void VirtualMifareCard::setDialects(const QSet<int> &dialects)
{
    const std::lock_guard lock(m_lock);
    m_dialects = dialects;
}

void VirtualMifareCard::setAnswersGetData(bool answers)
{
    const std::lock_guard lock(m_lock);
    m_answersGetData = answers;
}

void VirtualMifareCard::setUid(const QByteArray &uid)
{
    const std::lock_guard lock(m_lock);
    m_uid = uid;
    m_atr = AtrForUid(uid);
    // Block 0 holds the UID, then the XOR of its bytes, then 12 fixed bytes. For a 4-byte UID that
    // is 17 bytes, and left keeps the first 16.
    QByteArray block0 = uid;
    int check = 0;
    for (const char byte : uid)
        check ^= quint8(byte);
    block0.append(char(check)).append(QByteArray::fromHex("08040062636465666768696A"));
    m_memory.replace(0, kBlockSize, block0.left(kBlockSize));
}

void VirtualMifareCard::setAtr(const QByteArray &atr)
{
    const std::lock_guard lock(m_lock);
    m_atr = atr;
}

void VirtualMifareCard::setSectorKeys(int sector, const QByteArray &keyA, const QByteArray &access,
                                      const QByteArray &keyB)
{
    // Six key-A bytes, four access bytes and six key-B bytes fill the 16-byte trailer exactly.
    // setBlock pads or cuts other lengths.
    setBlock(sector * 4 + 3, keyA + access + keyB);
}

void VirtualMifareCard::setBlock(int block, const QByteArray &bytes)
{
    const std::lock_guard lock(m_lock);
    // Cutting to 16 bytes and padding with zeros keeps m_memory at its full size whatever the
    // caller passes.
    m_memory.replace(block * kBlockSize, kBlockSize, bytes.left(kBlockSize).leftJustified(kBlockSize, '\0'));
}

void VirtualMifareCard::failBlock(int block)
{
    const std::lock_guard lock(m_lock);
    // readBlock and writeBlock check this set before authentication, so a failing block reports
    // the memory failure even without any key.
    m_failing.insert(block);
}

QByteArray VirtualMifareCard::block(int block) const
{
    const std::lock_guard lock(m_lock);
    // Returns a copy taken under the lock, so the test thread never reads memory while serve is
    // writing it.
    return m_memory.mid(block * kBlockSize, kBlockSize);
}

QByteArray VirtualMifareCard::atr() const
{
    const std::lock_guard lock(m_lock);
    return m_atr;
}

QStringList VirtualMifareCard::commands() const
{
    const std::lock_guard lock(m_lock);
    return m_commands;
}

void VirtualMifareCard::clearCommands()
{
    const std::lock_guard lock(m_lock);
    m_commands.clear();
}

bool VirtualMifareCard::connectTo(quint16 port)
{
    // A card already inserted is removed first, so at most one socket and one serving thread exist
    // at a time.
    disconnect();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // vpcd is reached only on the loopback address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // TCP_NODELAY stops small replies from being held back while earlier data is still
    // unacknowledged.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_socket = fd;
    // The thread gets fd by value and never reads m_socket, which the owner thread changes.
    m_thread = std::thread([this, fd] { serve(fd); });
    return true;
}

void VirtualMifareCard::disconnect()
{
    if (m_socket < 0)
        return;
    ::shutdown(m_socket, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_socket);
    m_socket = -1;
}

bool VirtualMifareCard::connected() const
{
    return m_socket >= 0;
}

void VirtualMifareCard::serve(int socket)
{
    for (;;) {
        unsigned char header[2];
        // A failed read means vpcd closed the connection or disconnect ran, and the thread ends.
        if (!readAll(socket, reinterpret_cast<char *>(header), 2))
            return;
        // The two header bytes form a big-endian length. A zero-length frame reads nothing, is
        // logged as an empty command and gets the wrong-length status.
        QByteArray payload(header[0] * 256 + header[1], '\0');
        if (!readAll(socket, payload.data(), payload.size()))
            return;
        // A single-byte frame is always a control, never an APDU, and it is not logged.
        if (payload.size() == 1) {
            const int control = quint8(payload.at(0));
            if (control == 4) {
                // atr() takes m_lock itself, so it is called here without the lock held, because
                // std::mutex is not recursive.
                if (!sendFrame(socket, atr()))
                    return;
            } else {
                // Power off, on or reset: the card forgets its authentication.
                const std::lock_guard lock(m_lock);
                // Only the authenticated sector is cleared. Loaded keys stay until replaced.
                m_authSector = -1;
            }
            continue;
        }
        QByteArray reply;
        {
            // answer and its helpers read members without locking, so the whole command is handled
            // under one lock, together with its log entry.
            const std::lock_guard lock(m_lock);
            m_commands.append(QString::fromLatin1(payload.toHex().toUpper()));
            reply = answer(payload);
        }
        // The reply is sent outside the lock, so setters on the test thread never wait on the
        // network.
        if (!sendFrame(socket, reply))
            return;
    }
}

QByteArray VirtualMifareCard::answer(const QByteArray &apdu)
{
    // A command needs at least CLA, INS, P1, P2 and one length byte. Anything shorter is refused
    // before any byte is inspected.
    if (apdu.size() < 5)
        return kWrongLength;
    const int cla = byteAt(apdu, 0);
    const int ins = byteAt(apdu, 1);
    // Both load-key instructions go to loadKey whatever their P1 and P2 are. loadKey decides which
    // dialect the header belongs to.
    if ((cla == 0xFF && ins == 0x82) || (cla == 0xFC && ins == 0x20))
        return loadKey(apdu);
    // The block number is P2, and byte 4 chooses the key: 0x60 for key A, 0x61 for key B. The
    // trailing key-slot byte is not looked at.
    if (cla == 0xFF && ins == 0x88 && apdu.size() == 6) {
        const int type = byteAt(apdu, 4);
        if (type != 0x60 && type != 0x61)
            return kNotSupported;
        return authenticate(byteAt(apdu, 3), type == 0x61);
    }
    // The plain read takes its block from P2 and needs a length byte of 0x00 or 0x10. Any other
    // length falls through to the unknown-command status.
    if (cla == 0xFF && ins == 0xB0 && (byteAt(apdu, 4) == 0x00 || byteAt(apdu, 4) == 0x10))
        return readBlock(byteAt(apdu, 3), false);
    // The FC form carries the block in P1 and authenticates implicitly.
    if (cla == 0xFC && ins == 0xB0)
        return readBlock(byteAt(apdu, 2), true);
    // A write must carry exactly 16 data bytes, with the length byte saying 16. Otherwise it falls
    // through to unknown command.
    if (cla == 0xFF && ins == 0xD6 && apdu.size() == 5 + kBlockSize && byteAt(apdu, 4) == kBlockSize)
        return writeBlock(byteAt(apdu, 3), apdu.mid(5), false);
    if (cla == 0xFC && ins == 0xD0 && apdu.size() == 5 + kBlockSize && byteAt(apdu, 4) == kBlockSize)
        return writeBlock(byteAt(apdu, 2), apdu.mid(5), true);
    // Any P1 and P2 after FF CA return the UID followed by the success status.
    if (cla == 0xFF && ins == 0xCA) {
        if (!m_answersGetData)
            return kNotSupported;
        return m_uid + kOk;
    }
    return kUnknownCommand;
}

QByteArray VirtualMifareCard::loadKey(const QByteArray &apdu)
{
    // A key load is exactly the 5 header bytes plus 6 key bytes.
    if (apdu.size() != 11 || byteAt(apdu, 4) != 6)
        return kWrongLength;
    // Compares the first four bytes as upper-case hex. A header that matches no pattern leaves
    // dialect at 0, which the default dialect set does not contain.
    const QByteArray head = apdu.left(4).toHex().toUpper();
    int dialect = 0;
    bool keyB = false;
    if (head == "FC206000" || head == "FC206100") {
        dialect = 1;
        keyB = head == "FC206100";
    } else if (head == "FF820060" || head == "FF820061") {
        dialect = 2;
        keyB = head == "FF820061";
    } else if (head == "FF82201A" || head == "FF82201B") {
        dialect = 3;
        keyB = head == "FF82201B";
    } else if (head == "FF820000" || head == "FF820001") {
        dialect = 4;
        keyB = head == "FF820001";
    }
    if (!m_dialects.contains(dialect))
        return kNotSupported;
    (keyB ? m_loadedB : m_loadedA) = apdu.mid(5, 6);
    // The key is stored in the slot for key A or key B and replaces any earlier one. The card is
    // not re-authenticated.
    return kOk;
}

QByteArray VirtualMifareCard::authenticate(int block, bool keyB)
{
    // Clearing first means any failed or out-of-range attempt also drops an earlier
    // authentication.
    m_authSector = -1;
    if (block >= kBlocks)
        return kNotAllowed;
    const int sector = block / 4;
    // Any block authenticates its whole sector against that sector's trailer. For example, block 9
    // is in sector 2, whose trailer is block 11 at byte 176.
    const QByteArray trailer = m_memory.mid((sector * 4 + 3) * kBlockSize, kBlockSize);
    const QByteArray &loaded = keyB ? m_loadedB : m_loadedA;
    // Key A is trailer bytes 0 to 5, and key B is bytes 10 to 15.
    const QByteArray key = keyB ? trailer.mid(10, 6) : trailer.left(6);
    // A slot that was never loaded always fails, even against a key stored in the card.
    if (loaded.isEmpty() || loaded != key)
        return kAuthenticationFailed;
    m_authSector = sector;
    return kOk;
}

bool VirtualMifareCard::authenticatedFor(int block, bool implicit)
{
    if (implicit && m_authSector != block / 4) {
        // The FC readers authenticate with what was loaded.
        if (authenticate(block, false) != kOk && authenticate(block, true) != kOk)
            return false;
    }
    // For the FF commands only an earlier explicit authenticate counts. The implicit path tries
    // loaded key A, then loaded key B, before this check.
    return m_authSector == block / 4;
}

QByteArray VirtualMifareCard::readBlock(int block, bool implicit)
{
    if (block >= kBlocks)
        return kNotAllowed;
    // Checks run in this order: block range, then the failing set, then authentication.
    if (m_failing.contains(block))
        return kMemoryFailure;
    if (!authenticatedFor(block, implicit))
        return kNotAuthenticated;
    QByteArray data = m_memory.mid(block * kBlockSize, kBlockSize);
    if (block % 4 == 3) {
        // Only bytes 6 to 8 are compared with the transport access bytes. Byte 9 plays no part in
        // whether key B is hidden.
        const bool transport = data.mid(6, 3) == QByteArray::fromHex("FF0780");
        // The copy is masked, not the memory, so later authentications still match the stored
        // keys.
        data.replace(0, 6, QByteArray(6, '\0'));
        if (!transport)
            data.replace(10, 6, QByteArray(6, '\0'));
    }
    return data + kOk;
}

QByteArray VirtualMifareCard::writeBlock(int block, const QByteArray &data, bool implicit)
{
    // Block 0 is read-only here, so the UID set by setUid cannot be overwritten over the wire.
    if (block >= kBlocks || block == 0)
        return kNotAllowed;
    if (m_failing.contains(block))
        return kMemoryFailure;
    if (!authenticatedFor(block, implicit))
        return kNotAuthenticated;
    // The access-bit check comes after authentication, so an unauthenticated trailer write reports
    // missing authentication rather than bad access bits.
    if (block % 4 == 3 && !accessBitsHold(data))
        return kNotAllowed;
    // answer passes only 16-byte payloads, so the memory keeps its size.
    m_memory.replace(block * kBlockSize, kBlockSize, data);
    return kOk;
}

} // namespace vantix::devices::testing

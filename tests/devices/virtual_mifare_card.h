#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <thread>

namespace vantix::devices::testing {

// A Mifare Classic 1K card of our own behind vpcd's virtual reader. It
// connects to the port vpcd listens on (connecting is inserting the card,
// disconnecting removes it) and answers vpcd's frames (2-byte big-endian
// length, then a 1-byte control: 0 off, 1 on, 2 reset, 4 ATR; or an
// APDU) on a thread of its own, so the code under test may block in
// pcsc-lite meanwhile. It holds 16 sectors whose trailers' keys it checks,
// and answers the storage-card commands of the configured dialects:
//   load key    FC 20 60|61 00 06 (1), FF 82 00 60|61 06 (2),
//               FF 82 20 1A|1B 06 (3), FF 82 00 00|01 06 (4), 6 key bytes
//   authenticate FF 88 00 bb 60|61 slot   (key A / key B as loaded)
//   read        FC B0 bb 00 00, FF B0 00 bb 00|10
//   write       FC D0 bb 00 10, FF D6 00 bb 10 + 16 bytes
//   GET DATA    FF CA 00 00 00            (the UID, or 6A 81 when refused)
// The FC commands authenticate with the loaded keys themselves. Key A
// reads back as zeros, key B too unless the access bytes are the
// transport ones. Writes to block 0, trailers with broken access bits and
// any command on a block told to fail are refused. Every APDU is logged.
class VirtualMifareCard
{
public:
    static constexpr int kSectors = 16;
    static constexpr int kBlocks = kSectors * 4;

    // A card in transport state (every key FF..FF, access FF 07 80 69),
    // UID 04 A1 B2 C3, all four dialects, GET DATA answered.
    VirtualMifareCard();
    ~VirtualMifareCard();
    VirtualMifareCard(const VirtualMifareCard &) = delete;
    VirtualMifareCard &operator=(const VirtualMifareCard &) = delete;

    // Which load-key forms the card accepts (1 to 4).
    void setDialects(const QSet<int> &dialects);
    void setAnswersGetData(bool answers);
    // Also block 0 and the ATR (UID length at byte 13, the UID after it).
    void setUid(const QByteArray &uid);
    void setAtr(const QByteArray &atr);
    // Sets a sector's trailer.
    void setSectorKeys(int sector, const QByteArray &keyA, const QByteArray &access, const QByteArray &keyB);
    void setBlock(int block, const QByteArray &bytes);
    // Reads and writes of the block answer 65 81.
    void failBlock(int block);

    QByteArray block(int block) const;
    QByteArray atr() const;
    // The APDUs received, upper-case hex without blanks, in order.
    QStringList commands() const;
    void clearCommands();

    // The ATR a card with this UID has: a storage-card ATR whose byte 13 is
    // the UID length, the UID after it.
    static QByteArray AtrForUid(const QByteArray &uid);
    static QByteArray TransportTrailer();

    bool connectTo(quint16 port);
    void disconnect();
    bool connected() const;

private:
    void serve(int socket);
    QByteArray answer(const QByteArray &apdu);
    QByteArray loadKey(const QByteArray &apdu);
    QByteArray authenticate(int block, bool keyB);
    bool authenticatedFor(int block, bool implicit);
    QByteArray readBlock(int block, bool implicit);
    QByteArray writeBlock(int block, const QByteArray &data, bool implicit);

    mutable std::mutex m_lock;
    QByteArray m_memory;
    QByteArray m_uid;
    QByteArray m_atr;
    QSet<int> m_dialects;
    bool m_answersGetData = true;
    QSet<int> m_failing;
    QStringList m_commands;
    QByteArray m_loadedA;
    QByteArray m_loadedB;
    int m_authSector = -1;

    int m_socket = -1;
    std::thread m_thread;
};

} // namespace vantix::devices::testing

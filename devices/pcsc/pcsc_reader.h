#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The road to contactless chips: one PC/SC context and one connected card
// per process, the Mifare Classic commands sent in whichever of the four
// command dialects the reader accepts, and the status thread that watches
// a reader for card insertion and removal. Every call runs on the main
// thread (the status callback excepted) and leaves the text of its failure
// in PcscLastError(). Only the sector reads and writes show a box (the
// "String" box), and never when called quietly.
namespace vantix::devices {

// What the layer keeps between calls.
struct PcscReaderState
{
    bool contextEstablished = false;
    bool cardConnected = false;
    QString readerName;
    int activeProtocol = 0; // 1 T=0, 2 T=1
    QString lastError;
    int lastSW1 = 0;
    int lastSW2 = 0;
    quint32 lastResult = 0;
    int dialect = 0;
    QString statusUid; // hex, from the ATR of the last status query
};
const PcscReaderState &PcscState();
QString PcscLastError();

// The keys the write tries as key A when it is given none, in order: the
// program INI file's [Mifare] BuiltInKeys (12 hex digits each, separated by
// "," or ";"), else the built-in list.
QStringList MifareBuiltInKeys();
inline constexpr char kMifareSettingsSection[] = "Mifare";

// Context and reader.
bool pcscEstablishContext();
bool pcscReleaseContext();
// The reader names, trimmed, empty ones skipped; establishes a context for
// the query when none is.
bool GetReaderNames(QString &tabList);
bool ListReaders(QStringList &list);
bool pcscConnect(const QString &readerName, quint32 shareMode, quint32 preferredProtocols);
bool pcscDisconnect(quint32 disposition);
bool pcscReadStatus();
bool pcscSetPUPI(bool on);

// Commands. True, with the response's data, only for the status word 90 00.
bool TransmitBin(const QByteArray &bytes, QString &dataHex);
bool SendApdu(const QString &hexText);
bool SendApduGetData(const QString &hexText, QString &dataHex);

// Mifare Classic. Keys are 12 hex digits, "" for none; blocks are absolute
// (sector * 4 + block); a dialect of 0 means the current one.
bool LoadKeys(const QString &keyA, const QString &keyB);
bool AuthenticateBlock(int block, bool withKeyA, bool withKeyB);
bool ReadBlock(int block, QString &hex, int dialect = 0);
// A sector trailer (block 3 of a sector) is refused before anything is
// sent unless it passes the trailer check.
bool WriteBlock(int block, const QString &hex, int dialect = 0);
bool ReadBlockWithKeys(int block, const QString &keyA, const QString &keyB, bool quiet, QString &hex);
// The four blocks joined by TAB.
bool pcscReadSector(int sector, const QString &keyA, const QString &keyB, bool quiet, QString &blocks);
// Sector 0's block 0 is never written, an empty block is skipped; without
// keys the built-in keys are tried as key A.
bool pcscWriteSector(int sector, const QString &keyA, const QString &keyB, const QString &block0,
                     const QString &block1, const QString &block2, const QString &block3);

// The status thread. callback(code, text, detail) runs on the thread: it
// may only store what it gets. No report arrives after pcscStatusStop
// returns.
using PcscStatusCallback = std::function<void(int code, const QString &text, const QString &detail)>;
bool pcscStatusStart(const QString &readerName, PcscStatusCallback callback);
void pcscStatusStop();
bool PcscStatusRunning();

} // namespace vantix::devices

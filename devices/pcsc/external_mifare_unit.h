#pragma once

#include <QString>

#include <functional>

// The stand-alone PC/SC reader ("external mifare unit"): connecting it
// finds the reader named by the chip settings, waits for a card, connects
// the card and reads its identifier; the reader stays connected for the
// chip operations that follow, until DisconnectExternalMifareUnit.
namespace vantix::devices {

// The last card state the status thread reported (code -1 and "" after a
// clear). Written on the status thread, read on the main thread.
int ChipStatusCode();
QString ChipStatusText();
void ClearChipStatus();
// The status thread's callback: stores the code and the text, nothing else.
void ChipStatusCallback(int code, const QString &text, const QString &detail);

// settings: the chip settings ("Driver" the reader, "MifareIDFormat" "Dec"
// for a decimal identifier). True with the card connected and uid (maybe
// empty); false with everything released, after a message.
bool ConnectExternalMifareUnit(QString &uid, const QString &settings);
// Releases what ConnectExternalMifareUnit began; always true.
bool DisconnectExternalMifareUnit();

// What ReadConnectedCardUid says when a step fails, whether it goes on to
// block 0, and where it traces its steps.
struct CardUidSteps
{
    QString statusFailure = QStringLiteral("Failed to read status.");
    // Followed by CR LF and the reader layer's error.
    QString connectFailure = QStringLiteral("Failed to connect to card.");
    bool blockZero = true;
    std::function<void(const QString &step)> trace;
};

// The identifier of the card connected on reader, tried in turn: GET DATA,
// the ATR after asking the reader to put it there, the same after
// connecting again, block 0 read with the transport key. False, with
// failure set, when a status query or the new connection failed.
bool ReadConnectedCardUid(const QString &reader, QString &uid, QString &failure, const CardUidSteps &steps = {});

} // namespace vantix::devices

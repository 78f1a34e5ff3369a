#pragma once

#include <QString>

#include <functional>

// The serial magnetic-stripe encoder: one open definition and port for the
// whole program, opened by the main window and kept open between commands.
// Commands wait for the device's reply while events run, at most the
// program's device wait limit; a reset ends a waiting command.
namespace vantix::devices {

// Receives one text per message the device sends on its own (tracks
// joined by TAB, or the text as the definition cuts it).
using DeviceDataCallback = std::function<void(const QString &)>;

// The folder of the encoder definitions, set by the main window at start;
// while empty, the "Encoder" folder of the program folder.
extern QString EncoderDirectory;
// Set by every OpenMagEncoder; the main window clears it after a new choice.
extern bool EncoderTerminalOpen;

QString EncoderDefinitionFolder();

// 0 opened, 1 no usable definition file of that name, 2 the port cannot be opened.
int OpenMagEncoder(const QString &name, int port, DeviceDataCallback callback);
// True when the encoder did not answer with an error. An empty track is not
// written, a track of one blank is written empty. False when the encoder
// is not open, a raw track cannot be encoded, the port fails, the wait
// runs out or a reset ends it.
bool WriteMagTracks(const QString &track1, const QString &track2, const QString &track3);
// "x", TAB, track 1, TAB, track 2, TAB, track 3; "" when tracks 1 and 2 are
// empty; "-1" when the read was aborted (reset, port error, no reply in time).
QString ReadMagTracks();
// Sends the reset command; true once it is sent. Ends a waiting command.
bool ResetMagEncoder();
// Sends the eject command, when the definition has one, and waits for the reply.
void EjectMagCard();
// "-1" without a definition file of that name; for a printer's encoder
// ("Printer" = "1") its track start texts and stop text joined by TAB;
// otherwise "".
QString GetEncoderPrinterPrefixes(const QString &name);
// The reply state (EncoderReplyState) of the open encoder; 0 when none is open.
int EncoderReplyState();
// Closes the port and forgets the definition (program end, tests).
void CloseMagEncoder();

} // namespace vantix::devices

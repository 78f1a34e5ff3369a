#pragma once

#include "devices/mag_encoder/mag_encoder.h"

#include <QString>

// The serial card reader (magnetic stripe, barcode or RFID): once opened it
// receives in the background and hands every message, cut by its
// definition's type, to the callback on the main thread.
namespace vantix::devices {

// The folder of the reader definitions: "Reader" in the program folder.
QString ReaderDefinitionFolder();

// 0 opened, 1 no usable definition file of that name, 2 the port cannot be
// opened. With the same name and port it only opens the port again (and
// sends "Open" again).
int OpenReader(const QString &name, int port, DeviceDataCallback callback);
// Closes the port and forgets the definition; nothing happens when no
// reader was opened. Safe to call from the callback.
void CloseReader();
// The reader's reply state: 31 after "Open" was sent, 99 after a port
// error, else 0; 0 when no reader is open.
int ReaderReplyState();

} // namespace vantix::devices

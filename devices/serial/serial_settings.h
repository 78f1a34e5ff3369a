#pragma once

#include <QString>

// Where the program's "COM1" to "COM24" lead on this machine and how long a
// device command waits for its device, both from the program INI file:
//   [Serial]
//   COM3=/dev/ttyUSB0
//   WaitSeconds=60
// A port without a line is /dev/ttyS0 for COM1, /dev/ttyS1 for COM2 and so on.
namespace vantix::devices {

inline constexpr int kFirstComPort = 1;
inline constexpr int kLastComPort = 24;
inline constexpr int kDefaultWaitSeconds = 60;

// The device path of COM port n; "" for a number outside 1 to 24.
QString SerialDevicePath(int comPort);
// The time limit of a device command, long enough for an operator to
// present a card; a missing, non-numeric or non-positive value gives the default.
qint64 DeviceWaitLimitMs();

} // namespace vantix::devices

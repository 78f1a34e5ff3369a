/*
 * Maps the program's COM numbers to device paths and reads the device wait limit. Both come from
 * the [Serial] section of the program INI file, which is opened again on every call.
 */
#include "devices/serial/serial_settings.h"

#include "foundation/system/app_folders.h"
#include "foundation/numbers/conversion.h"
#include "foundation/system/ini_file.h"

namespace vantix::devices {

namespace {

constexpr char kSection[] = "Serial";

QString programIniValue(const QString &key)
{
    const IniFile ini(GetDefaultIniFileName());
    // A missing key gives "", and values are trimmed.
    return ini.value(QString::fromLatin1(kSection), key).value_or(QString()).trimmed();
}

} // namespace

QString SerialDevicePath(int comPort)
{
    if (comPort < kFirstComPort || comPort > kLastComPort)
        return {};
    const QString path = programIniValue(QStringLiteral("COM%1").arg(comPort));
    // With no mapping, COM3 becomes /dev/ttyS2.
    return path.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(comPort - 1) : path;
}

qint64 DeviceWaitLimitMs()
{
    const auto seconds = ToInt32(programIniValue(QStringLiteral("WaitSeconds")));
    // For example, WaitSeconds=0 or "abc" gives 60000 ms, and WaitSeconds=5 gives 5000 ms.
    return qint64(seconds && seconds.value > 0 ? seconds.value : kDefaultWaitSeconds) * 1000;
}

} // namespace vantix::devices

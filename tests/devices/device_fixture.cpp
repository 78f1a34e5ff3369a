/*
 * Gives each device test its own program folder: a guard points the program folder at a temporary
 * directory with Encoder and Reader subfolders, and helpers write port mappings, INI values and
 * definition files into it.
 */
#include "tests/devices/device_fixture.h"

#include "devices/card_reader/card_reader.h"
#include "devices/mag_encoder/mag_encoder.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/system/app_folders.h"
#include "foundation/system/ini_file.h"

#include <QDir>

namespace vantix::devices::testing {

DeviceFolder::DeviceFolder()
    : m_guard(std::make_unique<vantix::test::ProgramFolderGuard>(m_dir.path()))
{
    QDir(m_dir.path()).mkpath(QStringLiteral("Encoder"));
    QDir(m_dir.path()).mkpath(QStringLiteral("Reader"));
}

DeviceFolder::~DeviceFolder()
{
    // Runs in the destructor body, so before m_guard and m_dir are destroyed and while the test's
    // program folder is still in place.
    CloseMagEncoder();
    CloseReader();
    EncoderDirectory.clear();
}

void DeviceFolder::mapPort(int comPort, const QString &devicePath)
{
    setIniValue(QStringLiteral("COM%1").arg(comPort), devicePath);
}

void DeviceFolder::setIniValue(const QString &key, const QString &value)
{
    IniFile(GetDefaultIniFileName()).writeString(QStringLiteral("Serial"), key, value);
}

QString DeviceFolder::writeDefinition(const QString &folder, const QString &name, const QStringList &lines)
{
    // The lines are joined with CRLF and converted by ToAnsi before the write, and the path that
    // m_dir.write returns is handed back.
    return m_dir.write(folder + '/' + name + QStringLiteral(".ifc"), ToAnsi(lines.join(QStringLiteral("\r\n"))));
}

} // namespace vantix::devices::testing

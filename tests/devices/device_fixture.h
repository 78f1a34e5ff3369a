#pragma once

#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace vantix::devices::testing {

// A program folder of its own with "Encoder" and "Reader" definitions and
// the program INI file's port map; closes the encoder and the reader when
// it goes.
class DeviceFolder
{
public:
    DeviceFolder();
    ~DeviceFolder();

    QString path() const { return m_dir.path(); }
    void mapPort(int comPort, const QString &devicePath);
    void setIniValue(const QString &key, const QString &value);
    // Writes <folder>/<name>.ifc from Key=Value lines (Windows-1252).
    QString writeDefinition(const QString &folder, const QString &name, const QStringList &lines);

private:
    ::vantix::test::TempDir m_dir;
    std::unique_ptr<::vantix::test::ProgramFolderGuard> m_guard;
};

// A clock that moves on by step milliseconds each time it is read, so
// that a wait of a minute runs out in a few rounds of events.
struct SteppingClock
{
    qint64 step;
    std::shared_ptr<qint64> now = std::make_shared<qint64>(0);
    qint64 operator()() const { return *now += step; }
};

} // namespace vantix::devices::testing

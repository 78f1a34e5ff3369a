#pragma once

#include <QString>

#include <memory>

namespace vantix::platform {
class PluginLibrary;
}

// Where a capture plug-in's library lies, and its release, shared by the
// camera and pad front ends.
namespace vantix::capture {

// folder with a trailing "/"; the program folder when folder is empty.
QString PluginFolderOrProgram(const QString &folder);
// The folder (with "/") holding fileName: folder, else the program folder;
// "" when neither has it.
QString FolderHoldingPlugin(const QString &folder, const QString &fileName);
// Unloads and drops library; true when nothing was loaded or the system
// let go of it, false (logged) when it keeps it.
bool ReleasePluginLibrary(std::unique_ptr<platform::PluginLibrary> &library);

} // namespace vantix::capture

/*
 * Holds the state shared by the capture plug-in front ends, and helpers they have in common. These
 * locate a library in the given folder or the program folder, release a loaded library while
 * logging a refusal, and turn and load a plug-in's picture file.
 */
#include "capture/device_plugins/capture_plugins.h"

#include "capture/device_plugins/plugin_locations.h"
#include "foundation/system/app_folders.h"
#include "foundation/system/trace_log.h"
#include "layout/images/image_load.h"
#include "layout/images/image_rotate.h"
#include "platform/plugin_library.h"

#include <QDir>
#include <QFileInfo>

namespace vantix::capture {

CapturePluginState &CapturePlugins()
{
    static CapturePluginState state;
    return state;
}

QString PluginFolderOrProgram(const QString &folder)
{
    if (folder.isEmpty())
        return GetAppFolder();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString FolderHoldingPlugin(const QString &folder, const QString &fileName)
{
    if (!folder.isEmpty()) {
        const QString own = PluginFolderOrProgram(folder);
        if (QFileInfo(own + fileName).isFile())
            return own;
    }
    const QString program = GetAppFolder();
    return QFileInfo(program + fileName).isFile() ? program : QString();
}

bool ReleasePluginLibrary(std::unique_ptr<platform::PluginLibrary> &library)
{
    if (!library)
        return true;
    QString error;
    const QString fileName = library->fileName();
    const bool freed = library->unload(error);
    if (!freed)
        WriteLog(QStringLiteral("Plug-in not unloaded: ") + fileName + QStringLiteral(" - ") + error, true);
    // Reset even on failure, so a later load starts afresh.
    library.reset();
    return freed;
}

int PluginPictureAngle(const QString &pluginAngle, int captureAngle, bool zeroMeansNone)
{
    bool whole = false;
    const int own = pluginAngle.trimmed().toInt(&whole);
    // "90" with capture angle 180 gives -90, then 270; "abc" or an empty text gives the capture
    // angle.
    if (!whole || (zeroMeansNone && own == 0))
        return captureAngle;
    int angle = own - captureAngle;
    if (angle < 0)
        angle += 360;
    if (angle > 270)
        angle -= 360;
    return angle;
}

bool LoadPluginPicture(const QString &file, int angle, QImage &picture)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    QImage bitmap;
    if (!layout::LoadPictureFileToBitmap(file, bitmap))
        return false;
    if (angle != 0)
        layout::RotateBitmap(angle, bitmap);
    picture = bitmap;
    return true;
}

} // namespace vantix::capture

/*
 * Finds and drives the optional web-service plug-in library through one process-wide state:
 * whether it was found, its path, and the loaded library. FindWebServicePlugin searches once and
 * caches the path. CallWebServicePlugin loads the library on its first command and keeps it loaded
 * until ResetWebServicePlugin frees it and clears the search. The command helpers build the
 * property string for each command and check for a result of 0.
 */
#include "exchange/permit_import/web_service_plugin.h"

#include "foundation/system/app_folders.h"
#include "foundation/system/client_info.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "platform/plugin_library.h"
#include "platform/plugin_search.h"

#include <QDir>

namespace vantix::exchange {

namespace {

struct WebServicePluginState
{
    bool found = false;
    QString path;
    platform::GenericDllPtr dll;
};

WebServicePluginState &pluginState()
{
    // A single state shared by the whole process. Once found is true, a later project folder does
    // not start a new search.
    static WebServicePluginState s;
    return s;
}

QString withItem(const QString &data, const QString &name, const QString &value)
{
    // A value the caller already put in the data wins over the default.
    return HasProp(name, data) ? data : SetPropValue(name, value, data);
}

} // namespace

QStringList WebServicePluginFileNames(const QString &customerNumber)
{
    QStringList names;
    // The customer-specific name comes first, so within a folder it wins over the general name.
    if (!customerNumber.isEmpty())
        names << platform::PluginLibraryFileName(QStringLiteral("ImportFromWebService_") + customerNumber +
                                                 QStringLiteral(".dll"));
    names << platform::PluginLibraryFileName(QStringLiteral("ImportFromWebService.dll"));
    return names;
}

QString FindWebServicePluginIn(const QStringList &folders, const QString &customerNumber)
{
    // Folders are the outer loop, so an earlier folder with either name beats a later folder with
    // the customer-specific one.
    for (const QString &folder : folders)
        for (const QString &name : WebServicePluginFileNames(customerNumber))
            if (!platform::FindPluginFolderIn(name, {folder}).isEmpty()) {
                // The name as it is spelt on disk.
                const QDir dir(folder);
                // The plug-in search may match without regard to case, so the directory's own
                // spelling is returned. When no entry matches, the search goes on with the next
                // name.
                for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden))
                    if (entry.compare(name, Qt::CaseInsensitive) == 0)
                        return dir.filePath(entry);
            }
    return {};
}

bool FindWebServicePlugin(const QString &projectFolder)
{
    WebServicePluginState &s = pluginState();
    if (s.found)
        return true;
    QStringList folders = platform::PluginSearchFolders(projectFolder, GetAppFolder(), platform::ProjectPluginsAllowed());
    folders << GetAppFolder();
    // A failed search leaves found false, so the next call searches again.
    s.path = FindWebServicePluginIn(folders, ClientInfo.Number);
    s.found = !s.path.isEmpty();
    return s.found;
}

bool WebServicePluginFound()
{
    return pluginState().found;
}

QString WebServicePluginPath()
{
    return pluginState().path;
}

void ResetWebServicePlugin()
{
    WebServicePluginState &s = pluginState();
    // The library is freed before the state is replaced, since the replacement drops the only
    // handle to it.
    platform::FreeGenericDll(s.dll);
    s = WebServicePluginState{};
}

int CallWebServicePlugin(int command, QString &data)
{
    WebServicePluginState &s = pluginState();
    if (!s.found)
        return platform::kPluginNotLoaded;
    // The library is loaded only once. A failed load shows a message on every command and leaves
    // the handle empty, so the next command tries again.
    if (!s.dll && !platform::LoadGenericDll(s.path, s.dll)) {
        ShowInfo(QStringLiteral("Failed to load ") + s.path);
        return platform::kPluginNotLoaded;
    }
    data = withItem(data, QStringLiteral("Client"), ClientInfo.Number);
    data = withItem(data, QStringLiteral("Application"), ApplicationTitle());
    data = withItem(data, QStringLiteral("ExeName"), GetExeBaseNameOnly());
    return platform::CallGenericDll(command, data, s.dll);
}

int CallPluginFetchFiles(const QString &parseSettings, QString &reply)
{
    reply = parseSettings;
    return CallWebServicePlugin(kPluginFetchFiles, reply);
}

bool CallPluginSettings(const QString &projectName)
{
    QString data = SetPropValue(QStringLiteral("Project"), projectName, QString());
    return CallWebServicePlugin(kPluginSettings, data) == 0;
}

bool AskPluginFormatsData(const QString &projectName)
{
    QString data = SetPropValue(QStringLiteral("Project"), projectName, QString());
    return CallWebServicePlugin(kPluginFormatsData, data) == 0;
}

bool FetchWebServiceFiles(const QString &projectFolder, const QString &parseSettings)
{
    if (!FindWebServicePlugin(projectFolder))
        return false;
    QString reply;
    const int result = CallPluginFetchFiles(parseSettings, reply);
    // A failure whose reply does not start with "error:" is reported only through the false
    // result.
    if (result != 0 && reply.startsWith(QLatin1String("error:"), Qt::CaseInsensitive))
        ShowInfo(reply);
    return result == 0;
}

} // namespace vantix::exchange

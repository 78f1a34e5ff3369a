#pragma once

#include "platform/plugin_abi.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <exception>
#include <memory>
#include <string>

class QLibrary;

// Plug-in libraries: loading one from its file with its exports looked up
// by name, handing texts across under the rules of plugin_abi.h, and the
// generic entry "Dll_ParamsW" that every plug-in offers. Nothing here
// searches for a plug-in: callers pass the full path of a file they found
// in a plug-in folder. No exception leaves these functions, and one
// raised inside a plug-in's export is caught at the call.
namespace vantix::platform {

inline constexpr char kDllParamsW[] = "Dll_ParamsW";
inline constexpr char kDllGetData[] = "Dll_GetData";
inline constexpr char kDllFreeW[] = "Dll_FreeW";

// Results the wrapper gives in place of a plug-in's: the library is not
// loaded or has no "Dll_ParamsW"; the export raised an exception.
inline constexpr int kPluginNotLoaded = -98;
inline constexpr int kPluginCallRaised = -99;

// One loaded library and the exports looked up when it was loaded.
class PluginLibrary
{
public:
    // Loads the file (an absolute path to an existing file: the system's
    // library search is never used) and looks up each name of exports; a
    // missing export is left empty. nullptr, with error, when the file is
    // missing or the system refuses it.
    static std::unique_ptr<PluginLibrary> Load(const QString &fileName, const QStringList &exports,
                                               QString &error);
    // Unloads unless unload() was called.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    QString fileName() const { return m_fileName; }
    // nullptr when the library lacks it, or after unload().
    QFunctionPointer entry(const QString &name) const { return m_entries.value(name); }
    template <typename Function>
    Function entryAs(const QString &name) const
    {
        return reinterpret_cast<Function>(entry(name));
    }

    // Lets go of the library; false, with error, when the system keeps it
    // loaded. The exports are forgotten either way.
    bool unload(QString &error);

private:
    PluginLibrary() = default;

    QString m_fileName;
    std::unique_ptr<QLibrary> m_library;
    QHash<QString, QFunctionPointer> m_entries;
    bool m_unloaded = false;
};

// A NUL-ended copy of text for an export's input argument; valid while
// text lives.
inline const VantixUtf16 *PluginInput(const QString &text)
{
    return reinterpret_cast<const VantixUtf16 *>(text.utf16());
}

// The text variable of one call: the caller's text on the way in, the
// plug-in's answer on the way out.
class PluginText
{
public:
    explicit PluginText(const QString &text = {});
    PluginText(const PluginText &) = delete;
    PluginText &operator=(const PluginText &) = delete;

    VantixPluginText *get() { return &m_text; }

    // What the variable holds after the call: the caller's own text (or the
    // part of it the plug-in kept), "" for NULL, or a copy of the plug-in's
    // buffer, which then goes back to freeText (without one it is left
    // alone and logged). The variable holds the caller's text again after.
    QString take(VantixDllFreeW freeText);

private:
    void reset();

    std::u16string m_own;
    VantixPluginText m_text{};
};

// Logs that a plug-in's export raised an exception (the text of it).
void LogPluginException(const QString &exportName, std::exception_ptr raised) noexcept;

// Runs call (a plug-in export) and gives its result, or fallback after an
// exception, which then stops here.
template <typename Result, typename Call>
Result CallGuarded(const QString &exportName, Result fallback, Call &&call) noexcept
{
    try {
        return call();
    } catch (...) {
        LogPluginException(exportName, std::current_exception());
        return fallback;
    }
}

// A plug-in with the generic entry (TGenericDll).
struct GenericDll
{
    QString FileName;
    std::unique_ptr<PluginLibrary> library;
    VantixDllParamsW Dll_ParamsW = nullptr;
    QFunctionPointer Dll_GetData = nullptr; // looked up, called by no one
    VantixDllFreeW Dll_FreeW = nullptr;
};
using GenericDllPtr = std::unique_ptr<GenericDll>;

// Frees what dll holds first; when that fails nothing is loaded and the
// result is false. Otherwise true once the file is loaded, even without
// "Dll_ParamsW"; false, dll empty, when it cannot be loaded.
bool LoadGenericDll(const QString &fileName, GenericDllPtr &dll);
// True for an empty dll. An unload the system refuses gives false and a
// log line (never a message: this runs at program close); the instance is
// dropped in every case, so a later load starts afresh.
bool FreeGenericDll(GenericDllPtr &dll);
// kPluginNotLoaded, data untouched, without an instance or its entry;
// otherwise the plug-in's result with data replaced by its answer.
int CallGenericDll(int command, QString &data, const GenericDllPtr &dll);

// The call behind CallGenericDll, for plug-in records of their own that
// export the same entry. An exception from the export gives
// kPluginCallRaised and leaves data as it was sent.
int InvokeDllParamsW(VantixDllParamsW entry, VantixDllFreeW freeText, int command, QString &data);

} // namespace vantix::platform

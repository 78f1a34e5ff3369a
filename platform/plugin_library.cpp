/*
 * Loads plug-in libraries, calls their generic entry with a text in and a text out, and stops
 * every exception at the boundary. Load accepts only an absolute path to an existing file, loads
 * it with QLibrary and stores each named export, found or nullptr. LoadGenericDll builds a
 * GenericDll that owns the PluginLibrary and keeps its three pointers. CallGenericDll passes
 * through InvokeDllParamsW, where a PluginText carries a copy of the caller's text into the export
 * and take() copies back and frees the answer. Problems go both to qWarning and to the trace log.
 */
#include "platform/plugin_library.h"

#include "foundation/system/trace_log.h"

#include <QFileInfo>
#include <QLibrary>

#include <exception>

namespace vantix::platform {

namespace {

void logProblem(const QString &text)
{
    qWarning("%s", qPrintable(text));
    WriteLogIfEnabled(text, true);
}

// Rethrowing is the only way to reach what() of a stored exception. Anything not derived from
// std::exception gets a fixed text.
QString exceptionText(const std::exception_ptr &raised)
{
    try {
        std::rethrow_exception(raised);
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

void LogPluginException(const QString &exportName, std::exception_ptr raised) noexcept
{
    // Building the message may itself throw, for example on allocation, and that must not leave a
    // noexcept function.
    try {
        logProblem(exportName + QStringLiteral(" raised: ") + exceptionText(raised));
    } catch (...) {
    }
}

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const QString &fileName, const QStringList &exports,
                                                   QString &error)
{
    error.clear();
    try {
        const QFileInfo file(fileName);
        // Rejecting relative names keeps QLibrary from searching the system library paths.
        if (!file.isAbsolute() || !file.isFile()) {
            error = QStringLiteral("Plug-in file not found: ") + fileName;
            return nullptr;
        }
        std::unique_ptr<PluginLibrary> loaded(new PluginLibrary);
        loaded->m_fileName = fileName;
        loaded->m_library = std::make_unique<QLibrary>(fileName);
        if (!loaded->m_library->load()) {
            error = loaded->m_library->errorString();
            // Marking the library unloaded keeps the destructor from unloading a library that
            // never loaded.
            loaded->m_unloaded = true;
            return nullptr;
        }
        for (const QString &name : exports)
            loaded->m_entries.insert(name, loaded->m_library->resolve(name.toLatin1().constData()));
        return loaded;
    } catch (...) {
        error = exceptionText(std::current_exception());
        return nullptr;
    }
}

PluginLibrary::~PluginLibrary()
{
    QString error;
    if (!m_unloaded)
        unload(error);
}

bool PluginLibrary::unload(QString &error)
{
    error.clear();
    // The pointers are dropped before the unload is tried, so none outlive it even when the system
    // keeps the library. Setting m_unloaded first stops the destructor from retrying a failed
    // unload.
    m_entries.clear();
    if (m_unloaded)
        return true;
    m_unloaded = true;
    try {
        if (m_library->unload())
            return true;
        error = m_library->errorString();
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    return false;
}

PluginText::PluginText(const QString &text)
    : m_own(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()))
{
    reset();
}

void PluginText::reset()
{
    // The empty text goes out as NULL with length 0, as the ABI describes.
    m_text.units = m_own.empty() ? nullptr : m_own.data();
    m_text.length = int32_t(m_own.size());
}

QString PluginText::take(VantixDllFreeW freeText)
{
    QString text;
    VantixUtf16 *units = m_text.units;
    const int32_t length = qMax<int32_t>(0, m_text.length);
    // The plug-in kept the caller's buffer, so the length is capped at the copy's size. With a
    // size of 5, a length of 3 gives three units and a length of 9 gives five.
    if (units == m_own.data()) {
        // Unchanged, or cut short in place: never read past the caller's text.
        text = QString(reinterpret_cast<const QChar *>(units), qMin<qsizetype>(length, qsizetype(m_own.size())));
    } else if (units) {
        // The text is copied before the buffer goes back to the plug-in. A NULL answer gives "".
        text = QString(reinterpret_cast<const QChar *>(units), length);
        if (freeText)
            freeText(units);
        else
            logProblem(QStringLiteral("Plug-in text not freed: the plug-in has no ") + QLatin1String(kDllFreeW));
    }
    reset();
    return text;
}

bool LoadGenericDll(const QString &fileName, GenericDllPtr &dll)
{
    try {
        // An old instance that cannot be freed blocks the new load, and dll is left empty.
        if (dll && !FreeGenericDll(dll))
            return false;
        QString error;
        std::unique_ptr<PluginLibrary> library = PluginLibrary::Load(
            fileName, {QLatin1String(kDllParamsW), QLatin1String(kDllGetData), QLatin1String(kDllFreeW)}, error);
        if (!library) {
            logProblem(QStringLiteral("LoadGenericDll: ") + fileName + QStringLiteral(" - ") + error);
            return false;
        }
        auto loaded = std::make_unique<GenericDll>();
        loaded->FileName = fileName;
        // A missing export stays nullptr. CallGenericDll then answers kPluginNotLoaded.
        loaded->Dll_ParamsW = library->entryAs<VantixDllParamsW>(QLatin1String(kDllParamsW));
        loaded->Dll_GetData = library->entry(QLatin1String(kDllGetData));
        loaded->Dll_FreeW = library->entryAs<VantixDllFreeW>(QLatin1String(kDllFreeW));
        loaded->library = std::move(library);
        dll = std::move(loaded);
        return true;
    } catch (...) {
        dll.reset();
        return false;
    }
}

bool FreeGenericDll(GenericDllPtr &dll)
{
    if (!dll)
        return true;
    bool freed = false;
    QString error;
    try {
        // A GenericDll without a library counts as freed.
        freed = !dll->library || dll->library->unload(error);
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!freed)
        logProblem(QStringLiteral("FreeGenericDll: ") + dll->FileName + QStringLiteral(" was not unloaded - ")
                   + error);
    dll.reset();
    return freed;
}

int CallGenericDll(int command, QString &data, const GenericDllPtr &dll)
{
    if (!dll || !dll->Dll_ParamsW)
        return kPluginNotLoaded;
    return InvokeDllParamsW(dll->Dll_ParamsW, dll->Dll_FreeW, command, data);
}

int InvokeDllParamsW(VantixDllParamsW entry, VantixDllFreeW freeText, int command, QString &data)
{
    if (!entry)
        return kPluginNotLoaded;
    try {
        PluginText text(data);
        int result = 0;
        try {
            // The inner try tells an exception from the export apart from failures in copying the
            // text. take() still returns any buffer the plug-in stored before it raised.
            result = entry(command, text.get());
        } catch (...) {
            LogPluginException(QLatin1String(kDllParamsW), std::current_exception());
            text.take(freeText); // a buffer it stored before raising is still its own
            return kPluginCallRaised;
        }
        data = text.take(freeText);
        return result;
    } catch (...) {
        return kPluginCallRaised;
    }
}

} // namespace vantix::platform

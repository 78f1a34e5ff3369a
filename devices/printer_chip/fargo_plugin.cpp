/*
 * Calls the Fargo Mifare functions of a plug-in library it owns, and each method looks its export
 * up anew on every call. A missing export or a failed guarded call gives the method's fallback: 0,
 * FargoNotSupported, empty text, an error text or false. Text the plug-in returns comes back
 * through PluginText and is released with the library's free export, looked up once at
 * construction.
 */
#include "devices/printer_chip/fargo_plugin.h"

namespace vantix::devices {

namespace {

using InitCall = int32_t (*)(const VantixUtf16 *, const VantixUtf16 *, int32_t);
using StationStatusCall = uint32_t (*)(const VantixUtf16 *, int32_t);
using LcdInfoCall = void (*)(const VantixUtf16 *, VantixPluginText *);
using ReadIdCall = void (*)(VantixPluginText *);
using MoveCardCall = int32_t (*)(int32_t);

// Passed as MifareStationStatus's second argument on every call.
constexpr int32_t kStationStatusWhat = 5;

const QStringList &calledExports()
{
    // Only the five exports the methods call; complete checks these, not all of ExportNames.
    static const QStringList names{QStringLiteral("MifareInit"), QStringLiteral("MifareStationStatus"),
                                   QStringLiteral("MifareLCDInfoAll"), QStringLiteral("MifareReadID"),
                                   QStringLiteral("MifareMoveCard")};
    return names;
}

} // namespace

FargoMifarePluginDll::FargoMifarePluginDll(std::unique_ptr<platform::PluginLibrary> library)
    : m_library(std::move(library))
    , m_free(m_library->entryAs<VantixDllFreeW>(QLatin1String(platform::kDllFreeW)))
{
}

const QStringList &FargoMifarePluginDll::ExportNames()
{
    // The full list, wider than the five the methods call, including the parameter and free
    // exports.
    static const QStringList names{
        QStringLiteral("MifareInit"),          QStringLiteral("MifareReadID"),
        QStringLiteral("MifareReadIDFromHopper"), QStringLiteral("MifareReadIDInReader"),
        QStringLiteral("MifareMoveCard"),      QStringLiteral("MifareSelectHopper"),
        QStringLiteral("MifareLCDInfo"),       QStringLiteral("MifareLCDInfoAll"),
        QStringLiteral("MifarePrinterStatus"), QStringLiteral("MifareStationStatus"),
        QStringLiteral("MifareSDKVersion"),    QLatin1String(platform::kDllParamsW),
        QLatin1String(platform::kDllFreeW)};
    return names;
}

bool FargoMifarePluginDll::complete() const
{
    // False as soon as one called export is missing.
    return std::all_of(calledExports().cbegin(), calledExports().cend(),
                       [this](const QString &name) { return m_library->entry(name) != nullptr; });
}

int FargoMifarePluginDll::MifareInit(const QString &printerName, const std::optional<QString> &port, int hopper)
{
    const auto call = m_library->entryAs<InitCall>(QStringLiteral("MifareInit"));
    if (!call)
        return 0;
    return platform::CallGuarded(QStringLiteral("MifareInit"), 0, [&] {
        // Without a port the plug-in gets nullptr; the fallback 0 is also the result when the
        // guarded call fails.
        return int(call(platform::PluginInput(printerName), port ? platform::PluginInput(*port) : nullptr, hopper));
    });
}

quint32 FargoMifarePluginDll::MifareStationStatus(const QString &printerName)
{
    const auto call = m_library->entryAs<StationStatusCall>(QStringLiteral("MifareStationStatus"));
    // The same value stands for a missing export and a failed call.
    if (!call)
        return FargoNotSupported;
    return platform::CallGuarded(QStringLiteral("MifareStationStatus"), quint32(FargoNotSupported),
                                 [&] { return quint32(call(platform::PluginInput(printerName), kStationStatusWhat)); });
}

QString FargoMifarePluginDll::MifareLCDInfoAll(const QString &printerName)
{
    const auto call = m_library->entryAs<LcdInfoCall>(QStringLiteral("MifareLCDInfoAll"));
    if (!call)
        return {};
    platform::PluginText text;
    // The guard's result is ignored: the text is taken, and released, whether or not the call
    // succeeded.
    platform::CallGuarded(QStringLiteral("MifareLCDInfoAll"), false, [&] {
        call(platform::PluginInput(printerName), text.get());
        return true;
    });
    return text.take(m_free);
}

QString FargoMifarePluginDll::MifareReadID()
{
    const auto call = m_library->entryAs<ReadIdCall>(QStringLiteral("MifareReadID"));
    if (!call)
        return {};
    platform::PluginText reply;
    const bool answered = platform::CallGuarded(QStringLiteral("MifareReadID"), false, [&] {
        call(reply.get());
        return true;
    });
    const QString text = reply.take(m_free);
    // A failed call still has its reply taken, so the fixed error text replaces whatever came
    // back.
    return answered ? text : QStringLiteral("Error: the plug-in failed");
}

bool FargoMifarePluginDll::MifareMoveCard(int target)
{
    const auto call = m_library->entryAs<MoveCardCall>(QStringLiteral("MifareMoveCard"));
    // Any non-zero return counts as moved; a missing export or a failed call is false.
    return call && platform::CallGuarded(QStringLiteral("MifareMoveCard"), false, [&] { return call(target) != 0; });
}

} // namespace vantix::devices

/*
 * Binds the vendor's printer library once and serves its commands through the DataCardIce
 * interface. BindIceApi loads the library and records in bindProblem why it cannot serve,
 * UnbindIceApi drops both, and IceApiProblem turns that into the text shown to the user. While a
 * ScopedDataCardIce is alive, CurrentDataCardIce hands out the object that scope installed.
 * Otherwise it hands out the bound library, whose calls look up each export anew and fail when it
 * is absent.
 */
#include "devices/printer_chip/datacard_station.h"

#include "platform/plugin_library.h"

#include "foundation/language/language.h"
#include "foundation/system/app_folders.h"
#include "foundation/system/trace_log.h"


// The DataCard vendor's library on this system: kIceApiFile in the program
// folder, with the exports of its Windows library under their plain names
// (the "_Name@n" decoration belongs to the Windows calling convention).
// Each takes the printer's name (UTF-8) where the Windows library takes a
// device context, and a Boolean result counts by its low byte.
namespace vantix::devices {

namespace {

using PrinterCall2 = int32_t (*)(const char *, int32_t);
using FeedCardCall = int32_t (*)(const char *, uint16_t);
using GetCardIdCall = int32_t (*)(const char *, int32_t *);
using PrinterStatusCall = int32_t (*)(const char *, int32_t, void *, uint32_t, uint32_t *, uint32_t *);
using PrinterCommandCall = int32_t (*)(const char *, uint16_t, uint16_t);

// The exports the loader is asked for and that BindIceApi checks one by one.
const QStringList &iceExports()
{
    static const QStringList names{
        QStringLiteral("PrinterAPIMajorVersion"), QStringLiteral("PrinterAPIMinorVersion"),
        QStringLiteral("SetInteractiveMode"),     QStringLiteral("RotateCardSide"),
        QStringLiteral("FeedCard"),               QStringLiteral("SmartCardContinue"),
        QStringLiteral("GetCardId"),              QStringLiteral("GetCardPrinterStatusA"),
        QStringLiteral("SendPrinterCommandA"),    QStringLiteral("ClearAllCardErrorsA")};
    return names;
}

bool lowByte(int32_t result)
{
    // Only the low byte counts: 0x100 is false, 0x101 true.
    return (result & 0xFF) != 0;
}

// The bound library; without it (or without an export) every call fails.
class IceLibrary : public DataCardIce
{
public:
    // Null until BindIceApi loads the library, and again after UnbindIceApi.
    std::unique_ptr<platform::PluginLibrary> library;

    bool SetInteractiveMode(const QString &printerName, bool on) override
    {
        const auto call = entry<PrinterCall2>("SetInteractiveMode");
        return call && lowByte(call(name(printerName), on ? 1 : 0));
    }
    bool FeedCard(const QString &printerName, quint16 code) override
    {
        const auto call = entry<FeedCardCall>("FeedCard");
        return call && lowByte(call(name(printerName), code));
    }
    bool SmartCardContinue(const QString &printerName, int value) override
    {
        const auto call = entry<PrinterCall2>("SmartCardContinue");
        return call && lowByte(call(name(printerName), value));
    }
    bool GetCardId(const QString &printerName, DataCardCardId &id) override
    {
        const auto call = entry<GetCardIdCall>("GetCardId");
        // Three zeroed ints receive the identity; id is untouched when the call fails.
        int32_t record[3] = {};
        if (!call || !lowByte(call(name(printerName), record)))
            return false;
        id = {record[0], record[1], record[2]};
        return true;
    }
    bool GetCardPrinterStatus(const QString &printerName, int level, char *buffer, quint32 size, quint32 &needed,
                              quint32 &count) override
    {
        const auto call = entry<PrinterStatusCall>("GetCardPrinterStatusA");
        uint32_t neededBytes = 0;
        uint32_t records = 0;
        const bool answered = call && lowByte(call(name(printerName), level, buffer, size, &neededBytes, &records));
        // The counts are handed back even when the call fails or is missing: then as whatever the
        // call left, or 0 without a call.
        needed = neededBytes;
        count = records;
        return answered;
    }
    bool SendPrinterCommand(const QString &printerName, quint16 first, quint16 second) override
    {
        const auto call = entry<PrinterCommandCall>("SendPrinterCommandA");
        return call && lowByte(call(name(printerName), first, second));
    }

private:
    template <typename Function>
    Function entry(const char *export_) const
    {
        // nullptr without a library; each caller then returns false.
        return library ? library->entryAs<Function>(QLatin1String(export_)) : nullptr;
    }
    const char *name(const QString &printerName)
    {
        // The UTF-8 bytes live in m_name, so the pointer stays valid through the vendor call and
        // until the next name() call replaces them.
        m_name = printerName.toUtf8();
        return m_name.constData();
    }

    QByteArray m_name;
};

IceLibrary &boundLibrary()
{
    // A single library object for the whole program; it serves also when nothing is loaded, with
    // every call failing.
    static IceLibrary library;
    return library;
}

DataCardIce *&installedIce()
{
    // Set only by ScopedDataCardIce; returning a reference to the pointer lets the scope replace
    // and restore it.
    static DataCardIce *ice = nullptr;
    return ice;
}

// Why the library cannot serve, for the messages of the DataCard flows.
QString &bindProblem()
{
    static QString problem;
    return problem;
}

QString missingLibraryText(const QString &reason)
{
    return TranslateText(QStringLiteral("The DataCard printer library %1 could not be loaded: %2"),
                         QStringLiteral("DataCard-skrivarens bibliotek %1 kunde inte läsas in: %2"))
        .arg(QLatin1String(kIceApiFile), reason);
}

} // namespace

bool BindIceApi()
{
    // Unbinding first means a failed load leaves no earlier library bound and no stale problem.
    UnbindIceApi();
    QString error;
    boundLibrary().library =
        platform::PluginLibrary::Load(GetAppFolder() + QLatin1String(kIceApiFile), iceExports(), error);
    if (!boundLibrary().library) {
        WriteLogIfEnabled(QStringLiteral("BindIceApi: ") + error, true);
        bindProblem() = missingLibraryText(error);
        return false;
    }
    // A library lacking exports still binds: only the commands needing them fail, and the problem
    // text names them, joined by ", ".
    QStringList missing;
    for (const QString &name : iceExports())
        if (!boundLibrary().library->entry(name))
            missing << name;
    if (!missing.isEmpty())
        bindProblem() = TranslateText(QStringLiteral("The DataCard printer library %1 lacks %2."),
                                      QStringLiteral("DataCard-skrivarens bibliotek %1 saknar %2."))
                            .arg(QLatin1String(kIceApiFile), missing.join(QStringLiteral(", ")));
    return true;
}

void UnbindIceApi()
{
    boundLibrary().library.reset();
    bindProblem().clear();
}

QString IceApiProblem()
{
    if (installedIce())
        return {};
    // Neither a library nor a recorded problem means BindIceApi never ran, or UnbindIceApi cleared
    // it.
    if (!boundLibrary().library && bindProblem().isEmpty())
        return missingLibraryText(TranslateText(QStringLiteral("it was not loaded at the start"),
                                                QStringLiteral("det lästes inte in vid starten")));
    // Empty when the bound library has every export.
    return bindProblem();
}

DataCardIce &CurrentDataCardIce()
{
    return installedIce() ? *installedIce() : boundLibrary();
}

ScopedDataCardIce::ScopedDataCardIce(DataCardIce &ice)
    : m_previous(installedIce())
{
    installedIce() = &ice;
}

ScopedDataCardIce::~ScopedDataCardIce()
{
    installedIce() = m_previous;
}

} // namespace vantix::devices

#include "devices/printer_chip/datacard_station.h"

#include "platform/plugin_library.h"

#include "foundation/system/app_folders.h"
#include "foundation/system/trace_log.h"


// The DataCard vendor's library on this system: "ICE_API.so" in the program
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
    return (result & 0xFF) != 0;
}

// The bound library; without it (or without an export) every call fails.
class IceLibrary : public DataCardIce
{
public:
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
        return library ? library->entryAs<Function>(QLatin1String(export_)) : nullptr;
    }
    const char *name(const QString &printerName)
    {
        m_name = printerName.toUtf8();
        return m_name.constData();
    }

    QByteArray m_name;
};

IceLibrary &boundLibrary()
{
    static IceLibrary library;
    return library;
}

DataCardIce *&installedIce()
{
    static DataCardIce *ice = nullptr;
    return ice;
}

} // namespace

bool BindIceApi()
{
    UnbindIceApi();
    QString error;
    boundLibrary().library =
        platform::PluginLibrary::Load(GetAppFolder() + QStringLiteral("ICE_API.so"), iceExports(), error);
    if (!boundLibrary().library)
        WriteLogIfEnabled(QStringLiteral("BindIceApi: ") + error, true);
    return bool(boundLibrary().library);
}

void UnbindIceApi()
{
    boundLibrary().library.reset();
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

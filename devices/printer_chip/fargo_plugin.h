#pragma once

#include "devices/printer_chip/fargo_station.h"
#include "platform/plugin_library.h"

#include <QStringList>

#include <memory>

// The maker's Fargo plug-in loaded as a library (TFargoMifarePluginDll):
// its twelve exports looked up by name (a missing one stays empty) and
// the calls the flows make, under the plug-in convention of
// platform/plugin_abi.h. The signatures it exports:
//   int32_t  MifareInit(const VantixUtf16 *printer, const VantixUtf16 *port /* NULL: none */, int32_t hopper)
//   uint32_t MifareStationStatus(const VantixUtf16 *printer, int32_t what)   /* what: 5 */
//   void     MifareLCDInfoAll(const VantixUtf16 *printer, VantixPluginText *lcdText)
//   void     MifareReadID(VantixPluginText *reply)
//   int32_t  MifareMoveCard(int32_t target)                                  /* non-zero: moved */
// and "Dll_FreeW" for the texts it hands out. The other exports are looked
// up and never called.
namespace vantix::devices {

class FargoMifarePluginDll : public FargoChipStation
{
public:
    explicit FargoMifarePluginDll(std::unique_ptr<platform::PluginLibrary> library);

    // The exports in their order.
    static const QStringList &ExportNames();

    platform::PluginLibrary &library() { return *m_library; }

    int MifareInit(const QString &printerName, const std::optional<QString> &port, int hopper) override;
    quint32 MifareStationStatus(const QString &printerName) override;
    QString MifareLCDInfoAll(const QString &printerName) override;
    QString MifareReadID() override;
    bool MifareMoveCard(int target) override;
    bool complete() const override;

private:
    std::unique_ptr<platform::PluginLibrary> m_library;
    VantixDllFreeW m_free = nullptr;
};

} // namespace vantix::devices

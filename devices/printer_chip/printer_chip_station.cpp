/*
 * Implements the printing::ChipStation interface by forwarding every call, with its arguments
 * unchanged, to the free function of the same name in vantix::devices. The printing code can
 * therefore reach the Fargo station, the PC/SC reader in the printer and the DataCard job only
 * through this object. The class has no fields, so each result is exactly what the forwarded
 * function returns.
 */
#include "devices/printer_chip/printer_chip_station.h"

#include "devices/printer_chip/datacard_station.h"
#include "devices/printer_chip/fargo_station.h"
#include "devices/chip_settings/mifare_settings.h"
#include "devices/printer_chip/printer_chip_reader.h"

#include <QPrinter>

namespace vantix::devices {

int PrinterChipStation::GetMifareEncoderKind(const QString &settings) const
{
    return devices::GetMifareEncoderKind(settings);
}

bool PrinterChipStation::IsMifareEncodingActive(const QString &settings) const
{
    return devices::IsMifareEncodingActive(settings);
}

bool PrinterChipStation::GetFargoMifareID(QString &uidOrErrors, const QString &printerName,
                                          const QString &settings, const QString &chipLayout,
                                          printing::FargoCardWait &wait)
{
    // The wait is handed on by address, because the devices function takes a pointer to it.
    return devices::GetFargoMifareID(uidOrErrors, printerName, settings, chipLayout, &wait);
}

bool PrinterChipStation::GetMifareID_PCSC(QString &uid, const QString &settings, const QString &chipLayout)
{
    // No cancelled pointer is passed on, so a cancelled write preview and any other failure both
    // reach the caller only as false.
    return devices::GetMifareID_PCSC(uid, settings, chipLayout);
}

bool PrinterChipStation::ReadAndEncodeDatacardChip(QString &uid, const QString &printerName,
                                                   const QString &settings, const QString &chipLayout,
                                                   bool magData, bool printData)
{
    return devices::ReadAndEncodeDatacardChip(uid, printerName, settings, chipLayout, magData, printData);
}

bool PrinterChipStation::ContinueDatacardJob(bool finish)
{
    return devices::ContinueDatacardJob(finish);
}

bool PrinterChipStation::FinishDatacardJob(const QString &options)
{
    return devices::FinishDatacardJob(options);
}

bool PrinterChipStation::DataCardDocumentEnded() const
{
    return devices::DataCardDocumentEnded();
}

bool PrinterChipStation::AbortDatacardJob()
{
    return devices::AbortDatacardJob();
}

QString PrinterChipStation::DataCardLastStep() const
{
    return devices::DataCardLastStep();
}

QPainter *PrinterChipStation::DataCardPainter()
{
    return devices::DataCardPainter();
}

double PrinterChipStation::DataCardResolution() const
{
    return devices::DataCardResolution();
}

bool PrinterChipStation::DataCard_NextPage()
{
    return devices::DataCard_NextPage();
}

// Ownership of the opened printer passes straight to the caller through the unique_ptr.
std::unique_ptr<QPrinter> PrinterChipStation::OpenDataCardPrinter(const QString &printerName)
{
    return devices::OpenDataCardPrinter(printerName);
}

} // namespace vantix::devices

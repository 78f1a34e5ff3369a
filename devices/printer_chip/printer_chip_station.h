#pragma once

#include "printing/card_printing/chip_station.h"

// The chip stations of the card printers as the print job reaches them:
// the chip settings' kind, the Fargo station, the PC/SC reader in the
// printer and the DataCard job. app/ installs one at start
// (printing::InstallChipStation).
namespace vantix::devices {

class PrinterChipStation : public printing::ChipStation
{
public:
    int GetMifareEncoderKind(const QString &settings) const override;
    bool IsMifareEncodingActive(const QString &settings) const override;
    bool GetFargoMifareID(QString &uidOrErrors, const QString &printerName, const QString &settings,
                          const QString &chipLayout, printing::FargoCardWait &wait) override;
    bool GetMifareID_PCSC(QString &uid, const QString &settings, const QString &chipLayout) override;
    bool ReadAndEncodeDatacardChip(QString &uid, const QString &printerName, const QString &settings,
                                   const QString &chipLayout, bool magData, bool printData) override;
    bool ContinueDatacardJob(bool finish) override;
    bool FinishDatacardJob(const QString &options) override;
    bool DataCardDocumentEnded() const override;
    bool AbortDatacardJob() override;
    QString DataCardLastStep() const override;
    QPainter *DataCardPainter() override;
    double DataCardResolution() const override;
    bool DataCard_NextPage() override;
    std::unique_ptr<QPrinter> OpenDataCardPrinter(const QString &printerName) override;
};

} // namespace vantix::devices

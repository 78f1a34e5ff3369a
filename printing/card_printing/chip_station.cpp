/*
 * Keeps the installed chip station in one function-local static pointer, which InstallChipStation
 * sets and the other functions read. For a print job's chip settings, it answers whether a missing
 * station stops the job and whether the card is drawn on the DataCard job's page.
 */
#include "printing/card_printing/chip_station.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"

#include <QPrinter>

namespace vantix::printing {

namespace {

ChipStation *&installed()
{
    static ChipStation *station = nullptr;
    return station;
}

} // namespace

std::unique_ptr<QPrinter> ChipStation::OpenDataCardPrinter(const QString &)
{
    // The base station names no DataCard printer, so the card's page stays unknown.
    return nullptr;
}

bool DrawsOnDataCardPage(const ChipStation &station, const QString &chipSettings)
{
    return station.IsMifareEncodingActive(chipSettings) &&
           station.GetMifareEncoderKind(chipSettings) == MifareEncoderPcsc;
}

ChipStation *InstalledChipStation()
{
    return installed();
}

void InstallChipStation(ChipStation *station)
{
    installed() = station;
}

bool ChipStationForJob(const QString &chipSettings, ChipStation *&station)
{
    station = installed();
    // Encoding is demanded only when the settings are non-empty and "Active" is exactly "1";
    // otherwise a missing station is no failure and station stays nullptr.
    if (station || chipSettings.isEmpty() || GetPropValue(QStringLiteral("Active"), chipSettings) != QLatin1String("1"))
        return true;
    ShowMessageBox(TranslateText(QStringLiteral("No chip encoder is available, so the card was not printed."),
                                 QStringLiteral("Ingen chipkodare finns, så kortet skrevs inte ut.")),
                   MbIconError, MbOk);
    return false;
}

} // namespace vantix::printing

#pragma once

#include <QDateTime>
#include <QString>

namespace vantix::printing {
struct PrintButtonListSet;
}

// The decisions behind the main window's print, chip and reader commands,
// apart from the widgets they show up on.
namespace vantix::app {

// A menu Tag made at run time: below 1000 the button with copy mode 0,
// 1000 + i button i with copy mode 1, 2000 + i with copy mode 2, 3000 and
// above button 0 with copy mode 0.
struct PrintTagChoice
{
    int button = 0;
    int copyMode = 0;
    bool operator==(const PrintTagChoice &) const = default;
};
PrintTagChoice DecodePrintTag(int tag);

// name ": " printer, then " (" fixed layout ")" when the button has one;
// withoutAccelerators drops the name's "&" marks.
QString PrintButtonHint(const printing::PrintButtonListSet &lists, int index, bool withoutAccelerators);
// 23 for a button printing several pages, else 4 (the menu images).
int PrintButtonMenuImage(const printing::PrintButtonListSet &lists, int index);
bool PrintButtonHasCopyPrinter(const printing::PrintButtonListSet &lists, int index);

// What the print button's drop-down shows for the pressed button.
struct PrintCopyMenuState
{
    bool copyChoices = false;        // "Markerad && kopia", "utan kopia", "Endast kopia"
    bool cardOnly = true;            // "Markerad"
    bool readyForProduction = false; // only the first button
    bool mifare = false;             // the chip settings name an encoder
};
PrintCopyMenuState PrintCopyMenuFor(const printing::PrintButtonListSet &lists, int button, int encoderKind);

// The external unit's action item: "Läs mifareid och koda", "Läs
// mifareid", "Koda" or "" by the settings' "MifareID" and "EncodeMethod".
QString MifareActionCaption(const QString &chipSettings);
// "EncodeMethod" is set and not "None".
bool ChipSettingsEncode(const QString &chipSettings);

// The print buttons' "Mifare" sub-menu.
struct ChipMenuState
{
    bool readIdEncode = false;
    bool readId = true;
    bool encode = false;
    bool stationCommands = false; // "Läs kort", "Töm kort", "Visa chiplayout"
};
ChipMenuState PrintChipMenuFor(const QString &chipSettings, int encoderKind);

// What the card reader writes: "{Datum & tid}", "{Datum}" and "{Tid}"
// (ignoring case) give now, else the text itself.
QString ReaderWriteValue(const QString &writeData, const QDateTime &now);
// A reading to leave alone: empty once trimmed, or a stripe reading "x"
// with three empty tracks.
bool ReaderReadingIsEmpty(const QString &text);

} // namespace vantix::app

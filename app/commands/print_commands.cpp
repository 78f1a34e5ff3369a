/*
 * Pure decision functions behind the print, chip and reader commands. They read the print button
 * lists by index, or the chip settings as a property string, and return captions, image numbers,
 * menu states or values without touching any widget. Each function stands alone; menu code calls
 * them when it builds or shows its items, and several build on ChipSettingsEncode and
 * PrintButtonHasCopyPrinter.
 */
#include "app/commands/print_commands.h"

#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "printing/print_buttons/print_buttons.h"

namespace vantix::app {

// Worked values: 2005 gives button 5 with copy mode 2, 1000 gives button 0 with copy mode 1, and 7
// gives button 7 with copy mode 0; a negative tag or one of 3000 or more falls back to button 0,
// copy mode 0.
PrintTagChoice DecodePrintTag(int tag)
{
    if (tag < 0 || tag >= 3000)
        return {0, 0};
    return {tag % 1000, tag / 1000};
}

QString PrintButtonHint(const printing::PrintButtonListSet &lists, int index, bool withoutAccelerators)
{
    QString name = GetItem(index, lists.PrintButtonNames);
    if (withoutAccelerators)
        name = printing::PrintButtonCaption(name);
    QString hint = name + QStringLiteral(": ") + GetItem(index, lists.PrintButtonPrinters);
    const QString layout = GetItem(index, lists.PrintButtonFixedLayouts);
    if (!layout.isEmpty())
        hint += QStringLiteral(" (") + layout + QLatin1Char(')');
    return hint;
}

int PrintButtonMenuImage(const printing::PrintButtonListSet &lists, int index)
{
    // Only an empty multi-page entry picks image 4; any text there, whatever it says, picks 23.
    return GetItem(index, lists.PrintButtonMultiPage).isEmpty() ? 4 : 23;
}

bool PrintButtonHasCopyPrinter(const printing::PrintButtonListSet &lists, int index)
{
    return !GetItem(index, lists.PrintButtonCopyPrinters).isEmpty();
}

PrintCopyMenuState PrintCopyMenuFor(const printing::PrintButtonListSet &lists, int button, int encoderKind)
{
    PrintCopyMenuState s;
    s.copyChoices = PrintButtonHasCopyPrinter(lists, button);
    // The plain card item and the three copy items exclude each other: a button with a copy
    // printer shows only the copy choices.
    s.cardOnly = !s.copyChoices;
    s.readyForProduction = button == 0;
    // Any non-zero encoder kind shows the chip items; the kinds are not told apart here.
    s.mifare = encoderKind != 0;
    return s;
}

bool ChipSettingsEncode(const QString &chipSettings)
{
    const QString method = GetPropValue(QStringLiteral("EncodeMethod"), chipSettings);
    // The comparison ignores case, so "none" or "NONE" also mean no encoding, as does an empty
    // value.
    return !method.isEmpty() && !SameTextCI(method, QStringLiteral("None"));
}

QString MifareActionCaption(const QString &chipSettings)
{
    // Only whether MifareID has a value counts, not what the value is.
    const bool field = !GetPropValue(QStringLiteral("MifareID"), chipSettings).isEmpty();
    const bool encode = ChipSettingsEncode(chipSettings);
    if (field && encode)
        return QStringLiteral("Läs mifareid och koda");
    if (field)
        return QStringLiteral("Läs mifareid");
    if (encode)
        return QStringLiteral("Koda");
    return {};
}

ChipMenuState PrintChipMenuFor(const QString &chipSettings, int encoderKind)
{
    ChipMenuState s;
    // Both flags follow the same encode test; readId keeps its default of true.
    s.readIdEncode = s.encode = ChipSettingsEncode(chipSettings);
    // Station commands appear only for encoder kinds 1 and 3.
    s.stationCommands = encoderKind == 1 || encoderKind == 3;
    return s;
}

QString ReaderWriteValue(const QString &writeData, const QDateTime &now)
{
    if (SameTextCI(writeData, QStringLiteral("{Datum & tid}")))
        return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (SameTextCI(writeData, QStringLiteral("{Datum}")))
        return now.toString(QStringLiteral("yyyy-MM-dd"));
    if (SameTextCI(writeData, QStringLiteral("{Tid}")))
        return now.toString(QStringLiteral("HH:mm:ss"));
    return writeData;
}

bool ReaderReadingIsEmpty(const QString &text)
{
    if (text.trimmed().isEmpty())
        return true;
    // A stripe reading comes as "x" TAB t1 TAB t2 TAB t3 or as the three
    // tracks alone; either without data is nothing to search for.
    const QStringList items = text.split(QLatin1Char('\t'));
    // QStringList::value gives an empty string past the end, so "x" alone or "x" followed by empty
    // tracks counts as empty; any other non-blank text counts as a reading.
    if (items.value(0) == QLatin1String("x"))
        return items.value(1).isEmpty() && items.value(2).isEmpty() && items.value(3).isEmpty();
    return false;
}

} // namespace vantix::app

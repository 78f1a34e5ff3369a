/*
 * Reads a print button's definition out of the print button lists, either from the button's own
 * columns or from its copy printer's property string, finds the card layout file that a name
 * refers to in a folder, and turns layout check codes into box texts. ReadPrintDefinition gets the
 * copy printer's text from CopyPrinterTextOf and reads every field from it; otherwise it reads
 * each field from the list item at the button's index. FindCardLayoutFile strips the ".kvb"
 * extension, refuses names that IsPlainLayoutName rejects, and then tries client-prefixed names
 * before the bare one.
 */
#include "printing/card_printing/card_print_definition.h"

#include "foundation/system/client_info.h"
#include "foundation/numbers/number_text.h"
#include "foundation/text/property_string.h"
#include "foundation/files/stored_path.h"

#include <QDir>
#include <QFileInfo>

namespace vantix::printing {

namespace {

// Surrounding blanks are ignored, so " 2" gives 2; any text that is not an integer, the empty one
// included, gives 0.
int OrientationOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

QString CopyPrinterTextOf(const PrintButtonListSet &lists, int buttonIndex)
{
    // The copy printer column holds one packed string per button, and unpacking it with
    // kItemTabMarker gives the property string that the GetPropValue calls read.
    return UnpackSettings(GetItem(buttonIndex, lists.PrintButtonCopyPrinters), kItemTabMarker);
}

PrintDefinition ReadPrintDefinition(const PrintButtonListSet &lists, int i, bool copy)
{
    PrintDefinition d;
    // The copy printer's text sets neither changeStatus nor imagesFirst, so a copy keeps both
    // false.
    if (copy) {
        const QString text = CopyPrinterTextOf(lists, i);
        d.orientation = OrientationOf(GetPropValue(QStringLiteral("Orient"), text));
        d.offsetX = StrToFloatAny(GetPropValue(QStringLiteral("Left"), text));
        d.offsetY = StrToFloatAny(GetPropValue(QStringLiteral("Top"), text));
        d.printer = GetPropValue(QStringLiteral("Printer"), text);
        // Settings nested inside the copy printer's text are unpacked with kNestedTabMarker, one
        // level below the list items' kItemTabMarker.
        d.chipSettings = UnpackSettings(GetPropValue(QStringLiteral("Mifare"), text), kNestedTabMarker);
        d.stripeSettings = UnpackSettings(GetPropValue(QStringLiteral("MagEncoder"), text), kNestedTabMarker);
        d.layout = GetPropValue(QStringLiteral("Layout"), text);
        return d;
    }
    d.orientation = OrientationOf(GetItem(i, lists.PrintButtonOrientations));
    d.offsetX = StrToFloatAny(GetItem(i, lists.PrintButtonLeftOffsets));
    d.offsetY = StrToFloatAny(GetItem(i, lists.PrintButtonTopOffsets));
    d.printer = GetItem(i, lists.PrintButtonPrinters);
    d.chipSettings = UnpackSettings(GetItem(i, lists.PrintButtonMifare), kItemTabMarker);
    d.stripeSettings = UnpackSettings(GetItem(i, lists.PrintButtonMagEncode), kItemTabMarker);
    // Only the exact text "1" turns a flag on; "true", " 1" or an empty item leave it false.
    d.changeStatus = GetItem(i, lists.PrintButtonChangeStatus) == QLatin1String("1");
    d.imagesFirst = GetItem(i, lists.PrintButtonPrePrintImages) == QLatin1String("1");
    d.layout = GetItem(i, lists.PrintButtonFixedLayouts);
    return d;
}

bool IsPlainLayoutName(const QString &name)
{
    // A blank name, or one with a leading dot such as ".x", is refused before the other checks
    // run.
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    // Both kinds of slash are refused on every platform, and so is a colon, as in "C:x".
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
    return !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

QString BareLayoutName(const QString &name)
{
    // The comparison ignores case, so "Card.KVB" gives "Card"; only one extension comes off, so
    // "a.kvb.kvb" gives "a.kvb".
    if (name.endsWith(QLatin1String(".kvb"), Qt::CaseInsensitive))
        return name.left(name.size() - 4);
    return name;
}

QString FindCardLayoutFile(const QString &name, const QString &directory, const TClientInfo &client)
{
    const QString bare = BareLayoutName(name);
    // Plainness is checked on the bare name, so a name of just ".kvb" becomes "" and is refused.
    if (!IsPlainLayoutName(bare))
        return {};
    QStringList candidates;
    // The list order is the preference order: with Number "12" and name "Card", "12-Card" is tried
    // first, then "Card", then "R-Card" only on a master installation with reseller "R".
    if (!client.Number.isEmpty())
        candidates << client.Number + QLatin1Char('-') + bare;
    candidates << bare;
    if (!client.ResellerNo.isEmpty() && client.MasterSettings)
        candidates << client.ResellerNo + QLatin1Char('-') + bare;
    const QDir folder(directory);
    for (const QString &candidate : candidates) {
        const QString found = FindPathIgnoringCase(folder.filePath(candidate + QStringLiteral(".kvb")));
        // A found path counts only when it is a regular file, so a folder with that name is passed
        // over.
        if (QFileInfo(found).isFile())
            return found;
    }
    return {};
}

QString LayoutCheckText(int code, const QString &layoutName)
{
    const char *text = nullptr;
    switch (code) {
    case 2: text = "Layouten %1 är trasig och går inte att ladda."; break;
    case 3: text = "Baksidan till layouten %1 är går inte att hitta. Vill du skriva ut kortet ändå?"; break;
    case 4: text = "Baksidan till layouten %1 är trasig och går inte att ladda. Vill du skriva ut kortet ändå?"; break;
    case 5: text = "Layouten %1 innehåller foto men denna post saknar det. Vill du skriva ut kortet ändå?"; break;
    case 6:
        text = "Baksidan till layouten %1 innehåller foto men denna post saknar det. Vill du skriva ut kortet ändå?";
        break;
    case 7:
        text = "Layouten %1 innehåller namnteckning men denna post saknar det. Vill du skriva ut kortet ändå?";
        break;
    case 8:
        text = "Baksidan till layouten %1 innehåller namnteckning men denna post saknar det. Vill du skriva ut "
               "kortet ändå?";
        break;
    // Any code outside 2 to 8, 0 and 1 included, gives an empty text.
    default: return {};
    }
    return QString::fromUtf8(text).arg(layoutName);
}

bool LayoutCheckAsks(int code)
{
    // Code 2 has a text but asks nothing, because a broken layout is not printed.
    return code >= 3 && code <= 8;
}

} // namespace vantix::printing

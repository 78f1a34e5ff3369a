/*
 * Turns record values into what the property panel's combos, check boxes and number fields show,
 * and turns panel entries back into record values, keeping no widget state of its own. Most
 * helpers come in pairs: one reads a record value into an entry index or text, and one writes an
 * entry back. Both halves of a pair must agree on the same item order. Number text goes through
 * PanelNumber, which the font-size and line-width helpers share. The colour lists come from
 * ColorComboItems, and FindColorItemIndex and ColorOfItem find a standard colour's index by
 * counting past the leading special items.
 */
#include "editor/property_panel/property_panel_values.h"

#include "foundation/numbers/conversion.h"
#include "foundation/numbers/number_format.h"
#include "foundation/text/property_string.h"
#include "layout/elements/element_controls.h"
#include "layout/images/image_fit.h"
#include "layout/layout_units.h"

#include <cmath>

namespace vantix::editor {

namespace {

// The position of each name among these 16 is the standard colour index that FindColorItemIndex
// and ColorOfItem add to the first plain item.
const QStringList kColorNames{
    QStringLiteral("Svart"),    QStringLiteral("Rödgul"),  QStringLiteral("Grön"),    QStringLiteral("Olivgrön"),
    QStringLiteral("Marinblå"), QStringLiteral("Lila"),    QStringLiteral("Blågrön"), QStringLiteral("Grå"),
    QStringLiteral("Ljusgrå"),  QStringLiteral("Röd"),     QStringLiteral("Gröngul"), QStringLiteral("Gul"),
    QStringLiteral("Blå"),      QStringLiteral("Magenta"), QStringLiteral("Turkos"),  QStringLiteral("Vit")};

// '(' marks the no-colour item and '#' the edge items that ColorComboItems adds; any of the three
// prefixes makes an item a non-colour.
bool isSpecialItem(const QString &item)
{
    return item.startsWith(u'(') || item.startsWith(u'#') || item.startsWith(u'_');
}

} // namespace

// Every state is compared with the first: {true, true} gives On, {true, false, true} gives Mixed,
// and an empty selection gives Off.
PanelToggle MixedToggle(const QList<bool> &states)
{
    if (states.isEmpty())
        return PanelToggle::Off;
    for (bool state : states)
        if (state != states.first())
            return PanelToggle::Mixed;
    return states.first() ? PanelToggle::On : PanelToggle::Off;
}

std::optional<double> PanelNumber(const QString &text)
{
    const Converted<double> number = ToDouble(text.trimmed());
    // Infinite and NaN results are rejected too, so callers never step or round them.
    if (!number.ok || !std::isfinite(number.value))
        return std::nullopt;
    return number.value;
}

QString ShownFontSize(const QString &fsp)
{
    const std::optional<double> points = PanelNumber(fsp);
    if (!points)
        return fsp;
    // For "14.01", the doubled value 28.02 rounds to 28, giving 14, which is 0.01 away, so "14" is
    // shown. "14" itself and "14.3" (nearest half 14.5, 0.2 away) are returned as written.
    const double halves = std::round(*points * 2.0) / 2.0;
    // Two decimals of millimetres are at most 0.02 points away.
    if (halves > 0 && halves != *points && std::abs(halves - *points) < 0.05)
        return FloatToStr(halves);
    return fsp;
}

QString ShownObjectFontSize(const QWidget *control)
{
    QString fsp;
    QFont font;
    // Text controls keep fsp in their record; data fields keep it as a tagged value in their hint.
    if (const auto *text = dynamic_cast<const layout::TextControl *>(control)) {
        fsp = std::get<layout::TextRecord>(text->record).fsp;
        font = text->label().font();
    } else if (const layout::LayoutElement *element = layout::AsElement(control);
               element && std::holds_alternative<layout::DataFieldRecord>(element->record)) {
        fsp = GetTaggedValueCS(QStringLiteral("fsp"), layout::ElementHint(control));
        font = control->font();
    } else {
        return {};
    }
    const QString shown = ShownFontSize(fsp);
    // An empty or unparsable-but-empty fsp comes back empty, so the font's own size is shown
    // instead.
    if (!shown.isEmpty())
        return shown;
    // A font sized in pixels has no point size, so its pixel size is negated and converted.
    return QString::number(font.pointSize() > 0 ? font.pointSize() : layout::FontHeightToPoints(-font.pixelSize()));
}

QStringList FontSizeItems()
{
    return {QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
            QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
            QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
            QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
}

QString StepLineWidth(const QString &text, int direction)
{
    double value = PanelNumber(text).value_or(0.0);
    // Steps in hundredths so that repeated steps stay on the 0.05 grid.
    const double stepped = std::round(value * 100.0 + direction * 5.0) / 100.0;
    // A step down that would go below zero, such as 0.03 to -0.02, leaves the value as it was.
    if (direction > 0 || stepped >= 0.0)
        value = stepped;
    return FormatFloat(QStringLiteral("0.00"), value);
}

// The combo's own texts are searched first. Otherwise the btp's place in the fixed list is used as
// the entry, and an unknown btp falls back to entry 0.
int BarcodeTypeEntry(const QStringList &items, const QString &btp)
{
    const int index = int(items.indexOf(btp));
    if (index >= 0)
        return index;
    // Must stay in the same order as the list in BarcodeTypeForEntry, since both map entries 0-3
    // to these names.
    static const QStringList fixed{QStringLiteral("Code39"), QStringLiteral("Interleaved2of5"),
                                   QStringLiteral("EAN128"), QStringLiteral("Code128")};
    const int fixedIndex = int(fixed.indexOf(btp));
    return fixedIndex >= 0 ? fixedIndex : 0;
}

QString BarcodeTypeForEntry(int entry, const QString &itemText)
{
    static const QStringList fixed{QStringLiteral("Code39"), QStringLiteral("Interleaved2of5"),
                                   QStringLiteral("EAN128"), QStringLiteral("Code128")};
    // Entries 0-3 write the fixed name whatever the item text is. Later entries write their text
    // only for the three types named below, and anything else writes the first fixed type.
    if (entry >= 0 && entry < fixed.size())
        return fixed.at(entry);
    if (itemText == u"QrCode" || itemText == u"Plessey" || itemText == u"DataMatrix")
        return itemText;
    return fixed.first();
}

CheckDigitState CheckDigitFor(const QString &chk, int kindCount)
{
    CheckDigitState state;
    // "" and "0" leave the box unticked. "1" ticks it with kind entry 0.
    state.ticked = !chk.isEmpty() && chk != u"0";
    if (state.ticked && chk != u"1") {
        const Converted<std::int64_t> n = ToInt64(chk);
        // With kindCount 4, chk "3" gives kind entry 2. An out-of-range chk such as "9" stays
        // ticked with entry 0.
        if (n.ok && n.value - 1 >= 0 && n.value - 1 < kindCount)
            state.kindEntry = int(n.value - 1);
    }
    return state;
}

QString CheckDigitValue(bool ticked, int kindEntry)
{
    if (!ticked)
        return QStringLiteral("0");
    // The inverse of CheckDigitFor: entry 0 writes "1", and entry 2 writes "3".
    return QString::number(kindEntry <= 0 ? 1 : kindEntry + 1);
}

QStringList DataMatrixSizeItems()
{
    QStringList items{QStringLiteral("Auto")};
    for (int side : {10, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 40, 44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132,
                     144})
        items << QStringLiteral("%1 x %1").arg(side);
    // These come after the 24 squares, for 31 items in all.
    for (const auto &[w, h] : {std::pair{18, 8}, std::pair{32, 8}, std::pair{26, 12}, std::pair{36, 12},
                               std::pair{36, 16}, std::pair{48, 16}})
        items << QStringLiteral("%1 x %2").arg(w).arg(h);
    return items;
}

QString DataMatrixSizeText(const QString &dxw, const QString &dxh)
{
    // Only dxw is checked; dxh is copied as it stands.
    if (!ToInt64(dxw).ok)
        return QStringLiteral("Auto");
    return dxw + QStringLiteral(" x ") + dxh;
}

DataMatrixSize DataMatrixSizeFromText(const QString &text)
{
    const qsizetype at = text.indexOf(QStringLiteral(" x "));
    if (text == u"Auto" || at < 0)
        return {};
    // The separator is three characters long: "18 x 8" gives dxw "18" and dxh "8".
    return {text.left(at), text.mid(at + 3)};
}

int DataMatrixEncodingEntry(const QString &dxt)
{
    const Converted<std::int64_t> n = ToInt64(dxt);
    // A non-integer or a value outside 0-3 shows as entry 3.
    return n.ok && n.value >= 0 && n.value <= 3 ? int(n.value) : 3;
}

int QrLineBreakEntry(const QString &lbk)
{
    // An empty or unknown lbk shows as entry 0, and entry 0 writes an empty value.
    return lbk == u"Lf" ? 1 : lbk == u"CrLf" ? 2 : 0;
}

QString QrLineBreakValue(int entry)
{
    return entry == 1 ? QStringLiteral("Lf") : entry == 2 ? QStringLiteral("CrLf") : QString();
}

const QList<CardSizeMm> &CardSizes()
{
    // The millimetre strings use a comma decimal and are handed to mmToPixels as written. The last
    // two are the same card in both orientations.
    static const QList<CardSizeMm> sizes{{QStringLiteral("100"), QStringLiteral("82")},
                                         {QStringLiteral("164"), QStringLiteral("50")},
                                         {QStringLiteral("54"), QStringLiteral("85,6")},
                                         {QStringLiteral("85,6"), QStringLiteral("54")}};
    return sizes;
}

int CardSizeEntry(QSize pixels, const std::function<int(const QString &)> &mmToPixels)
{
    const QList<CardSizeMm> &sizes = CardSizes();
    // Matching is exact on the converted pixel sizes, so one pixel of difference gives "other".
    for (int i = 0; i < sizes.size(); ++i)
        if (pixels == QSize(mmToPixels(sizes[i].width), mmToPixels(sizes[i].height)))
            return i;
    // No match gives entry 4, one past the listed sizes.
    return int(sizes.size());
}

bool CardIsBackSide(const QString &tpe, bool backSide)
{
    return tpe == u"b" || backSide;
}

int CardDirectionEntry(const QString &ang)
{
    // An unknown angle shows as entry 0.
    return ang == u"90" ? 1 : ang == u"180" ? 2 : ang == u"270" ? 3 : 0;
}

QStringList ColorComboItems(bool withEdgeItems)
{
    // Without edge items there are 18 items, and the first colour is at index 1. With them there
    // are 22, and the first colour is at index 5.
    QStringList items{QStringLiteral("(Ingen)")};
    if (withEdgeItems)
        items << QStringLiteral("#1:Nere till vänster") << QStringLiteral("#7:Uppe till vänster")
              << QStringLiteral("#9:Uppe till höger") << QStringLiteral("#3:Nere till höger");
    items << kColorNames << QStringLiteral("Välj...");
    return items;
}

int FindColorItemIndex(std::int64_t colour, const QStringList &items)
{
    // No colour selects the '(' item, or -1 when the list has none.
    if (colour == kNoColor) {
        for (int i = 0; i < items.size(); ++i)
            if (items[i].startsWith(u'('))
                return i;
        return -1;
    }
    const int standard = layout::IndexOfStandardColor(static_cast<std::int32_t>(colour));
    // The round-trip check keeps a 64-bit value from matching a standard colour through
    // truncation.
    if (standard >= 0 && colour == static_cast<std::int32_t>(colour)) {
        // Without edge items, standard index 3 gives 1 + 3 = 4. An offset past the list end gives
        // -1 instead of trying further items.
        for (int i = 0; i < items.size(); ++i)
            if (!isSpecialItem(items[i]) && !items[i].contains(QStringLiteral("...")))
                return i + standard < items.size() ? i + standard : -1;
    }
    // A colour outside the standard table selects the "..." item.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].contains(QStringLiteral("...")))
            return i;
    return -1;
}

std::optional<std::int64_t> ColorOfItem(const QStringList &items, int index)
{
    // Out-of-range indices, including -1 for no selection, read as no colour.
    if (index < 0 || index >= items.size())
        return kNoColor;
    const QString &item = items.at(index);
    if (isSpecialItem(item))
        return kNoColor;
    if (item.contains(QStringLiteral("...")))
        return std::nullopt;
    // Counts the leading special items: with edge items, first is 5, so index 7 is standard colour
    // 2.
    int first = 0;
    while (first < items.size() && isSpecialItem(items.at(first)))
        ++first;
    const int standard = index - first;
    if (standard < 0 || standard >= int(layout::StandardColorTable.size()))
        return kNoColor;
    return layout::StandardColorTable[size_t(standard)];
}

} // namespace vantix::editor

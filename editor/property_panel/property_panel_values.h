#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

// What the property panel shows and writes, without widgets: mixed states of
// a selection, the barcode and card entries, number fields and the colour
// lists.
namespace vantix::editor {

// The state of a two-state control for a selection: the primary's value,
// or mixed when a further object differs. Off for none.
enum class PanelToggle { Off, On, Mixed };
PanelToggle MixedToggle(const QList<bool> &states);

// A number field's text read with either decimal separator; nothing for a
// text that is not (yet) a number: "", "-", "1x".
std::optional<double> PanelNumber(const QString &text);

// The font sizes the size combo offers.
QStringList FontSizeItems();
// The size a text's fsp shows as: a size derived from a height in
// millimetres ("14,01" from 4,67 mm) shows as the half point it stands
// for; any other text as it is.
QString ShownFontSize(const QString &fsp);
// The font size the panel shows for a text or data field: its fsp as
// ShownFontSize gives it, else the points of its font. "" for other objects.
QString ShownObjectFontSize(const QWidget *control);

// The line width after one step of the up-down (direction 1 or -1): 0.05 mm
// up, or down while the result stays at or above 0; written "0.00" with the
// format's decimal separator. A text that is not a number counts as 0.
QString StepLineWidth(const QString &text, int direction);

// Barcode types: the combo's entry for a record's btp (items: the combo's
// texts) and the btp an entry writes.
int BarcodeTypeEntry(const QStringList &items, const QString &btp);
QString BarcodeTypeForEntry(int entry, const QString &itemText);
// The check box and kind entry a chk shows (kindCount: the kind combo's
// items), and the chk they write.
struct CheckDigitState
{
    bool ticked = false;
    int kindEntry = 0;
};
CheckDigitState CheckDigitFor(const QString &chk, int kindCount);
QString CheckDigitValue(bool ticked, int kindEntry);

// The DataMatrix size items: "Auto", then the 24 square and 6 rectangular
// sizes "W x H".
QStringList DataMatrixSizeItems();
// The item a record's dxw and dxh show: "W x H" when dxw is an integer, else "Auto".
QString DataMatrixSizeText(const QString &dxw, const QString &dxh);
// The dxw and dxh a size item writes; both empty (removed) for "Auto".
struct DataMatrixSize
{
    QString dxw, dxh;
};
DataMatrixSize DataMatrixSizeFromText(const QString &text);
// The encoding entry a dxt shows: the integer 0-3, else 3 ("Binärt").
int DataMatrixEncodingEntry(const QString &dxt);
// The QR line-break entry (0 "Cr", 1 "Lf", 2 "CrLf") for lbk, and the lbk
// an entry writes ("" removes it).
int QrLineBreakEntry(const QString &lbk);
QString QrLineBreakValue(int entry);

// Card sizes in mm for the size combo's entries 0-3; entry 4 is "other".
struct CardSizeMm
{
    QString width, height;
};
const QList<CardSizeMm> &CardSizes();
// The entry for a card object's pixel size, mmToPixels converting the sizes.
int CardSizeEntry(QSize pixels, const std::function<int(const QString &)> &mmToPixels);
// A card object's side and direction from its record values.
bool CardIsBackSide(const QString &tpe, bool backSide);
int CardDirectionEntry(const QString &ang); // 0 up, 1 right, 2 down, 3 left

// Colour combos: items "(Ingen)", [edge items], the 16 standard colours,
// "Välj...". kNoColor stands for no colour.
inline constexpr std::int64_t kNoColor = 0x1FFFFFFF;
QStringList ColorComboItems(bool withEdgeItems);
int FindColorItemIndex(std::int64_t colour, const QStringList &items);
// The stored colour of an item; nothing for the "..." item (asks the user).
std::optional<std::int64_t> ColorOfItem(const QStringList &items, int index);

} // namespace vantix::editor

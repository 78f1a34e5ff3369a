/*
 * Sizes and places the card view's text labels. Widths and font heights are measured from each
 * label's font, box heights follow the CR LF line count, and fonts shrink to fit, with the
 * original height kept in two hint properties so it can be restored. Placement reads each
 * control's layout record from ControlHint, so the hint must hold the record before these run.
 * FlowGroupedLabel keeps its running position in one static flow state that ClearTextGroupFlow
 * resets, so labels must come in panel order and the flow must be cleared before each pass.
 */
#include "printing/card_view/view_labels.h"

#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"
#include "layout/elements/element_controls.h"
#include "layout/records/layout_record.h"
#include "printing/card_view/layout_controls.h"
#include "printing/engine/object_geometry.h"

#include <QFontMetrics>

#include <algorithm>

namespace vantix::printing {
namespace {

const QString kViewCrLf = QStringLiteral("\r\n");
const QString kRealFontHeight = QStringLiteral("RealFontHeight");
const QString kLastTextLen = QStringLiteral("LastTextLen");

QString ViewLabelValue(const char *key, const QString &line)
{
    return layout::GetLayoutValue(QString::fromLatin1(key), line);
}

// Only 90 and 270 degrees put the text's length along the label's height.
bool IsQuarterTurn(const layout::TextControl &label)
{
    const layout::NkAngle angle = label.label().angle();
    return angle == layout::NkAngle::ang90 || angle == layout::NkAngle::ang270;
}

bool IsGroupText(const QWidget *control)
{
    // Only text controls whose record type is dtx or ftx count as group texts.
    if (!dynamic_cast<const layout::TextControl *>(control))
        return false;
    const QString typ = layout::RecordType(ControlHint(control));
    return typ == QLatin1String("dtx") || typ == QLatin1String("ftx");
}

// Holds the group now flowing, the baseline y set by its first label and the x where the next
// label of that group starts.
struct GroupFlow
{
    QString group;
    int baselineY = 0;
    int nextX = 0;
};

GroupFlow &Flow()
{
    static GroupFlow flow;
    return flow;
}

} // namespace

int LabelTextWidth(const layout::TextControl &label)
{
    const QFontMetrics metrics(label.label().font());
    int widest = 0;
    // Lines split only on CR LF, so a lone CR or LF stays inside one measured line.
    for (const QString &line : label.label().caption().split(kViewCrLf))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

int LabelFontHeight(const layout::TextControl &label)
{
    const QFont font = label.label().font();
    // A fixed pixel size is used as it is, otherwise the metrics height; either way the result is
    // negated, so pixel size 12 gives -12.
    return -(font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height());
}

void SetLabelFontHeight(layout::TextControl &label, int fontHeight)
{
    QFont font = label.label().font();
    // The absolute value is stored, at least 1, so -12 and 12 both set 12 pixels.
    font.setPixelSize(std::max(1, std::abs(fontHeight)));
    label.label().setFont(font);
    label.update();
}

void FitLabelToLines(layout::TextControl &label, const QString &text)
{
    const int h = layout::MeasureTextHeight(label.label());
    // For example, text height 14 and three lines give need 42.
    const int need = h * int(text.split(kViewCrLf).size());
    // Anchored where the text starts, at the box's place at the current zoom.
    const QRect box = ScreenControlRect(ControlHint(&label), LayoutView());
    QRect r = label.geometry();
    switch (label.label().angle()) {
    case layout::NkAngle::ang270:
        if (need != r.width()) {
            // At 270 (and likewise 180 for the top) the text starts at the far edge, so the box
            // grows toward the near side. With h 14 and need 42, left becomes box.left - 28, and
            // the right edge stays at box.left + h.
            r.moveLeft(box.left() + h - need);
            r.setWidth(need);
        }
        break;
    case layout::NkAngle::ang180:
        if (need != r.height()) {
            r.moveTop(box.top() + h - need);
            r.setHeight(need);
        }
        break;
    case layout::NkAngle::ang90:
        // At 90 and 0 the text starts at the left or top, so only the extent changes.
        r.setWidth(need);
        break;
    case layout::NkAngle::ang0:
        r.setHeight(need);
        break;
    }
    SetControlGeometry(&label, r);
}

int ShrunkFontHeight(int fontHeight, double ratio)
{
    // Example: -20 / 1.47 is about -13.6. It rounds half even to -14, which is below it, so it
    // becomes -13. For the negative heights labels keep, the magnitude is rounded down.
    const double exact = fontHeight / ratio;
    int rounded = int(RoundHalfEven(exact));
    if (rounded < exact)
        ++rounded;
    return rounded;
}

void FitLabelFont(layout::TextControl &label)
{
    QString hint = ControlHint(&label);
    const QString caption = label.label().caption();
    // A caption shorter than the one that caused the last shrink first gets back the height saved
    // in RealFontHeight. That property is then emptied so the next shrink saves the height afresh.
    if (HasProp(kRealFontHeight, hint) && caption.size() < GetPropInt(kLastTextLen, hint, 0)) {
        SetLabelFontHeight(label, GetPropInt(kRealFontHeight, hint, LabelFontHeight(label)));
        hint = SetPropValue(kRealFontHeight, QString(), hint);
        SetControlHint(&label, hint);
    }
    // Room is measured along the text: height for quarter turns, width otherwise. Zero room, or a
    // text that already fits, ends here.
    const int room = IsQuarterTurn(label) ? label.height() : label.width();
    const int width = LabelTextWidth(label);
    if (room <= 0 || width <= room)
        return;
    label.label().setLayout(layout::VerticalLayout::Center);
    // Only the first shrink saves the original height; later shrinks keep the height saved first.
    if (!HasProp(kRealFontHeight, hint))
        hint = SetPropInt(kRealFontHeight, hint, LabelFontHeight(label));
    hint = SetPropInt(kLastTextLen, hint, caption.size());
    SetControlHint(&label, hint);
    SetLabelFontHeight(label, ShrunkFontHeight(LabelFontHeight(label), double(width) / room));
    // Each step adds 1 to the negative height, one pixel smaller. It stops after three steps, when
    // the text fits, or at -1.
    for (int step = 0; step < 3 && LabelTextWidth(label) > room && LabelFontHeight(label) < -1; ++step)
        SetLabelFontHeight(label, LabelFontHeight(label) + 1);
}

void PlaceGroupedLabel(layout::TextControl &label, const QWidget *panel)
{
    const QString hint = ControlHint(&label);
    const QString group = ViewLabelValue("grp", hint);
    if (group.isEmpty())
        return;
    // After the loop, previous is the last group text of the same group that comes before this
    // label in panel order.
    layout::TextControl *previous = nullptr;
    for (QWidget *control : PanelControls(panel)) {
        if (control == &label)
            break;
        if (IsGroupText(control) && ViewLabelValue("grp", ControlHint(control)) == group)
            previous = static_cast<layout::TextControl *>(control);
    }
    const bool right = ViewLabelValue("ali", hint).compare(QLatin1String("right"), Qt::CaseInsensitive) == 0;
    if (right)
        label.label().setAlignment(layout::TextAlignment::RightJustify);
    if (!previous)
        return;
    QRect r = label.geometry();
    const int previousText = LabelTextWidth(*previous);
    if (right)
        r.moveLeft(previous->x() + previous->width() - previousText - r.width());
    else
        r.moveLeft(previous->x() + previousText);
    SetControlGeometry(&label, r);
}

void RegroupPanelLabels(QWidget *panel)
{
    // Each grouped label is placed against labels earlier on the panel, which this same loop has
    // already moved.
    for (QWidget *control : PanelControls(panel))
        if (IsGroupText(control) && !ViewLabelValue("grp", ControlHint(control)).isEmpty())
            PlaceGroupedLabel(*static_cast<layout::TextControl *>(control), panel);
}

void ClearTextGroupFlow()
{
    Flow() = GroupFlow();
}

void FlowGroupedLabel(layout::TextControl &label, const QString &group)
{
    const QFontMetrics metrics(label.label().font());
    const int lines = int(label.label().caption().split(kViewCrLf).size());
    // The size is the widest line by the line height times the line count, exchanged for quarter
    // turns.
    QSize size(LabelTextWidth(label), metrics.height() * lines);
    if (IsQuarterTurn(label))
        size.transpose();
    QRect r(label.pos(), size);
    GroupFlow &flow = Flow();
    // A new group starts the flow at the label's own position. Later labels of that group sit on
    // its baseline, each after the one before.
    if (group != flow.group) {
        flow.group = group;
        flow.baselineY = metrics.ascent() + r.top();
        flow.nextX = r.left() + r.width();
    } else {
        r.moveTop(flow.baselineY - metrics.ascent());
        r.moveLeft(flow.nextX);
        flow.nextX += r.width();
    }
    SetControlGeometry(&label, r);
    label.update();
}

} // namespace vantix::printing

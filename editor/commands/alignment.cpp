/*
 * Computes new marker rectangles for the align commands and lists the align menu's entries.
 * AlignMarkers and AlignBaselines take the markers by value and leave the first one as the
 * reference. They return the moved or resized copies for the caller to apply. AlignMenuItems
 * builds its list once, on the first call.
 */
#include "editor/commands/alignment.h"

namespace vantix::editor {

QList<QRect> AlignMarkers(QList<QRect> markers, int command)
{
    const qsizetype count = markers.size();
    if (count < 2)
        return markers;
    // Even spacing needs at least one middle marker to move, because the first and last markers
    // fix the span.
    const bool spacing = command == AlignSpaceTops || command == AlignSpaceLefts;
    if (spacing && count < 3)
        return markers;
    const QRect primary = markers.first();
    // The steps come from the first and last markers in list order, using integer division, so the
    // last marker can end short of its old place. Example: tops 10 and 45 with four markers give a
    // step of (45-10)/3 = 11, so the tops become 10, 21, 32 and 43.
    const int stepTop = (markers.last().top() - primary.top()) / int(count - 1);
    const int stepLeft = (markers.last().left() - primary.left()) / int(count - 1);
    for (qsizetype i = 1; i < count; ++i) {
        QRect &m = markers[i];
        switch (command) {
        case AlignLeftEdges:
            m.moveLeft(primary.left());
            break;
        case AlignTopEdges:
            m.moveTop(primary.top());
            break;
        case AlignRightEdges:
            // The right edges meet when left = primary left + primary width - own width. Example:
            // a primary at 10 with width 100 and a marker of width 40 give the marker a left of
            // 70.
            m.moveLeft(primary.left() + primary.width() - m.width());
            break;
        case AlignBottomEdges:
            m.moveTop(primary.top() + primary.height() - m.height());
            break;
        case AlignSameWidth:
            m.setWidth(primary.width());
            break;
        case AlignSameHeight:
            m.setHeight(primary.height());
            break;
        case AlignSameSize:
            m.setHeight(primary.height());
            m.setWidth(primary.width());
            break;
        case AlignSpaceTops:
            m.moveTop(primary.top() + int(i) * stepTop);
            break;
        case AlignSpaceLefts:
            m.moveLeft(primary.left() + int(i) * stepLeft);
            break;
        case AlignCentreHorizontally:
            // Both halves are rounded down separately. Example: a primary with top 0 and height 50
            // and a marker of height 21 give a top of 25 - 10 = 15.
            m.moveTop(primary.height() / 2 + primary.top() - m.height() / 2);
            break;
        case AlignCentreVertically:
            m.moveLeft(primary.width() / 2 + primary.left() - m.width() / 2);
            break;
        default:
            // An unlisted command, AlignTextBottoms included, returns on the first pass, before
            // any marker has changed.
            return markers;
        }
    }
    return markers;
}

QList<QRect> AlignBaselines(QList<QRect> markers, const QList<int> &ascents)
{
    // With fewer ascents than markers, the markers come back unchanged instead of being read past
    // the end of the list.
    if (markers.size() < 2 || ascents.size() < markers.size())
        return markers;
    // Example: a primary top of 20 with ascent 14 gives baseline 34, so a marker with ascent 10
    // moves to top 24.
    const int baseline = markers.first().top() + ascents.first();
    for (qsizetype i = 1; i < markers.size(); ++i)
        markers[i].moveTop(baseline - ascents[i]);
    return markers;
}

const QList<AlignMenuItem> &AlignMenuItems()
{
    // The list is built once and shared by every caller, and its order here is the menu order.
    static const QList<AlignMenuItem> items{
        {AlignLeftEdges, "Justera vänster", "align-left"},
        {AlignTopEdges, "Justera överkant", "align-top"},
        {AlignRightEdges, "Justera höger", "align-right"},
        {AlignBottomEdges, "Justera underkant", "align-bottom"},
        {AlignSameWidth, "Samma bredd", "same-width"},
        {AlignSameHeight, "Samma höjd", "same-height"},
        {AlignSameSize, "Samma storlek", "same-size"},
        {AlignSpaceTops, "Jämnt avstånd överkant", "space-tops"},
        {AlignSpaceLefts, "Jämnt avstånd vänsterkant", "space-lefts"},
        {AlignCentreHorizontally, "Centrera horisontellt", "centre-horizontally"},
        {AlignCentreVertically, "Centera vertikalt", "centre-vertically"},
        {AlignTextBottoms, "Justera textobjekt i underkant", "align-text-bottoms"},
    };
    return items;
}

} // namespace vantix::editor

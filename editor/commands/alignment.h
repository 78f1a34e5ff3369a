#pragma once

#include <QList>
#include <QRect>

// The align commands of the selection: every other marker is lined up with
// the primary one (the first of the list, in selection order).
namespace vantix::editor {

enum AlignCommand : int {
    AlignLeftEdges = 4001,
    AlignTopEdges = 4002,
    AlignRightEdges = 4003,
    AlignBottomEdges = 4004,
    AlignSameWidth = 4005,
    AlignSameHeight = 4006,
    AlignSameSize = 4007,
    AlignSpaceTops = 4008,  // even steps between the first and last selected tops
    AlignSpaceLefts = 4009, // the same with left edges
    AlignCentreHorizontally = 4010,
    AlignCentreVertically = 4011,
    AlignTextBottoms = 4012, // text baselines
};

// The markers after the command. Fewer than two markers (three for the
// even spacing), or a command not listed above, leave them unchanged.
// AlignTextBottoms needs the fonts: see AlignBaselines.
QList<QRect> AlignMarkers(QList<QRect> markers, int command);

// Each other text's top so that its baseline (top + ascent) meets the
// primary text's baseline; ascents hold one value per marker.
QList<QRect> AlignBaselines(QList<QRect> markers, const QList<int> &ascents);

// The items of the align menus, in menu order, with their captions and
// icons. The two edge-to-edge commands of older menus never changed
// anything and are not offered.
struct AlignMenuItem
{
    int command;
    const char *caption;
    const char *icon; // below the icon set's "editor/"
};
const QList<AlignMenuItem> &AlignMenuItems();

} // namespace vantix::editor

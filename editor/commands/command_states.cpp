/*
 * Turns a description of the selected objects into enabled states for the editor's commands, the
 * object menu and the print check box. The functions only read the list they are given. The caller
 * gathers each object's kind, group and print flag and then applies the results to its own
 * actions.
 */
#include "editor/commands/command_states.h"

#include "layout/layout_units.h"

#include <algorithm>

namespace vantix::editor {

using namespace vantix::layout;

bool IsTextKind(int kind)
{
    return kind == KindFixedText || kind == KindDataText || kind == KindText;
}

bool IsImageKind(int kind)
{
    return kind == KindFixedImage || kind == KindDynamicImage || kind == KindBarcode;
}

bool IsShapeKind(int kind)
{
    return kind == KindShape || kind == KindCardObject;
}

CommandStates ComputeCommandStates(const QList<SelectedObjectInfo> &selected, int currentKind,
                                   const QString &currentBarcodeType)
{
    const qsizetype n = selected.size();
    // std::all_of is true for an empty list, so only the checks on n keep group and ungroup off
    // when nothing is selected.
    const auto allTexts = std::all_of(selected.begin(), selected.end(),
                                      [](const SelectedObjectInfo &o) { return o.kind == KindText; });
    const auto allGrouped = std::all_of(selected.begin(), selected.end(), [](const SelectedObjectInfo &o) {
        return o.kind == KindText && o.hasGroup;
    });
    const bool turnable = IsTextKind(currentKind) || IsImageKind(currentKind) || IsShapeKind(currentKind);
    CommandStates s;
    s.copy = s.remove = n > 0;
    s.group = n >= 2 && allTexts;
    s.ungroup = n >= 1 && allGrouped;
    s.align = n > 1;
    s.rotate = n >= 1 && turnable;
    s.positionFields = s.stacking = s.printFlag = n > 0;
    // Opacity needs exactly one selected object, and it is judged by the current object rather
    // than the selection. A current object whose btp is exactly "QrCode" (the comparison is
    // case-sensitive) never gets it.
    s.opacity = n == 1 && turnable && currentBarcodeType.compare(QStringLiteral("QrCode")) != 0;
    return s;
}

ObjectMenuState ComputeObjectMenuState(const QList<SelectedObjectInfo> &selected)
{
    ObjectMenuState s;
    const bool one = selected.size() == 1;
    s.exportImage = one && selected.first().kind == KindFixedImage;
    s.labelText = one && selected.first().kind == KindText;
    s.align = selected.size() >= 2;
    return s;
}

Qt::CheckState PrintFlagState(const QList<SelectedObjectInfo> &selected)
{
    if (selected.isEmpty())
        return Qt::Unchecked;
    // The first object is the reference. Any later object that differs from it makes the state
    // partial.
    const bool first = selected.first().notPrinted;
    for (const SelectedObjectInfo &o : selected)
        if (o.notPrinted != first)
            return Qt::PartiallyChecked;
    return first ? Qt::Checked : Qt::Unchecked;
}

} // namespace vantix::editor

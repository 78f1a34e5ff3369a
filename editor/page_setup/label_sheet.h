#pragma once

#include "layout/model/editor_services.h"

#include <QImage>
#include <QSize>
#include <QString>

// Label sheets in the editor: the A4 choice of the sheet dialog, the check
// of its texts and the grid drawn behind the objects.
namespace vantix::editor {

// 0 "A4 stående" for the texts "210" and "297" exactly, 1 "A4 liggande"
// for "297" and "210", 2 "Annan" for anything else.
int LabelSheetA4Choice(const QString &width, const QString &height);

// The sheet dialog's texts as typed.
struct LabelSheetInput
{
    QString width, height;
    QString columns, rows;
    QString top, left, bottom, right;
    QString table;
};
LabelSheetInput LabelSheetInputOf(const layout::LabelSheetSettings &settings);
// The settings the texts give (an empty margin becomes "0"), or the
// message saying why they are refused; settings untouched then.
QString ApplyLabelSheetInput(const LabelSheetInput &input, layout::LabelSheetSettings &settings);

// The sheet: dark grey with a black border, the label lines dotted, the
// margins and the first label light grey. A sheet without room for a
// label is drawn as one label. Sets the settings' pitch and first label.
QImage DrawLabelSheetGrid(layout::LabelSheetSettings &settings, const QSize &size, double zoom);

} // namespace vantix::editor

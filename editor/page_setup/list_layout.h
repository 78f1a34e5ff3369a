#pragma once

#include "layout/model/editor_services.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// List layouts in the editor: the page choice of the list dialog, its
// columns, the check of its texts and the page grid drawn behind the objects.
namespace vantix::editor {

// 0 "A4 stående" (210,00 x 297,00 once written "0.00"), 1 "A4 liggande",
// 2 "Annan".
int ListPageA4Choice(const QString &width, const QString &height);

// The sixteen colours of the dialog's colour lists, as stored values.
const QList<qint64> &ListColourTable();
// The list index of a stored colour; 16 ("Annan färg...") for any other.
int ListColourIndex(qint64 colour);

// A column is a field name, optionally "=" and a caption.
struct ListColumn
{
    QString field, caption;
};
ListColumn SplitListColumn(const QString &text);
// The caption the grid writes: the part after the first "=", else the text.
QString ListColumnCaption(const QString &text);
// The field a new column proposes: the one after the previous column's
// field, else (last, missing or no previous column) the first.
QString NextColumnField(const QStringList &fields, const QString &previousColumn);
// A column's text: the field, then "=" and the caption when there is one.
QString ListColumnText(const QString &field, const QString &caption);

// The column editor's marker on its ruler: 4 pixels per millimetre, the
// marker's value being its left edge + the scroll position + 5.
QString MarkerWidthText(int markerLeft, int scroll);
int MarkerValueForWidth(const QString &width); // round(width x 4)

// The list dialog's texts as typed; the columns as "field[=caption]" and
// width pairs, empty for variable columns.
struct ListLayoutInput
{
    QString width, height;
    QString top, bottom, left, right;
    QString columnFontSize, rowFontSize;
    QString lineWidth;
    QStringList columns, columnWidths;
};
// Every text is checked before anything changes: the page size and the
// column widths are lengths above 0, margins and the line width lengths
// (empty margins become "0", an empty line width "0,25"), font sizes
// numbers above 0 when given. "" when applied, else the message.
QString ApplyListLayoutInput(const ListLayoutInput &input, layout::ListLayoutSettings &settings);

// The rows of the page: the list area at 4 x zoom pixels per millimetre,
// the caption line and the row height from the fonts' line heights.
struct ListGrid
{
    QRect area;
    int penWidth = 1;
    int headerLine = 0; // y of the line under the captions
    int rowHeight = 0;
    int rows = 1;
};
ListGrid ComputeListGrid(const layout::ListLayoutSettings &settings, double zoom);
// The rows that fit a page at 100 %, whatever the zoom of the editor.
int ListRowsPerPage(const layout::ListLayoutSettings &settings);
// Draws the page: grey page, white list area, caption line, columns and
// rows. Sets the settings' ListArea at the zoom and ListRowCount at 100 %.
QImage DrawListPageGrid(layout::ListLayoutSettings &settings, const QSize &size, double zoom);

} // namespace vantix::editor

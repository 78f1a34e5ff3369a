#pragma once

#include "printing/lists_and_labels/list_geometry.h"
#include "printing/engine/print_engine.h"

#include <QString>
#include <QStringList>

// The table of a list layout drawn on a page: the frame with its lines and
// captions, then one row at a time from the field table.
namespace vantix::printing {

// The columns of a list job, set by its caller after the job has started.
struct ListColumns
{
    // Captions; a row shows the field-table value of each name.
    QStringList PrintListColumnFields;
    QStringList PrintListColumnWidths; // quarter millimetres
    QStringList PrintListColumnAligns; // "0" centre, "1" right, else left
    QStringList PrintListColumnColors; // Windows colour numbers; "" keeps the list's text colour
    // Font styles of the next row by column ("0" plain, "1" bold, "2"
    // italic, "3" both); "" or a missing item keeps the list object's.
    QStringList ListPrintRowStyles;
};

// The table's geometry on the context's device at the offsets; damaged
// when a place or size of the object is out of range.
ListTableGeometry ListTableOnContext(const DrawContext &context, const QString &objectLine,
                                     const ListColumns &columns, double offsetXMm, double offsetYMm);

// Row -1 draws the frame, its lines and the captions; a row index draws
// that row of the page from the field table: a "SumInfo" value as a sum
// line, a "RowInfo" value across the first column, else every visible
// column's value cut to fit. False, with the context's failure set and
// nothing drawn, for a list object whose sizes are refused as damaged.
bool DrawListTable(DrawContext &context, const QString &objectLine, const ListColumns &columns, int row,
                   double offsetXMm, double offsetYMm);

} // namespace vantix::printing

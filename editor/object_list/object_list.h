#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// What the object list shows of the card's objects: which kinds each filter
// item lists, the picture of a row and its caption.
namespace vantix::editor {

// The editor's tool buttons whose hints name filter items 1 to 7, in order.
QStringList ObjectListFilterTools();
// Filter 0 lists every object; 1 texts (101, 102, 107), 2 data fields, 3
// barcodes, 4 shapes, 5 fixed images, 6 dynamic images, 7 card objects.
bool ObjectListFilterPasses(int filter, int kind);
// The picture index of a row by kind: texts 0, barcode 2, shape 3, fixed
// image 4, dynamic image 5, card object 6, data field 8; -1 for none.
int ObjectListPicture(int kind);
// The row's text: the object's description, followed for every kind but
// the fixed image by " (" + its text + ")".
QString ObjectListCaption(const QWidget *control, double zoom);

// The last row shown when the list holds more rows than it can show (the
// top row's index plus the visible count minus 1); -1 otherwise.
int LastVisibleRowIndex(int rowCount, int topRow, int visibleRows);

} // namespace vantix::editor

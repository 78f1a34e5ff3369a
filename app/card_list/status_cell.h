#pragma once

#include "app/image_lists.h"
#include "database/card_list/card_grid_header.h"

#include <QColor>
#include <QDate>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

// What the card grids draw in the status, production-status and sync
// cells: a coloured band and a stack of icons. Kept apart from painting so
// that the rules can be checked without a display.
namespace vantix::app {

using database::StatusColumn;
using database::StatusColumnOf;

// The values of one row the decoration reads.
struct StatusCellValues
{
    QVariant status;
    QVariant prodStatus;
    QVariant extSync;
    QVariant validTo;
    QVariant delivered;
    QVariant invoiced;
    bool hasPhoto = false;
};

struct StatusCellOptions
{
    bool deliveryEnabled = false;
    bool invoiceEnabled = false;
};

// One icon, offset from the cell's top left corner.
struct CellIcon
{
    ImageList list = ImageList::Status;
    int index = 0;
    QPoint offset;

    bool operator==(const CellIcon &) const = default;
};

struct StatusCellDecoration
{
    bool drawn = false; // false: the cell keeps the grid's own drawing
    QColor band;
    std::vector<CellIcon> icons;
};

// The image of a production status.
int ProdStatusImage(const QVariant &prodStatus);

// The decoration of one cell; count says how many images a list has (an
// index past it is not drawn, and a main image past it leaves the cell as
// the grid draws it).
StatusCellDecoration DecorateStatusCell(StatusColumn column, const StatusCellValues &values,
                                        const StatusCellOptions &options, const QDate &today,
                                        const std::function<int(ImageList)> &count = ListImageCount);

using database::kStatusBand;
using database::kStatusBandLine;
using database::kSyncBand;

} // namespace vantix::app

/*
 * Chooses the icons for a card list status cell from the row's values. ProdStatusImage maps
 * production status codes to image indexes. DecorateStatusCell returns whether the cell is drawn,
 * its band, and a list of icons, each with its image list, index and offset. The count callback
 * gives each list's size, and an index outside that size is dropped rather than drawn. The status
 * column layers a base image with frames and marks, the production column draws one image, and the
 * sync column is always drawn, with or without an icon.
 */
#include "app/card_list/status_cell.h"

#include "database/tables/card_schema.h"

namespace vantix::app {

namespace {

// A null value or whitespace-only text counts as not set.
bool Empty(const QVariant &v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// Accepts a date, a date-time, or text whose first ten characters are an ISO date. Anything else
// gives an invalid date, which turns the expiry check off.
QDate DateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString text = v.toString().trimmed();
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    return date;
}

constexpr int kNotDoneFrame = 1;
constexpr int kExpiredFrame = 3;
constexpr int kDeliveredMark = 1;
constexpr int kPhotoMark = 1;

} // namespace

// Codes not listed give image 0.
int ProdStatusImage(const QVariant &prodStatus)
{
    switch (prodStatus.toInt()) {
    case database::ProdNotReady:
        return 6;
    case database::ProdPrinted:
        return 2;
    case database::ProdReadyToPrint:
        return 1;
    case database::ProdBlocked:
        return 3;
    case database::ProdCancelled:
        return 4;
    case database::ProdDelivered:
        return 7;
    case database::ProdInvoiced:
        return 9;
    default:
        return 0;
    }
}

StatusCellDecoration DecorateStatusCell(StatusColumn column, const StatusCellValues &values,
                                        const StatusCellOptions &options, const QDate &today,
                                        const std::function<int(ImageList)> &count)
{
    StatusCellDecoration d;
    // Indexes outside the list are skipped, so a list with fewer images draws less instead of
    // failing.
    auto add = [&](ImageList list, int index, QPoint offset) {
        if (index >= 0 && index < count(list))
            d.icons.push_back({list, index, offset});
    };
    const QPoint main(2, 0);
    switch (column) {
    case StatusColumn::None:
        return d;
    case StatusColumn::Status: {
        if (values.status.isNull())
            return d;
        const int status = values.status.toInt();
        // CardNotReady uses image 2. Every other status uses its own code as the index, and a code
        // outside the Status list leaves the cell undrawn.
        const int image = status == database::CardNotReady ? 2 : status;
        if (image < 0 || image >= count(ImageList::Status))
            return d;
        d.drawn = true;
        d.band = kStatusBand;
        add(ImageList::Status, image, main);
        if (status == database::CardNotReady)
            add(ImageList::StatusFrame, kNotDoneFrame, main);
        if (values.hasPhoto)
            add(ImageList::Photo, kPhotoMark, QPoint(3, 0));
        // Expiry, delivery and invoice marks apply only to active cards.
        if (status != database::CardActive)
            return d;
        const QDate validTo = DateOf(values.validTo);
        // Expired only when today is after validTo: a card stays valid through its last day.
        if (validTo.isValid() && today > validTo)
            add(ImageList::StatusFrame, kExpiredFrame, main);
        const bool delivered = !Empty(values.delivered);
        const bool invoiced = !Empty(values.invoiced);
        // The delivered mark needs both features enabled and a card that is delivered but not yet
        // invoiced.
        if (options.deliveryEnabled && delivered && options.invoiceEnabled && !invoiced)
            add(ImageList::StatusDecoration, kDeliveredMark, QPoint(9, 4));
        // An invoiced card with invoicing enabled never gets this frame, even if undelivered.
        // Otherwise the frame appears while an enabled step is missing: with delivery enabled and
        // invoicing disabled, an undelivered card gets it.
        if (!(options.invoiceEnabled && invoiced) &&
            ((options.deliveryEnabled && !delivered) || (options.invoiceEnabled && !invoiced)))
            add(ImageList::StatusFrame, kNotDoneFrame, main);
        return d;
    }
    case StatusColumn::ProdStatus: {
        const int image = ProdStatusImage(values.prodStatus);
        if (image >= count(ImageList::ProdStatus))
            return d;
        d.drawn = true;
        d.band = kStatusBand;
        add(ImageList::ProdStatus, image, main);
        return d;
    }
    // The sync band is always claimed, and a null value draws no icon.
    case StatusColumn::ExtSync:
        d.drawn = true;
        d.band = kSyncBand;
        if (!values.extSync.isNull())
            add(ImageList::ExtSync, values.extSync.toBool() ? 1 : 0, main);
        return d;
    }
    // Reached only for a column value outside the enum.
    return d;
}

} // namespace vantix::app

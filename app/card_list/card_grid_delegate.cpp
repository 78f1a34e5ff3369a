/*
 * Paints the cells of the card grids. initStyleOption writes date values in a fixed format, masks
 * hidden-content fields with stars and cuts texts at their first line break. paint runs
 * DecorateStatusCell on the row's record and a photo record from the callbacks, and either draws
 * the cell as a band with icons or leaves it to the base delegate. Rows a paged model has not
 * read, or whose card is gone, go to the base delegate untouched, so their placeholder shows in
 * every column.
 */
#include "app/card_list/card_grid_delegate.h"

#include "database/fields/card_fields.h"
#include "database/fields/field_rules.h"
#include "database/grid_pages/keyed_page_model.h"
#include "database/grid_pages/paged_table_model.h"

#include <QPainter>
#include <QRegularExpression>

namespace vantix::app {

namespace {

constexpr int kIconSize = 16;
// The header role SetupGridColumns keeps a column's field name under (its
// display role holds the label).
constexpr int kColumnNameRole = Qt::UserRole + 17;

// The field name is looked up in the header roles in a fixed order, the name role first, then the
// edit role, then the display role, so a header with only a display text still gives a name.
QString FieldNameOf(const QModelIndex &index)
{
    const QAbstractItemModel *model = index.model();
    QVariant name = model->headerData(index.column(), Qt::Horizontal, kColumnNameRole);
    if (!name.isValid())
        name = model->headerData(index.column(), Qt::Horizontal, Qt::EditRole);
    if (!name.isValid())
        name = model->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole);
    return name.toString();
}

// A field the record lacks gives an invalid QVariant rather than an index error.
QVariant ValueOf(const QSqlRecord &row, const char *name)
{
    const int i = row.indexOf(QLatin1String(name));
    return i < 0 ? QVariant() : row.value(i);
}

// A row of a paged grid whose page could not be read, or whose card is
// gone: every column of it shows "(ej läst)" or "(borttaget)", the status
// and hidden columns too.
bool IsUnreadRow(const QModelIndex &index)
{
    // Only these two model types can report unread or gone rows; for any other model every row
    // counts as read.
    const auto *paged = qobject_cast<const database::PagedTableModel *>(index.model());
    if (paged && !paged->isRowRead(index.row()))
        return true;
    const auto *keyed = qobject_cast<const database::KeyedPageModel *>(index.model());
    return keyed && keyed->isRowGone(index.row());
}

} // namespace

StatusCellValues StatusCellValuesOf(const QSqlRecord &row, const QSqlRecord &photoRecord)
{
    StatusCellValues v;
    v.status = ValueOf(row, "Status");
    v.prodStatus = ValueOf(row, "ProdStatus");
    v.extSync = ValueOf(row, "ExtSync");
    v.validTo = ValueOf(row, "ValidTo");
    v.delivered = ValueOf(row, "Delivered");
    v.invoiced = ValueOf(row, "Invoiced");
    // The photo counts as present only when the photo column holds a non-null value, so a record
    // without that column counts as no photo.
    v.hasPhoto = !ValueOf(photoRecord, database::kPhotoExistsColumn).isNull();
    return v;
}

CardGridDelegate::CardGridDelegate(RecordOf rowRecord, RecordOf photoRecord,
                                   std::function<StatusCellOptions()> options, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_rowRecord(std::move(rowRecord))
    , m_photoRecord(std::move(photoRecord))
    , m_options(std::move(options))
{}

void CardGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // An unread row keeps the base text, so its placeholder is neither reformatted nor masked.
    if (IsUnreadRow(index))
        return;
    // Dates as the SQLite list holds them (and the editor and the card show
    // them), whichever engine answered with a date value.
    const QVariant value = index.data(Qt::DisplayRole);
    // A date shows as "yyyy-MM-dd" and a date-time as "yyyy-MM-dd HH:mm:ss", whatever the locale.
    if (value.typeId() == QMetaType::QDate)
        option->text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    else if (value.typeId() == QMetaType::QDateTime)
        option->text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString name = FieldNameOf(index);
    if (!name.isEmpty() && database::IsHiddenContentField(name)) {
        // The stars keep the text's length: "1234" shows as "****". The mask comes after the date
        // formatting and before the line cut, so a masked text is never cut.
        option->text = QString(option->text.size(), QLatin1Char('*'));
        return;
    }
    // Example: "Row1\r\nRow2" shows as "Row1".
    const qsizetype lineBreak = option->text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineBreak >= 0)
        option->text.truncate(lineBreak);
}

void CardGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const StatusColumn column = StatusColumnOf(FieldNameOf(index));
    // The record is fetched only for a status column. A plain column, or a grid without a row
    // callback, leaves it empty and falls back to the base paint.
    const QSqlRecord row =
        column != StatusColumn::None && m_rowRecord ? m_rowRecord(index.row()) : QSqlRecord();
    if (row.isEmpty() || IsUnreadRow(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Without a photo callback, the row's own record is asked for the photo column.
    const QSqlRecord photo = m_photoRecord ? m_photoRecord(index.row()) : row;
    const StatusCellDecoration d =
        DecorateStatusCell(column, StatusCellValuesOf(row, photo),
                           m_options ? m_options() : StatusCellOptions(), QDate::currentDate());
    // DecorateStatusCell can decline a status cell too, and then the grid paints it as any other
    // cell.
    if (!d.drawn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The grid's own cell without its text, then the band and the icons.
    QStyleOptionViewItem cell = option;
    // The copy is filled from the index like the base delegate's, then stripped of text and icon,
    // so the style draws only the background, selection and focus.
    initStyleOption(&cell, index);
    cell.text.clear();
    cell.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    const QRect r = option.rect;
    // The painter state is saved so the band's pen does not carry over to later cells.
    painter->save();
    // On a selected row the band is left out so the selection colour shows; the icons are drawn
    // either way, and the sync column's band gets no dividing line.
    if (!(option.state & QStyle::State_Selected)) {
        const QRect band(r.left(), r.top(), kIconSize + 5, r.height());
        painter->fillRect(band, d.band);
        if (column != StatusColumn::ExtSync) {
            painter->setPen(kStatusBandLine);
            painter->drawLine(band.right(), r.top(), band.right(), r.bottom());
        }
    }
    for (const CellIcon &icon : d.icons)
        painter->drawPixmap(r.topLeft() + icon.offset,
                            ListImage(icon.list, icon.index).pixmap(kIconSize, kIconSize));
    painter->restore();
}

} // namespace vantix::app

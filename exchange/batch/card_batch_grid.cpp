#include "exchange/batch/card_batch_grid.h"

#include "exchange/batch/card_batch.h"

#include "database/card_list/card_grid_header.h"
#include "database/fields/card_fields.h"
#include "database/fields/field_rules.h"
#include "foundation/format_settings.h"
#include "resources/icons/program_icons.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

namespace vantix::exchange {

namespace {

constexpr int kDataRole = Qt::UserRole + 1;

bool isDay(const QString &text)
{
    return !text.isEmpty() && !text.startsWith(QLatin1String("1899-12-30"));
}

} // namespace

CardBatchGrid::CardBatchGrid(QTableView *view, database::CardFields &fields, QStringList dayColumns, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_fields(fields)
    , m_dayColumns(std::move(dayColumns))
    , m_model(new QStandardItemModel(this))
    , m_noClick(new QTimer(this))
{
    m_view->setHorizontalHeader(new database::CardGridHeader(m_view));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->viewport()->installEventFilter(this);
    m_view->setItemDelegate(new CardStatusDelegate(*this, m_view));
    m_noClick->setObjectName(QStringLiteral("timNoClick"));
    m_noClick->setInterval(500);
    m_noClick->setSingleShot(true);
    connect(m_noClick, &QTimer::timeout, this, [this] { m_doubleClicked = false; });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { toggleSort(dataColumnOf(section)); });
}

void CardBatchGrid::setData(const ReportDataSet &data)
{
    m_data = data;
    // A query run again keeps the order the user chose.
    if (m_sortColumn >= m_data.columns.size())
        m_sortColumn = -1;
    if (m_sortColumn >= 0)
        SortCardRows(m_data, m_sortColumn, m_sortDescending);
    m_marks.setRows(CardIdsOf(m_data));
    fill();
}

void CardBatchGrid::fill()
{
    m_model->clear();
    m_model->setColumnCount(int(m_data.columns.size()));
    m_model->setHorizontalHeaderLabels(m_data.columns);
    for (int row = 0; row < m_data.rowCount(); ++row) {
        QList<QStandardItem *> items;
        for (int index = 0; index < m_data.columns.size(); ++index) {
            QString text = m_data.text(row, index);
            if (database::IsHiddenContentField(m_data.columns[index]))
                text = QString(text.size(), QLatin1Char('*'));
            auto *item = new QStandardItem(text);
            item->setData(m_data.rows[row].value(index), kDataRole);
            items << item;
        }
        m_model->appendRow(items);
    }
    // The columns of the main card list: order, titles, what is shown and
    // the widths, in the list's font.
    m_fields.SetupGridColumns(m_view);
    redraw();
}

int CardBatchGrid::dataColumnOf(int gridColumn) const
{
    return gridColumn >= 0 && gridColumn < m_data.columns.size() ? gridColumn : -1;
}

int CardBatchGrid::gridColumnOf(int dataColumn) const
{
    return dataColumn >= 0 && dataColumn < m_data.columns.size() ? dataColumn : -1;
}

void CardBatchGrid::toggleSort(int dataColumn)
{
    if (dataColumn < 0)
        return;
    m_sortDescending = m_sortColumn == dataColumn ? !m_sortDescending : false;
    m_sortColumn = dataColumn;
    const qint64 current = currentRow() >= 0 ? m_marks.rows().value(currentRow(), -1) : -1;
    SortCardRows(m_data, m_sortColumn, m_sortDescending);
    m_marks.setRows(CardIdsOf(m_data));
    fill();
    if (const int row = int(m_marks.rows().indexOf(current)); row >= 0)
        m_view->setCurrentIndex(m_model->index(row, m_view->horizontalHeader()->logicalIndex(0)));
}

void CardBatchGrid::markAll()
{
    m_marks.markAll();
    redraw();
}

void CardBatchGrid::markNone()
{
    m_marks.clear();
    redraw();
}

int CardBatchGrid::currentRow() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

void CardBatchGrid::clickRow(int row, bool shift, bool ctrl)
{
    if (m_doubleClicked)
        return; // the clicks of a double click
    m_marks.click(row, shift, ctrl);
    redraw();
}

void CardBatchGrid::doubleClickCell(int row, int dataColumn)
{
    if (row < 0 || dataColumn < 0)
        return;
    const bool byDay = m_dayColumns.contains(m_data.columns[dataColumn], Qt::CaseInsensitive);
    QStringList values;
    for (int r = 0; r < m_data.rowCount(); ++r) {
        const QString text = m_data.text(r, dataColumn);
        values << (byDay ? text.left(10) : text);
    }
    m_marks.clear();
    m_marks.markEqual(values, row);
    m_doubleClicked = true;
    m_noClick->start();
    redraw();
}

void CardBatchGrid::redraw()
{
    const QBrush marked = m_view->palette().brush(QPalette::Highlight);
    const QBrush markedText = m_view->palette().brush(QPalette::HighlightedText);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const bool on = m_marks.isMarked(row);
        for (int column = 0; column < m_model->columnCount(); ++column)
            if (QStandardItem *item = m_model->item(row, column)) {
                item->setBackground(on ? marked : QBrush());
                item->setForeground(on ? markedText : QBrush());
            }
    }
    emit marksChanged();
}

bool CardBatchGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The type is looked at first: the filter also sees the events sent while
    // the view is being destroyed, when the view can no longer be asked for
    // its viewport.
    const QEvent::Type type = event->type();
    const bool ours =
        type == QEvent::Wheel || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
    if (!ours || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        // One row per wheel step, as the arrow keys move.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int steps = wheel->angleDelta().y() / 120;
        const int row = std::clamp(currentRow() - steps, 0, std::max(0, m_model->rowCount() - 1));
        if (m_model->rowCount() > 0)
            m_view->setCurrentIndex(m_model->index(row, std::max(0, m_view->currentIndex().column())));
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (index.isValid())
            clickRow(index.row(), mouse->modifiers() & Qt::ShiftModifier, mouse->modifiers() & Qt::ControlModifier);
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (index.isValid())
            doubleClickCell(index.row(), dataColumnOf(index.column()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

CardStatusDelegate::CardStatusDelegate(const CardBatchGrid &grid, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_grid(grid)
{
}

void CardStatusDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ReportDataSet &data = m_grid.data();
    const int column = m_grid.dataColumnOf(index.column());
    if (column < 0 || database::StatusColumnOf(data.columns[column]) != database::StatusColumn::Status ||
        index.row() >= data.rowCount()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int row = index.row();
    StatusFacts facts;
    facts.status = data.text(row, column).toInt();
    facts.validTo = QDate::fromString(data.text(row, QStringLiteral("ValidTo")).left(10), Qt::ISODate);
    facts.delivered = isDay(data.text(row, QStringLiteral("Delivered")));
    facts.invoiced = isDay(data.text(row, QStringLiteral("Invoiced")));
    const StatusPicture picture =
        StatusPictureFor(facts, CardBatch().deliveryEnabled, CardBatch().invoiceEnabled, Today());
    const bool marked = m_grid.marks().isMarked(row);
    const QRect cell = option.rect;
    const int size = std::min(16, cell.height() - 2);
    painter->save();
    if (marked) {
        painter->fillRect(cell, option.palette.highlight());
    } else {
        painter->fillRect(cell, option.palette.base());
        painter->fillRect(QRect(cell.left(), cell.top(), size + 5, cell.height()), database::kStatusBand);
        painter->setPen(database::kStatusBandLine);
        painter->drawLine(cell.left() + size + 5, cell.top(), cell.left() + size + 5, cell.bottom());
    }
    const QRect iconRect(cell.left() + 2, cell.top() + (cell.height() - size) / 2, size, size);
    ProgramIcon(QStringLiteral("main/status-%1").arg(picture.icon)).paint(painter, iconRect);
    for (int frame : picture.frames)
        ProgramIcon(QStringLiteral("main/frame-%1").arg(frame)).paint(painter, iconRect);
    if (picture.deliveredNotInvoiced)
        ProgramIcon(QStringLiteral("main/decoration-1"))
            .paint(painter, QRect(cell.left() + 9, cell.top() + 4, size / 2, size / 2));
    painter->restore();
}

} // namespace vantix::exchange

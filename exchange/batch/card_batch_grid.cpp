/*
 * Shows a batch query's cards in a QTableView through a KeyedPageModel that reads the keys in the
 * grid's sort order and the rows a page at a time, with marks kept in a RowMarks the model reads
 * through a pointer. Mouse and wheel input reaches the grid through an event filter on the view's
 * viewport, and every change of marks ends in showMarks, which redraws only the changed rows and
 * emits marksChanged. A sort builds a new ORDER BY and reorders the keys, putting the old sort
 * back if the read fails. The delegate takes its cell texts from the grid, masks hidden fields and
 * paints the status column from StatusPictureFor with the project settings held by CardBatch().
 */
#include "exchange/batch/card_batch_grid.h"

#include "database/card_database.h"
#include "database/card_list/card_grid_header.h"
#include "database/connection/db_connection.h"
#include "database/fields/card_fields.h"
#include "database/fields/field_rules.h"
#include "database/sql/query_runner.h"
#include "database/sql/sql_dialect.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "resources/icons/program_icons.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>

namespace vantix::exchange {

namespace {

// True only for a stored day: an empty text, or one that begins with that fixed day, counts as no
// day, so a Delivered or Invoiced cell holding it is drawn as not delivered or not invoiced.
bool isDay(const QString &text)
{
    return !text.isEmpty() && !text.startsWith(QLatin1String("1899-12-30"));
}

} // namespace

CardBatchGrid::CardBatchGrid(QTableView *view, database::CardDatabase &cards, QStringList dayColumns,
                             QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_cards(cards)
    , m_dayColumns(std::move(dayColumns))
    , m_model(new database::KeyedPageModel(this))
    , m_noClick(new QTimer(this))
{
    // The model reads the marks through this pointer to draw marked rows, so it must be set before
    // the view shows anything.
    m_model->setMarks(&m_marks);
    m_view->setHorizontalHeader(new database::CardGridHeader(m_view));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The view itself is watched only for its Show event; the viewport gets the wheel, release and
    // double-click events.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    m_view->setItemDelegate(new CardStatusDelegate(*this, m_view));
    m_noClick->setObjectName(QStringLiteral("timNoClick"));
    // After a double click the grid ignores clicks for 500 ms, which covers the release that ends
    // the double click.
    m_noClick->setInterval(500);
    m_noClick->setSingleShot(true);
    connect(m_noClick, &QTimer::timeout, this, [this] { m_doubleClicked = false; });
    // A header section's number is its data column, so the logical section clicked names the
    // column to sort by.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { toggleSort(dataColumnOf(section)); });
}

bool CardBatchGrid::open(const CardBatchQuery &query, QString *error)
{
    // Only the query is replaced here; the marks are left to the model and RowMarks.
    m_query = query;
    return readKeys(error);
}

void CardBatchGrid::setUnreadSubject(const QString &sentence)
{
    m_unreadSubject = sentence;
    m_model->setUnreadSubject(sentence);
}

database::KeyedQuery CardBatchGrid::keyedQuery(const database::SqlDialect &dialect) const
{
    database::KeyedQuery query;
    query.columns = QStringLiteral("*");
    query.from = m_query.table;
    query.where = m_query.where;
    query.key = m_query.key;
    query.keyField = m_query.keyField;
    // The sort column first, NULL lowest, then the key, so that the order
    // is total; a sort by a column that is gone falls back to the key.
    query.orderBy = m_query.key;
    // The key follows the sort's direction, so a descending sort gives the column's term and then
    // the key DESC; when sortColumn finds nothing, the order stays by key only, though m_sortField
    // keeps the name.
    if (!m_sortField.isEmpty())
        if (const auto column = m_cards.dataNames().sortColumn(m_sortField))
            query.orderBy = dialect.orderTerm(*column, m_sortDescending) + QStringLiteral(", ") + m_query.key +
                            (m_sortDescending ? QStringLiteral(" DESC") : QString());
    return query;
}

bool CardBatchGrid::readKeys(QString *error)
{
    database::DbConnection *connection = m_cards.connection();
    // Without a connection the grid is emptied and false is returned, with *error left untouched.
    if (!connection) {
        m_model->clear();
        return false;
    }
    // Counted before the read, so a read that fails is counted too.
    ++m_queryReads;
    const bool ok = m_model->setQuery(*connection, keyedQuery(connection->dialect()));
    if (!ok && error)
        *error = m_model->queryError().text();
    // The columns of the main card list: order, titles, what is shown and
    // the widths, in the list's font.
    m_cards.fields().SetupGridColumns(m_view);
    // A grid not shown yet has no width of its own to plan against: the
    // plan is made again once it shows.
    m_planWhenShown = !m_view->isVisible();
    emit marksChanged();
    return ok;
}

void CardBatchGrid::takeOut(const QList<qint64> &cardIds)
{
    const int current = currentRow();
    m_model->removeKeys(cardIds);
    // The current row keeps its place, clamped to the last row: with 10 rows, current row 9 and 2
    // cards taken out, row 7 becomes current.
    if (current >= 0 && m_model->rowCount() > 0)
        setCurrentRow(std::min(current, m_model->rowCount() - 1));
    emit marksChanged();
}

QString CardBatchGrid::text(int row, int dataColumn) const
{
    if (row < 0 || dataColumn < 0)
        return {};
    return ReportValueText(m_model->data(m_model->index(row, dataColumn)));
}

int CardBatchGrid::dataColumnOf(int gridColumn) const
{
    // The data column and the logical grid column are the same number; the header only moves where
    // a column is shown.
    return gridColumn >= 0 && gridColumn < m_model->columnCount() ? gridColumn : -1;
}

int CardBatchGrid::gridColumnOf(int dataColumn) const
{
    return dataColumn >= 0 && dataColumn < m_model->columnCount() ? dataColumn : -1;
}

void CardBatchGrid::toggleSort(int dataColumn)
{
    database::DbConnection *connection = m_cards.connection();
    if (dataColumn < 0 || !connection)
        return;
    const QString field = m_model->fieldName(dataColumn);
    const QString sortedBefore = m_sortField;
    const bool descendingBefore = m_sortDescending;
    // The same field, ignoring case, flips the direction; another field starts ascending. A then A
    // gives descending, then B gives ascending.
    m_sortDescending = m_sortField.compare(field, Qt::CaseInsensitive) == 0 ? !m_sortDescending : false;
    m_sortField = field;
    // The current card is taken by key before the reorder, so it can be made current again in its
    // new row.
    const qint64 current = m_model->keyAt(currentRow());
    // The keys are read again in the new order. A read that fails (another
    // workstation's lock, a lost server) leaves the rows, their marks and
    // their order as they were, and says why.
    ++m_queryReads;
    if (QSqlError error; !m_model->reorder(keyedQuery(connection->dialect()), error)) {
        // The sort field and direction are put back so the next click toggles from the order still
        // shown.
        m_sortField = sortedBefore;
        m_sortDescending = descendingBefore;
        ShowMessage({ApplicationTitle(),
                     TranslateText(QStringLiteral("The cards could not be read in the new order; the list is as "
                                                  "it was."),
                                   QStringLiteral("Korten kunde inte läsas i den nya ordningen; listan är som "
                                                  "den var.")) +
                         QStringLiteral("\r\n\r\n") + database::DbFailureReason(*connection, error, error.text()),
                     MbIconWarning});
        return;
    }
    // A new set of rows resets the view's columns: the list's plan again.
    m_cards.fields().SetupGridColumns(m_view);
    m_planWhenShown = !m_view->isVisible();
    emit marksChanged();
    // When the card is no longer among the keys, the current row is not set.
    if (const int row = m_model->rowOfKey(current); row >= 0)
        setCurrentRow(row);
}

void CardBatchGrid::showMarks(const database::RowMarks::Bits &before)
{
    // Only the rows whose marks changed between before and now are redrawn.
    m_model->rowsChanged(m_marks.changedSince(before));
    emit marksChanged();
}

void CardBatchGrid::markAll()
{
    const database::RowMarks::Bits before = m_marks.bits();
    m_marks.markAll();
    showMarks(before);
}

void CardBatchGrid::markNone()
{
    const database::RowMarks::Bits before = m_marks.bits();
    m_marks.clear();
    showMarks(before);
}

int CardBatchGrid::currentRow() const
{
    return m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
}

void CardBatchGrid::setCurrentRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        m_view->setCurrentIndex(m_model->index(row, std::max(0, m_view->horizontalHeader()->logicalIndex(0))));
}

void CardBatchGrid::clickRow(int row, bool shift, bool ctrl)
{
    if (m_doubleClicked)
        return; // the clicks of a double click
    const database::RowMarks::Bits before = m_marks.bits();
    m_marks.click(row, shift, ctrl);
    showMarks(before);
}

void CardBatchGrid::doubleClickCell(int row, int dataColumn)
{
    // A negative row or column, or a row the model refuses as unread, leaves the marks unchanged.
    if (row < 0 || dataColumn < 0 || m_model->refuseUnreadRow(row))
        return;
    // Day columns compare by their first 10 characters, so two cells with the same date and
    // different times match.
    const bool byDay = m_dayColumns.contains(m_model->fieldName(dataColumn), Qt::CaseInsensitive);
    const auto shown = [byDay](const QString &text) { return byDay ? text.left(10) : text; };
    const QString value = shown(text(row, dataColumn));
    const database::RowMarks::Bits before = m_marks.bits();
    // The marks are cleared first, so afterwards exactly the matching cards are marked; when the
    // read fails, the message is shown and the marks set before it stay.
    m_marks.clear();
    // That one column of every card, by key: the other columns and the
    // rows' order are not read.
    if (!m_model->forEachValue(dataColumn, [&](qint64 key, const QVariant &cell) {
            if (shown(ReportValueText(cell)).compare(value, Qt::CaseInsensitive) == 0)
                m_marks.markKey(key);
        }))
        ShowMessage({ApplicationTitle(),
                     m_cards.connection() ? database::ReadFailureText(*m_cards.connection(), m_unreadSubject,
                                                                      m_model->queryError())
                                          : m_model->queryError().text(),
                     MbIconWarning});
    // Set after the marks, so the release that follows this double click does not change them
    // again.
    m_doubleClicked = true;
    m_noClick->start();
    showMarks(before);
}

bool CardBatchGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The type is looked at first: the filter also sees the events sent while
    // the view is being destroyed, when the view can no longer be asked for
    // its viewport.
    const QEvent::Type type = event->type();
    // Columns planned while the grid was hidden are planned again once, when the view first shows.
    if (type == QEvent::Show && watched == m_view && m_planWhenShown) {
        m_planWhenShown = false;
        m_cards.fields().SetupGridColumns(m_view);
    }
    const bool ours =
        type == QEvent::Wheel || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
    // Only those three event types on the viewport are handled here; everything else goes on
    // unchanged.
    if (!ours || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        // One row per wheel step, as the arrow keys move.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // A standard wheel notch reports 120, so 240 upward from row 5 gives steps 2 and row 3,
        // clamped to the first and last rows.
        const int steps = wheel->angleDelta().y() / 120;
        const int row = std::clamp(currentRow() - steps, 0, std::max(0, m_model->rowCount() - 1));
        if (m_model->rowCount() > 0)
            m_view->setCurrentIndex(m_model->index(row, std::max(0, m_view->currentIndex().column())));
        // The event is consumed, so the view does not scroll by itself.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (index.isValid())
            clickRow(index.row(), mouse->modifiers() & Qt::ShiftModifier, mouse->modifiers() & Qt::ControlModifier);
        // Not consumed, so the view still sets the current row and selection from the release.
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        if (index.isValid())
            doubleClickCell(index.row(), dataColumnOf(index.column()));
        // Consumed: the double click only marks equal values and never starts the view's own
        // handling.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

CardStatusDelegate::CardStatusDelegate(const CardBatchGrid &grid, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_grid(grid)
{
}

void CardStatusDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const int column = m_grid.dataColumnOf(index.column());
    // Columns out of range and rows not yet read keep the base class's text.
    if (column < 0 || !m_grid.model().isRowRead(index.row()))
        return;
    option->text = m_grid.text(index.row(), column);
    if (database::IsHiddenContentField(m_grid.model().fieldName(column)))
        option->text = QString(option->text.size(), QLatin1Char('*'));
}

void CardStatusDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row is asked for first, so that a row whose page cannot be read
    // shows as not read rather than as a status made of nothing.
    (void)index.data();
    const int column = m_grid.dataColumnOf(index.column());
    // Other columns, rows past the end and unread rows are painted by the base class.
    if (column < 0 || database::StatusColumnOf(m_grid.model().fieldName(column)) != database::StatusColumn::Status ||
        index.row() >= m_grid.rowCount() || !m_grid.model().isRowRead(index.row())) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int row = index.row();
    const auto value = [&](const char *name) {
        return m_grid.text(row, m_grid.columnIndex(QString::fromLatin1(name)));
    };
    StatusFacts facts;
    facts.status = m_grid.text(row, column).toInt();
    // A ValidTo that is empty or not an ISO date gives a null QDate.
    facts.validTo = QDate::fromString(value("ValidTo").left(10), Qt::ISODate);
    facts.delivered = isDay(value("Delivered"));
    facts.invoiced = isDay(value("Invoiced"));
    const StatusPicture picture =
        StatusPictureFor(facts, CardBatch().deliveryEnabled, CardBatch().invoiceEnabled, Today());
    const bool marked = m_grid.marks().isMarked(row);
    const QRect cell = option.rect;
    // The icon is at most 16 px and 2 px less than the cell's height: a 20 px cell gives 16, a 14
    // px cell gives 12.
    const int size = std::min(16, cell.height() - 2);
    painter->save();
    // Marked rows fill the whole cell with the highlight and have no band; unmarked rows get a
    // band size+5 wide, ending in a line.
    if (marked) {
        painter->fillRect(cell, option.palette.highlight());
    } else {
        painter->fillRect(cell, option.palette.base());
        painter->fillRect(QRect(cell.left(), cell.top(), size + 5, cell.height()), database::kStatusBand);
        painter->setPen(database::kStatusBandLine);
        painter->drawLine(cell.left() + size + 5, cell.top(), cell.left() + size + 5, cell.bottom());
    }
    // The icon sits 2 px from the left edge, centred vertically.
    const QRect iconRect(cell.left() + 2, cell.top() + (cell.height() - size) / 2, size, size);
    ProgramIcon(QStringLiteral("main/status-%1").arg(picture.icon)).paint(painter, iconRect);
    // The frames are painted over the icon in the order StatusPictureFor lists them.
    for (int frame : picture.frames)
        ProgramIcon(QStringLiteral("main/frame-%1").arg(frame)).paint(painter, iconRect);
    if (picture.deliveredNotInvoiced)
        ProgramIcon(QStringLiteral("main/decoration-1"))
            .paint(painter, QRect(cell.left() + 9, cell.top() + 4, size / 2, size / 2));
    painter->restore();
}

} // namespace vantix::exchange

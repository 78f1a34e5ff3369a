/*
 * Drives the card list panel: it sets up delegates and movable headers on the two grids and
 * connects the filter combos and labels, the view tabs, the group combo and the header signals. A
 * search runs through btGetClick, which copies the panel's controls into m_cards.listControls and
 * reopens the list through reloadCardList. RequeryKeepingPosition reopens it with the same
 * controls. While reloadCardList and showCurrentListRow move the grids themselves, they set
 * m_listReloading through FlagScope, so the grids' current-row handlers ignore those moves. Each
 * filter combo keeps its column binding in a dynamic property, which FilterColumn reads and
 * FilterBindingOf classifies. The group combo and the move menu are filled lazily and marked
 * filled through m_groupListFilled.
 */
#include "app/main_window/main_window.h"

#include "app/card_list/card_list_ui.h"
#include "app/card_editor/card_editor_dialog.h"
#include "app/card_list/card_grid_delegate.h"
#include "app/card_list/card_grid_header.h"
#include "app/card_list/card_list_logic.h"
#include "app/card_list/drop_down_combo.h"
#include "app/card_list/period_dialog.h"
#include "database/fields/card_fields.h"
#include "database/fields/field_rules.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/progress/operation_guard.h"
#include "foundation/controls/panel_controls.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <utility>

// The left half of the window: the search panel (filter fields, view,
// group), the card list and the person's cards, their drawing, sorting and
// column order, and the reload that keeps the shown card.
namespace vantix::app {

namespace {

// Dynamic property names on the filter combos: the bound column, and whether the combo is in the
// plain all-fields style.
const char kFilterColumn[] = "filterColumn";
const char kSimpleStyle[] = "simpleStyle";
// Used both for the sort column's title and for a filter label under the mouse.
const QColor kSortedTitle(0, 0, 255);
// Text color of the archive group's entry in the group combo.
const QColor kArchiveItem(128, 128, 128);

// Runs a function on a click of a widget that has no click signal.
class ClickFilter : public QObject
{
public:
    // The label is the filter's parent and owns it.
    ClickFilter(QObject *parent, std::function<void()> clicked)
        : QObject(parent)
        , m_clicked(std::move(clicked))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_clicked();
        // The release is not consumed, so the label still handles it as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_clicked;
};

// Restores a flag however the block is left.
class FlagScope
{
public:
    // Saves the old value and sets the flag; the destructor restores the saved value rather than
    // clearing it, so an inner scope inside an outer one leaves the flag true.
    explicit FlagScope(bool &flag)
        : m_flag(flag)
        , m_previous(flag)
    {
        m_flag = true;
    }
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

// Falls back from the field-name role to the edit role and then to the display role, so models
// without the custom role still yield a name.
QString ColumnName(const QAbstractItemModel *model, int column)
{
    // SetupGridColumns keeps the field name under this role; the display
    // role holds the label.
    QVariant name = model->headerData(column, Qt::Horizontal, Qt::UserRole + 17);
    if (!name.isValid())
        name = model->headerData(column, Qt::Horizontal, Qt::EditRole);
    if (!name.isValid())
        name = model->headerData(column, Qt::Horizontal, Qt::DisplayRole);
    return name.toString();
}

// Case-insensitive; -1 when no column has that name.
int ColumnOf(const QAbstractItemModel *model, const QString &name)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (ColumnName(model, c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// The leftmost shown column, for the grid's current index.
int FirstShownColumn(const QTableView *grid)
{
    const QHeaderView *header = grid->horizontalHeader();
    // Walks visual positions, so a column the user moved to the left is found first; 0 when every
    // column is hidden.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    return 0;
}

void SetGridRow(QTableView *grid, int row)
{
    QAbstractItemModel *model = grid->model();
    // Rows outside the model are ignored, leaving the grid's current index as it was.
    if (!model || row < 0 || row >= model->rowCount())
        return;
    grid->setCurrentIndex(model->index(row, FirstShownColumn(grid)));
}

QFont LabelFont(const QWidget *label, bool hover)
{
    QFont font = label->font();
    font.setUnderline(hover);
    return font;
}

// Hovering underlines the label and colors it; leaving restores the parent's text color, so the
// label needs a parent widget.
void SetLabelHover(QWidget *label, bool hover)
{
    label->setFont(LabelFont(label, hover));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     hover ? kSortedTitle : label->parentWidget()->palette().color(QPalette::WindowText));
    label->setPalette(palette);
}

} // namespace

void MainWindow::connectCardList()
{
    // Both lambdas give an empty record for rows outside their model.
    auto listRecord = [this](int row) -> QSqlRecord {
        auto &cards = m_cards.cardList();
        return row >= 0 && row < cards.rowCount() ? cards.record(row) : QSqlRecord();
    };
    auto personRecord = [this](int row) -> QSqlRecord {
        QSqlQueryModel &cards = m_cards.personCards();
        return row >= 0 && row < cards.rowCount() ? cards.record(row) : QSqlRecord();
    };
    // The settings are read on each call, so changed settings show on the next paint.
    auto options = [this] {
        return StatusCellOptions{m_settings.project.common.DeliveryEnabled,
                                 m_settings.project.common.InvoiceEnabled};
    };
    listUi().DBGrid1->setItemDelegate(new CardGridDelegate(listRecord, listRecord, options, listUi().DBGrid1));
    // The person's cards show the photo mark of the main list's row.
    listUi().DBGrid2->setItemDelegate(new CardGridDelegate(
        personRecord, [this](int) { return mainListRecord(); }, options, listUi().DBGrid2));
    for (QTableView *grid : {listUi().DBGrid1, listUi().DBGrid2}) {
        // Each grid gets its own header, made movable so that columns can be dragged;
        // DBGrid1ColumnMoved keeps the person's grid in step.
        grid->setHorizontalHeader(new CardGridHeader(grid));
        grid->horizontalHeader()->setSectionsMovable(true);
    }

    // Scrolling: a new current row shows its person's cards and the card;
    // nothing fires while a reload runs.
    connect(listUi().DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Equal rows are skipped, which stops the handler from re-showing a row that
                // showCurrentListRow has just selected itself.
                if (m_listReloading || !current.isValid() || current.row() == m_cards.currentCardRow())
                    return;
                m_cards.setCurrentCardRow(current.row());
                showCurrentListRow();
            });
    connect(listUi().DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_listReloading && current.isValid())
                    ShowCurrentCard();
            });

    connect(listUi().btGet, &QToolButton::clicked, this, &MainWindow::btGetClick);
    connect(listUi().btClear, &QToolButton::clicked, this, &MainWindow::btClearClick);
    setSearchDelay(std::make_unique<TimerSearchDelay>(listUi().tiWaitFilter));
    // The three filter combos are taken to be DropDownCombo instances; each gets the same set of
    // connections, bound to its index.
    for (int i = 0; i < 3; ++i) {
        auto *combo = static_cast<DropDownCombo *>(listUi().cbFilter[std::size_t(i)]);
        // The drop-down shows only when cbFilterDropDown returns true; it returns false for
        // all-fields and period bindings.
        combo->beforeDropDown = [this, i] { return cbFilterDropDown(i); };
        connect(combo->lineEdit(), &QLineEdit::returnPressed, this, [this, combo] {
            // Cleared so that a following activation does not search a second time.
            combo->listShown = false;
            btGetClick();
        });
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_autoSearch->textTyped(); });
        // A value chosen from the list searches at once.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // Searches only when the list had been shown, and resets the flag in the same step.
            if (std::exchange(combo->listShown, false))
                btGetClick();
        });
        TuvLabel *label = listUi().plFilter[std::size_t(i)];
        label->installEventFilter(new ClickFilter(label, [this, i] { plFilterClick(i); }));
        connect(label, &TuvLabel::mouseEnter, this, [](TuvLabel *sender) { SetLabelHover(sender, true); });
        connect(label, &TuvLabel::mouseLeave, this, [](TuvLabel *sender) { SetLabelHover(sender, false); });
    }
    // Items without valid data, such as a submenu's own action, change no binding; "Alla fält"
    // carries an empty string, which is valid.
    connect(ui.pmFilter, &QMenu::triggered, this, [this](QAction *item) {
        if (item->data().isValid())
            SetFilterColumn(m_filterMenuFilter, item->data().toString());
    });
    // Removes the hover look from the label that opened the menu, since the mouse may have left it
    // while the menu was open.
    connect(ui.pmFilter, &QMenu::aboutToHide, this,
            [this] { SetLabelHover(listUi().plFilter[std::size_t(m_filterMenuFilter)], false); });

    connect(listUi().cbShow, &QComboBox::activated, this, [this](int index) {
        // Blocking the tab bar stops its currentChanged handler from running a second search.
        const QSignalBlocker quiet(listUi().TabControl1);
        listUi().TabControl1->setCurrentIndex(index);
        btGetClick();
    });
    connect(listUi().TabControl1, &QTabBar::currentChanged, this, [this](int index) {
        // Setting the combo by code does not emit activated, so this path searches only once.
        listUi().cbShow->setCurrentIndex(index);
        btGetClick();
    });
    // Fills the groups before the list opens and always lets it open.
    static_cast<DropDownCombo *>(listUi().cbGroup)->beforeDropDown = [this] {
        cbGroupDropDown();
        return true;
    };
    connect(listUi().cbGroup, &QComboBox::activated, this, &MainWindow::btGetClick);

    connect(listUi().DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &MainWindow::DBGrid1TitleClick);
    connect(listUi().DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this,
            &MainWindow::DBGrid1ColumnMoved);
}

// The old AutoSearch is destroyed first because it is built on the delay being replaced; the new
// one gets the new delay and keeps the old enabled flag (false when there was none).
void MainWindow::setSearchDelay(std::unique_ptr<SearchDelay> delay)
{
    const bool enabled = m_autoSearch && m_autoSearch->enabled;
    m_autoSearch.reset();
    m_searchDelay = std::move(delay);
    m_autoSearch = std::make_unique<AutoSearch>(*m_searchDelay, [this] { btGetClick(); });
    m_autoSearch->enabled = enabled;
}

void MainWindow::reloadCardList(const std::function<void()> &reload)
{
    database::CardFields &fields = m_cards.fields();
    {
        // While this scope lasts the grids' current-row handlers do nothing.
        FlagScope quiet(m_listReloading);
        // Widths the user dragged are kept for the reopened list.
        if (listUi().DBGrid1->model() && listUi().DBGrid1->model()->columnCount() > 1)
            fields.SaveGridColumnWidths(listUi().DBGrid1);
        // The sort text is kept across the reload and the column setup, which restores it
        // afterwards.
        const QString sort = fields.sortText;
        reload();
        fields.SetupGridColumns(listUi().DBGrid1);
        fields.sortText = sort;
        SetGridRow(listUi().DBGrid1, m_cards.currentCardRow());
    }
    // Runs after the scope ends, so showing the row and the card is no longer silenced.
    showCurrentListRow();
    HighlightSortColumn();
}

void MainWindow::showCurrentListRow()
{
    auto &list = m_cards.cardList();
    const int row = m_cards.currentCardRow();
    qint64 cardId = -1;
    {
        FlagScope quiet(m_listReloading);
        // The grid is moved only when it is on another row; cardId stays -1 for an empty list.
        if (row >= 0 && row < list.rowCount()) {
            if (listUi().DBGrid1->currentIndex().row() != row)
                SetGridRow(listUi().DBGrid1, row);
            cardId = list.record(row).value(QStringLiteral("CardID")).toLongLong();
        }
        m_cards.ShowCurrentPersonCards();
        m_cards.fields().SetupGridColumns(listUi().DBGrid2);
        // The person's cards stand on the list's card.
        QSqlQueryModel &cards = m_cards.personCards();
        int personRow = 0;
        // The last person's row holding the list's card wins; with no match, row 0 is used.
        for (int r = 0; r < cards.rowCount(); ++r)
            if (cards.record(r).value(QStringLiteral("CardID")).toLongLong() == cardId)
                personRow = r;
        SetGridRow(listUi().DBGrid2, personRow);
    }
    ShowCurrentCard();
}

// The search: the card to stay on is the one the editor asked for, else
// the current one; then the list is reopened from the controls.
void MainWindow::btGetClick()
{
    if (!CommandAllowed() || !m_cards.isOpen())
        return;
    // Tells the automatic search that a search has started.
    m_autoSearch->searchStarted();
    auto &list = m_cards.cardList();
    const int current = m_cards.currentCardRow();
    qint64 select = -1;
    // A card set to be selected wins over the current row's card; with no usable current row it is
    // still used alone.
    if (list.rowCount() > 0 && current >= 0 && current < list.rowCount() &&
        list.record(current).indexOf(QStringLiteral("CardID")) >= 0)
        select = CardToSelect() != -1 ? CardToSelect()
                                      : list.record(current).value(QStringLiteral("CardID")).toLongLong();
    else if (CardToSelect() != -1)
        select = CardToSelect();
    // Reset so that a later search does not jump back to the same card.
    CardToSelect() = -1;

    database::CardDatabase::CardListControls &controls = m_cards.listControls;
    // qMax turns the -1 of an empty combo into 0.
    controls.view = qMax(0, listUi().cbShow->currentIndex());
    controls.groupIndex = qMax(0, listUi().cbGroup->currentIndex());
    // Index 0 is the "all groups" entry, so only other entries pass a group text.
    controls.groupText = controls.groupIndex > 0 ? listUi().cbGroup->currentText() : QString();
    controls.filters.clear();
    for (int i = 0; i < 3; ++i)
        controls.filters.push_back({FilterColumn(i), listUi().cbFilter[std::size_t(i)]->currentText()});
    reloadCardList([this, select, current] {
        m_cards.RefreshCardList();
        // A card that is gone leaves the first row current.
        if (select < 0 || !m_cards.LocateCard(QStringLiteral("CardID"), QString::number(select)))
            m_cards.setCurrentCardRow(select < 0 && current < m_cards.cardList().rowCount() ? qMax(0, current)
                                                                                            : 0);
    });
}

// Reopens the list with the controls last used by btGetClick, staying on the current card by id,
// else on its row index as in btGetClick.
void MainWindow::RequeryKeepingPosition()
{
    if (!m_cards.isOpen())
        return;
    auto &list = m_cards.cardList();
    const int current = m_cards.currentCardRow();
    const qint64 cardId = current >= 0 && current < list.rowCount()
                              ? list.record(current).value(QStringLiteral("CardID")).toLongLong()
                              : -1;
    reloadCardList([this, cardId, current] {
        m_cards.RefreshCardList();
        if (cardId < 0 || !m_cards.LocateCard(QStringLiteral("CardID"), QString::number(cardId)))
            m_cards.setCurrentCardRow(current < m_cards.cardList().rowCount() ? qMax(0, current) : 0);
    });
}

void MainWindow::btClearClick()
{
    // Only the texts are cleared; the column bindings stay.
    for (QComboBox *combo : listUi().cbFilter)
        combo->setEditText(QString());
    btGetClick();
}

// Binds a filter field to its column: "" all fields (a plain edit field),
// a column, or "Period:" and a date column; "-1" renews the label only.
void MainWindow::SetFilterColumn(int filter, const QString &column)
{
    if (filter < 0 || filter > 2)
        return;
    QComboBox *combo = listUi().cbFilter[std::size_t(filter)];
    // "-1" keeps the stored binding and only rebuilds the caption and style.
    if (column != QLatin1String("-1"))
        combo->setProperty(kFilterColumn, column);
    const QString hint = FilterColumn(filter);
    QString caption;
    switch (FilterBindingOf(hint)) {
    case FilterBindingKind::AllFields:
        caption = QStringLiteral("Alla fält");
        // The menu item's text is preferred once the menu exists; the built-in caption is used
        // before that.
        for (QAction *item : ui.pmFilter->actions())
            if (item->objectName() == QLatin1String("miAllFields"))
                caption = item->text();
        break;
    case FilterBindingKind::Period:
        caption = QStringLiteral("Period - ") + m_cards.fields().GetFieldLabel(FilterBindingColumn(hint));
        break;
    case FilterBindingKind::Column:
        caption = m_cards.fields().GetFieldLabel(hint);
        break;
    }
    listUi().plFilter[std::size_t(filter)]->setText(StripAccelerators(caption));
    const bool simple = FilterBindingOf(hint) == FilterBindingKind::AllFields;
    combo->setProperty(kSimpleStyle, simple);
    // All fields have no list to drop down: no button either.
    combo->setStyleSheet(simple ? QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }")
                                : QString());
    // The all-fields combo loses its list items but keeps the typed text.
    if (simple) {
        const QString text = combo->currentText();
        combo->clear();
        combo->setEditText(text);
    }
    if (isVisible())
        combo->setFocus();
}

// Empty for an index outside 0..2 and for a combo without a binding, which then counts as all
// fields.
QString MainWindow::FilterColumn(int filter) const
{
    if (filter < 0 || filter > 2)
        return {};
    return listUi().cbFilter[std::size_t(filter)]->property(kFilterColumn).toString();
}

// Returns whether the combo's list should drop down. For a column it refills the items with that
// column's distinct values under the other filters, keeping the typed text.
bool MainWindow::cbFilterDropDown(int filter)
{
    const QString hint = FilterColumn(filter);
    QComboBox *combo = listUi().cbFilter[std::size_t(filter)];
    switch (FilterBindingOf(hint)) {
    case FilterBindingKind::AllFields:
        return false;
    case FilterBindingKind::Period:
        PickFilterPeriod(filter);
        return false;
    case FilterBindingKind::Column:
        break;
    }
    const QString text = combo->currentText();
    // Keeps clearing and refilling from firing the combo's signals.
    const QSignalBlocker quiet(combo);
    // A hidden-content field drops down an empty list and shows no values.
    if (database::IsHiddenContentField(hint)) {
        combo->clear();
        combo->setEditText(text);
        return true;
    }
    if (!m_cards.isOpen())
        return true;
    // All three filters are passed along with the index of the combo being dropped.
    std::vector<database::FilterControl> filters;
    for (int i = 0; i < 3; ++i)
        filters.push_back({FilterColumn(i), listUi().cbFilter[std::size_t(i)]->currentText()});
    // GetDistinctValues adds the user's restriction itself.
    const database::SqlFragment where = database::BuildFilterComboWhere(
        m_cards.dataNames(), m_cards.VisibleCardColumns(), filters, filter, database::SqlFragment());
    // When the condition cannot be built, the old items stay.
    if (!where.ok())
        return true;
    // The values come back as one text separated by CR LF; empty pieces are skipped.
    const QString values = m_cards.GetDistinctValues(hint, where, true);
    combo->clear();
    combo->addItems(FilterDropDownItems(values.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)));
    // No item is selected, and the typed text is put back.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    return true;
}

void MainWindow::PickFilterPeriod(int filter)
{
    QComboBox *combo = listUi().cbFilter[std::size_t(filter)];
    // The dialog replaces the drop-down, so the popup is closed first.
    combo->hidePopup();
    const PeriodText period = SplitPeriodText(combo->currentText());
    QString from = period.from;
    QString to = period.to;
    // A cancelled dialog leaves the filter as it was and starts no search.
    if (!AskPeriod(from, to))
        return;
    {
        // The filter's text becomes the one joined period item; signals are blocked so the search
        // runs once, through btGetClick.
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(JoinPeriodText(from, to));
        combo->setCurrentIndex(0);
    }
    btGetClick();
}

// The column menu: "Alla fält", "Period" with the date columns, then one
// item per visible column; each item's data is the binding it gives.
void MainWindow::BuildFilterMenu()
{
    QMenu *menu = ui.pmFilter;
    QMenu *period = menu->findChild<QMenu *>(QStringLiteral("miPeriod"));
    // The fixed head is built only once, when the Period submenu does not yet exist.
    if (!period) {
        menu->clear();
        QAction *all = menu->addAction(QStringLiteral("Alla fält"));
        all->setObjectName(QStringLiteral("miAllFields"));
        all->setData(QString());
        menu->addSeparator();
        period = new QMenu(QStringLiteral("Period"), menu);
        period->setObjectName(QStringLiteral("miPeriod"));
        menu->addMenu(period);
        menu->addSeparator();
    }
    const QList<QAction *> items = menu->actions();
    // The first four actions (all fields, separator, Period, separator) stay; every column item
    // after them is removed.
    for (int i = 4; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    period->clear();
    if (!m_cards.isOpen())
        return;
    const database::CardFields &fields = m_cards.fields();
    for (const QString &column : m_cards.VisibleCardColumns()) {
        // Status gets no filter item.
        if (column.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0)
            continue;
        const QString label = fields.GetFieldLabel(column);
        menu->addAction(label)->setData(column);
        // A DateTime column is also listed under Period, with its data prefixed "Period:".
        if (database::CardFields::GetCardFieldTypeName(*m_cards.connection(), column) ==
            QLatin1String("DateTime"))
            period->addAction(label)->setData(QStringLiteral("Period:") + column);
    }
}

void MainWindow::plFilterClick(int filter)
{
    if (filter < 0 || filter > 2)
        return;
    // The menu is built on first use.
    if (ui.pmFilter->actions().isEmpty())
        BuildFilterMenu();
    m_filterMenuFilter = filter;
    const QString hint = FilterColumn(filter);
    QMenu *period = ui.pmFilter->findChild<QMenu *>(QStringLiteral("miPeriod"));
    if (period)
        period->setDefaultAction(nullptr);
    QAction *marked = nullptr;
    // The current binding becomes the menu's default action; for a period binding it is the Period
    // submenu, with the matching date column as that submenu's default.
    switch (FilterBindingOf(hint)) {
    case FilterBindingKind::Period:
        if (period) {
            marked = period->menuAction();
            for (QAction *item : period->actions())
                if (item->data().toString().compare(hint, Qt::CaseInsensitive) == 0)
                    period->setDefaultAction(item);
        }
        break;
    case FilterBindingKind::Column:
        for (QAction *item : ui.pmFilter->actions())
            if (!item->menu() && !item->isSeparator() && item->data().toString() == hint) {
                marked = item;
                break;
            }
        break;
    case FilterBindingKind::AllFields:
        // The first action is "Alla fält".
        marked = ui.pmFilter->actions().value(0);
        break;
    }
    ui.pmFilter->setDefaultAction(marked);
    const TuvLabel *label = listUi().plFilter[std::size_t(filter)];
    // Opens just below the label.
    ui.pmFilter->popup(label->mapToGlobal(QPoint(0, label->height())));
}

// Groups are read again when a command may have changed them.
void MainWindow::FillGroupList()
{
    QComboBox *combo = listUi().cbGroup;
    // The selection is kept by text; index 0 ("all groups") keeps none.
    const QString selected = combo->currentIndex() > 0 ? combo->currentText() : QString();
    const QString values =
        m_cards.isOpen() ? m_cards.GetDistinctValues(QStringLiteral("Group"), database::SqlFragment(), true)
                         : QString();
    const GroupChoices choices =
        BuildGroupChoices(values.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), m_cards.archiveGroup);
    // Keeps the first item's existing text, and uses the translated one only for an empty combo.
    const QString first =
        combo->count() > 0 ? combo->itemText(0)
                           : TranslateText(QStringLiteral("(All groups)"), QStringLiteral("(Alla grupper)"));
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(first);
        combo->addItems(choices.items);
        if (choices.archiveItem >= 0)
            combo->setItemData(choices.archiveItem + 1, kArchiveItem, Qt::ForegroundRole);
        if (!selected.isEmpty())
            SelectComboText(combo, selected, 0);
        else
            combo->setCurrentIndex(0);
    }
    if (QMenu *move = findChild<QMenu *>(QStringLiteral("miMoveCard"))) {
        const QList<QAction *> items = move->actions();
        // The first two actions ("(Ingenting)" and its separator) stay; every group item after
        // them is rebuilt.
        for (int i = 2; i < items.size(); ++i) {
            move->removeAction(items[i]);
            items[i]->deleteLater();
        }
        for (int i = 0; i < choices.items.size(); ++i) {
            QAction *item = move->addAction(choices.items[i]);
            // The item's data is the value written to Group when the card is moved, which may
            // differ from the shown text.
            item->setData(choices.moveHints[i]);
            item->setCheckable(true);
        }
    }
    m_groupListFilled = true;
}

void MainWindow::cbGroupDropDown()
{
    // A filled list is not read again until it is invalidated.
    if (m_groupListFilled)
        return;
    const QString shown = listUi().cbGroup->currentText();
    FillGroupList();
    const QSignalBlocker quiet(listUi().cbGroup);
    // Puts back the shown entry by text; if that group is gone, findText gives -1 and nothing is
    // selected.
    listUi().cbGroup->setCurrentIndex(listUi().cbGroup->findText(shown));
}

// The group selector shows while the column "Group" is shown.
void MainWindow::UpdateGroupPanel()
{
    const bool shown = m_cards.fields().IsVisibleField(QStringLiteral("Group"));
    // isVisibleTo checks the panel's own state within the search panel, whether or not the window
    // is shown.
    if (listUi().paGroup->isVisibleTo(listUi().paSearch) != shown)
        listUi().paGroup->setVisible(shown);
}

void MainWindow::HighlightSortColumn()
{
    QAbstractItemModel *model = listUi().DBGrid1->model();
    if (!model)
        return;
    // The sort column's title is colored and every other title's color is cleared; with no sort
    // field none is colored.
    const QString sorted = m_cards.fields().GetSortField();
    for (int c = 0; c < model->columnCount(); ++c) {
        const bool isSorted =
            !sorted.isEmpty() && ColumnName(model, c).compare(sorted, Qt::CaseInsensitive) == 0;
        model->setHeaderData(c, Qt::Horizontal, isSorted ? QVariant(kSortedTitle) : QVariant(),
                             Qt::ForegroundRole);
    }
}

void MainWindow::DBGrid1TitleClick(int logicalColumn)
{
    QAbstractItemModel *model = listUi().DBGrid1->model();
    if (!model || logicalColumn < 0 || logicalColumn >= model->columnCount())
        return;
    // ToggleSortColumn changes the sort, and the requery applies it while keeping the current
    // card.
    m_cards.fields().ToggleSortColumn(ColumnName(model, logicalColumn));
    RequeryKeepingPosition();
}

// "Status" stays first; another move is made on the person's cards too.
// Qt sends no title click after a drag, so no click needs swallowing.
void MainWindow::DBGrid1ColumnMoved(int logical, int oldVisual, int newVisual)
{
    // moveSection below emits sectionMoved again; the guard makes those inner calls return at
    // once.
    if (m_columnMoving)
        return;
    FlagScope moving(m_columnMoving);
    QHeaderView *header = listUi().DBGrid1->horizontalHeader();
    const int status = ColumnOf(listUi().DBGrid1->model(), QStringLiteral("Status"));
    if (status >= 0 && header->visualIndex(status) != 0) {
        // If Status itself was dragged, the drag is undone; otherwise Status is pushed back to
        // position 0. For example, dragging a column from 2 to 0 leaves Status at 1, and moving 1
        // to 0 puts it first again, with the dragged column second.
        if (logical == status)
            header->moveSection(newVisual, oldVisual);
        else
            header->moveSection(header->visualIndex(status), 0);
        // A second check, for when the first move did not leave Status first.
        if (header->visualIndex(status) != 0)
            header->moveSection(header->visualIndex(status), 0);
        // A move that put Status back is not repeated on the person's grid.
        return;
    }
    QHeaderView *persons = listUi().DBGrid2->horizontalHeader();
    // The person's grid is moved by the same visual positions, only when both exist in its header.
    if (oldVisual < persons->count() && newVisual < persons->count())
        persons->moveSection(oldVisual, newVisual);
}

} // namespace vantix::app

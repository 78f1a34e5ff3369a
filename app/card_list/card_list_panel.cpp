/*
 * Builds the card list half of the main window: three filter fields, the view selector with
 * matching tabs, the group selector, the card grid with its position line, and the person's-cards
 * grid with its info line. connectCardList must run once after construction: it attaches the
 * CardDatabase's models, delegates, headers and every signal, and creates the automatic search.
 * Searches run through btGetClick, which writes the controls into the database's list controls and
 * reloads through reloadCardList. Every reload and re-read runs under m_listReloading, which makes
 * the grids' selection handlers ignore the row changes it causes.
 */
#include "app/card_list/card_list_panel.h"

#include "app/card_editor/card_editor_dialog.h"
#include "app/card_list/card_grid_delegate.h"
#include "app/card_list/card_list_logic.h"
#include "app/card_list/drop_down_combo.h"
#include "app/card_list/period_dialog.h"
#include "app/card_view_widgets.h"
#include "app/commands/command_gate.h"
#include "app/frame_widgets.h"
#include "app/image_lists.h"
#include "app/settings/main_settings.h"
#include "database/card_database.h"
#include "database/card_list/card_grid_header.h"
#include "database/cards/record_operations.h"
#include "database/fields/card_fields.h"
#include "database/fields/field_rules.h"
#include "foundation/controls/form_controls.h"
#include "foundation/controls/panel_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/operation_guard.h"
#include "printing/engine/print_engine.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace vantix::app {

namespace {

// Dynamic property under which each filter combo keeps its binding hint; FilterColumn reads it
// back.
const char kFilterColumn[] = "filterColumn";
// Property set to true on combos bound to all fields, next to the style sheet that hides their
// drop-down button.
const char kSimpleStyle[] = "simpleStyle";
// Blue, used for the sorted column's title and for a filter label under the mouse.
const QColor kSortedTitle(0, 0, 255);
// Grey, the text colour of the archive group's item in the group selector.
const QColor kArchiveItem(128, 128, 128);

// Runs a function on a click of a widget that has no click signal.
class ClickFilter : public QObject
{
public:
    ClickFilter(QObject *parent, std::function<void()> clicked)
        : QObject(parent)
        , m_clicked(std::move(clicked))
    {}

protected:
    // Any button's release counts as a click, and the event still goes on, so the widget keeps its
    // own handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_clicked();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_clicked;
};

// Restores a flag however the block is left.
class FlagScope
{
public:
    // The old value is restored rather than false, so a nested scope on the same flag leaves it
    // true for the outer scope.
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

// Names are compared ignoring case; -1 when no column has the name.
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
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical;
    }
    // Falls back to column 0 when every section is hidden.
    return 0;
}

void SetGridRow(QTableView *grid, int row)
{
    QAbstractItemModel *model = grid->model();
    // No model, or a row outside the model, leaves the grid's current index as it is.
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

void SetLabelHover(QWidget *label, bool hover)
{
    label->setFont(LabelFont(label, hover));
    QPalette palette = label->palette();
    // Leaving the label takes the parent's current text colour rather than a stored one.
    palette.setColor(QPalette::WindowText,
                     hover ? kSortedTitle : label->parentWidget()->palette().color(QPalette::WindowText));
    label->setPalette(palette);
}

QString LabelledListValue(const QString &label, const QString &value)
{
    return QStringLiteral("%1: %2").arg(label, value);
}

} // namespace

CardListPanel::CardListPanel(database::CardDatabase &cards, MainSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_cards(cards)
    , m_settings(settings)
    , m_goneRetry(new QTimer(this))
{
    setObjectName(QStringLiteral("Panel1"));
    auto *left = new QVBoxLayout(this);
    left->setContentsMargins(4, 4, 2, 4);
    left->setSpacing(4);
    m_ui.paSearchRam = LayoutPanel(this, "paSearchRam");
    left->addWidget(m_ui.paSearchRam);
    auto *searchRow = new QHBoxLayout(m_ui.paSearchRam);
    searchRow->setContentsMargins(0, 0, 0, 0);
    m_ui.paSearch = LayoutPanel(m_ui.paSearchRam, "paSearch");
    searchRow->addWidget(m_ui.paSearch, 1);
    auto *search = new QVBoxLayout(m_ui.paSearch);
    search->setContentsMargins(0, 0, 0, 0);
    m_ui.paFilter = LayoutPanel(m_ui.paSearch, "paFilter");
    search->addWidget(m_ui.paFilter);
    auto *filters = new QGridLayout(m_ui.paFilter);
    filters->setContentsMargins(0, 0, 0, 0);
    const char *labelNames[] = {"plFilter1", "plFilter2", "plFilter3"};
    const char *comboNames[] = {"cbFilter1", "cbFilter2", "cbFilter3"};
    const QString labelCaptions[] = {QStringLiteral("Efternamn"), QStringLiteral("Förnamn"),
                                     QStringLiteral("Anställningsnr")};
    // Filter i takes grid column i, with its label in row 0 and its combo in row 1.
    for (int i = 0; i < 3; ++i) {
        m_ui.plFilter[i] = LayoutNamed(new TuvLabel(labelCaptions[i], m_ui.paFilter), labelNames[i]);
        m_ui.cbFilter[i] = LayoutNamed(new DropDownCombo(m_ui.paFilter), comboNames[i]);
        m_ui.cbFilter[i]->setEditable(true);
        m_ui.cbFilter[i]->setInsertPolicy(QComboBox::NoInsert);
        // With no completer and NoInsert, typed text stays a filter text and never becomes an
        // item; cbFilterDropDown fills the list when it drops down.
        m_ui.cbFilter[i]->setCompleter(nullptr);
        m_ui.plFilter[i]->setBuddy(m_ui.cbFilter[i]);
        filters->addWidget(m_ui.plFilter[i], 0, i);
        filters->addWidget(m_ui.cbFilter[i], 1, i);
    }
    auto *controls = new QHBoxLayout;
    search->addLayout(controls);
    m_ui.paSearchButtons = LayoutPanel(m_ui.paSearch, "paSearchButtons");
    auto *buttons = new QHBoxLayout(m_ui.paSearchButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_ui.btGet = LayoutToolButton(m_ui.paSearchButtons, "btGet", QStringLiteral("&Hämta"), ImageSearch);
    m_ui.btClear = LayoutToolButton(m_ui.paSearchButtons, "btClear", QStringLiteral("&Rensa"), ImageClear);
    buttons->addWidget(m_ui.btGet);
    buttons->addWidget(m_ui.btClear);
    controls->addWidget(m_ui.paSearchButtons);
    m_ui.paStatus = LayoutPanel(m_ui.paSearch, "paStatus");
    auto *status = new QHBoxLayout(m_ui.paStatus);
    status->setContentsMargins(0, 0, 0, 0);
    m_ui.laShow = LayoutNamed(new QLabel(QStringLiteral("Visa"), m_ui.paStatus), "laShow");
    m_ui.cbShow = LayoutNamed(new QComboBox(m_ui.paStatus), "cbShow");
    const QString views[] = {QStringLiteral("Allt"),
                             QStringLiteral("Kunder"),
                             QStringLiteral("Ansökningar"),
                             QStringLiteral("Ej klara för tillv."),
                             QStringLiteral("Klara för tillv."),
                             QStringLiteral("Tillverkade"),
                             QStringLiteral("Avslag"),
                             QStringLiteral("Spärrade"),
                             QStringLiteral("Makulerade")};
    // Each entry is the status image shown for the view at the same index in views.
    const int viewImages[] = {0, 0, 5, 2, 2, 1, 6, 3, 4};
    // "Ej klara" wears the not-done frame, as a card of status 0 in the grid.
    constexpr int kNotReadyView = 3;
    // The nine views are also the nine tabs, and the index becomes controls.view in btGetClick, so
    // views, viewImages and the tabs must stay in the same order.
    for (int i = 0; i < 9; ++i)
        m_ui.cbShow->addItem(i == kNotReadyView
                                 ? ListImageWithOverlay(ImageList::Status, viewImages[i], ImageList::StatusFrame, 1)
                                 : ListImage(ImageList::Status, viewImages[i]),
                             views[i]);
    status->addWidget(m_ui.laShow);
    status->addWidget(m_ui.cbShow);
    controls->addWidget(m_ui.paStatus);
    m_ui.paGroup = LayoutPanel(m_ui.paSearch, "paGroup");
    auto *group = new QHBoxLayout(m_ui.paGroup);
    group->setContentsMargins(0, 0, 0, 0);
    m_ui.laGroup = LayoutNamed(new QLabel(QStringLiteral("Grupp"), m_ui.paGroup), "laGroup");
    m_ui.cbGroup = LayoutNamed(new DropDownCombo(m_ui.paGroup), "cbGroup");
    m_ui.cbGroup->addItem(QStringLiteral("(Alla grupper)"));
    group->addWidget(m_ui.laGroup);
    group->addWidget(m_ui.cbGroup);
    // Hidden until UpdateGroupPanel finds the Group column shown.
    m_ui.paGroup->hide();
    controls->addWidget(m_ui.paGroup);
    controls->addStretch(1);
    m_ui.imProgLogo = LayoutNamed(new QLabel(m_ui.paSearchRam), "imProgLogo");
    m_ui.imProgLogo->setPixmap(QPixmap::fromImage(ProgramLogo(48)));
    searchRow->addWidget(m_ui.imProgLogo, 0, Qt::AlignTop);

    m_ui.TabControl1 = LayoutNamed(new QTabBar(this), "TabControl1");
    for (const char *tab : {"Allt", "Kunder", "Ansökan", "Ej klara", "Klara för tillv.", "Giltiga", "Avslag",
                            "Spärrade", "Makulerade"})
        m_ui.TabControl1->addTab(QString::fromUtf8(tab));
    m_ui.TabControl1->setExpanding(false);
    left->addWidget(m_ui.TabControl1);

    m_ui.listSplitter = LayoutNamed(new QSplitter(Qt::Vertical, this), "listSplitter");
    left->addWidget(m_ui.listSplitter, 1);
    auto *cardList = new QWidget(m_ui.listSplitter);
    auto *cardColumn = new QVBoxLayout(cardList);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    m_ui.DBGrid1 = Grid(cardList, "DBGrid1");
    m_ui.lvDS1 = InfoList(cardList, "lvDS1", 1);
    cardColumn->addWidget(m_ui.DBGrid1, 1);
    cardColumn->addWidget(m_ui.lvDS1);
    m_ui.paPersonCardList = LayoutPanel(m_ui.listSplitter, "paPersonCardList");
    auto *personColumn = new QVBoxLayout(m_ui.paPersonCardList);
    personColumn->setContentsMargins(0, 0, 0, 0);
    personColumn->setSpacing(0);
    m_ui.DBGrid2 = Grid(m_ui.paPersonCardList, "DBGrid2");
    m_ui.lvDS2 = InfoList(m_ui.paPersonCardList, "lvDS2", 6);
    personColumn->addWidget(m_ui.lvDS2);
    personColumn->addWidget(m_ui.DBGrid2, 1);
    // The card grid takes any extra height; the person's-cards panel keeps its size.
    m_ui.listSplitter->setStretchFactor(0, 1);
    m_ui.listSplitter->setStretchFactor(1, 0);

    m_ui.tiWaitFilter = LayoutNamed(new QTimer(this), "tiWaitFilter");
    // TimerSearchDelay::restart starts the timer with its own time, which replaces this interval.
    m_ui.tiWaitFilter->setInterval(400);
}

CardListPanel::~CardListPanel() = default;

QSqlRecord CardListPanel::mainListRecord()
{
    auto &list = m_cards.cardList();
    const int row = m_cards.currentCardRow();
    // An empty list or a row outside the list gives an empty record.
    if (row < 0 || row >= list.rowCount())
        return {};
    return list.record(row);
}

// The window's focus decides: the panel's own focus child stays behind when
// the focus leaves the half.
QSqlRecord CardListPanel::GetSelectedCardDataSet()
{
    const QSqlRecord listed = mainListRecord();
    // The person's-cards grid counts only while it holds the window's focus widget.
    if (window()->focusWidget() != m_ui.DBGrid2)
        return listed;
    QSqlQueryModel &cards = m_cards.personCards();
    const int row = personCardRow();
    if (row < 0 || row >= cards.rowCount())
        return listed;
    const QSqlRecord person = cards.record(row);
    // A person's card other than the listed one is returned. When the CardIDs match, the main
    // list's record is returned.
    if (listed.isEmpty() || person.value(QStringLiteral("CardID")) != listed.value(QStringLiteral("CardID")))
        return person;
    return listed;
}

int CardListPanel::personCardRow() const
{
    // No current index counts as row 0; callers check it against the row count.
    const int row = m_ui.DBGrid2->currentIndex().isValid() ? m_ui.DBGrid2->currentIndex().row() : 0;
    return row;
}

// The main list's and the person's-cards list's positions.
void CardListPanel::showListPositions(qint64 allCards)
{
    const database::CardFields &fields = m_cards.fields();
    auto &list = m_cards.cardList();
    m_ui.lvDS1->clear();
    auto *position = new QTreeWidgetItem(m_ui.lvDS1);
    // A count that could not be read is not shown as a number.
    position->setText(0, QStringLiteral("%1 / %2 - %3")
                             .arg(list.rowCount() > 0 ? m_cards.currentCardRow() + 1 : 0)
                             .arg(list.rowCount())
                             .arg(allCards < 0 ? database::PagedTableModel::NotReadText()
                                               : QString::number(allCards)));

    QSqlQueryModel &cards = m_cards.personCards();
    const int row = personCardRow();
    // A row outside the person's cards gives an empty record, so each field below shows as "label:
    // ".
    const QSqlRecord record = row >= 0 && row < cards.rowCount() ? cards.record(row) : QSqlRecord();
    m_ui.lvDS2->clear();
    auto *card = new QTreeWidgetItem(m_ui.lvDS2);
    card->setText(0, QStringLiteral("%1 / %2").arg(cards.rowCount() > 0 ? row + 1 : 0).arg(cards.rowCount()));
    int column = 1;
    // Five fields fill columns 1 to 5 after the position column, the six columns
    // PersonCardsColumnWidths sizes.
    for (const char *name : {"User", "CardID", "Created", "Changed", "Printed"}) {
        const QString field = QLatin1String(name);
        const QVariant value = record.value(field);
        // Dates are written in the same formats as the grid delegate's.
        const QString text = value.typeId() == QMetaType::QDate
                                 ? value.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                             : value.typeId() == QMetaType::QDateTime
                                 ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 : value.toString();
        card->setText(column++, LabelledListValue(fields.GetFieldLabel(field), text));
    }
    fitInfoLists();
}

void CardListPanel::fitInfoLists()
{
    const int ds1 = m_ui.lvDS1->viewport()->width();
    QList<int> widths;
    for (int c = 0; c < m_ui.lvDS1->columnCount(); ++c)
        widths << m_ui.lvDS1->columnWidth(c);
    // The position column is set to 100, then FillLastColumn works out the widths against the
    // viewport's width.
    if (!widths.isEmpty())
        widths.front() = 100;
    widths = FillLastColumn(widths, ds1);
    for (int c = 0; c < widths.size(); ++c)
        m_ui.lvDS1->setColumnWidth(c, widths[c]);
    const std::array<int, 6> ds2 = PersonCardsColumnWidths(m_ui.lvDS2->viewport()->width());
    for (int c = 0; c < int(ds2.size()) && c < m_ui.lvDS2->columnCount(); ++c) {
        m_ui.lvDS2->setColumnWidth(c, ds2[std::size_t(c)]);
        // A width of 0 hides its column instead of leaving a zero-width column.
        m_ui.lvDS2->setColumnHidden(c, ds2[std::size_t(c)] == 0);
    }
}

void CardListPanel::personGridFocusChanged(bool focused)
{
    QPalette person = m_ui.DBGrid2->palette();
    QPalette cards = m_ui.DBGrid1->palette();
    const QColor window = palette().color(QPalette::Base);
    const QColor face = palette().color(QPalette::Button);
    // The grid with focus gets the base colour and the other one the button colour.
    person.setColor(QPalette::Base, focused ? window : face);
    cards.setColor(QPalette::Base, focused ? face : window);
    m_ui.DBGrid2->setPalette(person);
    m_ui.DBGrid1->setPalette(cards);
    // Losing focus puts the person's-cards grid back on the main list's card through
    // showCurrentListRow.
    if (!focused && m_cards.isOpen())
        showCurrentListRow();
}

bool CardListPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui.DBGrid2 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The window in front of the grid (a modal window, a menu) takes the
        // focus for a while: the grid keeps it, and the card chosen in it.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            personGridFocusChanged(event->type() == QEvent::FocusIn);
    } else if (event->type() == QEvent::Resize && (watched == m_ui.lvDS1 || watched == m_ui.lvDS2)) {
        // A resize of either info list refits its columns to the new width.
        fitInfoLists();
    } else if (event->type() == QEvent::WindowUnblocked && watched == m_watchedWindow) {
        // The last modal window in front of this one closed (a box over a
        // dialog leaves it blocked): what another workstation did meanwhile
        // shows, once the close has run its course.
        QTimer::singleShot(0, this, [this] {
            // Checked again on the next event-loop turn: nothing is read while another modal
            // window is up or while the list's readsRefused reports true.
            if (!QApplication::activeModalWidget() && !m_cards.cardList().readsRefused())
                readShownRowsAgain();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void CardListPanel::connectCardList(QMenu *filterMenu)
{
    // The models are set first: the selection models connected below belong to them.
    m_ui.DBGrid1->setModel(&m_cards.cardList());
    m_ui.DBGrid2->setModel(&m_cards.personCards());
    m_pmFilter = filterMenu;
    // A row outside the list gives an empty record, which the delegate paints the plain way.
    auto listRecord = [this](int row) -> QSqlRecord {
        auto &cards = m_cards.cardList();
        return row >= 0 && row < cards.rowCount() ? cards.record(row) : QSqlRecord();
    };
    auto personRecord = [this](int row) -> QSqlRecord {
        QSqlQueryModel &cards = m_cards.personCards();
        return row >= 0 && row < cards.rowCount() ? cards.record(row) : QSqlRecord();
    };
    auto options = [this] {
        return StatusCellOptions{m_settings.project.common.DeliveryEnabled,
                                 m_settings.project.common.InvoiceEnabled};
    };
    // The main grid passes the row callback twice, because a row's own record carries the photo
    // column.
    m_ui.DBGrid1->setItemDelegate(new CardGridDelegate(listRecord, listRecord, options, m_ui.DBGrid1));
    // The person's cards show the photo mark of the main list's row.
    m_ui.DBGrid2->setItemDelegate(new CardGridDelegate(
        personRecord, [this](int) { return mainListRecord(); }, options, m_ui.DBGrid2));
    for (QTableView *grid : {m_ui.DBGrid1, m_ui.DBGrid2}) {
        grid->setHorizontalHeader(new database::CardGridHeader(grid));
        // Movable sections let the user drag columns, which DBGrid1ColumnMoved keeps in check.
        grid->horizontalHeader()->setSectionsMovable(true);
    }

    // Scrolling: a new current row shows its person's cards and the card;
    // nothing fires while a reload runs.
    connect(m_ui.DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // A row that is already the database's current row is not shown again.
                if (m_listReloading || !current.isValid() || current.row() == m_cards.currentCardRow())
                    return;
                m_cards.setCurrentCardRow(current.row());
                showCurrentListRow();
            });
    connect(m_ui.DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_listReloading && current.isValid())
                    emit currentCardChanged();
            });

    // The list calls this handler to retry its reads, and the returned flag tells it whether the
    // retry is done.
    m_cards.cardList().setRetryHandler([this] { return retryShownReads(); });
    // What another workstation did while a modal window was in front shows
    // when it closes: Qt tells the window it blocked, once the last one goes.
    m_watchedWindow = window();
    m_watchedWindow->installEventFilter(this);
    // A page held that scrolls into view again is asked whether its cards
    // are still there.
    const auto rowsInView = [this] {
        QTableView *grid = m_ui.DBGrid1;
        const int first = grid->rowAt(0);
        const int last = grid->rowAt(std::max(0, grid->viewport()->height() - 1));
        // Below the last row, rowAt gives -1, and the list's last row then counts as the last one
        // in view.
        m_cards.cardList().setRowsInView(first, last >= 0 ? last : m_cards.cardList().rowCount() - 1);
    };
    connect(m_ui.DBGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, rowsInView);
    connect(m_ui.DBGrid1->verticalScrollBar(), &QScrollBar::rangeChanged, this, rowsInView);
    // New rows: the rows in view once the grid has laid them out.
    connect(&m_cards.cardList(), &QAbstractItemModel::modelReset, this, rowsInView, Qt::QueuedConnection);
    // Found as a page is read, perhaps while the grid paints: taken out after.
    m_goneRetry->setSingleShot(true);
    // The timer restarts removeGoneCards after a held attempt; one shot per attempt.
    m_goneRetry->setInterval(kGoneRetryMilliseconds);
    connect(m_goneRetry, &QTimer::timeout, this, &CardListPanel::removeGoneCards);
    connect(&m_cards.cardList(), &database::KeyedPageModel::rowsGone, this, &CardListPanel::removeGoneCards,
            Qt::QueuedConnection);

    connect(m_ui.btGet, &QToolButton::clicked, this, &CardListPanel::btGetClick);
    connect(m_ui.btClear, &QToolButton::clicked, this, &CardListPanel::btClearClick);
    // Must run before any text is typed: the textEdited handlers call m_autoSearch, which
    // setSearchDelay creates.
    setSearchDelay(std::make_unique<TimerSearchDelay>(m_ui.tiWaitFilter));
    for (int i = 0; i < 3; ++i) {
        auto *combo = static_cast<DropDownCombo *>(m_ui.cbFilter[std::size_t(i)]);
        combo->beforeDropDown = [this, i] { return cbFilterDropDown(i); };
        connect(combo->lineEdit(), &QLineEdit::returnPressed, this, [this, combo] {
            // activated searches only while listShown is set, so clearing it here keeps one Enter
            // to one search.
            combo->listShown = false;
            btGetClick();
        });
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_autoSearch->textTyped(); });
        // A value chosen from the list searches at once.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            // std::exchange reads and clears listShown together, so only a choice made from a
            // shown list searches, and only once.
            if (std::exchange(combo->listShown, false))
                btGetClick();
        });
        TuvLabel *label = m_ui.plFilter[std::size_t(i)];
        label->installEventFilter(new ClickFilter(label, [this, i] { plFilterClick(i); }));
        connect(label, &TuvLabel::mouseEnter, this, [](TuvLabel *sender) { SetLabelHover(sender, true); });
        connect(label, &TuvLabel::mouseLeave, this, [](TuvLabel *sender) { SetLabelHover(sender, false); });
    }
    connect(m_pmFilter, &QMenu::triggered, this, [this](QAction *item) {
        // Actions without data, such as the Period submenu's own action, do nothing; the
        // all-fields item carries an empty string, which is valid data and binds the filter to all
        // fields.
        if (item->data().isValid())
            SetFilterColumn(m_filterMenuFilter, item->data().toString());
    });
    connect(m_pmFilter, &QMenu::aboutToHide, this,
            [this] { SetLabelHover(m_ui.plFilter[std::size_t(m_filterMenuFilter)], false); });

    connect(m_ui.cbShow, &QComboBox::activated, this, [this](int index) {
        // The tab change is kept silent so that currentChanged does not search a second time.
        const QSignalBlocker quiet(m_ui.TabControl1);
        m_ui.TabControl1->setCurrentIndex(index);
        btGetClick();
    });
    connect(m_ui.TabControl1, &QTabBar::currentChanged, this, [this](int index) {
        // setCurrentIndex does not emit activated, so this path runs one search as well.
        m_ui.cbShow->setCurrentIndex(index);
        btGetClick();
    });
    // The group list is filled when it first drops down, not when the panel is built.
    static_cast<DropDownCombo *>(m_ui.cbGroup)->beforeDropDown = [this] { return cbGroupDropDown(); };
    connect(m_ui.cbGroup, &QComboBox::activated, this, &CardListPanel::btGetClick);

    connect(m_ui.DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CardListPanel::DBGrid1TitleClick);
    connect(m_ui.DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this,
            &CardListPanel::DBGrid1ColumnMoved);
    m_ui.DBGrid2->installEventFilter(this);
    m_ui.lvDS1->installEventFilter(this);
    m_ui.lvDS2->installEventFilter(this);
}

void CardListPanel::setSearchDelay(std::unique_ptr<SearchDelay> delay)
{
    // The enabled flag carries over. The old AutoSearch goes first because it holds a reference to
    // the old delay, which is destroyed on the next line.
    const bool enabled = m_autoSearch && m_autoSearch->enabled;
    m_autoSearch.reset();
    m_searchDelay = std::move(delay);
    m_autoSearch = std::make_unique<AutoSearch>(*m_searchDelay, [this] { btGetClick(); });
    m_autoSearch->enabled = enabled;
}

void CardListPanel::reloadCardList(const std::function<void()> &reload)
{
    database::CardFields &fields = m_cards.fields();
    {
        FlagScope quiet(m_listReloading);
        // Widths the user dragged are kept for the reopened list.
        if (m_ui.DBGrid1->model() && m_ui.DBGrid1->model()->columnCount() > 1)
            fields.SaveGridColumnWidths(m_ui.DBGrid1);
        // The sort text is saved before the reload and written back after SetupGridColumns, so the
        // list keeps the sort it had, whatever those two calls do with it.
        const QString sort = fields.sortText;
        // The info line's count of all cards is taken anew with the list:
        // an import, an emptied database or another workstation's delete
        // changed it without this program's row operations.
        database::InvalidateRowCountCache();
        reload();
        fields.SetupGridColumns(m_ui.DBGrid1);
        fields.sortText = sort;
        SetGridRow(m_ui.DBGrid1, m_cards.currentCardRow());
    }
    // Runs after the flag is restored; it sets the flag again itself and then announces the
    // current card.
    showCurrentListRow();
    HighlightSortColumn();
}

void CardListPanel::showCurrentListRow()
{
    auto &list = m_cards.cardList();
    const int row = m_cards.currentCardRow();
    qint64 cardId = -1;
    {
        FlagScope quiet(m_listReloading);
        if (row >= 0 && row < list.rowCount()) {
            if (m_ui.DBGrid1->currentIndex().row() != row)
                SetGridRow(m_ui.DBGrid1, row);
            cardId = list.record(row).value(QStringLiteral("CardID")).toLongLong();
        }
        m_cards.ShowCurrentPersonCards();
        m_cards.fields().SetupGridColumns(m_ui.DBGrid2);
        // The person's cards stand on the list's card.
        QSqlQueryModel &cards = m_cards.personCards();
        // When the list's card is not among the person's cards, row 0 is used; if it appears
        // twice, the last match wins.
        int personRow = 0;
        for (int r = 0; r < cards.rowCount(); ++r)
            if (cards.record(r).value(QStringLiteral("CardID")).toLongLong() == cardId)
                personRow = r;
        SetGridRow(m_ui.DBGrid2, personRow);
    }
    emit currentCardChanged();
}

// The search: the card to stay on is the one the editor asked for, else
// the current one; then the list is reopened from the controls.
void CardListPanel::btGetClick()
{
    // Nothing happens while CommandAllowed or CardsReadyForCommand refuses; the pending automatic
    // search then stays.
    if (!CommandAllowed() || !CardsReadyForCommand(m_cards))
        return;
    // The pending automatic search is dropped, since this search runs now.
    m_autoSearch->searchStarted();
    auto &list = m_cards.cardList();
    const int current = m_cards.currentCardRow();
    qint64 select = -1;
    // Example: the current row's card is 17; with CardToSelect at -1 the search stays on 17, and
    // with 42 it goes to 42. An empty list still honours 42. CardToSelect is reset so that it
    // counts only once.
    if (list.rowCount() > 0 && current >= 0 && current < list.rowCount() &&
        list.record(current).indexOf(QStringLiteral("CardID")) >= 0)
        select = CardToSelect() != -1 ? CardToSelect()
                                      : list.record(current).value(QStringLiteral("CardID")).toLongLong();
    else if (CardToSelect() != -1)
        select = CardToSelect();
    CardToSelect() = -1;

    database::CardDatabase::CardListControls &controls = m_cards.listControls;
    // An index of -1 (nothing chosen) is stored as 0.
    controls.view = qMax(0, m_ui.cbShow->currentIndex());
    controls.groupIndex = qMax(0, m_ui.cbGroup->currentIndex());
    controls.groupText = controls.groupIndex > 0 ? m_ui.cbGroup->currentText() : QString();
    controls.filters.clear();
    for (int i = 0; i < 3; ++i)
        controls.filters.push_back({FilterColumn(i), m_ui.cbFilter[std::size_t(i)]->currentText()});
    // A list that could not be read keeps its rows and its current row.
    const bool shown = m_shownSearch && m_shownSearchOn.refersTo(m_cards.connection());
    bool read = false;
    reloadCardList([this, select, current, shown, &read] {
        read = m_cards.RefreshCardList();
        // A failed read after a shown search leaves the current row alone; the controls go back to
        // that search further down.
        if (!read && shown)
            return;
        // A card that is gone leaves the first row current.
        if (select < 0 || !m_cards.LocateCard(QStringLiteral("CardID"), QString::number(select)))
            m_cards.setCurrentCardRow(select < 0 && current < m_cards.cardList().rowCount() ? qMax(0, current)
                                                                                            : 0);
    });
    // Only a list that was read becomes the shown search, together with its connection.
    if (read) {
        m_shownSearch = controls;
        m_shownSearchOn = m_cards.connection();
    } else if (shown) {
        showSearchOfList(*m_shownSearch);
    }
}

void CardListPanel::showSearchOfList(const database::CardDatabase::CardListControls &shown)
{
    m_cards.listControls = shown;
    for (int i = 0; i < 3 && i < int(shown.filters.size()); ++i) {
        const database::FilterControl &filter = shown.filters[std::size_t(i)];
        // SetFilterColumn runs only when the binding differs, because it empties plain combos and
        // moves the focus.
        if (FilterColumn(i) != filter.hint)
            SetFilterColumn(i, filter.hint);
        m_ui.cbFilter[std::size_t(i)]->setEditText(filter.text);
    }
    // Signals are blocked so that putting the controls back does not start another search.
    const QSignalBlocker quietShow(m_ui.cbShow);
    const QSignalBlocker quietTabs(m_ui.TabControl1);
    const QSignalBlocker quietGroup(m_ui.cbGroup);
    m_ui.cbShow->setCurrentIndex(shown.view);
    m_ui.TabControl1->setCurrentIndex(shown.view);
    // The group is found by its text; a text no longer listed gives -1, and "all groups" is
    // chosen.
    const int group = shown.groupIndex > 0 ? m_ui.cbGroup->findText(shown.groupText) : 0;
    m_ui.cbGroup->setCurrentIndex(qMax(0, group));
}

database::ShownCardReads::ShownRows CardListPanel::shownRows() const
{
    database::ShownCardReads::ShownRows shown;
    shown.currentRow = m_cards.currentCardRow();
    const QTableView *grid = m_ui.DBGrid1;
    shown.firstOnScreen = grid->rowAt(0);
    // rowAt gives -1 where the viewport extends past the last row.
    shown.lastOnScreen = grid->rowAt(std::max(0, grid->viewport()->height() - 1));
    // The card chosen in the person's cards, the one the commands act on.
    const QSqlQueryModel &cards = m_cards.personCards();
    const int row = personCardRow();
    // chosenCard keeps its default when no person's card is current.
    if (row >= 0 && row < cards.rowCount())
        shown.chosenCard = cards.record(row).value(QStringLiteral("CardID")).toLongLong();
    return shown;
}

bool CardListPanel::retryShownReads()
{
    // Not behind a command that runs or a window in front: the next retry.
    const bool held = !m_cards.isOpen() || m_listReloading || OperationRunning() ||
                      QApplication::activeModalWidget() || printing::Engine().busy;
    // While the lock lasted other workstations may have changed or deleted
    // the cards shown: their rows are read again with the current card.
    database::ShownCardReads::ShownAgain again;
    {
        // The reads run under the flag, so the row changes they cause do not fire the selection
        // handlers.
        FlagScope quiet(m_listReloading);
        again = m_cards.RetryShownReads(shownRows(), held);
    }
    showShownAgain(again);
    // done goes back to the list's retry handler as the result.
    return again.done;
}

void CardListPanel::readShownRowsAgain()
{
    // Skipped while a command or print job runs or a reload is under way; the WindowUnblocked
    // handler checked for modal windows before calling.
    if (!m_cards.isOpen() || m_listReloading || OperationRunning() || printing::Engine().busy)
        return;
    // The list knows no lock here: beside one, the short wait, and the
    // list's retry reads them once it goes.
    database::ShownCardReads::ShownAgain again;
    {
        FlagScope quiet(m_listReloading);
        again = m_cards.ReadShownRowsAgain(shownRows(), true);
    }
    showShownAgain(again);
}

void CardListPanel::showShownAgain(const database::ShownCardReads::ShownAgain &again)
{
    // Nothing read leaves the grids alone and emits nothing.
    if (!again.read)
        return;
    {
        FlagScope quiet(m_listReloading);
        SetGridRow(m_ui.DBGrid1, m_cards.currentCardRow());
        m_cards.fields().SetupGridColumns(m_ui.DBGrid2);
        SetGridRow(m_ui.DBGrid2, again.personRow);
    }
    // Tells the window which card to show after the re-read.
    emit cardShown(again.showing);
}

void CardListPanel::removeGoneCards()
{
    // Nothing to remove while the database is closed or no key is marked gone.
    if (!m_cards.isOpen() || m_cards.cardList().goneKeys().isEmpty())
        return;
    // Rows do not go from under a command or a window in front: soon after.
    if (m_listReloading || OperationRunning() || QApplication::activeModalWidget() || printing::Engine().busy) {
        // The single-shot timer calls this method again later, and it checks everything anew.
        m_goneRetry->start();
        return;
    }
    bool currentGone = false;
    {
        FlagScope quiet(m_listReloading);
        // RemoveGoneCards reports whether the current card was among those removed.
        currentGone = m_cards.RemoveGoneCards();
        SetGridRow(m_ui.DBGrid1, m_cards.currentCardRow());
    }
    // A gone current card means a new current row, shown in full; otherwise only the position line
    // is refreshed with CountBesideRemoval's count.
    if (currentGone)
        showCurrentListRow();
    else
        showListPositions(m_cards.CountBesideRemoval());
}

void CardListPanel::RequeryKeepingPosition()
{
    if (!m_cards.isOpen())
        return;
    auto &list = m_cards.cardList();
    const int current = m_cards.currentCardRow();
    // -1 when no row is current, which makes the reload keep the row number instead of the card.
    const qint64 cardId = current >= 0 && current < list.rowCount()
                              ? list.record(current).value(QStringLiteral("CardID")).toLongLong()
                              : -1;
    reloadCardList([this, cardId, current] {
        m_cards.RefreshCardList();
        // A card that is no longer found keeps the row number while it is still in the list, else
        // row 0.
        if (cardId < 0 || !m_cards.LocateCard(QStringLiteral("CardID"), QString::number(cardId)))
            m_cards.setCurrentCardRow(current < m_cards.cardList().rowCount() ? qMax(0, current) : 0);
    });
}

void CardListPanel::LetGoOfShownCards()
{
    // Widths the user dragged are kept for the next list.
    if (m_ui.DBGrid1->model() && m_ui.DBGrid1->model()->columnCount() > 1)
        m_cards.fields().SaveGridColumnWidths(m_ui.DBGrid1);
    {
        FlagScope quiet(m_listReloading);
        m_cards.LetGoOfShownCards();
    }
    // Forgetting the shown search means the next failed read has no controls to put back.
    m_shownSearch.reset();
    m_shownSearchOn = nullptr;
    m_ui.lvDS1->clear();
    m_ui.lvDS2->clear();
    // The groups were read under the rules before; the chosen one stays
    // chosen, the others are read again when the list is opened.
    QComboBox *combo = m_ui.cbGroup;
    const QSignalBlocker quiet(combo);
    const int chosen = combo->currentIndex();
    const QString chosenText = chosen > 0 ? combo->itemText(chosen) : QString();
    const QVariant chosenColour = chosen > 0 ? combo->itemData(chosen, Qt::ForegroundRole) : QVariant();
    // Every item but the first ("all groups") goes. The chosen group is added back as item 1 with
    // its colour, so an archive item stays grey.
    while (combo->count() > 1)
        combo->removeItem(combo->count() - 1);
    if (!chosenText.isEmpty()) {
        combo->addItem(chosenText);
        combo->setItemData(1, chosenColour, Qt::ForegroundRole);
    }
    combo->setCurrentIndex(chosenText.isEmpty() ? 0 : 1);
    // The next drop-down reads the groups again.
    m_groupListFilled = false;
}

void CardListPanel::btClearClick()
{
    // Only the texts are cleared; the filters keep their column bindings.
    for (QComboBox *combo : m_ui.cbFilter)
        combo->setEditText(QString());
    btGetClick();
}

// Binds a filter field to its column: "" all fields (a plain edit field),
// a column, or "Period:" and a date column; "-1" renews the label only.
void CardListPanel::SetFilterColumn(int filter, const QString &column)
{
    // Only filters 0 to 2 exist; any other index is ignored.
    if (filter < 0 || filter > 2)
        return;
    QComboBox *combo = m_ui.cbFilter[std::size_t(filter)];
    // "-1" keeps the stored binding, so only the caption and style are renewed.
    if (column != QLatin1String("-1"))
        combo->setProperty(kFilterColumn, column);
    const QString hint = FilterColumn(filter);
    QString caption;
    switch (FilterBindingOf(hint)) {
    case FilterBindingKind::AllFields:
        caption = QStringLiteral("Alla fält");
        // The menu's own all-fields text wins once the menu has been built.
        for (QAction *item : m_pmFilter->actions())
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
    m_ui.plFilter[std::size_t(filter)]->setText(StripAccelerators(caption));
    const bool simple = FilterBindingOf(hint) == FilterBindingKind::AllFields;
    combo->setProperty(kSimpleStyle, simple);
    // All fields have no list to drop down: no button either.
    combo->setStyleSheet(simple ? QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }")
                                : QString());
    if (simple) {
        // A plain field loses its list items but keeps the text typed.
        const QString text = combo->currentText();
        combo->clear();
        combo->setEditText(text);
    }
    // Only once the window shows.
    if (window()->isVisible())
        combo->setFocus();
}

QString CardListPanel::FilterColumn(int filter) const
{
    if (filter < 0 || filter > 2)
        return {};
    return m_ui.cbFilter[std::size_t(filter)]->property(kFilterColumn).toString();
}

bool CardListPanel::cbFilterDropDown(int filter)
{
    // The return value lets the list drop down (true) or keeps it closed (false).
    const QString hint = FilterColumn(filter);
    QComboBox *combo = m_ui.cbFilter[std::size_t(filter)];
    switch (FilterBindingOf(hint)) {
    case FilterBindingKind::AllFields:
        return false;
    case FilterBindingKind::Period:
        // A period binding opens the period dialog instead of a list.
        PickFilterPeriod(filter);
        return false;
    case FilterBindingKind::Column:
        break;
    }
    const QString text = combo->currentText();
    const QSignalBlocker quiet(combo);
    // A hidden-content column drops down an empty list, so its values never show.
    if (database::IsHiddenContentField(hint)) {
        combo->clear();
        combo->setEditText(text);
        return true;
    }
    // With the database closed, the list drops down as it was.
    if (!m_cards.isOpen())
        return true;
    std::vector<database::FilterControl> filters;
    // The where clause is built from all three filters' bindings and texts, together with this
    // filter's index.
    for (int i = 0; i < 3; ++i)
        filters.push_back({FilterColumn(i), m_ui.cbFilter[std::size_t(i)]->currentText()});
    // GetDistinctValues adds the user's restriction itself.
    const database::SqlFragment where = database::BuildFilterComboWhere(
        m_cards.dataNames(), m_cards.VisibleCardColumns(), filters, filter, database::SqlFragment());
    // A where clause that could not be built leaves the list as it was.
    if (!where.ok())
        return true;
    const database::DistinctValues values = m_cards.GetDistinctValues(hint, where, true);
    if (!values.read) {
        // Told, and no empty list dropped down as if the column had none.
        ShowMessageBox(database::DistinctValuesNotReadText(m_cards.fields().GetFieldLabel(hint), values),
                       MbIconWarning, MbOk);
        return false;
    }
    combo->clear();
    combo->addItems(FilterDropDownItems(values.values));
    // Index -1 followed by the old text keeps the typed text and selects no item.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    return true;
}

void CardListPanel::PickFilterPeriod(int filter)
{
    QComboBox *combo = m_ui.cbFilter[std::size_t(filter)];
    // The popup closes before the dialog opens.
    combo->hidePopup();
    const PeriodText period = SplitPeriodText(combo->currentText());
    QString from = period.from;
    QString to = period.to;
    // Cancel leaves the text as it was; OK replaces the items with a single "from - to" item and
    // searches.
    if (!AskPeriod(from, to))
        return;
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(JoinPeriodText(from, to));
        combo->setCurrentIndex(0);
    }
    btGetClick();
}

// The column menu: "Alla fält", "Period" with the date columns, then one
// item per visible column; each item's data is the binding it gives.
void CardListPanel::BuildFilterMenu()
{
    QMenu *menu = m_pmFilter;
    // The skeleton is built once and found again by its submenu's object name.
    QMenu *period = menu->findChild<QMenu *>(QStringLiteral("miPeriod"));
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
    // The first four actions are the skeleton (all fields, separator, Period, separator);
    // everything after them is rebuilt on each call.
    for (int i = 4; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        // Deleted later rather than at once, after the menu has let go of them.
        items[i]->deleteLater();
    }
    period->clear();
    if (!m_cards.isOpen())
        return;
    const database::CardFields &fields = m_cards.fields();
    for (const QString &column : m_cards.VisibleCardColumns()) {
        // Status is never offered as a filter column.
        if (column.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0)
            continue;
        const QString label = fields.GetFieldLabel(column);
        menu->addAction(label)->setData(column);
        // DateTime columns also go to the Period submenu with the "Period:" prefix that
        // FilterBindingOf recognises.
        if (database::CardFields::GetCardFieldTypeName(*m_cards.connection(), column) ==
            QLatin1String("DateTime"))
            period->addAction(label)->setData(QStringLiteral("Period:") + column);
    }
}

void CardListPanel::plFilterClick(int filter)
{
    if (filter < 0 || filter > 2)
        return;
    // The first click builds the menu if nothing has built it yet.
    if (m_pmFilter->actions().isEmpty())
        BuildFilterMenu();
    // Remembers which filter the menu's choice binds, for the triggered and aboutToHide handlers.
    m_filterMenuFilter = filter;
    const QString hint = FilterColumn(filter);
    QMenu *period = m_pmFilter->findChild<QMenu *>(QStringLiteral("miPeriod"));
    // Clears the mark another filter's click may have left in the submenu.
    if (period)
        period->setDefaultAction(nullptr);
    QAction *marked = nullptr;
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
        for (QAction *item : m_pmFilter->actions())
            if (!item->menu() && !item->isSeparator() && item->data().toString() == hint) {
                marked = item;
                break;
            }
        break;
    case FilterBindingKind::AllFields:
        // Action 0 is the all-fields item.
        marked = m_pmFilter->actions().value(0);
        break;
    }
    m_pmFilter->setDefaultAction(marked);
    const TuvLabel *label = m_ui.plFilter[std::size_t(filter)];
    // The menu opens just below the label's left edge.
    m_pmFilter->popup(label->mapToGlobal(QPoint(0, label->height())));
}

// Groups are read again when a command may have changed them.
database::DistinctValues CardListPanel::FillGroupList()
{
    QComboBox *combo = m_ui.cbGroup;
    // The chosen group's text is restored after the rebuild; "all groups" counts as nothing
    // chosen.
    const QString selected = combo->currentIndex() > 0 ? combo->currentText() : QString();
    const database::DistinctValues values =
        m_cards.isOpen() ? m_cards.GetDistinctValues(QStringLiteral("Group"), database::SqlFragment(), true)
                         : database::DistinctValues();
    // Groups not read leave the list as it was, to be read when it opens.
    if (!values.read)
        return values;
    const GroupChoices choices = BuildGroupChoices(values.values, m_cards.archiveGroup);
    // Keeps item 0's current text; a combo with no items gets the translated default.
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
    // "Flytta kort" of the window's list menu offers the same groups.
    if (QMenu *move = window()->findChild<QMenu *>(QStringLiteral("miMoveCard"))) {
        const QList<QAction *> items = move->actions();
        // The move menu's first two actions stay; the group actions after them are rebuilt.
        for (int i = 2; i < items.size(); ++i) {
            move->removeAction(items[i]);
            items[i]->deleteLater();
        }
        for (int i = 0; i < choices.items.size(); ++i) {
            QAction *item = move->addAction(choices.items[i]);
            // The hint carries the plain archive name instead of the parenthesised item text.
            item->setData(choices.moveHints[i]);
            item->setCheckable(true);
        }
    }
    m_groupListFilled = true;
    return values;
}

bool CardListPanel::cbGroupDropDown()
{
    // Filled once until LetGoOfShownCards clears the flag.
    if (m_groupListFilled)
        return true;
    const QString shown = m_ui.cbGroup->currentText();
    const database::DistinctValues values = FillGroupList();
    if (!values.read) {
        ShowMessageBox(database::DistinctValuesNotReadText(m_cards.fields().GetFieldLabel(QStringLiteral("Group")),
                                                           values),
                       MbIconWarning, MbOk);
        return false;
    }
    const QSignalBlocker quiet(m_ui.cbGroup);
    // The text shown before the fill is chosen again; a text no longer listed gives index -1.
    m_ui.cbGroup->setCurrentIndex(m_ui.cbGroup->findText(shown));
    return true;
}

// The group selector shows while the column "Group" is shown.
void CardListPanel::UpdateGroupPanel()
{
    const bool shown = m_cards.fields().IsVisibleField(QStringLiteral("Group"));
    // isVisibleTo(paSearch) works while the window is hidden, and visibility changes only when it
    // differs.
    if (m_ui.paGroup->isVisibleTo(m_ui.paSearch) != shown)
        m_ui.paGroup->setVisible(shown);
}

void CardListPanel::HighlightSortColumn()
{
    QAbstractItemModel *model = m_ui.DBGrid1->model();
    if (!model)
        return;
    const QString sorted = m_cards.fields().GetSortField();
    for (int c = 0; c < model->columnCount(); ++c) {
        // An empty sort field marks no column.
        const bool isSorted =
            !sorted.isEmpty() && ColumnName(model, c).compare(sorted, Qt::CaseInsensitive) == 0;
        // An empty QVariant removes any colour an earlier sort left.
        model->setHeaderData(c, Qt::Horizontal, isSorted ? QVariant(kSortedTitle) : QVariant(),
                             Qt::ForegroundRole);
    }
}

void CardListPanel::DBGrid1TitleClick(int logicalColumn)
{
    QAbstractItemModel *model = m_ui.DBGrid1->model();
    if (!model || logicalColumn < 0 || logicalColumn >= model->columnCount())
        return;
    // The sort toggles on the clicked column, then the list reopens on the same card.
    m_cards.fields().ToggleSortColumn(ColumnName(model, logicalColumn));
    RequeryKeepingPosition();
}

// "Status" stays first; another move is made on the person's cards too.
// Qt sends no title click after a drag, so no click needs swallowing.
void CardListPanel::DBGrid1ColumnMoved(int logical, int oldVisual, int newVisual)
{
    // moveSection below emits sectionMoved again; the flag makes those nested calls return at
    // once.
    if (m_columnMoving)
        return;
    FlagScope moving(m_columnMoving);
    QHeaderView *header = m_ui.DBGrid1->horizontalHeader();
    const int status = ColumnOf(m_ui.DBGrid1->model(), QStringLiteral("Status"));
    if (status >= 0 && header->visualIndex(status) != 0) {
        // Status dragged away is moved back, and a column dropped before Status sends Status to
        // the front; a second check follows in case it is still not first.
        if (logical == status)
            header->moveSection(newVisual, oldVisual);
        else
            header->moveSection(header->visualIndex(status), 0);
        if (header->visualIndex(status) != 0)
            header->moveSection(header->visualIndex(status), 0);
        // A move that was undone is not copied to the person's cards.
        return;
    }
    QHeaderView *persons = m_ui.DBGrid2->horizontalHeader();
    // The move is copied only when both positions exist in the person's grid.
    if (oldVisual < persons->count() && newVisual < persons->count())
        persons->moveSection(oldVisual, newVisual);
}

} // namespace vantix::app

/*
 * Runs the invoicing basis window over the card database and project folder that
 * SetInvoicingContext stores for the whole unit. ShowInvoicingBasis builds the dialog, calls
 * openBasis (settings once per run, then the rows of "Nya", then the invoicing dates), runs it
 * modally and finally calls closeAndStore. Rows are marked through m_marks, which the model reads
 * through a pointer, by mouse clicks and by double clicks that mark equal values. The marked keys
 * feed printing, file export and MarkAsInvoiced. Column widths, fields, sort and printer live in
 * CurrentInvoiceSettings, which is shared with the rest of the unit.
 */
#include "exchange/invoicing/invoicing_dialog.h"

#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "exchange/invoicing/invoice_output.h"
#include "exchange/reports/report_runner.h"
#include "exchange/reports/report_small_dialogs.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"
#include "printing/print_buttons/print_button_editor.h"
#include "printing/engine/print_engine.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vantix::exchange {

namespace {

// The card database and project folder the unit works on; while cards is null, ShowInvoicingBasis
// opens nothing.
struct InvoicingContext
{
    database::CardDatabase *cards = nullptr;
    QString projectFolder;
};

// One instance for the program run, built on the first call and replaced whole by
// SetInvoicingContext.
InvoicingContext &context()
{
    static InvoicingContext c;
    return c;
}

// The columns of table "Data" as the catalogue lists them (name, field type, read-only flag);
// empty when there is no connection or no such table.
database::CardColumns dataColumns(database::CardDatabase &cards)
{
    database::CardColumns columns;
    if (cards.connection())
        if (const database::TableInfo *data = cards.connection()->catalogue().table(QStringLiteral("Data")))
            for (const database::ColumnInfo &c : data->columns)
                columns.push_back({c.name, c.fieldType, c.readOnly()});
    return columns;
}

// Splits a tab-separated list and drops empty items: "a\t\tb" gives two items and "" gives none.
QStringList tabItems(const QString &list)
{
    return list.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}

} // namespace

// Must run before ShowInvoicingBasis; both members are replaced together.
void SetInvoicingContext(database::CardDatabase *cards, const QString &projectFolder)
{
    context() = {cards, projectFolder};
}

// Builds the widgets only; nothing is read until openBasis.
InvoicingDialog::InvoicingDialog(database::CardDatabase &cards, QWidget *parent)
    : QDialog(parent)
    , m_cards(cards)
    , m_model(new InvoiceRowModel(this))
{
    setObjectName(QStringLiteral("dlgFakt"));
    setWindowTitle(QStringLiteral("Skapa fakturaunderlag"));
    resize(784, 452);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *showLabel = new QLabel(QStringLiteral("Visa"), this);
    showLabel->setObjectName(QStringLiteral("laShow"));
    cbShow = new QComboBox(this);
    cbShow->setObjectName(QStringLiteral("cbShow"));
    btSettings = new QToolButton(this);
    btSettings->setObjectName(QStringLiteral("btSettings"));
    btSettings->setText(QStringLiteral("Inställningar"));
    btSettings->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(btSettings);
    QAction *printer = menu->addAction(QStringLiteral("Utskrift..."));
    printer->setObjectName(QStringLiteral("miPrinter"));
    QAction *fields = menu->addAction(QStringLiteral("Datafält..."));
    fields->setObjectName(QStringLiteral("miFields"));
    QAction *sort = menu->addAction(QStringLiteral("Sortering..."));
    sort->setObjectName(QStringLiteral("miSort"));
    btSettings->setMenu(menu);
    {
        // The menu's arrow is drawn inside the button at its right, where
        // the centred text would run into it: room for it on either side.
        QStyleOptionToolButton option;
        option.initFrom(btSettings);
        option.features = QStyleOptionToolButton::HasMenu;
        const int arrow = btSettings->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, btSettings);
        // For example, a hint of 90 px and a 12 px indicator give a minimum width of 114 px.
        btSettings->setMinimumWidth(btSettings->sizeHint().width() + 2 * arrow);
    }
    top->addWidget(showLabel);
    top->addWidget(cbShow, 1);
    top->addWidget(btSettings);
    layout->addLayout(top);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model reads the marks through this pointer, so they are set before the view sees the
    // model; the dialog owns m_marks.
    m_model->setMarks(&m_marks);
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Marking is kept in m_marks and handled in eventFilter, so the view's own selection and focus
    // stay out of it.
    DBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    DBGrid1->setFocusPolicy(Qt::NoFocus);
    // Mouse and wheel events arrive at the viewport, not at the table view, so the filter is
    // installed there.
    DBGrid1->viewport()->installEventFilter(this);
    layout->addWidget(DBGrid1, 1);
    lvDS1 = new QLabel(this);
    lvDS1->setObjectName(QStringLiteral("lvDS1"));
    layout->addWidget(lvDS1);
    auto *bottom = new QHBoxLayout;
    // Auto-default is off on every button so that Enter reaches only btPrint, the default set
    // below.
    auto button = [&](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    btMarkAll = button("btMarkAll", "Markera alla");
    btMarkNone = button("btMarkNone", "Markera ingen");
    bottom->addStretch();
    btInvoiced = button("btInvoiced", "Ange som fakturerade");
    btPrint = button("btPrint", "Skriv ut");
    btPrint->setDefault(true);
    btClose = button("btClose", "Stäng");
    layout->addLayout(bottom);
    // After a double click it keeps m_doubleClicked set for 500 ms, so the release that ends the
    // double click toggles no mark.
    timNoClick = new QTimer(this);
    timNoClick->setObjectName(QStringLiteral("timNoClick"));
    timNoClick->setInterval(500);
    timNoClick->setSingleShot(true);
    TranslateForm(this, {}, true);

    connect(timNoClick, &QTimer::timeout, this, [this] { m_doubleClicked = false; });
    connect(cbShow, &QComboBox::activated, this, &InvoicingDialog::changeView);
    // Each mark change snapshots the bits first, so showMarksChanged repaints only the rows whose
    // marks changed.
    connect(btMarkAll, &QPushButton::clicked, this, [this] {
        const database::RowMarks::Bits before = m_marks.bits();
        m_marks.markAll();
        showMarksChanged(before);
    });
    connect(btMarkNone, &QPushButton::clicked, this, [this] {
        const database::RowMarks::Bits before = m_marks.bits();
        m_marks.clear();
        showMarksChanged(before);
    });
    connect(btInvoiced, &QPushButton::clicked, this, &InvoicingDialog::markAsInvoiced);
    connect(btPrint, &QPushButton::clicked, this, &InvoicingDialog::printClicked);
    // Accepting only closes the window; ShowInvoicingBasis stores the settings after exec returns.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(printer, &QAction::triggered, this, &InvoicingDialog::choosePrinter);
    connect(fields, &QAction::triggered, this, &InvoicingDialog::chooseFields);
    connect(sort, &QAction::triggered, this, &InvoicingDialog::chooseSort);
}

// The combo's text is the view passed to BuildInvoiceQuery; index 0 is always NewInvoicesView.
QString InvoicingDialog::view() const
{
    return cbShow->currentText();
}

// "name=label" items for the visible, editable fields of "Data", used for titles, print labels and
// the sort dialog.
QStringList InvoicingDialog::fieldLabels() const
{
    return tabItems(m_cards.fields().ListVisibleEditableFields(dataColumns(m_cards), true));
}

// Returns false with the message in *failure and shows nothing itself. The loaded flag is set only
// after a good read, so a failed read is tried again at the next opening.
bool InvoicingDialog::openBasis(QString *failure)
{
    // One read after another, each only when the one before was read: a
    // lock held elsewhere costs the opening one wait, not one a statement.
    if (!InvoiceSettingsLoaded() && m_cards.connection()) {
        QSqlError error;
        InvoiceSettings read = ReadInvoiceSettings(*m_cards.connection(), &error);
        if (error.isValid()) {
            if (failure)
                *failure = InvoiceReadFailureText(*m_cards.connection(), error, {});
            return false;
        }
        CurrentInvoiceSettings() = std::move(read);
        InvoiceSettingsLoaded() = true;
    }
    // Added before refreshQuery, because view() reads the combo's current text.
    cbShow->addItem(NewInvoicesView());
    cbShow->setCurrentIndex(0);
    // The index whose rows the grid holds; changeView returns the combo to it when a view cannot
    // be read.
    m_shownView = 0;
    // WriteInvoiceSettings compares the field list with this one and stores it empty when they are
    // equal.
    m_defaultFields = tabItems(m_cards.fields().ListVisibleEditableFields(dataColumns(m_cards), false));
    // An empty stored list stands for the default list.
    if (CurrentInvoiceSettings().fields.isEmpty())
        CurrentInvoiceSettings().fields = m_defaultFields;
    // The buttons depend on the printer setting and on the view index, which are both known by
    // now.
    updateActionButtons();
    if (!refreshQuery(failure))
        return false;
    // The dates cards were invoiced on follow "Nya"; dates that cannot be
    // read are told as such, as the rows are.
    QSqlError datesError;
    const std::optional<QStringList> views = InvoiceViews(m_cards, &datesError);
    if (!views) {
        if (failure)
            *failure = InvoiceReadFailureText(*m_cards.connection(), datesError, {});
        return false;
    }
    // mid(1) skips the first item, "Nya", which is already in the combo.
    cbShow->addItems(views->mid(1));
    // Every row starts marked when the basis opens.
    const database::RowMarks::Bits before = m_marks.bits();
    m_marks.markAll();
    showMarksChanged(before);
    return true;
}

// keepWidths runs first so that the widths written are those of the grid as it was closed; the
// write's result is not checked.
void InvoicingDialog::closeAndStore()
{
    keepWidths();
    if (m_cards.connection())
        WriteInvoiceSettings(*m_cards.connection(), CurrentInvoiceSettings(), m_defaultFields);
}

// With no printer chosen, Print is hidden, and marking is offered directly, but only for "Nya".
// With a printer chosen, marking is offered after printing instead (printClicked).
void InvoicingDialog::updateActionButtons()
{
    const bool printer = !GetPropValue(QStringLiteral("Printer"), CurrentInvoiceSettings().printerSettings).isEmpty();
    btPrint->setVisible(printer);
    btInvoiced->setVisible(!printer && cbShow->currentIndex() == 0);
}

// Rebuilds fieldWidths as "name=width" for the model's columns, so widths of columns the model no
// longer holds are dropped. Example: Name laid out at 120 px gives "Name=120". With no columns,
// the stored list is left unchanged.
void InvoicingDialog::keepWidths()
{
    const QStringList columns = m_model->columnNames();
    if (columns.isEmpty())
        return;
    QStringList widths;
    for (int column = 0; column < columns.size(); ++column) {
        // A column never laid out keeps the width stored for it.
        if (m_pendingWidths.contains(columns[column], Qt::CaseInsensitive)) {
            for (const QString &item : CurrentInvoiceSettings().fieldWidths)
                if (item.section(QLatin1Char('='), 0, 0).compare(columns[column], Qt::CaseInsensitive) == 0)
                    widths << item;
            continue;
        }
        widths << columns[column] + QLatin1Char('=') +
                      QString::number(DBGrid1->horizontalHeader()->sectionSize(column));
    }
    CurrentInvoiceSettings().fieldWidths = widths;
}

// Returns false only when the rows could not be read; the message then goes to *readFailure, or is
// shown when that is null. A query that cannot be built empties the grid, warns and returns true.
bool InvoicingDialog::refreshQuery(QString *readFailure)
{
    // The widths of the old columns are kept before the new columns replace them.
    keepWidths();
    InvoiceSettings &s = CurrentInvoiceSettings();
    const InvoiceColumns columns = InvoiceQueryColumns(m_cards, s.fields);
    QString error;
    const auto query = BuildInvoiceQuery(m_cards, columns, view(), s.sort, InvoiceDeliveryEnabled(), &error);
    if (!query) {
        // Set before fillGrid, which reads the hidden list from m_columns.
        m_columns = columns;
        m_model->clear();
        fillGrid();
        showMarkCount();
        ShowMessage({ApplicationTitle(), error, MbIconWarning});
        return true;
    }
    // A grid that shows rows keeps them, their marks and its columns when
    // the new ones cannot be read (another workstation's lock, a lost
    // server): the new keys are read before anything is let go.
    const bool shown = m_model->isOpen();
    // On failure, a grid that was open still holds its old rows and marks.
    if (!m_model->setQuery(*m_cards.connection(), *query)) {
        const QString told = shown ? InvoiceNotReadAgainText(*m_cards.connection(), m_model->queryError())
                                   : InvoiceReadFailureText(*m_cards.connection(), m_model->queryError(), {});
        // A grid that showed nothing has nothing to keep, so it takes the new column list.
        if (!shown) {
            m_columns = columns;
            fillGrid();
        }
        showMarkCount();
        if (readFailure)
            *readFailure = told;
        else
            ShowMessage({ApplicationTitle(), told, MbIconWarning});
        return false;
    }
    m_columns = columns;
    // The marks followed the keys of the new rows in the model.
    fillGrid();
    showMarkCount();
    return true;
}

// On success, the new view's rows all start marked; on failure, the combo returns to the view
// still shown.
void InvoicingDialog::changeView()
{
    QString told;
    if (!refreshQuery(&told)) {
        // The view shown is the one whose rows the grid holds.
        cbShow->setCurrentIndex(m_shownView);
        updateActionButtons();
        ShowMessage({ApplicationTitle(), told, MbIconWarning});
        return;
    }
    m_shownView = cbShow->currentIndex();
    updateActionButtons();
    const database::RowMarks::Bits before = m_marks.bits();
    m_marks.markAll();
    showMarksChanged(before);
}

// Titles come from the labels matched by case-insensitive name, the last match winning; for
// example "Cust=Kund" titles column "CUST" as "Kund". Columns without a stored width become
// pending, and are sized now if the dialog is laid out, otherwise at its first show.
void InvoicingDialog::fillGrid()
{
    const QStringList labels = fieldLabels();
    const QStringList columns = m_model->columnNames();
    QStringList titles;
    for (const QString &column : columns) {
        QString title = column;
        for (const QString &item : labels)
            if (item.section(QLatin1Char('='), 0, 0).compare(column, Qt::CaseInsensitive) == 0)
                title = item.section(QLatin1Char('='), 1);
        titles << title;
    }
    m_model->setTitles(titles);
    m_pendingWidths.clear();
    for (int column = 0; column < columns.size(); ++column) {
        const QString &name = columns[column];
        DBGrid1->setColumnHidden(column, m_columns.hidden.contains(name, Qt::CaseInsensitive));
        bool stored = false;
        for (const QString &item : CurrentInvoiceSettings().fieldWidths)
            if (item.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
                // A width that is not a number gives 0.
                DBGrid1->horizontalHeader()->resizeSection(column, item.section(QLatin1Char('='), 1).toInt());
                stored = true;
            }
        if (!stored)
            m_pendingWidths << name;
    }
    if (m_laidOut)
        applyDefaultWidths();
}

// Each pending column gets at least (grid width − columns − 32) / columns, and never less than 20;
// for example, 784 px over 5 columns gives 149 px.
void InvoicingDialog::applyDefaultWidths()
{
    // The grid's width is known only once the dialog is laid out.
    const QStringList columns = m_model->columnNames();
    // At least 1, so an empty model divides by one, not zero.
    const int fields = std::max(1, int(columns.size()));
    const int defaultWidth = std::max(20, (DBGrid1->width() - fields - 32) / fields);
    QHeaderView *header = DBGrid1->horizontalHeader();
    // The values measured are those of the rows the grid opens on (the
    // first page, read with the keys), not the thousand rows a column the
    // header's precision gives by default, which cost more than the whole
    // opening.
    const int heldPrecision = header->resizeContentsPrecision();
    // Visible rows plus one; for example, a 300 px viewport with 30 px rows measures 11 rows.
    header->setResizeContentsPrecision(std::max(
        1, DBGrid1->viewport()->height() / std::max(1, DBGrid1->verticalHeader()->defaultSectionSize()) + 1));
    // A column without a stored width is never narrower than its title and
    // the values shown, so that none opens cut to "…".
    for (int column = 0; column < columns.size(); ++column)
        if (m_pendingWidths.contains(columns[column], Qt::CaseInsensitive))
            header->resizeSection(column, std::max({defaultWidth, header->sectionSizeHint(column),
                                                    static_cast<QAbstractItemView *>(DBGrid1)->sizeHintForColumn(column)}));
    // Restored so that the header's other size hints keep their own precision.
    header->setResizeContentsPrecision(heldPrecision);
    m_pendingWidths.clear();
}

// The default widths are applied on the first show only, since later shows find the widths already
// set.
void InvoicingDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_laidOut) {
        m_laidOut = true;
        applyDefaultWidths();
    }
}

// Updates the count label, then tells the model which rows' bits differ from before so only those
// repaint.
void InvoicingDialog::showMarksChanged(const database::RowMarks::Bits &before)
{
    showMarkCount();
    m_model->rowsChanged(m_marks.changedSince(before));
}

// Shows "marked of rows", for example "3 markerade av 10".
void InvoicingDialog::showMarkCount()
{
    lvDS1->setText(QStringLiteral("%1 markerade av %2").arg(m_marks.count()).arg(m_model->rowCount()));
    // Nothing marked, nothing to record: the button says so by being off.
    btInvoiced->setEnabled(m_marks.count() > 0);
}

int InvoicingDialog::gridColumn(const QString &field) const
{
    return m_model->columnIndex(field);
}

// Handles only the viewport's events; all others take the dialog's default path.
bool InvoicingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != DBGrid1->viewport())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        // Each wheel step moves the current row, as the arrow keys do.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // One notch is 120 units, so −240 gives two single steps down and 240 two steps up.
        const int steps = wheel->angleDelta().y() / 120;
        for (int i = 0; i < std::abs(steps); ++i)
            DBGrid1->verticalScrollBar()->triggerAction(steps < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                                  : QAbstractSlider::SliderSingleStepSub);
        return true;
    }
    // Marks on release, and returns false so that the view still handles the release itself.
    if (event->type() == QEvent::MouseButtonRelease && !m_doubleClicked) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = DBGrid1->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            const database::RowMarks::Bits before = m_marks.bits();
            // Rows are passed by position, with the Shift and Ctrl state deciding how the click
            // extends or toggles the marks.
            m_marks.click(index.row(), mouse->modifiers() & Qt::ShiftModifier,
                          mouse->modifiers() & Qt::ControlModifier);
            showMarksChanged(before);
        }
        return false;
    }
    // The double click is consumed; the flag it sets makes the next release mark nothing until
    // timNoClick clears it.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = DBGrid1->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            m_doubleClicked = true;
            highlightValue(index.row(), index.column());
            timNoClick->start();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Marks every row whose shown text equals the clicked cell's text, ignoring case; it only adds
// marks. If reading fails part way, a warning is shown and the marks made so far are kept.
void InvoicingDialog::highlightValue(int row, int column)
{
    // A value that never showed marks nothing.
    if (m_model->refuseUnreadRow(row))
        return;
    const QString value = m_model->data(m_model->index(row, column)).toString();
    const database::RowMarks::Bits before = m_marks.bits();
    // The text as the grid shows it, not as stored: dates and numbers are
    // compared as the user sees them.
    if (!m_model->forEachCell(column, [&](qint64 key, const QString &text) {
            if (text.compare(value, Qt::CaseInsensitive) == 0)
                m_marks.markKey(key);
        }))
        ShowMessage({ApplicationTitle(), m_model->readFailureText(), MbIconWarning});
    showMarksChanged(before);
}

// print false means preview. Returns false when nothing is marked, no file is chosen, the export
// fails or printing fails. The layout is <project>/Report/<FixedLayout>.kvl, "Rapport.kvl" when
// none is set.
bool InvoicingDialog::printBasis(bool print)
{
    if (m_marks.count() == 0)
        return false;
    const QList<qint64> keys = m_marks.markedKeys();
    const QString settings = CurrentInvoiceSettings().printerSettings;
    QString layout = GetPropValue(QStringLiteral("FixedLayout"), settings);
    if (layout.isEmpty())
        layout = QStringLiteral("Rapport");
    const QString layoutFile =
        QDir(QDir(context().projectFolder).filePath(QStringLiteral("Report"))).filePath(layout + QStringLiteral(".kvl"));
    const QString printer = GetPropValue(QStringLiteral("Printer"), settings);
    const QStringList labels = fieldLabels();
    const QStringList names = m_model->columnNames();
    const auto labelOf = [&labels](const QString &name) {
        for (const QString &item : labels)
            if (item.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
                const QString label = item.section(QLatin1Char('='), 1);
                return label.isEmpty() ? name : label;
            }
        return name;
    };
    QList<InvoiceOutputColumn> columns;
    // The printer "PrintFile" exports a text file instead of printing; a column without a stored
    // width is passed as 0.
    if (printer == QLatin1String("PrintFile")) {
        // The shown columns, with the stored widths.
        for (int column = 0; column < names.size(); ++column) {
            if (m_columns.hidden.contains(names[column], Qt::CaseInsensitive))
                continue;
            int width = 0;
            for (const QString &item : CurrentInvoiceSettings().fieldWidths)
                if (item.section(QLatin1Char('='), 0, 0).compare(names[column], Qt::CaseInsensitive) == 0)
                    width = item.section(QLatin1Char('='), 1).toInt();
            columns << InvoiceOutputColumn{column, labelOf(names[column]), width};
        }
        // For "Nya", the suffix is today's date in the short locale format; for other views it is
        // the view's name.
        const QString suffix = cbShow->currentIndex() == 0 ? QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)
                                                           : view();
        QString fileName = ChooseReportFile(QStringLiteral("Fakturaunderlag ") + suffix + QStringLiteral(".txt"));
        const bool written = !fileName.isEmpty() && ExportInvoiceRows(fileName, *m_model, keys, columns);
        // printClicked reads this flag to decide whether to offer marking after a file was
        // written.
        printing::Engine().previewPrintChosen = written;
        return written;
    }
    // Every query column but the carried key, under its label.
    for (int column = 0; column < names.size(); ++column)
        if (!(m_columns.hidden.contains(names[column], Qt::CaseInsensitive) &&
              names[column].compare(QLatin1String("CardID"), Qt::CaseInsensitive) == 0))
            columns << InvoiceOutputColumn{column, labelOf(names[column]),
                                           DBGrid1->horizontalHeader()->sectionSize(column)};
    const int kind = print ? printing::OutputPrinter : printing::OutputPreview;
    // Cleared first so that only this run's choice in the preview counts.
    printing::Engine().previewPrintChosen = false;
    if (!PrintInvoiceRows(kind, printer, layoutFile, *m_model, keys, columns))
        return false;
    // A preview in which the user chose to print runs once more as a real print.
    if (!print && printing::Engine().previewPrintChosen)
        return printBasis(true);
    return true;
}

// Marking is offered only for "Nya", and only after the basis was printed or written to a file.
void InvoicingDialog::printClicked()
{
    if (!printBasis(false))
        return;
    if (!printing::Engine().previewPrintChosen || cbShow->currentIndex() != 0)
        return;
    if (ShowMessage({ApplicationTitle(),
                     QStringLiteral("Vill du ange dessa %1 tillstånd som fakturerade?").arg(m_marks.count()),
                     MbIconQuestion | MbYesNo}) == IdYes)
        markAsInvoiced();
}

// Writes today's date on the marked cards and then rereads the view, so the written cards leave
// "Nya".
void InvoicingDialog::markAsInvoiced()
{
    if (!m_cards.connection() || m_marks.count() == 0)
        return;
    database::DbConnection &connection = *m_cards.connection();
    const InvoiceMarkResult result = MarkAsInvoiced(connection, m_marks.markedKeys(), QDate::currentDate());
    // The written cards leave the view; the marks of those that could not
    // be written, or that a cancel left, stay, so that the user can try them
    // again. Nothing written, nothing to read again.
    QString notRead;
    if (!result.writtenIds.isEmpty()) {
        // After a card refused for a lock, the lock is waited briefly.
        std::optional<database::ShortLockWait> brief;
        if (result.failed > 0)
            brief.emplace(connection);
        if (!refreshQuery(&notRead)) {
            // The view cannot be read again: the written cards leave it all
            // the same, the others stay as they were.
            m_model->removeKeys(result.writtenIds);
            notRead = InvoiceReadFailureText(connection, m_model->queryError(), {});
        }
    }
    const QString failure = InvoiceMarkFailureText(result);
    // Marks are cleared only when every card was written; otherwise they stay for another try.
    if (failure.isEmpty())
        m_marks.clear();
    showMarkCount();
    QStringList told;
    // The mark warning comes first, then the read failure, separated by a blank line.
    for (const QString &part : {failure, notRead})
        if (!part.isEmpty())
            told << part;
    if (!told.isEmpty())
        ShowMessage({ApplicationTitle(), told.join(QStringLiteral("\r\n\r\n")), MbIconWarning});
}

// refreshQuery shows its own message here; only a read failure restores the old list, so a list
// whose query cannot be built is kept.
void InvoicingDialog::chooseFields()
{
    keepWidths();
    const QStringList all = tabItems(m_cards.fields().ListCardFields(dataColumns(m_cards), true, 0));
    // Fields whose rows could not be read are not the grid's: put back.
    const QStringList before = CurrentInvoiceSettings().fields;
    if (SelectFields(CurrentInvoiceSettings().fields, all, {}, {}) && !refreshQuery())
        CurrentInvoiceSettings().fields = before;
}

// Offers the query's fields as "name=label". The grid is reread whatever the editor returns, and
// the old sort is restored if the rows cannot be read.
void InvoicingDialog::chooseSort()
{
    QStringList fields;
    const QStringList labels = fieldLabels();
    for (const QString &name : m_columns.fields) {
        QString label = name;
        for (const QString &item : labels)
            if (item.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                label = item.section(QLatin1Char('='), 1);
        fields << name + QLatin1Char('=') + label;
    }
    const QStringList before = CurrentInvoiceSettings().sort;
    EditSortOrder(CurrentInvoiceSettings().sort, fields);
    if (!refreshQuery())
        CurrentInvoiceSettings().sort = before;
}

// Saves the editor's three global options, sets them for this editor and restores them afterwards,
// so that other callers find their own values.
void InvoicingDialog::choosePrinter()
{
    const int layoutType = printing::PrinterEditLayoutType;
    const bool allowNone = printing::PrinterEditAllowNone;
    const bool allowFile = printing::PrinterEditAllowFile;
    printing::PrinterEditLayoutType = 1;
    printing::PrinterEditAllowNone = true;
    printing::PrinterEditAllowFile = true;
    printing::EditPrinterButtonText(CurrentInvoiceSettings().printerSettings,
                                    QDir(context().projectFolder).filePath(QStringLiteral("Report")) + QLatin1Char('/'),
                                    QStringLiteral("Utskrift av fakturaunderlag"), {});
    printing::PrinterEditLayoutType = layoutType;
    printing::PrinterEditAllowNone = allowNone;
    printing::PrinterEditAllowFile = allowFile;
    updateActionButtons();
}

// Runs the dialog modally. Settings are stored after it closes in any way, but not when the
// opening failed.
void ShowInvoicingBasis()
{
    if (!context().cards)
        return;
    InvoicingDialog dialog(*context().cards);
    QString failure;
    if (!dialog.openBasis(&failure)) {
        ShowMessage({ApplicationTitle(), failure, MbIconWarning});
        return;
    }
    dialog.exec();
    dialog.closeAndStore();
}

} // namespace vantix::exchange

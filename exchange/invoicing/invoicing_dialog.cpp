#include "exchange/invoicing/invoicing_dialog.h"

#include "database/card_database.h"
#include "database/connection/db_connection.h"
#include "exchange/reports/report_printing.h"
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
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vantix::exchange {

namespace {

struct InvoicingContext
{
    database::CardDatabase *cards = nullptr;
    QString projectFolder;
};

InvoicingContext &context()
{
    static InvoicingContext c;
    return c;
}

database::CardColumns dataColumns(database::CardDatabase &cards)
{
    database::CardColumns columns;
    if (cards.connection())
        if (const database::TableInfo *data = cards.connection()->catalogue().table(QStringLiteral("Data")))
            for (const database::ColumnInfo &c : data->columns)
                columns.push_back({c.name, c.fieldType, c.readOnly()});
    return columns;
}

QStringList tabItems(const QString &list)
{
    return list.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}

} // namespace

void SetInvoicingContext(database::CardDatabase *cards, const QString &projectFolder)
{
    context() = {cards, projectFolder};
}

InvoicingDialog::InvoicingDialog(database::CardDatabase &cards, QWidget *parent)
    : QDialog(parent)
    , m_cards(cards)
    , m_model(new QStandardItemModel(this))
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
    top->addWidget(showLabel);
    top->addWidget(cbShow, 1);
    top->addWidget(btSettings);
    layout->addLayout(top);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    DBGrid1->setFocusPolicy(Qt::NoFocus);
    DBGrid1->viewport()->installEventFilter(this);
    layout->addWidget(DBGrid1, 1);
    lvDS1 = new QLabel(this);
    lvDS1->setObjectName(QStringLiteral("lvDS1"));
    layout->addWidget(lvDS1);
    auto *bottom = new QHBoxLayout;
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
    timNoClick = new QTimer(this);
    timNoClick->setObjectName(QStringLiteral("timNoClick"));
    timNoClick->setInterval(500);
    timNoClick->setSingleShot(true);
    TranslateForm(this, {}, true);

    connect(timNoClick, &QTimer::timeout, this, [this] { m_doubleClicked = false; });
    connect(cbShow, &QComboBox::activated, this, [this] {
        updateActionButtons();
        refreshQuery();
        m_marks.markAll();
        showMarkCount();
        redraw();
    });
    connect(btMarkAll, &QPushButton::clicked, this, [this] {
        m_marks.markAll();
        showMarkCount();
        redraw();
    });
    connect(btMarkNone, &QPushButton::clicked, this, [this] {
        m_marks.clear();
        showMarkCount();
        redraw();
    });
    connect(btInvoiced, &QPushButton::clicked, this, &InvoicingDialog::markAsInvoiced);
    connect(btPrint, &QPushButton::clicked, this, &InvoicingDialog::printClicked);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(printer, &QAction::triggered, this, &InvoicingDialog::choosePrinter);
    connect(fields, &QAction::triggered, this, &InvoicingDialog::chooseFields);
    connect(sort, &QAction::triggered, this, &InvoicingDialog::chooseSort);
}

QString InvoicingDialog::view() const
{
    return cbShow->currentText();
}

QStringList InvoicingDialog::fieldLabels() const
{
    return tabItems(m_cards.fields().ListVisibleEditableFields(dataColumns(m_cards), true));
}

void InvoicingDialog::openBasis()
{
    if (!InvoiceSettingsLoaded() && m_cards.connection()) {
        CurrentInvoiceSettings() = ReadInvoiceSettings(*m_cards.connection());
        InvoiceSettingsLoaded() = true;
    }
    cbShow->addItems(InvoiceViews(m_cards));
    cbShow->setCurrentIndex(0);
    m_defaultFields = tabItems(m_cards.fields().ListVisibleEditableFields(dataColumns(m_cards), false));
    if (CurrentInvoiceSettings().fields.isEmpty())
        CurrentInvoiceSettings().fields = m_defaultFields;
    updateActionButtons();
    refreshQuery();
    m_marks.markAll();
    showMarkCount();
    redraw();
}

void InvoicingDialog::closeAndStore()
{
    keepWidths();
    if (m_cards.connection())
        WriteInvoiceSettings(*m_cards.connection(), CurrentInvoiceSettings(), m_defaultFields);
}

void InvoicingDialog::updateActionButtons()
{
    const bool printer = !GetPropValue(QStringLiteral("Printer"), CurrentInvoiceSettings().printerSettings).isEmpty();
    btPrint->setVisible(printer);
    btInvoiced->setVisible(!printer && cbShow->currentIndex() == 0);
}

void InvoicingDialog::keepWidths()
{
    if (m_data.columns.isEmpty())
        return;
    QStringList widths;
    for (int column = 0; column < m_data.columns.size(); ++column)
        widths << m_data.columns[column] + QLatin1Char('=') +
                      QString::number(DBGrid1->horizontalHeader()->sectionSize(column));
    CurrentInvoiceSettings().fieldWidths = widths;
}

void InvoicingDialog::refreshQuery()
{
    keepWidths();
    InvoiceSettings &s = CurrentInvoiceSettings();
    m_columns = InvoiceQueryColumns(m_cards, s.fields);
    QString error;
    const auto data = OpenInvoiceQuery(m_cards, m_columns, view(), s.sort, InvoiceDeliveryEnabled(), &error);
    m_data = data.value_or(ReportDataSet{});
    if (!data)
        ShowMessage({ApplicationTitle(), error, MbIconError});
    QList<qint64> keys;
    for (int row = 0; row < m_data.rowCount(); ++row)
        keys << m_data.text(row, QStringLiteral("CardID")).toLongLong();
    m_marks.setRows(keys);
    fillGrid();
    showMarkCount();
}

void InvoicingDialog::fillGrid()
{
    m_model->clear();
    const QStringList labels = fieldLabels();
    QStringList titles;
    for (const QString &column : m_data.columns) {
        QString title = column;
        for (const QString &item : labels)
            if (item.section(QLatin1Char('='), 0, 0).compare(column, Qt::CaseInsensitive) == 0)
                title = item.section(QLatin1Char('='), 1);
        titles << title;
    }
    m_model->setColumnCount(int(titles.size()));
    m_model->setHorizontalHeaderLabels(titles);
    for (int row = 0; row < m_data.rowCount(); ++row) {
        QList<QStandardItem *> items;
        for (int column = 0; column < m_data.columns.size(); ++column) {
            auto *item = new QStandardItem(m_data.text(row, column));
            if (m_data.columns[column].compare(QLatin1String("Antal"), Qt::CaseInsensitive) == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        m_model->appendRow(items);
    }
    const int fields = std::max(1, int(m_data.columns.size()));
    const int defaultWidth = std::max(20, (DBGrid1->width() - fields - 32) / fields);
    for (int column = 0; column < m_data.columns.size(); ++column) {
        const QString &name = m_data.columns[column];
        DBGrid1->setColumnHidden(column, m_columns.hidden.contains(name, Qt::CaseInsensitive));
        int width = defaultWidth;
        for (const QString &item : CurrentInvoiceSettings().fieldWidths)
            if (item.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                width = item.section(QLatin1Char('='), 1).toInt();
        DBGrid1->horizontalHeader()->resizeSection(column, width);
    }
    redraw();
}

void InvoicingDialog::redraw()
{
    const QBrush marked = palette().brush(QPalette::Highlight);
    const QBrush markedText = palette().brush(QPalette::HighlightedText);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const bool on = m_marks.isMarked(row);
        for (int column = 0; column < m_model->columnCount(); ++column)
            if (QStandardItem *item = m_model->item(row, column)) {
                item->setBackground(on ? marked : QBrush());
                item->setForeground(on ? markedText : QBrush());
            }
    }
}

void InvoicingDialog::showMarkCount()
{
    lvDS1->setText(QStringLiteral("%1 markerade av %2").arg(m_marks.count()).arg(m_data.rowCount()));
}

int InvoicingDialog::gridColumn(const QString &field) const
{
    return m_data.columnIndex(field);
}

bool InvoicingDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != DBGrid1->viewport())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        // Each wheel step moves the current row, as the arrow keys do.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int steps = wheel->angleDelta().y() / 120;
        for (int i = 0; i < std::abs(steps); ++i)
            DBGrid1->verticalScrollBar()->triggerAction(steps < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                                  : QAbstractSlider::SliderSingleStepSub);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && !m_doubleClicked) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = DBGrid1->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            m_marks.click(index.row(), mouse->modifiers() & Qt::ShiftModifier,
                          mouse->modifiers() & Qt::ControlModifier);
            showMarkCount();
            redraw();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = DBGrid1->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            m_doubleClicked = true;
            QStringList values;
            for (int row = 0; row < m_data.rowCount(); ++row)
                values << m_data.text(row, index.column());
            m_marks.markEqual(values, index.row());
            showMarkCount();
            redraw();
            timNoClick->start();
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool InvoicingDialog::printBasis(bool print)
{
    const QList<int> rows = m_marks.markedRows();
    if (rows.isEmpty())
        return false;
    const QString settings = CurrentInvoiceSettings().printerSettings;
    QString layout = GetPropValue(QStringLiteral("FixedLayout"), settings);
    if (layout.isEmpty())
        layout = QStringLiteral("Rapport");
    const QString layoutFile =
        QDir(QDir(context().projectFolder).filePath(QStringLiteral("Report"))).filePath(layout + QStringLiteral(".kvl"));
    const QString printer = GetPropValue(QStringLiteral("Printer"), settings);
    const QStringList labels = fieldLabels();
    if (printer == QLatin1String("PrintFile")) {
        const QString suffix = cbShow->currentIndex() == 0 ? QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)
                                                           : view();
        QString fileName = ChooseReportFile(QStringLiteral("Fakturaunderlag ") + suffix + QStringLiteral(".txt"));
        const bool written = !fileName.isEmpty() &&
                             ExportTableToFile(fileName, InvoiceExportTable(m_data, rows, labels,
                                                                            CurrentInvoiceSettings().fieldWidths));
        printing::Engine().previewPrintChosen = written;
        return written;
    }
    // Every query column but the carried key, under its label.
    ReportDataSet printed = m_data;
    printed.visible.clear();
    for (int column = 0; column < m_data.columns.size(); ++column)
        if (!(m_columns.hidden.contains(m_data.columns[column], Qt::CaseInsensitive) &&
              m_data.columns[column].compare(QLatin1String("CardID"), Qt::CaseInsensitive) == 0))
            printed.visible << column;
    ExportTable table = InvoiceExportTable(printed, rows, labels, {});
    table.widths.clear();
    for (int column : printed.visible)
        table.widths << DBGrid1->horizontalHeader()->sectionSize(column);
    const int kind = print ? printing::OutputPrinter : printing::OutputPreview;
    printing::Engine().previewPrintChosen = false;
    if (!PrintTableThroughList(kind, printer, layoutFile, QStringLiteral("Fakturaunderlag"), table))
        return false;
    if (!print && printing::Engine().previewPrintChosen)
        return printBasis(true);
    return true;
}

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

void InvoicingDialog::markAsInvoiced()
{
    if (!m_cards.connection())
        return;
    const InvoiceMarkResult result = MarkAsInvoiced(*m_cards.connection(), m_marks.markedKeys(), QDate::currentDate());
    refreshQuery();
    m_marks.clear();
    showMarkCount();
    redraw();
    if (result.failed > 0)
        ShowMessage({ApplicationTitle(),
                     TranslateText(QStringLiteral("%1 cards could not be marked as invoiced."),
                                   QStringLiteral("%1 kort kunde inte anges som fakturerade."))
                             .arg(result.failed) +
                         (result.lastError.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + result.lastError),
                     MbIconWarning});
}

void InvoicingDialog::chooseFields()
{
    keepWidths();
    const QStringList all = tabItems(m_cards.fields().ListCardFields(dataColumns(m_cards), true, 0));
    if (SelectFields(CurrentInvoiceSettings().fields, all, {}, {}))
        refreshQuery();
}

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
    EditSortOrder(CurrentInvoiceSettings().sort, fields);
    refreshQuery();
}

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

void ShowInvoicingBasis()
{
    if (!context().cards)
        return;
    InvoicingDialog dialog(*context().cards);
    dialog.openBasis();
    dialog.exec();
    dialog.closeAndStore();
}

} // namespace vantix::exchange

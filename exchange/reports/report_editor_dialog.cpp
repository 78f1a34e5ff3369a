/*
 * Runs the report editor window. load fills the field checklist, the sort, printer and layout
 * boxes and the rule rows from a stored definition, or from the context's default fields for a new
 * report. refreshPreview reruns the report's query into a paged grid, and accept saves through
 * DefinitionOfEditor and WriteReportDefinition. m_filling is raised while controls are filled or
 * the grid is rebuilt, so that item and column-move signals do not start another refresh. m_order
 * must stay parallel to the checklist rows. m_gridNames and m_shaded, indexed by the grid's
 * logical column, are read live by PreviewColumns, and syncPrintLine rewrites m_shaded to shade
 * the columns past the red print line.
 */
#include "exchange/reports/report_editor_dialog.h"

#include "database/grid_pages/keyed_page_model.h"
#include "database/sql/sql_dialect.h"
#include "editor/layout_library/layout_manager_simple.h"
#include "editor/canvas/ruler.h"
#include "exchange/reports/report_query.h"
#include "exchange/reports/report_runner.h"
#include "exchange/reports/rule_editor_dialog.h"
#include "foundation/system/app_folders.h"
#include "foundation/files/file_listing.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/files/stored_path.h"
#include "foundation/language/translate_form.h"
#include "printing/printers/printer_selection.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QIdentityProxyModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

// This is the first entry of both sort boxes. state() treats index 0 as no sort.
const QString kNothing = QStringLiteral("{Ingenting}");
// This is the first entry of the layout box. Index 0 means the "Standard" layout everywhere in the
// dialog.
const QString kStandardLayout = QStringLiteral("Standard - (Rapport.kvl)");

QString standardPrinter()
{
    return TranslateText(QStringLiteral("(Standard printer)"), QStringLiteral("(Standardskrivare)"));
}

QString createFile()
{
    return TranslateText(QStringLiteral("(Create file)"), QStringLiteral("(Skapa fil)"));
}

// "[Field2]" becomes "Field2"; text without both brackets is returned unchanged.
QString stripBrackets(QString item)
{
    if (item.startsWith(QLatin1Char('[')) && item.endsWith(QLatin1Char(']')))
        item = item.mid(1, item.size() - 2);
    return item;
}

// What the record count says when the cards could not be read.
QString cardsNotRead()
{
    // This text is also set when a query could be built but its read failed.
    return TranslateText(QStringLiteral("The cards could not be read."), QStringLiteral("Korten kunde inte läsas."));
}

QString itemName(const QString &item)
{
    // "Name=120" gives "Name"; an item without '=' is returned whole.
    return item.section(QLatin1Char('='), 0, 0);
}

// The preview's grid: the shown columns (the key read after them is no
// column of the report), values as a report writes them, and the columns
// that will not print shaded.
class PreviewColumns : public QIdentityProxyModel
{
public:
    // The names and shaded lists are held by reference to the dialog's members, so the proxy sees
    // every refresh without being rebuilt.
    PreviewColumns(const QStringList &names, const QList<bool> &shaded, const QColor &shadow, QObject *parent)
        : QIdentityProxyModel(parent)
        , m_names(names)
        , m_shaded(shaded)
        , m_shadow(shadow)
    {}

    int columnCount(const QModelIndex &parent = {}) const override
    {
        // The columns are capped at the number of names, which hides the key column that
        // refreshPreview appends last. For example, 3 names over 4 query columns show 3 columns.
        return std::min(QIdentityProxyModel::columnCount(parent), int(m_names.size()));
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Cell text goes through ReportValueText, so the preview shows values as the printed
        // report does.
        if (role == Qt::DisplayRole)
            return ReportValueText(QIdentityProxyModel::data(index, role));
        // m_shaded is indexed by logical column; value() gives false for a column past its end.
        if (role == Qt::BackgroundRole && m_shaded.value(index.column()))
            return QBrush(m_shadow);
        return QIdentityProxyModel::data(index, role);
    }

private:
    const QStringList &m_names;
    const QList<bool> &m_shaded;
    QColor m_shadow;
};

} // namespace

// Builds the rules, fields and output columns, then the grid with its ruler and print line. The
// header signals are connected last, after TranslateForm.
ReportEditorDialog::ReportEditorDialog(QWidget *parent)
    : QDialog(parent)
    , m_model(new database::KeyedPageModel(this))
{
    setObjectName(QStringLiteral("dlgEditReport"));
    setWindowTitle(QStringLiteral("Ändra rapport"));
    resize(900, 640);
    auto *main = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *middle = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    buildRulesGroup(left);
    buildFieldsGroup(middle);
    buildOutputGroups(right);
    top->addLayout(left, 3);
    top->addLayout(middle, 2);
    top->addLayout(right, 2);
    main->addLayout(top);

    auto *columns = new QGroupBox(QStringLiteral("Kollumner"), this);
    columns->setObjectName(QStringLiteral("gbColumns"));
    auto *columnsLayout = new QVBoxLayout(columns);
    auto *hint = new QLabel(QStringLiteral("Justera bredden genom att dra kollumnerna till rätt storlek med musen. "
                                           "Kollumner som inte ryms till vänster om den röda linjen kommer inte med "
                                           "på utskriften."),
                            columns);
    hint->setObjectName(QStringLiteral("laColumnsInfo"));
    hint->setWordWrap(true);
    columnsLayout->addWidget(hint);
    // The millimetre ruler runs with the grid's columns: a strip clips it
    // and the grid's horizontal scrolling moves it.
    auto *rulerStrip = new QWidget(columns);
    rulerStrip->setObjectName(QStringLiteral("paRuler"));
    Linjalx1 = new editor::TLinjalx(rulerStrip);
    Linjalx1->setObjectName(QStringLiteral("Linjalx1"));
    Linjalx1->SetSida(editor::TLinjalxSida::lsTop);
    // The ruler is made 4001 pixels wide so that it still covers a wide grid when scrolled; the
    // strip clips it to the visible part.
    Linjalx1->resize(4001, Linjalx1->height());
    rulerStrip->setFixedHeight(Linjalx1->height());
    columnsLayout->addWidget(rulerStrip);
    DBGrid1 = new QTableView(columns);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The proxy starts with m_gridNames and m_shaded empty; refreshPreview and syncPrintLine fill
    // them.
    DBGrid1->setModel(new PreviewColumns(m_gridNames, m_shaded, palette().color(QPalette::Dark), DBGrid1));
    // setModel was given the proxy, so the cast reaches it to attach the paged model as its
    // source.
    static_cast<QIdentityProxyModel *>(DBGrid1->model())->setSourceModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    // Pixels, so that the ruler and the print line follow the columns.
    DBGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    columnsLayout->addWidget(DBGrid1);
    // The print line is a child of the viewport, so it is clipped to the cells and scrolls with
    // them through syncPrintLine.
    paColPrintLine = new QFrame(DBGrid1->viewport());
    paColPrintLine->setObjectName(QStringLiteral("paColPrintLine"));
    paColPrintLine->setStyleSheet(QStringLiteral("background: red"));
    paColPrintLine->setFixedWidth(3);
    const auto placeRuler = [this] {
        // The ruler is offset by the grid's frame and moved left by the scroll value, so its zero
        // stays at the first column's left edge.
        Linjalx1->move(DBGrid1->frameWidth() - DBGrid1->horizontalScrollBar()->value(), 0);
    };
    connect(DBGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, placeRuler);
    placeRuler();
    main->addWidget(columns, 1);

    auto *bottom = new QHBoxLayout;
    laStat = new QLabel(this);
    laStat->setObjectName(QStringLiteral("laStat"));
    bottom->addWidget(laStat, 1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    main->addLayout(bottom);

    // Translates the Swedish captions of the widgets built above.
    TranslateForm(this, {}, true);

    // Resizing a column or scrolling moves the print line and redoes the shading.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncPrintLine(); });
    // A column dragged in the grid reorders the field list through gridColumnMoved.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, &ReportEditorDialog::gridColumnMoved);
    connect(DBGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncPrintLine(); });
}

void ReportEditorDialog::buildRulesGroup(QVBoxLayout *column)
{
    auto *group = new QGroupBox(QStringLiteral("Vilka poster skall komma med i rapporten"), this);
    group->setObjectName(QStringLiteral("gbRecords"));
    auto *layout = new QVBoxLayout(group);
    auto *choice = new QHBoxLayout;
    rbRules = new QRadioButton(QStringLiteral("Enligt regler"), group);
    rbRules->setObjectName(QStringLiteral("rbRules"));
    rbRules->setChecked(true);
    rbCurrentDS = new QRadioButton(QStringLiteral("Lista"), group);
    rbCurrentDS->setObjectName(QStringLiteral("rbCurrentDS"));
    // The "Lista" choice appears only when ReportListFilterOffered allows a report on the main
    // window's list.
    rbCurrentDS->setVisible(ReportListFilterOffered());
    choice->addWidget(rbRules);
    choice->addWidget(rbCurrentDS);
    choice->addStretch();
    layout->addLayout(choice);
    auto *info = new QLabel(QStringLiteral("Ange med regelverktyget vad som skall komma med i rapporten."), group);
    info->setObjectName(QStringLiteral("laRulesInfo"));
    info->setWordWrap(true);
    layout->addWidget(info);
    auto *bar = new QHBoxLayout;
    auto tool = [&](const char *name, const char *text) {
        auto *button = new QToolButton(group);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(QString::fromUtf8(text));
        bar->addWidget(button);
        return button;
    };
    btNew = tool("btNew", "Ny");
    btEdit = tool("btEdit", "Ändra");
    btDelete = tool("btDelete", "Ta bort");
    bar->addStretch();
    layout->addLayout(bar);
    lvRules = new QTreeWidget(group);
    lvRules->setObjectName(QStringLiteral("lvRules"));
    lvRules->setRootIsDecorated(false);
    lvRules->setHeaderLabels({QStringLiteral("Datafält"), QStringLiteral("Villkor"), QStringLiteral("Värde")});
    lvRules->header()->resizeSection(0, 80);
    lvRules->header()->resizeSection(1, 130);
    lvRules->header()->resizeSection(2, 98);
    layout->addWidget(lvRules);
    column->addWidget(group);

    connect(btNew, &QToolButton::clicked, this, [this] { addOrEditRule(false); });
    connect(btEdit, &QToolButton::clicked, this, [this] { addOrEditRule(true); });
    connect(lvRules, &QTreeWidget::itemDoubleClicked, this, [this] { addOrEditRule(true); });
    connect(btDelete, &QToolButton::clicked, this, &ReportEditorDialog::deleteRule);
    connect(lvRules, &QTreeWidget::currentItemChanged, this, &ReportEditorDialog::updateRuleButtons);
    // Changing the source enables or disables the rule controls, then reruns the preview with or
    // without the rules.
    connect(rbRules, &QRadioButton::clicked, this, [this] {
        ruleChoiceChanged();
        refreshPreview();
    });
    connect(rbCurrentDS, &QRadioButton::clicked, this, [this] {
        ruleChoiceChanged();
        refreshPreview();
    });
}

void ReportEditorDialog::buildFieldsGroup(QVBoxLayout *column)
{
    auto *group = new QGroupBox(QStringLiteral("Uppgifter"), this);
    group->setObjectName(QStringLiteral("gbFields"));
    auto *layout = new QVBoxLayout(group);
    auto *hint = new QLabel(QStringLiteral("Ange vilka uppgifter som skall visas i rapporten."), group);
    hint->setObjectName(QStringLiteral("laFieldsInfo"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    cklFields = new QListWidget(group);
    cklFields->setObjectName(QStringLiteral("cklFields"));
    layout->addWidget(cklFields);
    auto *row = new QHBoxLayout;
    btUp = new QPushButton(QStringLiteral("Flytta upp"), group);
    btUp->setObjectName(QStringLiteral("btUp"));
    btDown = new QPushButton(QStringLiteral("Flytta ned"), group);
    btDown->setObjectName(QStringLiteral("btDown"));
    row->addWidget(btUp);
    row->addWidget(btDown);
    layout->addLayout(row);
    column->addWidget(group);
    connect(cklFields, &QListWidget::currentRowChanged, this, &ReportEditorDialog::fieldSelected);
    connect(cklFields, &QListWidget::itemChanged, this, &ReportEditorDialog::fieldTicked);
    // The Up and Down buttons do nothing at the list's ends or with no current row.
    connect(btUp, &QPushButton::clicked, this, [this] {
        const int row = cklFields->currentRow();
        if (row > 0)
            moveField(row, row - 1);
    });
    connect(btDown, &QPushButton::clicked, this, [this] {
        const int row = cklFields->currentRow();
        if (row >= 0 && row + 1 < cklFields->count())
            moveField(row, row + 1);
    });
}

void ReportEditorDialog::buildOutputGroups(QVBoxLayout *column)
{
    auto *sortGroup = new QGroupBox(QStringLiteral("Sortering"), this);
    sortGroup->setObjectName(QStringLiteral("gbSort"));
    auto *sortLayout = new QVBoxLayout(sortGroup);
    auto *l1 = new QLabel(QStringLiteral("Sortera efter"), sortGroup);
    l1->setObjectName(QStringLiteral("laSort1"));
    cbSort1 = new QComboBox(sortGroup);
    cbSort1->setObjectName(QStringLiteral("cbSort1"));
    auto *l2 = new QLabel(QStringLiteral("Sedan efter"), sortGroup);
    l2->setObjectName(QStringLiteral("laSort2"));
    cbSort2 = new QComboBox(sortGroup);
    cbSort2->setObjectName(QStringLiteral("cbSort2"));
    for (QWidget *w : {static_cast<QWidget *>(l1), static_cast<QWidget *>(cbSort1), static_cast<QWidget *>(l2),
                       static_cast<QWidget *>(cbSort2)})
        sortLayout->addWidget(w);
    column->addWidget(sortGroup);

    auto *printGroup = new QGroupBox(QStringLiteral("Utskrift"), this);
    printGroup->setObjectName(QStringLiteral("gbPrint"));
    auto *printLayout = new QVBoxLayout(printGroup);
    auto *l3 = new QLabel(QStringLiteral("Skrivare"), printGroup);
    l3->setObjectName(QStringLiteral("laPrinter"));
    cbPrinter = new QComboBox(printGroup);
    cbPrinter->setObjectName(QStringLiteral("cbPrinter"));
    auto *l4 = new QLabel(QStringLiteral("Layout"), printGroup);
    l4->setObjectName(QStringLiteral("laLayout"));
    auto *layoutRow = new QHBoxLayout;
    cbLayout = new QComboBox(printGroup);
    cbLayout->setObjectName(QStringLiteral("cbLayout"));
    btEditLayout = new QPushButton(QStringLiteral("Editor"), printGroup);
    btEditLayout->setObjectName(QStringLiteral("btEditLayout"));
    layoutRow->addWidget(cbLayout, 1);
    layoutRow->addWidget(btEditLayout);
    printLayout->addWidget(l3);
    printLayout->addWidget(cbPrinter);
    printLayout->addWidget(l4);
    printLayout->addLayout(layoutRow);
    column->addWidget(printGroup);
    column->addStretch();

    // activated fires only on a user choice, so the setCurrentIndex calls made during load start
    // no refresh.
    connect(cbSort1, &QComboBox::activated, this, [this] { refreshPreview(); });
    connect(cbSort2, &QComboBox::activated, this, [this] { refreshPreview(); });
    connect(cbLayout, &QComboBox::activated, this, [this] { layoutChanged(); });
    connect(btEditLayout, &QPushButton::clicked, this, &ReportEditorDialog::editLayouts);
}

void ReportEditorDialog::load(const QString &reportName, const QString &newName)
{
    // While m_filling is set, the itemChanged signals from creating checkable rows start no
    // refresh. The first preview is run by the caller after load.
    m_filling = true;
    m_reportName = reportName;
    // A non-empty newName saves the loaded report under that name, as a copy.
    m_saveName = newName.isEmpty() ? reportName : newName;
    QStringList labels{kNothing};
    for (const QString &name : ReportFieldNames())
        labels << ReportFieldLabel(name);
    cbSort1->addItems(labels);
    cbSort2->addItems(labels);
    QStringList printers;
    printing::FillPrinterNames(printers);
    cbPrinter->addItems(printers);
    // Indexes 0 and 1 are always the standard printer and a file, so real printers start at index
    // 2. state() and the printer lookup below depend on this.
    cbPrinter->insertItem(0, standardPrinter());
    cbPrinter->insertItem(1, createFile());
    cbPrinter->setCurrentIndex(0);

    const QString folder = EffectiveReportDirectory();
    QStringList selected;
    QString storedLayout;
    bool stored = false;
    // stored is true only when the file exists and could be read; otherwise the editor starts as
    // for a new report.
    if (ReportFileExists(folder, reportName)) {
        const auto definition = ReadReportDefinition(ReportFilePath(folder, reportName));
        stored = definition.has_value();
        // With no new name the existing title is kept; otherwise "New report" is used. Either way
        // it is followed by the loaded report's name.
        setWindowTitle((newName.isEmpty() ? windowTitle()
                                           : TranslateText(QStringLiteral("New report"), QStringLiteral("Ny rapport"))) +
                       QStringLiteral(" - ") + reportName);
        if (definition) {
            QComboBox *sorts[] = {cbSort1, cbSort2};
            // Fields that could not be read: the stored sort fields are
            // offered as they are, so that the report is kept as stored.
            if (!ReportFieldsRead())
                for (int i = 0; i < 2 && i < definition->sorting.size(); ++i)
                    if (const QString name = stripBrackets(definition->sorting[i]);
                        !name.isEmpty() && cbSort1->findText(name, Qt::MatchFixedString) < 0)
                        for (QComboBox *sort : sorts)
                            sort->addItem(name);
            // A sort is found by its field's label. Not found, or found at index 0 ({Ingenting}),
            // leaves the box on no sort.
            for (int i = 0; i < 2 && i < definition->sorting.size(); ++i) {
                const int index =
                    sorts[i]->findText(ReportFieldLabel(stripBrackets(definition->sorting[i])), Qt::MatchFixedString);
                if (index > 0)
                    sorts[i]->setCurrentIndex(index);
            }
            m_ownWidths = definition->columnWidths;
            // When the stored list is empty, selected is cleared, so that below every field is
            // ticked.
            selected = ReportFieldsToShow(definition->fields, true);
            if (definition->fields.isEmpty())
                selected.clear();
            for (const database::FilterRule &rule : definition->rules)
                setRuleRow(new QTreeWidgetItem(lvRules), RuleToRow(rule));
            // A stored list source is honoured only while that choice is offered; otherwise the
            // rules stay chosen.
            rbCurrentDS->setChecked(definition->currentDataset && ReportListFilterOffered());
            if (OutputKindOf(*definition) == 1) {
                cbPrinter->setCurrentIndex(1);
            } else {
                const int index = cbPrinter->findText(PrintOutPrinter(*definition), Qt::MatchFixedString);
                // A named printer is chosen only when it is found among the real printers. For
                // example, a printer no longer listed gives -1, so the choice falls back to index
                // 0, the standard printer.
                cbPrinter->setCurrentIndex(index >= 2 && !PrintOutPrinter(*definition).isEmpty() ? index : 0);
            }
            storedLayout = definition->layout;
        }
    }
    if (!stored) {
        setWindowTitle(TranslateText(QStringLiteral("New report"), QStringLiteral("Ny rapport")) +
                       QStringLiteral(" - ") + m_saveName);
        // The context's default fields are tab-separated; names that are not report fields are
        // dropped.
        for (const QString &name : CurrentReportContext().defaultFields.split(QLatin1Char('\t'), Qt::SkipEmptyParts))
            if (IsReportField(name))
                selected << name;
    }
    m_order = EditorFieldOrder(selected);
    for (const QString &name : m_order) {
        auto *item = new QListWidgetItem(ReportFieldLabel(name), cklFields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An empty selection ticks every field.
        item->setCheckState(selected.isEmpty() || selected.contains(name, Qt::CaseInsensitive) ? Qt::Checked
                                                                                              : Qt::Unchecked);
    }
    fillLayouts(storedLayout.isEmpty() ? QString() : storedLayout);
    // When no layout is stored, a layout named after the report is chosen if one is listed, with
    // ".kvl" tried before ".kve".
    if (storedLayout.isEmpty()) {
        for (const QString &extension : {QStringLiteral(".kvl"), QStringLiteral(".kve")}) {
            const int index = cbLayout->findText(reportName + extension, Qt::MatchFixedString);
            if (index > 0) {
                cbLayout->setCurrentIndex(index);
                break;
            }
        }
    }
    // m_filling is lowered before the follow-up calls, so that the print width and the button
    // states are set from the filled controls.
    m_filling = false;
    layoutChanged();
    ruleChoiceChanged();
    fieldSelected();
}

void ReportEditorDialog::fillLayouts(const QString &select)
{
    cbLayout->clear();
    // "Rapport.kvl" is not listed because the first entry already stands for it.
    cbLayout->addItem(kStandardLayout);
    ListFiles(EffectiveReportDirectory(), QStringLiteral("*.kvl;*.kve"));
    QStringList files = FoundFiles();
    files.sort(Qt::CaseInsensitive);
    for (const QString &file : files)
        if (file.compare(QLatin1String("Rapport.kvl"), Qt::CaseInsensitive) != 0)
            cbLayout->addItem(file);
    // An empty selection, "Standard", or a name that is not found all select the first entry.
    const int index = select.isEmpty() || select.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0
                          ? 0
                          : cbLayout->findText(select, Qt::MatchFixedString);
    cbLayout->setCurrentIndex(index < 0 ? 0 : index);
}

void ReportEditorDialog::layoutChanged()
{
    // The chosen entry is resolved to a file for the report; a layout that is not a list layout
    // gives 9999, which hides the print line.
    const QString layout = cbLayout->currentIndex() <= 0 ? QStringLiteral("Standard") : cbLayout->currentText();
    m_printWidth = ReportPrintWidth(ResolveReportLayout(EffectiveReportDirectory(), m_saveName, layout, true));
    paColPrintLine->setVisible(m_printWidth != 9999);
    syncPrintLine();
}

void ReportEditorDialog::editLayouts()
{
    const QString folder = EffectiveReportDirectory();
    QDir().mkpath(folder);
    // When the report folder has no layouts, "Rapport.kvl" is copied in from the first of these
    // program folders that has one.
    if (CountFiles(folder, QStringLiteral("*.kvl")) == 0 && CountFiles(folder, QStringLiteral("*.kve")) == 0)
        for (const char *source : {"SYS/Rapport.kvl", "Rapporter/Rapport.kvl"}) {
            const QString found = FindPathIgnoringCase(QDir(GetAppFolder()).filePath(QString::fromLatin1(source)));
            if (!found.isEmpty()) {
                QFile::copy(found, QDir(folder).filePath(QStringLiteral("Rapport.kvl")));
                break;
            }
        }
    // The standard entry is edited as "Rapport.kvl".
    const QString selected = cbLayout->currentIndex() <= 0 ? QStringLiteral("Rapport.kvl") : cbLayout->currentText();
    // When the layout manager returns false, the layout list is not refreshed.
    if (!editor::ManageLayoutsSimple(folder, selected, BuildLayoutFieldList(), QStringLiteral("kvl;kve"), this))
        return;
    const QString created = editor::NewLayoutName();
    // A newly made layout is selected. Otherwise the earlier selection is kept, and the standard
    // entry stays standard.
    fillLayouts(created.isEmpty() ? (cbLayout->currentIndex() <= 0 ? QString() : selected) : created);
    layoutChanged();
}

void ReportEditorDialog::ruleChoiceChanged()
{
    // Choosing the list source disables the rule list and New; Edit and Delete follow through
    // updateRuleButtons.
    const bool rules = !rbCurrentDS->isChecked();
    lvRules->setEnabled(rules);
    btNew->setEnabled(rules);
    // The label is looked up by its object name, set in buildRulesGroup.
    findChild<QLabel *>(QStringLiteral("laRulesInfo"))->setEnabled(rules);
    updateRuleButtons();
}

void ReportEditorDialog::updateRuleButtons()
{
    const bool on = !rbCurrentDS->isChecked() && lvRules->currentItem() != nullptr;
    btEdit->setEnabled(on);
    btDelete->setEnabled(on);
}

void ReportEditorDialog::setRuleRow(QTreeWidgetItem *item, const RuleRow &row)
{
    item->setText(0, row.label);
    item->setText(1, row.caption);
    item->setText(2, row.value);
}

void ReportEditorDialog::addOrEditRule(bool edit)
{
    QTreeWidgetItem *item = edit ? lvRules->currentItem() : nullptr;
    if (edit && !item)
        return;
    // The rule dialog gets the label, the bare operator and the shown value. It returns empty on
    // cancel; otherwise it returns "label\toperator\tvalue".
    const QString result = item ? EditFilterRule(item->text(0), OperatorOfCaption(item->text(1)), item->text(2))
                                : EditFilterRule({}, {}, {});
    if (result.isEmpty())
        return;
    const QStringList parts = result.split(QLatin1Char('\t'));
    // value() gives an empty string for any missing part.
    database::FilterRule rule{ReportFieldName(parts.value(0)), parts.value(1), parts.value(2)};
    RuleRow row = RuleToRow(rule);
    // The row keeps the label as the rule dialog returned it, rather than one derived again from
    // the field name.
    row.label = parts.value(0);
    if (!item)
        item = new QTreeWidgetItem(lvRules);
    setRuleRow(item, row);
    lvRules->setCurrentItem(item);
    refreshPreview();
}

void ReportEditorDialog::deleteRule()
{
    QTreeWidgetItem *item = lvRules->currentItem();
    if (!item)
        return;
    if (ShowMessage({ApplicationTitle(),
                     TranslateText(QStringLiteral("Are you sure that you want to delete this rule?"),
                                   QStringLiteral("Är du säker på att du vill ta bort denna regel?")),
                     MbIconQuestion | MbYesNo}) != IdYes)
        return;
    // Deleting the item also removes it from the tree.
    delete item;
    updateRuleButtons();
    refreshPreview();
}

void ReportEditorDialog::fieldSelected()
{
    const int row = cklFields->currentRow();
    btUp->setEnabled(row > 0);
    btDown->setEnabled(row >= 0 && row + 1 < cklFields->count());
}

void ReportEditorDialog::fieldTicked()
{
    // Ticks set while the list is being filled or rearranged do not refresh the preview.
    if (!m_filling)
        refreshPreview();
}

void ReportEditorDialog::moveField(int from, int to)
{
    // Out-of-range or equal indexes are ignored, including the -1 that gridColumnMoved gives when
    // it finds no place.
    if (from < 0 || to < 0 || from >= m_order.size() || to >= m_order.size() || from == to)
        return;
    // The checklist row and m_order move the same way, so the two stay parallel.
    m_filling = true;
    QListWidgetItem *item = cklFields->takeItem(from);
    cklFields->insertItem(to, item);
    cklFields->setCurrentRow(to);
    m_order.move(from, to);
    m_filling = false;
    fieldSelected();
    refreshPreview();
}

void ReportEditorDialog::gridColumnMoved(int, int oldVisual, int newVisual)
{
    if (m_filling)
        return;
    // This is the field now shown at the column's new place.
    const QString from = m_gridNames.value(DBGrid1->horizontalHeader()->logicalIndex(newVisual));
    QStringList visibleOrder;
    for (int visual = 0; visual < m_gridNames.size(); ++visual)
        visibleOrder << m_gridNames.value(DBGrid1->horizontalHeader()->logicalIndex(visual));
    Q_UNUSED(oldVisual);
    // The field takes the place of the field now after it (or goes behind
    // the one now before it) in the order list.
    const int fromIndex = int(m_order.indexOf(from));
    // Example: m_order is A,B,C,D and the grid shows A,B,C. Dragging C first gives C,A,B; its next
    // neighbour A is at 0, so C moves from 2 to 0, giving C,A,B,D. Dragging A last gives B,C,A;
    // its previous neighbour C is at 2, so A moves from 0 to 2, giving B,C,A,D.
    const int visualIndex = int(visibleOrder.indexOf(from));
    int toIndex = -1;
    if (visualIndex + 1 < visibleOrder.size()) {
        toIndex = int(m_order.indexOf(visibleOrder[visualIndex + 1]));
        if (fromIndex < toIndex)
            --toIndex;
    } else if (visualIndex > 0) {
        toIndex = int(m_order.indexOf(visibleOrder[visualIndex - 1]));
        if (fromIndex > toIndex)
            ++toIndex;
    }
    // moveField reruns the preview, which rebuilds the grid in the new order.
    moveField(fromIndex, toIndex);
}

ReportEditorState ReportEditorDialog::state() const
{
    ReportEditorState s;
    s.orderedNames = m_order;
    // The ticks are read from the checklist rows, which are parallel to m_order.
    for (int i = 0; i < cklFields->count(); ++i)
        s.ticked << (cklFields->item(i)->checkState() == Qt::Checked);
    // Index 0 is {Ingenting}, so it leaves the sort empty.
    if (cbSort1->currentIndex() > 0)
        s.sort1 = ReportFieldName(cbSort1->currentText());
    if (cbSort2->currentIndex() > 0)
        s.sort2 = ReportFieldName(cbSort2->currentText());
    for (int i = 0; i < lvRules->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvRules->topLevelItem(i);
        s.rules << RuleRow{item->text(0), item->text(1), item->text(2)};
    }
    s.columnWidths = gridWidths();
    // Index 0 gives the standard printer and 1 a file; any later index gives 2 together with the
    // printer's name.
    s.printerChoice = cbPrinter->currentIndex() <= 1 ? cbPrinter->currentIndex() : 2;
    s.printerName = cbPrinter->currentIndex() >= 2 ? cbPrinter->currentText() : QString();
    s.layout = cbLayout->currentIndex() <= 0 ? QStringLiteral("Standard") : cbLayout->currentText();
    s.currentDataset = rbCurrentDS->isChecked();
    return s;
}

int ReportEditorDialog::defaultGridWidth(const QString &name) const
{
    // A field without a width of its own or a default stays visible at the
    // grid's standard width, which is then not stored.
    const int width = ReportColumnWidthInt(name, {});
    // A width of 0 or less from ReportColumnWidthInt falls back to the header's default section
    // size.
    return width > 0 ? width : DBGrid1->horizontalHeader()->defaultSectionSize();
}

QStringList ReportEditorDialog::gridWidths() const
{
    // Columns whose width differs from the default; the others keep
    // following it. Fields not in the grid keep their stored width.
    QStringList widths;
    // Stored widths are matched to grid columns by the name before '=', ignoring case.
    for (const QString &item : m_ownWidths)
        if (!m_gridNames.contains(itemName(item), Qt::CaseInsensitive))
            widths << item;
    for (int column = 0; column < m_gridNames.size(); ++column) {
        const QString &name = m_gridNames[column];
        const int width = DBGrid1->horizontalHeader()->sectionSize(column);
        // Only widths that differ from the default are stored. For example, a column left at its
        // default width stores nothing and follows any later change of that default.
        if (width != defaultGridWidth(name))
            widths << name + QLatin1Char('=') + QString::number(width);
    }
    return widths;
}

int ReportEditorDialog::save()
{
    const ReportDefinition definition = DefinitionOfEditor(state());
    const QString folder = EffectiveReportDirectory();
    // On failure the writer's own problem text is shown if there is one; otherwise a general
    // message naming the file is shown.
    if (QString problem; !WriteReportDefinition(ReportFilePath(folder, m_saveName), definition, &problem)) {
        ShowMessage({ApplicationTitle(),
                     !problem.isEmpty() ? problem
                                        : TranslateText(QStringLiteral("Could not write the file %1."),
                                                        QStringLiteral("Det gick inte att skriva filen %1."))
                                              .arg(QDir::toNativeSeparators(ReportFilePath(folder, m_saveName))),
                     MbIconWarning});
        return -1;
    }
    // DefinitionOfEditor always sets a print-out, so a successful save gives 1 for a file and 0
    // for a printer.
    return OutputKindOf(definition);
}

void ReportEditorDialog::accept()
{
    m_savedKind = save();
    // The dialog closes only after a successful save; a failed save keeps it open.
    if (m_savedKind >= 0)
        QDialog::accept();
}

void ReportEditorDialog::refreshPreview()
{
    if (m_filling)
        return;
    if (!ReportFieldsRead()) {
        // Not read, and not read again while the editor is open: the
        // database could not be read a moment ago (told when it opened).
        m_model->clear();
        m_gridNames.clear();
        laStat->setText(cardsNotRead());
        return;
    }
    // The request is built from the same state a save would write.
    const ReportEditorState s = state();
    ReportQueryRequest request;
    for (int i = 0; i < s.orderedNames.size(); ++i)
        if (s.ticked.value(i))
            request.fields << s.orderedNames[i];
    // The whole field order goes with the request, and the ticked fields filter it.
    request.columnOrder = m_order;
    for (const RuleRow &row : s.rules)
        request.rules.push_back(RowToRule(row));
    for (const QString &sort : {s.sort1, s.sort2})
        if (!sort.isEmpty())
            request.sorting << QLatin1Char('[') + sort + QLatin1Char(']');
    request.currentDataset = s.currentDataset;
    // The widths the user set in the grid outlive the refresh.
    if (!m_gridNames.isEmpty())
        m_ownWidths = gridWidths();
    // The grid is rebuilt with m_filling set, so the column moves it causes are not taken for the
    // user's drags.
    m_filling = true;
    m_model->clear();
    m_gridNames.clear();
    m_shaded.clear();
    // The shown columns in their order, as OpenReportQuery shows them, and
    // the key after them.
    QStringList shown = request.columnOrder.isEmpty() ? request.fields : request.columnOrder;
    // With nothing ticked and no order, every offered field is shown.
    if (request.fields.isEmpty() && request.columnOrder.isEmpty())
        shown = ReportFieldNames();
    for (const QString &item : shown) {
        const QString name = stripBrackets(item.trimmed());
        // An item is skipped when it is not ticked, is not a report field, or is already shown.
        // For example, with Name and Phone ticked and the order Phone,Email,Name, the grid shows
        // Phone then Name.
        if ((!request.fields.isEmpty() && !request.fields.contains(item, Qt::CaseInsensitive)) ||
            !IsReportField(name) || m_gridNames.contains(name, Qt::CaseInsensitive))
            continue;
        m_gridNames << name;
    }
    const QString keyName = QStringLiteral("CardID");
    QStringList wanted = m_gridNames;
    // The key column is read after the shown ones for paging; PreviewColumns' column count hides
    // it.
    if (!wanted.contains(keyName, Qt::CaseInsensitive))
        wanted << keyName;
    QString error;
    const auto parts = ReportQueryPartsOf(request, &error);
    // The column list is only asked for when the query parts were built; error holds the cause
    // from whichever step failed.
    const auto select = parts ? ReportColumnList(wanted, &error) : std::nullopt;
    std::optional<QString> key, keyField;
    if (parts) {
        const database::SqlNames names(parts->connection->dialect(), parts->connection->catalogue(),
                                       CurrentReportContext().tableName);
        key = names.column(keyName);
        keyField = names.storedColumn(keyName);
    }
    // built means the query could be put together; ok then also says whether it ran.
    const bool built = parts && select && key && keyField;
    bool ok = built;
    if (ok) {
        database::KeyedQuery query;
        query.columns = *select;
        query.from = parts->table;
        query.where = parts->where;
        query.key = *key;
        query.keyField = *keyField;
        // The report's order, then the key, so that the order is total.
        query.orderBy = parts->orderBy.isEmpty() ? *key : parts->orderBy + QStringLiteral(", ") + *key;
        // The subject is set before the query runs, so a failed read is told for this connection.
        m_model->setUnreadSubject(ReportCardsNotReadSentence(*parts->connection));
        ok = m_model->setQuery(*parts->connection, query);
    }
    if (!ok) {
        // A read that failed is told as such, never as a report without
        // cards; a report that is itself wrong as an error in it.
        const QString message =
            built ? ReportCardsNotReadText(*parts->connection, m_model->queryError()) : ReportErrorText(error);
        m_model->clear();
        m_gridNames.clear();
        m_filling = false;
        if (built)
            laStat->setText(cardsNotRead());
        else
            laStat->clear();
        // A report that is itself wrong is an error; cards not read warn.
        ShowMessage({ApplicationTitle(), message, built ? MbIconWarning : MbIconError});
        // The grid and the names are already cleared, so a failed refresh shows no stale columns.
        return;
    }
    // The headers show labels, while m_gridNames keeps the field names.
    for (int column = 0; column < m_gridNames.size(); ++column)
        m_model->setHeaderData(column, Qt::Horizontal, ReportFieldLabel(m_gridNames[column]), Qt::DisplayRole);
    for (int column = 0; column < m_gridNames.size(); ++column)
    {
        // A width the user set wins; otherwise the field's default or the grid's default is used.
        const int width = ReportColumnWidthInt(m_gridNames[column], m_ownWidths);
        DBGrid1->horizontalHeader()->resizeSection(column, width > 0 ? width : defaultGridWidth(m_gridNames[column]));
    }
    // m_filling is lowered only after the headers and widths are set.
    m_filling = false;
    const int rows = m_model->rowCount();
    // "%d" is replaced by the row count; exactly one row uses the singular text.
    laStat->setText(rows == 1 ? TranslateText(QStringLiteral("%d record"), QStringLiteral("%d post"))
                                    .replace(QStringLiteral("%d"), QString::number(rows))
                              : TranslateText(QStringLiteral("%d records"), QStringLiteral("%d poster"))
                                    .replace(QStringLiteral("%d"), QString::number(rows)));
    syncPrintLine();
}

void ReportEditorDialog::syncPrintLine()
{
    QHeaderView *header = DBGrid1->horizontalHeader();
    QList<int> widths;
    // Widths are taken in visual order, because the print line measures from the left edge as the
    // grid shows it.
    for (int visual = 0; visual < header->count(); ++visual)
        widths << header->sectionSize(header->logicalIndex(visual));
    const QList<bool> shaded = ShadedColumns(widths, m_printWidth);
    const QColor shadow = palette().color(QPalette::Dark);
    // A printed column keeps the grid's own colours: an empty brush would
    // paint its title black behind black text.
    const QVariant printedColour;
    // m_shaded is rebuilt with one entry per column, indexed by logical column for PreviewColumns.
    m_shaded = QList<bool>(header->count(), false);
    for (int visual = 0; visual < shaded.size(); ++visual) {
        const int logical = header->logicalIndex(visual);
        m_shaded[logical] = shaded[visual];
        // The header cell is shaded through the model's header data. An unshaded column gets an
        // empty QVariant rather than an empty brush.
        m_model->setHeaderData(logical, Qt::Horizontal, shaded[visual] ? QVariant(QBrush(shadow)) : printedColour,
                               Qt::BackgroundRole);
    }
    DBGrid1->viewport()->update();
    // The line sits at the print width minus the scroll. For example, a width of 720 scrolled by
    // 100 places it at x = 620.
    paColPrintLine->setGeometry(m_printWidth - DBGrid1->horizontalScrollBar()->value(), 0, 3,
                                DBGrid1->viewport()->height());
    // Raising keeps the line above the viewport's other children.
    paColPrintLine->raise();
}

int EditReportDefinition(const QString &reportName, const QString &newName)
{
    ReportEditorDialog dialog;
    dialog.load(reportName, newName);
    // The warning comes after load, since load itself uses the field list.
    if (!ReportFieldsRead())
        ShowMessage({ApplicationTitle(), ReportFieldsNotCheckedText(reportName), MbIconWarning});
    dialog.refreshPreview();
    // The editor saves before it closes (accept).
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // This is the kind returned by save(): 0 for a printer, 1 for a file.
    return dialog.savedKind();
}

} // namespace vantix::exchange

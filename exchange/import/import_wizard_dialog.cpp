/*
 * Implements the four-page import wizard (source, table and query, column mapping, import method),
 * stacked in that order and stepped through by next and previous. The dialog owns an ImportSource
 * connection in m_source; opening a query describes it, counts its rows through QueryPages and
 * shows them through SourceRowsModel, which fills m_sourceColumns and m_sourceRecord for the
 * mapping page, its menu and validation. m_rows holds the mapping and m_choices the update
 * choices, rebuilt between pages from the widgets. finish writes all of it into the settings text
 * and the shared state and reopens the source query for the import; the rows model is always
 * dropped before the connection goes.
 */
#include "exchange/import/import_wizard_dialog.h"

#include "database/bulk_changes/row_import.h"
#include "database/field_tokens/formula_dialog.h"
#include "database/sql/query_pages.h"
#include "database/windows/text_edit_dialog.h"
#include "exchange/connection/connection_dialog.h"
#include "exchange/import/import_settings.h"
#include "exchange/import/import_wizard.h"
#include "exchange/import/source_rows_model.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/text/property_string.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <map>

namespace vantix::exchange {

using namespace vantix::database;

namespace {

const QString kActiveDirectoryTable = QStringLiteral("(Active Directory)");

// Both image kinds share one icon; None and any other value fall to SP_CustomBase, though
// fillMappingList only asks for rows whose icon is not None.
QStyle::StandardPixmap mappingIcon(MappingIcon icon)
{
    switch (icon) {
    case MappingIcon::Photo:
    case MappingIcon::Signature:
        return QStyle::SP_FileDialogContentsView;
    case MappingIcon::Note:
        return QStyle::SP_FileDialogInfoView;
    case MappingIcon::Text:
        return QStyle::SP_FileIcon;
    case MappingIcon::Integer:
        return QStyle::SP_FileDialogListView;
    case MappingIcon::DateTime:
        return QStyle::SP_BrowserReload;
    case MappingIcon::Bit:
        return QStyle::SP_DialogApplyButton;
    default:
        return QStyle::SP_CustomBase;
    }
}

// Groups source columns by the field's meta type: the integer types, the date and time types, and
// bool with byte arrays each get one icon, and every other type, text included, gets the file
// icon.
QStyle::StandardPixmap columnIcon(const QSqlField &field)
{
    switch (field.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return QStyle::SP_FileDialogListView;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return QStyle::SP_BrowserReload;
    case QMetaType::Bool:
    case QMetaType::QByteArray:
        return QStyle::SP_DialogApplyButton;
    default:
        return QStyle::SP_FileIcon;
    }
}

QLabel *heading(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A driver's error with its number after it; the program's own refusal in
// its words alone.
QString queryErrorText(const SourceError &error)
{
    // Example: a driver error with text "x" and number 42 reads "x (42)"; an error not from the
    // driver shows its text alone.
    return error.fromDriver ? QStringLiteral("%1 (%2)").arg(error.text).arg(error.number) : error.text;
}

} // namespace

ImportDataWizardDialog::ImportDataWizardDialog(QWidget *parent)
    : QDialog(parent)
{
    // The three dialogs are held as replaceable callables that the pages call through; by default
    // they call the source chooser, the text editor and the formula editor with the "Importdata"
    // context.
    selectDataSource = [](QString &setting, QString &options) { return SelectDataSource(setting, options); };
    editText = [](const QString &text, const QString &caption, QString &result) { EditText(text, caption, result); };
    editFormula = [](const QString &destination, const QString &formula, QString &result, const QString &fields) {
        return EditFormula(QStringLiteral("Importdata"), destination, formula, result, fields);
    };
    setObjectName(QStringLiteral("dlgImportDataWizard"));
    setWindowTitle(QStringLiteral("Importera data"));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    m_heading = heading(QString(), "laHeading", this);
    layout->addWidget(m_heading);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("nbMain"));
    // next and previous move by stack index and goTo indexes its headings by it, so the page
    // constants must follow the order these pages are added.
    m_pages->addWidget(buildSourcePage());
    m_pages->addWidget(buildSelectPage());
    m_pages->addWidget(buildMappingPage());
    m_pages->addWidget(buildMethodPage());
    layout->addWidget(m_pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_previous = button(QStringLiteral("< Föregående"), "btPrevious", this);
    m_next = button(QStringLiteral("Nästa >"), "btNext", this);
    m_next->setDefault(true);
    auto *cancel = button(QStringLiteral("Avbryt"), "btCancel", this);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_previous, &QPushButton::clicked, this, &ImportDataWizardDialog::previous);
    connect(m_next, &QPushButton::clicked, this, &ImportDataWizardDialog::next);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    TranslateForm(this, {}, true);
    goTo(PageDb);
}

ImportDataWizardDialog::~ImportDataWizardDialog()
{
    // Clears the shared query pointer if it points into this source, then frees the rows model
    // before the connection it reads through.
    disconnectSource();
}

QWidget *ImportDataWizardDialog::buildSourcePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsDB"));
    auto *layout = new QVBoxLayout(page);
    auto *caption = new QLabel(QStringLiteral("Databasanslutning"), page);
    caption->setObjectName(QStringLiteral("laConnection"));
    layout->addWidget(caption);
    m_summary = new QPlainTextEdit(page);
    m_summary->setObjectName(QStringLiteral("meConnection"));
    m_summary->setReadOnly(true);
    layout->addWidget(m_summary, 1);
    auto *row = new QHBoxLayout;
    auto *change = button(QStringLiteral("Ändra"), "btSelectConnection", page);
    auto *test = button(QStringLiteral("Testa anslutning"), "btTestConnection", page);
    row->addWidget(change);
    row->addWidget(test);
    row->addStretch();
    layout->addLayout(row);
    connect(change, &QPushButton::clicked, this, &ImportDataWizardDialog::changeSource);
    connect(test, &QPushButton::clicked, this, &ImportDataWizardDialog::testConnection);
    return page;
}

QWidget *ImportDataWizardDialog::buildSelectPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSelect"));
    auto *layout = new QGridLayout(page);
    auto *tableLabel = new QLabel(QStringLiteral("Tabell"), page);
    tableLabel->setObjectName(QStringLiteral("laTable"));
    m_table = new QComboBox(page);
    m_table->setObjectName(QStringLiteral("cbTable"));
    layout->addWidget(tableLabel, 0, 0);
    layout->addWidget(m_table, 0, 1, 1, 2);
    auto *sqlLabel = new QLabel(QStringLiteral("SQL"), page);
    sqlLabel->setObjectName(QStringLiteral("laSQL"));
    m_sql = new QPlainTextEdit(page);
    m_sql->setObjectName(QStringLiteral("meSQL"));
    m_sql->setReadOnly(true);
    m_sql->setMaximumHeight(80);
    auto *sqlButtons = new QVBoxLayout;
    auto *edit = button(QStringLiteral("Ändra"), "btEditSQL", page);
    auto *standard = button(QStringLiteral("Standard"), "btDefaultSQL", page);
    sqlButtons->addWidget(edit);
    sqlButtons->addWidget(standard);
    sqlButtons->addStretch();
    layout->addWidget(sqlLabel, 1, 0, Qt::AlignTop);
    layout->addWidget(m_sql, 1, 1);
    layout->addLayout(sqlButtons, 1, 2);
    m_grid = new QTableView(page);
    m_grid->setObjectName(QStringLiteral("dbgImport"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line a row: a value wider than its column ends in "…".
    m_grid->setWordWrap(false);
    layout->addWidget(m_grid, 2, 0, 1, 3);
    m_status = new QLabel(page);
    m_status->setObjectName(QStringLiteral("sbImport"));
    layout->addWidget(m_status, 3, 0, 1, 3);
    layout->setRowStretch(2, 1);
    // Choosing a table reruns the query; code that refills this combo blocks its signals so it
    // does not run the query midway.
    connect(m_table, &QComboBox::currentIndexChanged, this, [this] { openQuery(); });
    connect(edit, &QPushButton::clicked, this, &ImportDataWizardDialog::editSql);
    connect(standard, &QPushButton::clicked, this, &ImportDataWizardDialog::defaultSql);
    return page;
}

QWidget *ImportDataWizardDialog::buildMappingPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsFieldMatching"));
    auto *layout = new QVBoxLayout(page);
    m_mapping = new QTreeWidget(page);
    m_mapping->setObjectName(QStringLiteral("lvDataField"));
    m_mapping->setRootIsDecorated(false);
    m_mapping->setHeaderLabels({QStringLiteral("Destinationsfält"), QStringLiteral("Datatyp"),
                                QStringLiteral("Importdata")});
    m_mapping->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_mapping, 1);
    m_editField = button(QStringLiteral("Lägg till/ändra"), "btEditField", page);
    auto *row = new QHBoxLayout;
    row->addWidget(m_editField);
    row->addStretch();
    layout->addLayout(row);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmDataField"));
    QAction *nothing = m_popup->addAction(QStringLiteral("(Ingenting)"));
    nothing->setObjectName(QStringLiteral("miNothing"));
    QAction *editAction = m_popup->addAction(QStringLiteral("Lägg till/ändra"));
    editAction->setObjectName(QStringLiteral("miEditField"));
    m_dataFields = m_popup->addMenu(QStringLiteral("Datafält"));
    m_dataFields->setObjectName(QStringLiteral("miDataFields"));
    // "(Ingenting)" empties the current row's formula, which can leave Next disabled on this page.
    connect(nothing, &QAction::triggered, this, [this] { setSelectedFormula({}); });
    // The pop-up's own entry opens the formula dialog as the button does.
    connect(editAction, &QAction::triggered, this, &ImportDataWizardDialog::editSelectedRow);
    connect(m_mapping, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_mapping->viewport()->mapToGlobal(at)); });
    connect(m_mapping, &QTreeWidget::itemDoubleClicked, this, &ImportDataWizardDialog::editSelectedRow);
    connect(m_mapping, &QTreeWidget::itemSelectionChanged, this, &ImportDataWizardDialog::updateButtons);
    connect(m_editField, &QPushButton::clicked, this, &ImportDataWizardDialog::editSelectedRow);
    return page;
}

QWidget *ImportDataWizardDialog::buildMethodPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsImportUpdate"));
    auto *layout = new QGridLayout(page);
    m_import = new QRadioButton(QStringLiteral("Importera data (fyll på befintlig databas)"), page);
    m_import->setObjectName(QStringLiteral("rbImport"));
    m_import->setChecked(true);
    m_empty = new QCheckBox(QStringLiteral("Töm databas"), page);
    m_empty->setObjectName(QStringLiteral("ckEmpty"));
    m_update = new QRadioButton(
        QStringLiteral("Uppdatera data (lägg till nya samt uppdatera befintliga poster)"), page);
    m_update->setObjectName(QStringLiteral("rbUpdate"));
    m_keyLabel = new QLabel(QStringLiteral("Unikt id-fält"), page);
    m_keyLabel->setObjectName(QStringLiteral("laIDField"));
    m_key = new QComboBox(page);
    m_key->setObjectName(QStringLiteral("cbIDField"));
    m_key->setEditable(true);
    m_updateFieldsLabel = new QLabel(QStringLiteral("Uppdatera existerande data i dessa fält"), page);
    m_updateFieldsLabel->setObjectName(QStringLiteral("laUpdateFields"));
    m_updateFields = new QListWidget(page);
    m_updateFields->setObjectName(QStringLiteral("cklbUpdateFields"));
    m_updateFields->setFlow(QListView::TopToBottom);
    m_updateFields->setWrapping(true);
    m_updateFields->setResizeMode(QListView::Adjust);
    layout->addWidget(m_import, 0, 0, 1, 2);
    layout->addWidget(m_empty, 1, 1);
    layout->addWidget(m_update, 2, 0, 1, 2);
    layout->addWidget(m_keyLabel, 3, 1);
    layout->addWidget(m_key, 4, 1);
    layout->addWidget(m_updateFieldsLabel, 5, 1);
    layout->addWidget(m_updateFields, 6, 1);
    layout->setColumnMinimumWidth(0, 20);
    layout->setRowStretch(6, 1);
    // Switching between import and update enables or disables the key and update-field controls.
    connect(m_update, &QRadioButton::toggled, this, &ImportDataWizardDialog::updateMethodControls);
    return page;
}

void ImportDataWizardDialog::prepare(const QString &destinationFields, const QString &fieldDescriptions,
                                     bool continueCaption, const QString &caption, const QString &settingsText)
{
    if (!caption.isEmpty())
        setWindowTitle(caption);
    m_continueCaption = continueCaption;
    // The dialog is reused between runs, so each run starts again on the source page.
    goTo(PageDb);
    m_destinations = destinationFields;
    m_descriptions = fieldDescriptions;
    const bool described = !fieldDescriptions.isEmpty();
    // The type column is shown only when field descriptions were given, and the formula column
    // takes its width otherwise.
    m_mapping->setColumnHidden(1, !described);
    m_mapping->setColumnWidth(1, described ? 80 : 0);
    m_mapping->setColumnWidth(2, described ? 160 : 240);
    m_settings = settingsText;
    rebuildSummary();
    // m_queryDatabase records which source the SQL text belongs to; next on the first page resets
    // the SQL to the default only when the Database setting differs from it.
    m_queryDatabase = ImportSettingValue(m_settings, QStringLiteral("Database"));
    const QString table = ImportSettingValue(m_settings, QStringLiteral("Table"));
    {
        // Signals are blocked so inserting the remembered table does not run openQuery before the
        // source is connected; fillTables later replaces the list and keeps this entry when the
        // source has it.
        const QSignalBlocker block(m_table);
        if (!table.isEmpty()) {
            m_table->insertItem(0, table);
            m_table->setCurrentIndex(0);
        }
    }
    m_sql->setPlainText(ShownSqlText(ImportSettingValue(m_settings, QStringLiteral("SQL"))));
    // Any value other than "Update" selects an import run.
    const bool update = ImportSettingValue(m_settings, QStringLiteral("ImportMethod")) == QLatin1String("Update");
    (update ? m_update : m_import)->setChecked(true);
    // The mapping is rebuilt on each run from the destinations and the stored definitions, and the
    // update choices from it with the stored key and fields.
    m_rows = BuildMappingRows(destinationFields, fieldDescriptions,
                              ImportSettingValue(m_settings, QStringLiteral("FieldDefinitions")));
    m_choices = InitialUpdateChoices(m_rows, ImportSettingValue(m_settings, QStringLiteral("UpdateID")),
                                     ImportSettingValue(m_settings, QStringLiteral("UpdateFields")));
    fillMappingList();
    fillUpdateChoices();
    updateMethodControls();
    updateButtons();
}

int ImportDataWizardDialog::page() const
{
    return m_pages->currentIndex();
}

void ImportDataWizardDialog::goTo(int index)
{
    static const char *const headings[][2] = {
        {"Choose the import source", "Ange Importkälla"},
        {"Choose the data", "Ange dataurval"},
        {"Choose how the data is imported", "Ange hur data skall importeras"},
        {"Choose the import method", "Ange importmetod"},
    };
    m_pages->setCurrentIndex(index);
    m_heading->setText(
        TranslateText(QLatin1String(headings[index][0]), QString::fromUtf8(headings[index][1])));
    // The last page's caption is set by next, so only earlier pages put "Next >" back, e.g. when
    // previous leaves the last page.
    if (index < PageImportUpdate)
        m_next->setText(TranslateText(QStringLiteral("Next >"), QStringLiteral("Nästa >")));
    updateButtons();
}

void ImportDataWizardDialog::updateButtons()
{
    m_previous->setVisible(page() > PageDb);
    bool enabled = true;
    switch (page()) {
    case PageDb:
        // An empty summary means the settings name no Database, so there is nothing to connect to.
        enabled = !m_summary->toPlainText().isEmpty();
        break;
    case PageSelect:
        // The query must be open and must have counted at least one row.
        enabled = m_source && m_source->isQueryOpen() && m_rowCount > 0;
        break;
    case PageFieldMatching:
        // At least one row needs a formula; the last page always allows finishing.
        enabled = std::any_of(m_rows.begin(), m_rows.end(), [](const MappingRow &r) { return !r.formula.isEmpty(); });
        break;
    default:
        break;
    }
    m_next->setEnabled(enabled);
    // Editing needs a selected row, whatever page is shown.
    m_editField->setEnabled(!m_mapping->selectedItems().isEmpty());
}

void ImportDataWizardDialog::updateMethodControls()
{
    const bool update = m_update->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{m_keyLabel, m_key, m_updateFieldsLabel, m_updateFields})
        w->setEnabled(update);
}

void ImportDataWizardDialog::rebuildSummary()
{
    m_summary->setPlainText(ConnectionSummary(m_settings));
    updateButtons();
}

void ImportDataWizardDialog::disconnectSource()
{
    // The state's pointer is cleared only when it points at this source's query, so a query handed
    // to the import is never left pointing into a freed source.
    if (ImportWizard().sourceQuery && m_source && ImportWizard().sourceQuery == m_source->query())
        ImportWizard().sourceQuery = nullptr;
    dropRows(); // it reads through the source's connection
    m_source.reset();
}

void ImportDataWizardDialog::dropRows()
{
    m_grid->setModel(nullptr);
    delete m_shownRows;
    m_shownRows = nullptr;
}

bool ImportDataWizardDialog::connectSource()
{
    disconnectSource();
    const DatabaseKind kind = GetDatabaseKind(m_database);
    // A kind outside the range KindFile to KindPostgreSql is refused without a message.
    if (kind < KindFile || kind > KindPostgreSql)
        return false;
    SourceError error;
    m_source = ImportSource::Connect(m_database, m_user, m_password, ImportSourceOptions(m_settings), &error);
    if (m_source && m_source->isActiveDirectory()) {
        // A directory answers only to a search: one that finds nobody.
        if (m_source->openQuery(DirectoryTrialQuery(m_database), &error))
            m_source->closeQuery();
        else
            m_source.reset();
    }
    if (m_source)
        return true;
    // A failure with an empty error has nothing to report, so no box is shown.
    if (!error.isEmpty())
        ShowMessageBox(ConnectErrorText(error, QuotedDirectoryAddress(m_database)), MbIconError, MbOk);
    return false;
}

void ImportDataWizardDialog::changeSource()
{
    QString setting = ImportSettingValue(m_settings, QStringLiteral("Database"));
    // These six settings go to the chooser as one property string, and all six are written back
    // afterwards, so an option the chooser cleared is removed from the settings.
    static const QStringList names = {QStringLiteral("Database"),           QStringLiteral("DataType"),
                                      QStringLiteral("FieldNamesIncluded"), QStringLiteral("Delimiter"),
                                      QStringLiteral("UserID"),             QStringLiteral("Password")};
    QString options;
    for (const QString &name : names)
        options = SetPropValue(name, ImportSettingValue(m_settings, name), options);
    // A cancelled chooser leaves the settings and summary as they were.
    if (!selectDataSource(setting, options))
        return;
    // The Database value is taken from setting, which the chooser returns, not from the options.
    options = SetPropValue(QStringLiteral("Database"), setting, options);
    for (const QString &name : names)
        m_settings = SetImportSettingValue(m_settings, name, GetPropValue(name, options));
    rebuildSummary();
}

void ImportDataWizardDialog::testConnection()
{
    m_database = ImportSettingValue(m_settings, QStringLiteral("Database"));
    m_user = ImportSettingValue(m_settings, QStringLiteral("UserID"));
    m_password = ImportSettingValue(m_settings, QStringLiteral("Password"));
    // Connecting first disconnects, so a test drops any connection opened earlier, and the rows
    // shown with it.
    if (connectSource())
        ShowInfo(TranslateText(QStringLiteral("Connection test successfull."), QStringLiteral("Anslutningen fungerar.")));
}

void ImportDataWizardDialog::fillTables()
{
    // The previous choice is kept when the new source has a table of that name.
    const QString remembered = m_table->currentText();
    const QSignalBlocker block(m_table);
    m_table->clear();
    if (m_source->isActiveDirectory()) {
        m_table->addItem(kActiveDirectoryTable);
    } else {
        m_table->addItems(m_source->tableNames());
    }
    int index = m_table->findText(remembered);
    if (index < 0) {
        const QString ext = DatabaseFileExtension(m_database).toLower();
        const QFileInfo file(m_database);
        // For a file other than mdb, xls or xlsx, the table named like the file is picked,
        // ignoring case, first with its extension and then without: for "data.csv", "data.csv",
        // then "data".
        if (!ext.isEmpty() && ext != QLatin1String("mdb") && ext != QLatin1String("xls") &&
            ext != QLatin1String("xlsx")) {
            index = m_table->findText(file.fileName(), Qt::MatchFixedString);
            if (index < 0)
                index = m_table->findText(file.completeBaseName(), Qt::MatchFixedString);
        }
    }
    // Falls back to the first entry; an index of -1 becomes 0. Signals stay blocked, so the caller
    // runs the query once afterwards.
    m_table->setCurrentIndex(std::max(index, 0));
}

void ImportDataWizardDialog::next()
{
    switch (page()) {
    case PageDb: {
        const QString setting = ImportSettingValue(m_settings, QStringLiteral("Database"));
        // A new source gets the default query for its kind; coming back to this page with the same
        // source keeps the user's SQL.
        if (setting != m_queryDatabase)
            m_sql->setPlainText(DefaultImportQuery(GetDatabaseKind(setting)));
        m_queryDatabase = setting;
        m_database = setting;
        m_user = ImportSettingValue(m_settings, QStringLiteral("UserID"));
        m_password = ImportSettingValue(m_settings, QStringLiteral("Password"));
        m_rowCount = 0;
        if (connectSource()) {
            // A connected source without tables, directories excepted, keeps the wizard on the
            // first page.
            if (!m_source->isActiveDirectory() && m_source->tableNames().isEmpty()) {
                ShowInfo(TranslateText(QStringLiteral("The data source %1 holds no tables."),
                                       QStringLiteral("Datakällan %1 innehåller inga tabeller."))
                             .arg(m_database));
                return;
            }
            fillTables();
            goTo(PageSelect);
            openQuery();
        } else {
            // Nothing of the previous source stays to be chosen or shown.
            {
                const QSignalBlocker block(m_table);
                m_table->clear();
                if (GetDatabaseKind(m_database) == KindActiveDirectory)
                    m_table->addItem(kActiveDirectoryTable);
            }
            // The select page is shown even without a connection; openQuery then finds no source,
            // clears everything shown and leaves Next disabled.
            goTo(PageSelect);
            openQuery();
        }
        break;
    }
    case PageSelect: {
        QList<MappingCut> cuts;
        // A cut formula resets the update choices, so no earlier tick carries over when the last
        // page rebuilds them.
        if (AdaptMappingToColumns(m_rows, m_sourceColumns, &cuts))
            m_choices = UpdateChoices();
        fillMappingList();
        // The data-field menu is rebuilt from the columns of the query open now.
        fillDataFieldMenu();
        goTo(PageFieldMatching);
        if (!cuts.isEmpty())
            ShowInfo(MappingCutText(cuts));
        break;
    }
    case PageFieldMatching: {
        // A token naming a missing column or a mapping without formulas keeps the wizard on this
        // page.
        const QString problem = ValidateMapping(m_rows, m_sourceColumns);
        if (!problem.isEmpty()) {
            ShowInfo(problem);
            return;
        }
        // The ticks and key as the widgets show them carry over to the rows that still have a
        // formula.
        m_choices = RebuildUpdateChoices(m_rows, updateChoicesShown());
        fillUpdateChoices();
        goTo(PageImportUpdate);
        m_next->setText(m_continueCaption ? TranslateText(QStringLiteral("Continue"), QStringLiteral("Fortsätt"))
                                          : TranslateText(QStringLiteral("Finish"), QStringLiteral("Slutför")));
        break;
    }
    default:
        // Next on the last page accepts the dialog; finish is called by ImportDataWizard
        // afterwards.
        accept();
    }
}

void ImportDataWizardDialog::previous()
{
    if (page() > PageDb) {
        // Leaving the last page saves the ticks and key from the widgets, because
        // fillUpdateChoices rebuilds them on the way back.
        if (page() == PageImportUpdate)
            m_choices = updateChoicesShown();
        goTo(page() - 1);
    }
}

void ImportDataWizardDialog::openQuery()
{
    // An empty SQL text gets the default for the source kind before anything runs.
    if (m_sql->toPlainText().trimmed().isEmpty())
        m_sql->setPlainText(DefaultImportQuery(GetDatabaseKind(m_database)));
    // Everything of the previous query is cleared first, so a failure leaves the page with no
    // columns, rows or status and Next disabled.
    if (m_source)
        m_source->closeQuery();
    m_rowCount = 0;
    m_sourceColumns.clear();
    m_sourceRecord = QSqlRecord();
    dropRows();
    m_status->clear();
    if (!m_source) {
        updateButtons();
        return;
    }
    const QString text = ExpandImportQuery(m_sql->toPlainText(), m_database, m_table->currentText());
    ShowStatus(TranslateText(QStringLiteral("Collecting data..."), QStringLiteral("Hämtar data...")));
    SourceError error;
    QString used;
    if (m_source->describeQuery(text, &error, &used)) {
        // describeQuery reports the text it ran; when that differs, the brackets are removed from
        // the shown SQL so later runs and the stored settings use the form that worked.
        if (used != text)
            m_sql->setPlainText(m_sql->toPlainText().remove(QLatin1Char('[')).remove(QLatin1Char(']')));
        showRows();
    } else if (!error.isEmpty()) {
        ShowMessageBox(queryErrorText(error), MbIconWarning, MbOk);
    }
    CloseStatus();
    updateButtons();
}

// The grid reads the rows a page at a time through queries of its own; the
// database counts them. The query itself only told its columns, without
// running where the engine describes it: the count is then its first run,
// and a query that fails to run is told here, as is one whose rows fail
// before their end, when they are counted or the rows shown are read. The
// import runs it when the wizard finishes.
void ImportDataWizardDialog::showRows()
{
    std::unique_ptr<QueryPages> pages = m_source->pages();
    const qint64 counted = pages->count();
    if (counted < 0) {
        // A negative count marks a failed run; its error is taken from the pages before they are
        // freed, then the page is left without rows.
        const SourceError error = RunErrorOf(pages->failure(), m_source->name());
        pages.reset();
        refuseRows(error);
        return;
    }
    // Columns are taken only once the count succeeded, so a failed run leaves m_sourceColumns
    // empty.
    m_sourceRecord = m_source->columns();
    for (int i = 0; i < m_sourceRecord.count(); ++i)
        m_sourceColumns << m_sourceRecord.fieldName(i);
    // Counts above the int range are held at its maximum, since m_rowCount and the model take an
    // int.
    m_rowCount = int(std::clamp<qint64>(counted, 0, std::numeric_limits<int>::max()));
    m_shownRows = new SourceRowsModel(std::move(pages), m_sourceRecord, m_rowCount, this);
    // The first page is read at once, so rows that fail to read are refused before the grid shows
    // anything.
    if (!m_shownRows->readFirstPage()) {
        refuseRows(RunErrorOf(m_shownRows->failure(), m_source->name()));
        return;
    }
    // A page read later, as the grid scrolls to it, is told once the view
    // has drawn: not from inside its drawing.
    const QPointer<SourceRowsModel> shown = m_shownRows;
    m_shownRows->onReadFailure = [this, shown] {
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                // shown is null once the model is deleted, and the comparison ignores a model that
                // a later query already replaced, so refuseRows runs only for the model still
                // displayed.
                if (shown && shown == m_shownRows)
                    refuseRows(RunErrorOf(m_shownRows->failure(), m_source->name()));
            },
            Qt::QueuedConnection);
    };
    m_grid->setModel(m_shownRows);
    sizeColumns();
    // Example: 250 counted rows show "250 Records" in the chosen language.
    m_status->setText(QStringLiteral("%1 %2").arg(m_rowCount).arg(
        TranslateText(QStringLiteral("Records"), QStringLiteral("Poster"))));
}

// A query whose run or rows failed: told, and the page left without rows.
void ImportDataWizardDialog::refuseRows(SourceError error)
{
    if (error.text.isEmpty()) {
        // A failure without text is reported as a query that returns no rows.
        error = SourceError();
        error.text = TranslateText(QStringLiteral("The query returns no rows."), QStringLiteral("Frågan ger inga poster."));
    }
    dropRows();
    m_source->closeQuery();
    m_rowCount = 0;
    m_sourceColumns.clear();
    m_sourceRecord = QSqlRecord();
    m_status->clear();
    // Rows not read: a warning, as the import warns of the same.
    ShowMessageBox(queryErrorText(error), MbIconWarning, MbOk);
    updateButtons();
}

// Each column as wide as its caption and the values of the rows fetched
// first, up to 20 characters: each value measured as the grid draws it,
// margins and grid line included, so that none narrower is cut.
void ImportDataWizardDialog::sizeColumns()
{
    const int gridLine = m_grid->showGrid() ? 1 : 0;
    QStyleOptionViewItem twenty;
    twenty.initFrom(m_grid);
    twenty.font = m_grid->font();
    twenty.features = QStyleOptionViewItem::HasDisplay;
    twenty.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Twenty "0" characters measured through the style, plus the grid line, give the widest a
    // column may start.
    twenty.text = QString(20, QLatin1Char('0'));
    const int widest =
        m_grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &twenty, QSize(), m_grid).width() +
        gridLine;
    // Only rows of the first page are measured, so sizing never makes the model fetch further
    // pages.
    const int rows = std::min(m_shownRows->rowCount(), m_shownRows->pageRows());
    for (int c = 0; c < m_shownRows->columnCount(); ++c) {
        int width = m_grid->horizontalHeader()->sectionSizeHint(c);
        // Measuring a column stops as soon as it reaches the cap; the header's hint is its least
        // width.
        for (int r = 0; r < rows && width < widest; ++r)
            width = std::max(width, m_grid->sizeHintForIndex(m_shownRows->index(r, c)).width() + gridLine);
        m_grid->setColumnWidth(c, std::min(width, widest));
    }
}

void ImportDataWizardDialog::editSql()
{
    QString result;
    editText(m_sql->toPlainText(), QStringLiteral("Redigera SQL"), result);
    // A result equal to the current text reruns nothing.
    if (result == m_sql->toPlainText())
        return;
    m_sql->setPlainText(result);
    openQuery();
}

void ImportDataWizardDialog::defaultSql()
{
    // Resets to the table query and reruns it over the current table.
    m_sql->setPlainText(QStringLiteral("select * from [{Table}]"));
    openQuery();
}

void ImportDataWizardDialog::fillMappingList()
{
    // The selection is restored by index into m_rows, which the list mirrors item for item.
    const int selected = m_mapping->currentItem() ? m_mapping->indexOfTopLevelItem(m_mapping->currentItem()) : -1;
    m_mapping->clear();
    for (const MappingRow &row : m_rows) {
        // Items are added in m_rows order, so an item's index is its row's index, which
        // setSelectedFormula and editSelectedRow rely on.
        auto *item = new QTreeWidgetItem(m_mapping, {row.caption, row.typeText, row.formula});
        if (row.icon != MappingIcon::None)
            item->setIcon(0, style()->standardIcon(mappingIcon(row.icon)));
    }
    if (selected >= 0 && selected < m_mapping->topLevelItemCount())
        m_mapping->setCurrentItem(m_mapping->topLevelItem(selected));
    // Every destination's label whole, with its mark.
    m_mapping->resizeColumnToContents(0);
    updateButtons();
}

void ImportDataWizardDialog::fillDataFieldMenu()
{
    m_dataFields->clear();
    // One icon of each kind, shared by its entries: the style makes a new
    // one, pixmaps and all, on every call.
    std::map<QStyle::StandardPixmap, QIcon> icons;
    for (int i = 0; i < m_sourceRecord.count(); ++i) {
        // Each entry sets the plain {column} token as the whole formula, replacing any formula the
        // row had.
        const QString token = QLatin1Char('{') + m_sourceRecord.fieldName(i) + QLatin1Char('}');
        const QStyle::StandardPixmap kind = columnIcon(m_sourceRecord.field(i));
        if (!icons.count(kind))
            icons[kind] = style()->standardIcon(kind);
        QAction *action = m_dataFields->addAction(icons[kind], token);
        // The token is captured by value, so each action keeps its own column after the loop.
        connect(action, &QAction::triggered, this, [this, token] { setSelectedFormula(token); });
    }
}

void ImportDataWizardDialog::setSelectedFormula(const QString &formula)
{
    QTreeWidgetItem *item = m_mapping->currentItem();
    if (!item)
        return;
    // Row and item are both updated so the mapping and the list agree without a refill.
    m_rows[std::size_t(m_mapping->indexOfTopLevelItem(item))].formula = formula;
    item->setText(2, formula);
    updateButtons();
}

void ImportDataWizardDialog::editSelectedRow()
{
    QTreeWidgetItem *item = m_mapping->currentItem();
    if (!item)
        return;
    const MappingRow &row = m_rows[std::size_t(m_mapping->indexOfTopLevelItem(item))];
    QString result;
    // The formula editor gets the source columns as a TAB list; only an accepted edit writes its
    // result.
    if (editFormula(row.caption, row.formula, result, m_sourceColumns.join(QLatin1Char('\t'))))
        setSelectedFormula(result);
}

void ImportDataWizardDialog::fillUpdateChoices()
{
    m_key->clear();
    m_key->addItems(m_choices.captions);
    // On this editable combo a key not in the list stays as free text.
    m_key->setCurrentText(m_choices.key);
    m_updateFields->clear();
    for (qsizetype i = 0; i < m_choices.captions.size(); ++i) {
        auto *item = new QListWidgetItem(m_choices.captions[i], m_updateFields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_choices.ticked[i] ? Qt::Checked : Qt::Unchecked);
    }
}

UpdateChoices ImportDataWizardDialog::updateChoicesShown() const
{
    UpdateChoices shown = m_choices;
    // Ticks are read only up to the shorter of the list and m_choices, so neither is indexed past
    // its end.
    for (int i = 0; i < m_updateFields->count() && i < shown.ticked.size(); ++i)
        shown.ticked[i] = m_updateFields->item(i)->checkState() == Qt::Checked;
    shown.key = m_key->currentText();
    return shown;
}

void ImportDataWizardDialog::finish(ImportWizardState &state)
{
    const UpdateChoices choices = updateChoicesShown();
    // The SQL is stored only when it differs from the default for the source kind; an empty SQL
    // setting makes openQuery fill in the default again on the next run.
    QString settings = SetImportSettingValue(m_settings, QStringLiteral("Table"), m_table->currentText());
    const QString sql = m_sql->toPlainText();
    settings = SetImportSettingValue(settings, QStringLiteral("SQL"),
                                     sql == DefaultImportQuery(GetDatabaseKind(m_database)) ? QString()
                                                                                            : StoredSqlText(sql));
    // An update run stores the key's destination name and the ticked names; an import run clears
    // both in the state and removes them from the settings.
    if (m_update->isChecked()) {
        state.updateId = KeyFieldName(m_rows, choices.key);
        state.updateFields = UpdateFieldList(choices);
        settings = SetImportSettingValue(settings, QStringLiteral("ImportMethod"), QStringLiteral("Update"));
        settings = SetImportSettingValue(settings, QStringLiteral("UpdateID"), state.updateId);
        settings = SetImportSettingValue(settings, QStringLiteral("UpdateFields"), state.updateFields);
    } else {
        state.updateId.clear();
        state.updateFields.clear();
        settings = SetImportSettingValue(settings, QStringLiteral("ImportMethod"), QStringLiteral("Import"));
        settings = SetImportSettingValue(settings, QStringLiteral("UpdateID"), {});
        settings = SetImportSettingValue(settings, QStringLiteral("UpdateFields"), {});
    }
    state.fieldDefinitions = CollectFieldDefinitions(m_rows);
    settings = SetImportSettingValue(settings, QStringLiteral("FieldDefinitions"), state.fieldDefinitions);
    m_settings = settings;
    state.settingsText = settings;
    state.importData = m_import->isChecked();
    state.updateData = m_update->isChecked();
    state.emptyDatabase = m_empty->isChecked();
    // sourceQuery is set only when the import query could be opened, so OK can still leave it null
    // for the caller.
    state.sourceQuery = nullptr;
    state.sourceName = SourceName(m_database);
    if (m_source && m_source->isQueryOpen() && openImportQuery(state.fieldDefinitions))
        state.sourceQuery = m_source->query();
}

// The import reads only the columns its formulas name when the query is the
// default one (also as the bracket retry left it); the user's own query
// runs as written. Either starts before its first row.
bool ImportDataWizardDialog::openImportQuery(const QString &fieldDefinitions)
{
    dropRows(); // nothing of the page reads on the source's connection during the import
    const QString sql = m_sql->toPlainText();
    const QString standard = DefaultImportQuery(GetDatabaseKind(m_database));
    // The default counts as the exact default text or that text without brackets; a directory
    // query never counts.
    const bool isDefault =
        !m_source->isActiveDirectory() &&
        (sql == standard || sql == QString(standard).remove(QLatin1Char('[')).remove(QLatin1Char(']')));
    // When the query is the default, narrowQuery tries the query naming only the columns the
    // formulas use; if it refuses, the open query is rewound instead.
    if (isDefault && m_source->narrowQuery(NamedSourceColumns(fieldDefinitions, m_sourceRecord)))
        return true;
    SourceError error;
    if (m_source->rewind(&error))
        return true;
    // Nothing is imported: the user is told why, as page 1 tells it.
    if (!error.isEmpty())
        ShowMessageBox(queryErrorText(error), MbIconWarning, MbOk);
    return false;
}

} // namespace vantix::exchange

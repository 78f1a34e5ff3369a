/*
 * Presents either the settings table or the system table of a DbConnection in a read-only grid,
 * with three editable search boxes above it that filter only the settings rows.
 * SettingsTableSpec::Parse turns an option string into table names and an admin flag, and
 * ShowDbIniSettings runs SettingsTableDialog modally for administrators. Every change of mode,
 * search text or row content goes back through loadRows, which rebuilds the query, reapplies
 * column settings, records which field each search box filters and restores the sort. New and Edit
 * collect four values through the replaceable asker (EditDbSetting and its EditSettingDialog by
 * default) and hand them to writeRow, which issues an INSERT or UPDATE and then reloads.
 */
#include "database/projects/settings_table_dialog.h"

#include "database/connection/db_connection.h"
#include "database/card_list/grid_columns.h"
#include "database/sql/query_runner.h"
#include "database/sql/sql_conditions.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace vantix::database {

QString NoWorkstationMarker()
{
    return QString::fromLatin1(kNoWorkstationMarker);
}

// Each key falls back to the struct's default when options lack it, so options without a table key
// keep table "settings".
SettingsTableSpec SettingsTableSpec::Parse(const QString &options)
{
    SettingsTableSpec details;
    details.table = GetPropValueDef(QStringLiteral("table"), options, details.table);
    details.idField = GetPropValueDef(QStringLiteral("idfield"), options, details.idField);
    details.systemTable = GetPropValueDef(QStringLiteral("systemtable"), options, details.systemTable);
    // Only the exact text 1, after trimming, grants admin; "true", "yes" or a missing key leave it
    // false.
    details.admin = GetPropValue(QStringLiteral("admin"), options).trimmed() == QLatin1String("1");
    return details;
}

QString DefaultSettingsWidths(const QString &idField)
{
    QString widths = QStringLiteral("{id}=50;WorkStation=140;Section=140;Name=140;Value=220");
    // Replaces the five characters of the {id}= placeholder with the id field, so idField
    // "settingID" gives "settingID=50;WorkStation=140;Section=140;Name=140;Value=220".
    return widths.replace(widths.indexOf(QLatin1String("{id}=")), 5, idField + QLatin1Char('='));
}

void SearchComboBox::showPopup()
{
    // Emitted before the popup opens, so a connected slot can refill the items and the popup shows
    // the fresh list.
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

// Builds the mode radios, the Get and Clear buttons, three search cells, the grid and the bottom
// row, wires them, and ends with setSystemMode(false), which performs the first load; the grid,
// models and search vectors must exist before that call.
SettingsTableDialog::SettingsTableDialog(DbConnection &connection, const SettingsTableSpec &details,
                                         QWidget *parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_spec(details)
{
    setObjectName(QStringLiteral("dlgDbIniSettings"));
    setWindowTitle(QStringLiteral("Db Ini Settings"));
    resize(760, 480);
    // setAsker can replace this default so New and Edit run without a modal window.
    m_ask = [](QString &w, QString &s, QString &n, QString &v) { return EditDbSetting(w, s, n, v); };

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_settingsChoice = new QRadioButton(QStringLiteral("Settings"), this);
    m_settingsChoice->setObjectName(QStringLiteral("rbSettings"));
    m_systemChoice = new QRadioButton(QStringLiteral("System"), this);
    m_systemChoice->setObjectName(QStringLiteral("rbSystem"));
    m_settingsChoice->setChecked(true);
    // The System choice is offered only when the system table exists in the database.
    m_systemChoice->setVisible(m_connection.tableExists(m_spec.systemTable));
    auto *get = new QPushButton(QStringLiteral("Get"), this);
    get->setObjectName(QStringLiteral("btGet"));
    auto *clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("btClear"));
    top->addWidget(m_settingsChoice);
    top->addWidget(m_systemChoice);
    top->addStretch();
    top->addWidget(get);
    top->addWidget(clear);
    layout->addLayout(top);

    m_searchPanel = new QWidget(this);
    auto *searchRow = new QHBoxLayout(m_searchPanel);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(0);
    // Each box sits in its own cell widget with a caption above it; placeSearchBoxes later fixes
    // the cell widths, and captions and boxes share the indexes 0 to 2.
    for (int i = 0; i < 3; ++i) {
        auto *cell = new QWidget(m_searchPanel);
        auto *cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        auto *caption = new QLabel(cell);
        auto *box = new SearchComboBox(cell);
        box->setObjectName(QStringLiteral("cbSearch%1").arg(i + 1));
        box->setEditable(true);
        // NoInsert keeps typed text out of the item list, which fillSearchList rebuilds on every
        // popup anyway.
        box->setInsertPolicy(QComboBox::NoInsert);
        cellLayout->addWidget(caption);
        cellLayout->addWidget(box);
        searchRow->addWidget(cell);
        m_searchCaptions.push_back(caption);
        m_search.push_back(box);
        // The list is built only when the popup opens, so it reflects the other boxes' current
        // texts; picking an item or pressing Enter reloads the grid.
        connect(box, &SearchComboBox::aboutToShowPopup, this, [this, i] { fillSearchList(i); });
        connect(box, &QComboBox::activated, this, [this] { loadRows(); });
        connect(box->lineEdit(), &QLineEdit::returnPressed, this, [this] { loadRows(); });
    }
    searchRow->addStretch();
    layout->addWidget(m_searchPanel);

    // The query model holds the raw result; GridDataModel sits on it as a proxy and is what the
    // grid, sorting and field lookups use.
    m_source = new QSqlQueryModel(this);
    m_model = new GridDataModel(this);
    m_model->setSourceModel(m_source);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows change only through New, Edit or a double-click, never by editing cells in place.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionsMovable(false); // a dragged column stays where it was
    layout->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("laStatus"));
    bottom->addWidget(m_status, 1);
    for (const auto &[name, text] : {std::pair{"btNew", "New"}, {"btEdit", "Edit"}, {"btDelete", "Delete"}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(button);
        if (QLatin1String(name) == QLatin1String("btNew"))
            connect(button, &QPushButton::clicked, this, [this] { newSetting(); });
        else if (QLatin1String(name) == QLatin1String("btEdit"))
            connect(button, &QPushButton::clicked, this, [this] { editSetting(); });
    }
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(get, &QPushButton::clicked, this, [this] { loadRows(); });
    connect(clear, &QPushButton::clicked, this, [this] { clearSearch(); });
    connect(m_systemChoice, &QRadioButton::toggled, this, [this](bool on) { setSystemMode(on); });
    // A header click toggles the sort on that column's field and refreshes the position text,
    // since the current row may have moved.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        ToggleGridSort(m_model->fieldName(column), m_grid);
        updateStatus();
    });
    // Resizing a column realigns the search cells with the grid columns below them.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeSearchBoxes(); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { editSetting(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { updateStatus(); });

    setSystemMode(false);
}

bool SettingsTableDialog::systemMode() const
{
    return m_systemChoice->isChecked();
}

void SettingsTableDialog::setSystemMode(bool system)
{
    // The toggled signal calls back into this method; the check stops that nested call from
    // setting a radio again, so the recursion ends after one level.
    if (m_systemChoice->isChecked() != system)
        (system ? m_systemChoice : m_settingsChoice)->setChecked(true);
    // Search boxes apply only to the settings table, so the panel is hidden in System mode.
    m_searchPanel->setVisible(!system);
    // Cleared so loadRows, which restores the sort it finds, carries no sort over from the
    // previous table.
    m_model->setSortText({});
    loadRows();
    if (!system) {
        // Captions come from visual columns 1 to 3, the same positions whose fields loadRows
        // stores on the boxes, so each caption names the field its box filters.
        for (int i = 0; i < 3; ++i) {
            const int logical = m_grid->horizontalHeader()->logicalIndex(i + 1);
            m_searchCaptions[std::size_t(i)]->setText(
                m_model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
        }
        placeSearchBoxes();
    }
}

QString SettingsTableDialog::tableName() const
{
    return systemMode() ? m_spec.systemTable : m_spec.table;
}

bool SettingsTableDialog::hasColumn(const QString &column)
{
    // Asks the connection's schema, not the loaded rows, whether the active table has this column.
    return m_connection.columnName(tableName(), column).has_value();
}

QString SettingsTableDialog::gridFieldAt(int visual) const
{
    // Maps the visual position to the logical column, so the answer follows the displayed order.
    return m_model->fieldName(m_grid->horizontalHeader()->logicalIndex(visual));
}

void SettingsTableDialog::loadRows()
{
    // Saved before clear() and restored at the end, so the sort survives the reload.
    const QString sort = m_model->sortText();
    m_source->clear();
    // If the connection cannot resolve the table, the model stays empty but column settings and
    // the status are still applied.
    const auto table = m_connection.tableName(tableName());
    if (table) {
        SelectQuery select;
        select.from = m_connection.dialect().quoteIdentifier(*table);
        if (!systemMode()) {
            std::vector<SearchControl> controls;
            // The condition uses the field each box received at the end of the previous load;
            // before the first load the property is unset and reads as an empty string.
            for (int i = 0; i < 3; ++i)
                controls.push_back({m_search[std::size_t(i)]->property("field").toString(),
                                    m_search[std::size_t(i)]->currentText()});
            const SqlNames names(m_connection.dialect(), m_connection.catalogue(), *table);
            select.where = BuildControlsCondition(names, controls, -1, QStringLiteral("*"), {});
        }
        QSqlQuery query(m_connection.database());
        const SqlFragment sql = select.render(m_connection.dialect());
        // Values are bound by position in the order render produced them; a render, prepare or
        // exec failure leaves the grid empty with no message.
        if (sql.ok() && query.prepare(sql.text)) {
            for (int i = 0; i < sql.values.size(); ++i)
                query.bindValue(i, sql.values[i]);
            if (query.exec()) {
                m_source->setQuery(std::move(query));
                // QSqlQueryModel fetches in batches; pulling every row makes rowCount and the
                // status text report the full result.
                while (m_source->canFetchMore())
                    m_source->fetchMore();
            }
        }
    }
    // System mode passes only a default width of 346; settings mode passes the per-column widths
    // from DefaultSettingsWidths and the entry idField=ID.
    if (systemMode())
        ApplyGridColumnSettings({}, {}, {}, 346, m_model, m_grid);
    else
        ApplyGridColumnSettings(DefaultSettingsWidths(m_spec.idField), m_spec.idField + QStringLiteral("=ID"),
                                {}, 140, m_model, m_grid);
    // Recorded after the column settings, so each box follows whichever field now sits at visual
    // positions 1 to 3; the next loadRows and searchList filter on these.
    for (int i = 0; i < 3 && !systemMode(); ++i)
        m_search[std::size_t(i)]->setProperty("field", gridFieldAt(i + 1));
    if (!sort.isEmpty())
        m_model->setSortText(sort);
    updateStatus();
}

void SettingsTableDialog::clearSearch()
{
    // Empties every box's text, then reloads without filters.
    for (SearchComboBox *box : m_search)
        box->setEditText({});
    loadRows();
}

QStringList SettingsTableDialog::searchList(int box)
{
    // The blank and (Null) entries always lead the list, and are all that is returned when the
    // table is unknown or the box has no field yet.
    QStringList list = {QString(), QStringLiteral("(Null)")};
    const auto table = m_connection.tableName(tableName());
    const QString field = m_search[std::size_t(box)]->property("field").toString();
    if (!table || field.isEmpty())
        return list;
    std::vector<SearchControl> controls;
    for (int i = 0; i < 3; ++i)
        controls.push_back({m_search[std::size_t(i)]->property("field").toString(),
                            m_search[std::size_t(i)]->currentText()});
    const SqlNames names(m_connection.dialect(), m_connection.catalogue(), *table);
    // Passing this box's index, where loadRows passes -1, leaves its own text out, so the list is
    // narrowed only by the other two boxes.
    const SqlFragment where = BuildControlsCondition(names, controls, box, QStringLiteral("*"), {});
    const QString values = SelectDistinctValues(m_connection, field, where, *table, 0, true);
    // SelectDistinctValues returns one value per line; runs of CR and LF are split and empty
    // pieces dropped, so CRLF endings yield no blank items.
    for (const QString &line :
         values.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        list << line;
    return list;
}

void SettingsTableDialog::fillSearchList(int box)
{
    SearchComboBox *combo = m_search[std::size_t(box)];
    // clear() on an editable combo also wipes its edit text, so the typed text is saved and put
    // back after the new items are added.
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(searchList(box));
    combo->setEditText(text);
}

int SettingsTableDialog::rowCount() const
{
    return m_model->rowCount();
}

QString SettingsTableDialog::cellText(int row, const QString &field) const
{
    const int column = m_model->fieldColumn(field);
    // A field the model lacks gives an empty string instead of reading an invalid index.
    return column < 0 ? QString() : m_model->index(row, column).data().toString();
}

void SettingsTableDialog::selectRow(int row)
{
    // Selects column 0 of the row; the currentRowChanged connection then updates the status.
    m_grid->setCurrentIndex(m_model->index(row, 0));
}

QString SettingsTableDialog::statusText() const
{
    return m_status->text();
}

void SettingsTableDialog::updateStatus()
{
    const int rows = m_model->rowCount();
    // Shows the 1-based current row over the total; with no current row the index -1 is clamped,
    // so 5 rows and no selection show "1 / 5", and an empty grid shows "0 / 0".
    const int current = rows == 0 ? 0 : qMax(0, m_grid->currentIndex().row()) + 1;
    m_status->setText(QStringLiteral("%1 / %2").arg(current).arg(rows));
}

// Sizes each search cell to the grid column at the same visual position plus one pixel; the first
// cell also spans the row header and 14 more pixels, so a 50-pixel column with a 30-pixel row
// header gives 94. No cell goes below 20.
void SettingsTableDialog::placeSearchBoxes()
{
    if (systemMode())
        return;
    const QHeaderView *header = m_grid->horizontalHeader();
    for (int i = 0; i < 3; ++i) {
        const int logical = header->logicalIndex(i);
        int width = header->sectionSize(logical) + 1;
        if (i == 0)
            width = header->sectionSize(logical) + m_grid->verticalHeader()->width() + 14;
        m_search[std::size_t(i)]->parentWidget()->setFixedWidth(qMax(20, width));
    }
}

// Builds parameterised SQL from the four values, executes it, reloads the grid whatever the
// outcome and returns the execution result. An early false means the table, or for an update the
// current row or every key column, could not be found.
bool SettingsTableDialog::writeRow(bool insert, const QString &workstation, const QString &section,
                                   const QString &name, const QString &value)
{
    const auto table = m_connection.quotedTable(tableName());
    if (!table)
        return false;
    QStringList columns;
    QVariantList values;
    // Only columns the active table has are written, and their values with them, so columns and
    // values stay paired in the same order.
    auto add = [&](const QString &column, const QString &text) {
        if (const auto quoted = m_connection.quotedColumn(tableName(), column)) {
            columns << *quoted;
            values << text;
        }
    };
    add(QStringLiteral("Workstation"), workstation);
    add(QStringLiteral("Section"), section);
    add(QStringLiteral("Name"), name);
    add(QStringLiteral("Value"), value);
    SqlFragment sql;
    if (insert) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        sql.text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(*table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    } else {
        const int row = m_grid->currentIndex().row();
        if (row < 0)
            return false;
        QStringList sets;
        for (const QString &column : columns)
            sets << column + QStringLiteral(" = ?");
        // The row is found by its id, or by its old key texts without one.
        QStringList keys;
        QVariantList keyValues;
        // The id field counts only if the table has it; otherwise Workstation, Section and Name
        // serve as keys, each only if it exists.
        const QString idColumn = m_connection.columnName(tableName(), m_spec.idField).value_or(QString());
        const QStringList keyColumns = idColumn.isEmpty()
                                           ? QStringList{QStringLiteral("Workstation"),
                                                         QStringLiteral("Section"), QStringLiteral("Name")}
                                           : QStringList{idColumn};
        for (const QString &key : keyColumns)
            if (const auto quoted = m_connection.quotedColumn(tableName(), key)) {
                keys << *quoted + QStringLiteral(" = ?");
                // Key values are read from the grid's current row, which still holds the values
                // from before the edit, so an update that changes Name still finds its row.
                keyValues << m_model->index(row, m_model->fieldColumn(key)).data();
            }
        // With no usable key column nothing is written, rather than running an UPDATE without a
        // WHERE that would touch every row.
        if (keys.isEmpty())
            return false;
        sql.text = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(*table, sets.join(QStringLiteral(", ")), keys.join(QStringLiteral(" AND ")));
        // Key values follow the SET values, matching the order of the ? marks in SET and then
        // WHERE.
        values << keyValues;
    }
    sql.values = values;
    const bool ok = ExecuteSql(m_connection, sql);
    loadRows();
    return ok;
}

bool SettingsTableDialog::newSetting()
{
    QString workstation, section, name, value;
    // Starts from four empty strings, so the editor is titled New setting; a cancel writes
    // nothing.
    if (!m_ask(workstation, section, name, value))
        return false;
    return writeRow(true, workstation, section, name, value);
}

bool SettingsTableDialog::editSetting()
{
    const int row = m_grid->currentIndex().row();
    if (row < 0)
        return false;
    // When the table lacks Workstation or Section, the marker is passed instead;
    // EditSettingDialog::fill tests only the workstation value and then hides both rows.
    QString workstation = hasColumn(QStringLiteral("Workstation"))
                              ? cellText(row, QStringLiteral("Workstation"))
                              : NoWorkstationMarker();
    QString section = hasColumn(QStringLiteral("Section")) ? cellText(row, QStringLiteral("Section"))
                                                           : NoWorkstationMarker();
    QString name = cellText(row, QStringLiteral("Name"));
    QString value = cellText(row, QStringLiteral("Value"));
    if (!m_ask(workstation, section, name, value))
        return false;
    return writeRow(false, workstation, section, name, value);
}

// The two labels are kept as members so fill can hide them together with their fields.
EditSettingDialog::EditSettingDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgEditSetting"));
    setWindowTitle(QStringLiteral("Edit setting"));
    auto *form = new QFormLayout(this);
    m_workstation = new QLineEdit(this);
    m_workstation->setObjectName(QStringLiteral("edWorkstation"));
    m_section = new QLineEdit(this);
    m_section->setObjectName(QStringLiteral("edSection"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edName"));
    m_value = new QPlainTextEdit(this);
    m_value->setObjectName(QStringLiteral("meValue"));
    m_workstationLabel = new QLabel(QStringLiteral("Workstation"), this);
    m_sectionLabel = new QLabel(QStringLiteral("Section"), this);
    form->addRow(m_workstationLabel, m_workstation);
    form->addRow(m_sectionLabel, m_section);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Value"), m_value);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btOK"));
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void EditSettingDialog::fill(const QString &workstation, const QString &section, const QString &name,
                             const QString &value)
{
    // The marker in workstation hides and blanks the workstation and section rows, so the marker
    // text never comes back to the caller; an empty name titles the window New setting.
    const bool noWorkstation = workstation == NoWorkstationMarker();
    for (QWidget *w : {static_cast<QWidget *>(m_workstationLabel), static_cast<QWidget *>(m_workstation),
                       static_cast<QWidget *>(m_sectionLabel), static_cast<QWidget *>(m_section)})
        w->setVisible(!noWorkstation);
    m_workstation->setText(noWorkstation ? QString() : workstation);
    m_section->setText(noWorkstation ? QString() : section);
    m_name->setText(name);
    m_value->setPlainText(value);
    setWindowTitle(name.isEmpty() ? QStringLiteral("New setting") : QStringLiteral("Edit setting"));
}

bool EditDbSetting(QString &workstation, QString &section, QString &name, QString &value)
{
    // Runs the editor modally; only on OK are the four arguments overwritten with the edited
    // texts, so a cancel leaves them unchanged and returns false.
    EditSettingDialog dialog;
    dialog.fill(workstation, section, name, value);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    workstation = dialog.workstationEdit()->text();
    section = dialog.sectionEdit()->text();
    name = dialog.nameEdit()->text();
    value = dialog.valueEdit()->toPlainText();
    return true;
}

bool ShowDbIniSettings(DbConnection &connection, const QString &options)
{
    const SettingsTableSpec details = SettingsTableSpec::Parse(options);
    if (!details.admin) {
        ShowMessage({QStringLiteral("Db Ini Settings"),
                     QStringLiteral("Only an administrator may edit the settings tables."),
                     MbOk | MbIconWarning});
        return false;
    }
    SettingsTableDialog dialog(connection, details);
    // The dialog's result is ignored: true only means the window was shown.
    dialog.exec();
    return true;
}

} // namespace vantix::database

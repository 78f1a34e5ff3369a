/*
 * Lets the user review and change a table's data fields. DataFieldList builds one row per source
 * column, grouped as fixed, then a separator, then normal, with system columns added last on
 * request, and keeps every edit in memory. FieldDefinitionsDialog shows those rows in a tree and
 * calls the list's addNew, change, remove, fieldLayout and showSystemColumns. Only when the dialog
 * is accepted does EditDataFields call commit, which adds, resizes and drops text columns through
 * ChangeTextColumn and records what happened in the global result strings. Editing goes through
 * the replaceable callbacks editRule, editField and chooseLayout, and DataFieldRulesEnabled
 * chooses between the rule editor and the small label-and-size DataFieldDialog.
 */
#include "database/fields/field_definitions_dialog.h"

#include "database/connection/db_connection.h"
#include "database/fields/field_rule_dialog.h"
#include "database/fields/field_rules.h"
#include "database/sql/field_types.h"
#include "database/main_window_services.h"
#include "database/fields/property_icons.h"
#include "database/sql/query_runner.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::database {

// Which buttons the dialog shows (new, edit, delete here, layout below). These are read once, when
// FieldDefinitionsDialog is built.
bool DataFieldNewAllowed = true;
bool DataFieldEditAllowed = true;
bool DataFieldDeleteAllowed = true;
// When true, rows carry an input rule and data, and new or changed fields go through editRule
// instead of the plain editField dialog.
bool DataFieldRulesEnabled = false;
bool DataFieldLayoutButton = false;
// Only enables or disables the system-field check box; whether it is shown depends on the list
// having system columns.
bool DataFieldSystemToggle = true;
// An empty prefix makes NextDataFieldName return an empty name, so addNew then refuses to add a
// field.
QString NewDataFieldPrefix = QStringLiteral("Extra");
// Property text keyed by column name. A positive number under a column name is its restriction;
// "<name>.settings", "<name>.data" and "<name>.changed" hold rules for restricted columns.
// "-AllFixedFields" is the fallback restriction for every fixed column.
QString DataFieldSettings;
// Read by fieldLayout and written back only when chooseLayout succeeds, even if the main dialog is
// later cancelled.
int DataFieldLayoutMode = 0;
QString DataFieldOrder;
QString DataFieldOfferedFields;
// Results of commit. ClearDataFieldResults resets them, because commit only appends to the lists
// and sets entries in them.
bool DataFieldsChanged = false;
QString AddedDataFields;
QString ResizedDataFields;
QString DroppedDataFields;
QString DataFieldSizes;
QString DataFieldLabelChanges;
QString DataFieldVisibilityChanges;

namespace {

// Semicolons are turned into tabs before splitting, so both work as separators. Each item is
// trimmed and blank ones are dropped; for example "A; ;B" gives A and B.
QStringList nameList(const QString &text)
{
    QString t = text;
    t.replace(';', '\t');
    QStringList names;
    for (const QString &item : SplitItems(t))
        if (!item.trimmed().isEmpty())
            names << item.trimmed();
    return names;
}

bool containsName(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (SameTextCI(n, name))
            return true;
    return false;
}

// Any entry that is not a positive integer (missing, text, zero, negative) gives 0, and callers
// treat 0 as "no restriction".
int positiveItem(const QString &name)
{
    bool ok = false;
    const int n = GetPropValue(name, DataFieldSettings).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// Returns -1 for text that is not a number, such as the blank size of a fixed column. commit
// treats a negative size as "no column change".
int sizeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : -1;
}

QString appendName(const QString &list, const QString &name)
{
    return AppendItem(name, list, QStringLiteral("\t"));
}

} // namespace

// EditDataFields calls this before each session.
void ClearDataFieldResults()
{
    DataFieldsChanged = false;
    AddedDataFields.clear();
    ResizedDataFields.clear();
    DroppedDataFields.clear();
    DataFieldSizes.clear();
    DataFieldLabelChanges.clear();
    DataFieldVisibilityChanges.clear();
}

// Takes the highest number that directly follows the prefix, comparing the prefix
// case-insensitively, and adds one. With prefix "Extra" and names Extra2, extra7, ExtraX and
// Extra, the result is Extra8: ExtraX and Extra do not parse and are skipped. With no match the
// result is Extra1.
QString NextDataFieldName(const QString &prefix, const QStringList &names)
{
    if (prefix.isEmpty())
        return {};
    int largest = 0;
    for (const QString &name : names) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = name.mid(prefix.size()).toInt(&ok);
        if (ok && n > largest)
            largest = n;
    }
    return prefix + QString::number(largest + 1);
}

// Row order is the fixed columns in source order, then a separator row, then the normal columns.
// The separator is added whenever a fixed list is given, even if no column matches it. System
// columns stay out until showSystemColumns(true).
DataFieldList::DataFieldList(DbConnection &connection, const DataFieldSource &source,
                             const QString &fixedFields, const QString &systemFields, const QString &table)
    : m_connection(connection)
    , m_source(source)
    , m_system(nameList(systemFields))
    , m_table(table)
{
    // Default editors. They are held as members so the list's callers can swap them.
    editRule = [](QString &rule, QString &data, QString &caption, int restriction, int &size) {
        return EditFieldProperties(rule, data, caption, restriction, size);
    };
    editField = [](QString &description, int mode) { return EditDataField(description, mode); };
    chooseLayout = [](int &mode, QString &order) {
        MainWindowServices *services = GetMainWindowServices();
        return services && services->ChooseFieldLayout(mode, order);
    };
    const QStringList fixed = nameList(fixedFields);
    if (!fixed.isEmpty()) {
        for (const QString &column : source.columns)
            if (containsName(fixed, column) && !containsName(m_system, column))
                m_rows.push_back(makeRow(column, DataFieldRow::Fixed));
        DataFieldRow separator;
        separator.group = DataFieldRow::Separator;
        separator.caption = QStringLiteral("-");
        m_rows.push_back(separator);
    }
    for (const QString &column : source.columns)
        if (!containsName(fixed, column) && !containsName(m_system, column))
            m_rows.push_back(makeRow(column, DataFieldRow::Normal));
}

// row.described is a DescribeField snapshot of the column as it is now. change and commit compare
// against it to find real edits; an empty snapshot marks a field not yet in the database. When the
// table or column is missing from the catalogue, only the name is filled in.
DataFieldRow DataFieldList::makeRow(const QString &column, DataFieldRow::Group group)
{
    DataFieldRow row;
    row.group = group;
    row.name = column;
    const QString label = GetPropValue(column, m_source.labels);
    row.caption = label.isEmpty() ? column : label;
    row.checked = !containsName(nameList(m_source.hiddenFields), column);
    FieldDescription description;
    const auto table = m_connection.tableName(m_table);
    if (const ColumnInfo *info = table ? m_connection.catalogue().column(*table, column) : nullptr)
        description.column = *info;
    else
        description.column.name = column;
    description.table = table.value_or(m_table);
    description.displayLabel = row.caption;
    description.visible = row.checked;
    row.typeName = FieldTypeName(description.column.fieldType);
    const int size = description.column.size;
    // A fixed column without a positive size shows a blank size, which sizeNumber later reads as
    // -1.
    row.size = group == DataFieldRow::Fixed && size <= 0 ? QString() : QString::number(size);
    row.described = DescribeField(description, false);
    // System rows, and every row when rules are off, get no rule, data or icon.
    if (!DataFieldRulesEnabled || group == DataFieldRow::System)
        return row;
    // A fixed column without its own restriction falls back to "-AllFixedFields". Its rule and
    // data are then read from that key's entries, so all such columns share one rule.
    int restriction = group == DataFieldRow::Fixed ? positiveItem(column) : 0;
    QString key = column;
    if (group == DataFieldRow::Fixed && restriction == 0 &&
        positiveItem(QStringLiteral("-AllFixedFields")) > 0) {
        restriction = positiveItem(QStringLiteral("-AllFixedFields"));
        key = QStringLiteral("-AllFixedFields");
    }
    if (restriction > 0) {
        row.rule = DecodeMultiline(GetPropValue(key + QStringLiteral(".settings"), DataFieldSettings));
        row.data = DecodeMultiline(GetPropValue(key + QStringLiteral(".data"), DataFieldSettings));
        row.icon = FixedFieldInputType(restriction);
    } else {
        // Unrestricted columns keep their rule wherever GetFieldProperties reads it, not in
        // DataFieldSettings.
        GetFieldProperties(column, row.rule, row.data);
        row.icon = GetPropInt(QStringLiteral("Type"), row.rule, 0);
    }
    return row;
}

// System rows are removed and then appended again at the end, so they always come last. addNew
// relies on this when it inserts before them.
void DataFieldList::showSystemColumns(bool show)
{
    std::erase_if(m_rows, [](const DataFieldRow &r) { return r.group == DataFieldRow::System; });
    if (!show)
        return;
    for (const QString &column : m_source.columns)
        if (containsName(m_system, column))
            m_rows.push_back(makeRow(column, DataFieldRow::System));
}

QString DataFieldList::nextName() const
{
    QStringList names;
    for (const DataFieldRow &row : m_rows)
        names << row.name;
    return NextDataFieldName(NewDataFieldPrefix, names + m_source.columns);
}

// Separator and system rows cannot be edited, and neither can -1 (nothing selected) or any other
// out-of-range index.
bool DataFieldList::canEdit(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    const auto group = m_rows[std::size_t(row)].group;
    return group == DataFieldRow::Fixed || group == DataFieldRow::Normal;
}

bool DataFieldList::canDelete(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[std::size_t(row)].group == DataFieldRow::Normal;
}

// Same fallback as makeRow: "-AllFixedFields" applies only to fixed rows that have no restriction
// of their own.
int DataFieldList::restrictionOf(const DataFieldRow &row) const
{
    const int own = positiveItem(row.name);
    if (own > 0 || row.group != DataFieldRow::Fixed)
        return own;
    return positiveItem(QStringLiteral("-AllFixedFields"));
}

// Returns the new row's index, or -1 when no name can be made or the editor is cancelled. The row
// keeps an empty described text, so commit adds its column and remove drops nothing for it.
int DataFieldList::addNew()
{
    const QString name = nextName();
    if (name.isEmpty())
        return -1;
    QString description = SetPropValue(QStringLiteral("FieldName"), name, {});
    DataFieldRow row;
    row.name = name;
    row.typeName = QStringLiteral("Text");
    if (DataFieldRulesEnabled) {
        PropertiesFieldName = name;
        QString caption = name;
        // The rule editor starts with size 100. The plain path starts without FieldSize, so
        // DataFieldDialog proposes 50.
        int size = 100;
        if (!editRule(row.rule, row.data, caption, 0, size))
            return -1;
        description = SetPropValue(QStringLiteral("FieldDisplayLabel"), caption, description);
        description = SetPropValue(QStringLiteral("FieldSize"), QString::number(size), description);
        // A new field whose rule was left empty is not marked, so commit saves no rule for it.
        row.ruleChanged = !row.rule.isEmpty();
        row.icon = GetPropInt(QStringLiteral("Type"), row.rule, 0);
    } else if (!editField(description, 1)) {
        return -1;
    }
    row.caption = GetPropValue(QStringLiteral("FieldDisplayLabel"), description);
    if (row.caption.isEmpty())
        row.caption = name;
    row.size = GetPropValue(QStringLiteral("FieldSize"), description);
    row.edited = description;
    // Inserted before the first system row, or at the end when none are shown.
    auto at = std::find_if(m_rows.begin(), m_rows.end(),
                           [](const DataFieldRow &r) { return r.group == DataFieldRow::System; });
    at = m_rows.insert(at, row);
    return int(at - m_rows.begin());
}

bool DataFieldList::change(int index)
{
    if (!canEdit(index))
        return false;
    DataFieldRow &row = m_rows[std::size_t(index)];
    // Editing starts from any pending edit, so a second edit builds on the first and not on the
    // database state.
    QString description = row.edited.isEmpty() ? row.described : row.edited;
    if (DataFieldRulesEnabled) {
        PropertiesFieldName = row.name;
        QString rule = row.rule;
        QString data = row.data;
        QString caption = row.caption;
        // A non-numeric size becomes -1. The size is written into the description only when the
        // editor changes it, so a blank fixed size stays blank.
        int size = sizeNumber(row.size);
        const int oldSize = size;
        if (!editRule(rule, data, caption, restrictionOf(row), size))
            return false;
        if (rule != row.rule || data != row.data) {
            row.rule = rule;
            row.data = data;
            row.ruleChanged = true;
            row.icon = GetPropInt(QStringLiteral("Type"), rule, 0);
        }
        if (caption != row.caption) {
            row.caption = caption;
            description = SetPropValue(QStringLiteral("FieldDisplayLabel"), caption, description);
        }
        if (size != oldSize) {
            row.size = QString::number(size);
            description = SetPropValue(QStringLiteral("FieldSize"), row.size, description);
        }
    } else {
        if (!editField(description, 0))
            return false;
        row.caption = GetPropValue(QStringLiteral("FieldDisplayLabel"), description);
        row.size = GetPropValue(QStringLiteral("FieldSize"), description);
    }
    // An edit that returns the description to its snapshot clears the pending mark. The row then
    // loses its blue colour, and commit does not touch its column.
    row.edited = description == row.described ? QString() : description;
    return true;
}

bool DataFieldList::remove(int index)
{
    if (!canDelete(index))
        return false;
    const DataFieldRow &row = m_rows[std::size_t(index)];
    QString description = row.edited.isEmpty() ? row.described : row.edited;
    // The plain dialog in mode -1 acts as a confirmation; cancelling keeps the row.
    if (!editField(description, -1))
        return false;
    // Only columns that exist are queued for dropping; a field added in this session just
    // disappears. The first drop's FieldTable is kept, and commit drops every queued column in
    // that table.
    if (!row.described.isEmpty()) {
        m_dropped << row.name;
        if (m_droppedTable.isEmpty())
            m_droppedTable = GetPropValue(QStringLiteral("FieldTable"), row.described);
    }
    m_rows.erase(m_rows.begin() + index);
    return true;
}

// Builds "name=caption" property text in this order: the saved order, then the offered fields,
// then the remaining normal rows. Each name appears once, compared case-insensitively, and only
// names that match a row are kept. Nothing is stored unless chooseLayout succeeds.
bool DataFieldList::fieldLayout()
{
    QString order;
    QStringList present;
    auto add = [&](const QString &column) {
        if (column.isEmpty() || containsName(present, column))
            return;
        for (const DataFieldRow &row : m_rows)
            if (!row.name.isEmpty() && SameTextCI(row.name, column)) {
                order = SetPropValue(row.name, row.caption, order);
                present << row.name;
                return;
            }
    };
    for (const QString &item : nameList(DataFieldOrder))
        add(GetItemName(item));
    for (const QString &column : nameList(DataFieldOfferedFields))
        add(GetItemName(column));
    for (const DataFieldRow &row : m_rows)
        if (row.group == DataFieldRow::Normal)
            add(row.name);
    int mode = DataFieldLayoutMode;
    if (!chooseLayout(mode, order))
        return false;
    DataFieldLayoutMode = mode;
    DataFieldOrder = order;
    return true;
}

// The row's own FieldTable comes first, then the list's table, then the first row's FieldTable.
// That last choice is empty when the first row is the separator.
QString DataFieldList::tableFor(const QString &described) const
{
    const QString own = GetPropValue(QStringLiteral("FieldTable"), described);
    if (!own.isEmpty())
        return own;
    if (!m_table.isEmpty())
        return m_table;
    return m_rows.empty() ? QString() : GetPropValue(QStringLiteral("FieldTable"), m_rows.front().described);
}

// Applies everything held in memory, row by row, and then the drops. refreshCatalogue runs last,
// so the catalogue reflects the new columns.
void DataFieldList::commit()
{
    for (const DataFieldRow &row : m_rows) {
        if (row.name.isEmpty())
            continue;
        if (!row.edited.isEmpty() && row.edited != row.described) {
            // For example, an existing column with FieldSize 50 edited to 80 is resized. It is
            // listed in ResizedDataFields, and DataFieldSizes gets name=80. Had the size stayed
            // 50, size would become -1 and nothing would be sent.
            int size = sizeNumber(row.size);
            if (!row.described.isEmpty() &&
                QString::number(size) == GetPropValue(QStringLiteral("FieldSize"), row.described))
                size = -1;
            if (size >= 0) {
                const bool existing = !row.described.isEmpty();
                const QString table = tableFor(row.described);
                if (ChangeTextColumn(m_connection, table, row.name, size,
                                     existing ? ResizeTextColumn : AddTextColumn)) {
                    if (existing)
                        ResizedDataFields = appendName(ResizedDataFields, row.name);
                    else
                        AddedDataFields = appendName(AddedDataFields, row.name);
                    DataFieldSizes = SetPropValue(row.name, QString::number(size), DataFieldSizes);
                    DataFieldsChanged = true;
                }
            }
        }
        // Label and visibility are checked on every remaining row, edited or not. A new row has an
        // empty snapshot, so its caption and its "1" or "0" are always recorded.
        if (row.group == DataFieldRow::Separator)
            continue;
        if (row.caption != GetPropValue(QStringLiteral("FieldDisplayLabel"), row.described))
            DataFieldLabelChanges = SetPropValue(row.name, row.caption, DataFieldLabelChanges);
        const QString visible = row.checked ? QStringLiteral("1") : QStringLiteral("0");
        if (visible != GetPropValue(QStringLiteral("FieldVisible"), row.described))
            DataFieldVisibilityChanges = SetPropValue(row.name, visible, DataFieldVisibilityChanges);
        if (DataFieldRulesEnabled && row.ruleChanged) {
            // Restricted columns store their rule in DataFieldSettings with a ".changed" flag.
            // Other columns go through SaveFieldProperties.
            if (positiveItem(row.name) > 0) {
                DataFieldSettings = SetPropValue(row.name + QStringLiteral(".changed"), QStringLiteral("1"),
                                                 DataFieldSettings);
                DataFieldSettings = SetPropValue(row.name + QStringLiteral(".settings"),
                                                 EncodeMultiline(row.rule), DataFieldSettings);
                DataFieldSettings = SetPropValue(row.name + QStringLiteral(".data"),
                                                 EncodeMultiline(row.data), DataFieldSettings);
            } else {
                SaveFieldProperties(row.name, row.rule, row.data);
            }
        }
    }
    // Drops use the table of the first dropped column, falling back to tableFor with an empty
    // description.
    const QString dropTable = !m_droppedTable.isEmpty() ? m_droppedTable : tableFor({});
    for (const QString &column : m_dropped)
        if (ChangeTextColumn(m_connection, dropTable, column, 0, DropTextColumn)) {
            DroppedDataFields = appendName(DroppedDataFields, column);
            DataFieldsChanged = true;
        }
    m_connection.refreshCatalogue();
}

// The visible texts are Swedish, and TranslateForm is applied to them at the end. Every list
// action first calls readChecks, because refresh rebuilds the tree from the rows and would
// otherwise lose any check boxes the user toggled.
FieldDefinitionsDialog::FieldDefinitionsDialog(DataFieldList &list, QWidget *parent)
    : QDialog(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("dlgEditDataFields"));
    setWindowTitle(QStringLiteral("Ändra datafält"));
    resize(460, 420);
    auto *layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("lvFields"));
    m_tree->setHeaderLabels({QStringLiteral("Namn"), QStringLiteral("Fältnamn"), QStringLiteral("Typ"),
                             QStringLiteral("Storlek")});
    m_tree->setRootIsDecorated(false);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->header()->resizeSection(0, 150);
    m_tree->header()->resizeSection(1, 90);
    m_tree->header()->resizeSection(2, 80);
    m_tree->header()->resizeSection(3, 46);
    layout->addWidget(m_tree, 1);

    auto *row = new QHBoxLayout;
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        return b;
    };
    m_new = button("btNew", QStringLiteral("Nytt"));
    m_edit = button("btEdit", QStringLiteral("Ändra"));
    m_delete = button("btDelete", QStringLiteral("Ta bort"));
    m_layout = button("btFieldLayout", QStringLiteral("Inmatningsfält"));
    row->addStretch();
    layout->addLayout(row);
    m_system = new QCheckBox(QStringLiteral("Visa systemfält"), this);
    m_system->setObjectName(QStringLiteral("ckShowSystem"));
    layout->addWidget(m_system);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btOK"));
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(buttons);

    m_new->setVisible(DataFieldNewAllowed);
    m_edit->setVisible(DataFieldEditAllowed);
    m_delete->setVisible(DataFieldDeleteAllowed);
    m_layout->setVisible(DataFieldLayoutButton);
    m_system->setVisible(list.hasSystemColumns());
    m_system->setEnabled(DataFieldSystemToggle);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        readChecks();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_new, &QPushButton::clicked, this, [this] {
        readChecks();
        const int added = m_list.addNew();
        refresh();
        if (added >= 0)
            setCurrentRow(added);
    });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        readChecks();
        const int current = currentRow();
        if (m_list.change(current)) {
            refresh();
            setCurrentRow(current);
        }
    });
    // A double click goes through the edit button, so it does nothing when editing is hidden or
    // not allowed for the row.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_edit->isVisible() && m_edit->isEnabled())
            m_edit->click();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        readChecks();
        const int current = currentRow();
        if (m_list.remove(current)) {
            refresh();
            // After a delete the same index stays selected, or the last row when the deleted row
            // was last. When the tree is empty the index is -1, and setCurrentRow ignores it.
            setCurrentRow(qMin(current, m_tree->topLevelItemCount() - 1));
        }
    });
    // No refresh is needed, because fieldLayout changes only the layout globals and no rows.
    connect(m_layout, &QPushButton::clicked, this, [this] { m_list.fieldLayout(); });
    connect(m_system, &QCheckBox::toggled, this, [this](bool on) {
        readChecks();
        m_list.showSystemColumns(on);
        refresh();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateButtons(); });
    TranslateForm(this, {}, true);
    refresh();
}

// Tree items and rows match index by index, because refresh creates one item per row in order.
// Separators have no check state and are skipped.
void FieldDefinitionsDialog::readChecks()
{
    auto &rows = m_list.rows();
    for (int i = 0; i < m_tree->topLevelItemCount() && i < int(rows.size()); ++i)
        if (rows[std::size_t(i)].group != DataFieldRow::Separator)
            rows[std::size_t(i)].checked = m_tree->topLevelItem(i)->checkState(0) == Qt::Checked;
}

// Separators become an unselectable line of box-drawing characters. Fixed rows get the tooltip
// background, system rows are grey and cannot be selected, and rows with pending edits are blue.
void FieldDefinitionsDialog::refresh()
{
    m_tree->clear();
    for (const DataFieldRow &row : m_list.rows()) {
        auto *item = new QTreeWidgetItem(m_tree, {row.caption, row.name, row.typeName, row.size});
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        if (row.group == DataFieldRow::Separator) {
            item->setFlags(Qt::NoItemFlags);
            item->setText(0, QString(12, QChar(0x2500)));
            continue;
        }
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        if (row.group == DataFieldRow::Fixed)
            for (int c = 0; c < 4; ++c)
                item->setBackground(c, palette().toolTipBase());
        if (row.group == DataFieldRow::System) {
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
            for (int c = 0; c < 4; ++c)
                item->setForeground(c, QColor(Qt::gray));
        } else if (!row.edited.isEmpty()) {
            for (int c = 0; c < 4; ++c)
                item->setForeground(c, QColor(Qt::blue));
        }
        if (DataFieldRulesEnabled) {
            item->setData(0, Qt::UserRole, row.icon);
            item->setIcon(0, RuleTypeIcon(row.icon));
        }
    }
    updateButtons();
}

int FieldDefinitionsDialog::currentRow() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    return item ? m_tree->indexOfTopLevelItem(item) : -1;
}

// An index with no item, such as -1, leaves the current item as it is, but the buttons are still
// updated.
void FieldDefinitionsDialog::setCurrentRow(int row)
{
    if (QTreeWidgetItem *item = m_tree->topLevelItem(row))
        m_tree->setCurrentItem(item);
    updateButtons();
}

void FieldDefinitionsDialog::updateButtons()
{
    m_edit->setEnabled(m_list.canEdit(currentRow()));
    m_delete->setEnabled(m_list.canDelete(currentRow()));
}

// Plain editor for a field's label and size, used when rules are off. The size may be -1 to 255.
DataFieldDialog::DataFieldDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgEditDataField"));
    setWindowTitle(QStringLiteral("Ändra datafält"));
    auto *form = new QFormLayout(this);
    m_label = new QLineEdit(this);
    m_label->setObjectName(QStringLiteral("edLabel"));
    m_size = new QSpinBox(this);
    m_size->setObjectName(QStringLiteral("udSize"));
    m_size->setRange(-1, 255);
    m_size->setValue(50);
    form->addRow(QStringLiteral("Ledtext"), m_label);
    form->addRow(QStringLiteral("Fältstorlek"), m_size);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btOK"));
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    TranslateForm(this, {}, true);
}

// Mode 1 is new, 0 is change and -1 is delete. A new field without a size is offered 50. An
// existing field with size 0 shows 0 with the size box disabled. Delete disables both boxes, so
// the dialog only confirms.
void DataFieldDialog::fill(const QString &description, int mode)
{
    m_description = description;
    const QString name = GetPropValue(QStringLiteral("FieldName"), description);
    const QString caption = mode == 1   ? QStringLiteral("Nytt datafält ")
                            : mode == 0 ? QStringLiteral("Ändra datafält ")
                                        : QStringLiteral("Ta bort datafält ");
    setWindowTitle(caption + name);
    const QString label = GetPropValue(QStringLiteral("FieldDisplayLabel"), description);
    m_label->setText(label.isEmpty() ? name : label);
    const int size = GetPropInt(QStringLiteral("FieldSize"), description, 0);
    if (size == 0 && mode == 1) {
        m_size->setValue(50);
    } else {
        m_size->setValue(size);
        m_size->setEnabled(size != 0);
    }
    if (mode == -1) {
        m_label->setEnabled(false);
        m_size->setEnabled(false);
    }
}

// Only label and size are replaced; the other properties of the given description, such as
// FieldName, are kept.
QString DataFieldDialog::description() const
{
    QString d = SetPropValue(QStringLiteral("FieldDisplayLabel"), m_label->text(), m_description);
    return SetPropValue(QStringLiteral("FieldSize"), QString::number(m_size->value()), d);
}

// On cancel the description is left unchanged and false is returned.
bool EditDataField(QString &description, int mode)
{
    DataFieldDialog dialog;
    dialog.fill(description, mode);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    description = dialog.description();
    return true;
}

// Cancelling the dialog discards all row edits; only commit changes the database,
// DataFieldSettings and the result strings. Layout choices made with fieldLayout are kept either
// way.
bool EditDataFields(DbConnection &connection, const DataFieldSource &source, const QString &fixedFields,
                    const QString &systemFields, const QString &table)
{
    ClearDataFieldResults();
    DataFieldList list(connection, source, fixedFields, systemFields, table);
    FieldDefinitionsDialog dialog(list);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    list.commit();
    return true;
}

} // namespace vantix::database

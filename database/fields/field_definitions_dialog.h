#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// The data-field definitions: add text columns, change a column's label,
// size, visibility and input rule, drop columns and choose the input-field
// layout. Structure changes are made on OK; labels, visibility and order
// go back to the caller.
namespace vantix::database {

class DbConnection;

// Options, kept between calls.
extern bool DataFieldNewAllowed;
extern bool DataFieldEditAllowed;
extern bool DataFieldDeleteAllowed;
extern bool DataFieldRulesEnabled;
extern bool DataFieldLayoutButton;
extern bool DataFieldSystemToggle;
extern QString NewDataFieldPrefix;
extern QString DataFieldSettings;
extern int DataFieldLayoutMode;
extern QString DataFieldOrder;
extern QString DataFieldOfferedFields;
// Results, cleared by every call.
extern bool DataFieldsChanged;
extern QString AddedDataFields;
extern QString ResizedDataFields;
extern QString DroppedDataFields;
extern QString DataFieldSizes;
extern QString DataFieldLabelChanges;
extern QString DataFieldVisibilityChanges;
void ClearDataFieldResults();

// "<prefix><n+1>" for the largest n after the prefix (ignoring case) among
// the names; the prefix with 1 when none; empty for an empty prefix.
QString NextDataFieldName(const QString &prefix, const QStringList &names);

struct DataFieldRow
{
    enum Group { Fixed, Separator, Normal, System };
    Group group = Normal;
    QString caption;
    QString name;
    QString typeName;
    QString size;
    QString described; // DescribeField as read; empty for a new column
    QString edited;    // the edited description; empty while unchanged
    QString rule;
    QString data;
    bool ruleChanged = false;
    bool checked = true;
    int icon = 0; // the rule's type
};

// The columns of the query the dialog lists: names in query order, with
// the labels (column=label) and hidden columns the caller shows them with.
struct DataFieldSource
{
    QStringList columns;
    QString labels;
    QString hiddenFields;
};

// The dialog's rows and commands, without widgets.
class DataFieldList
{
public:
    using RuleEditor =
        std::function<bool(QString &rule, QString &data, QString &caption, int restriction, int &size)>;
    using FieldEditor = std::function<bool(QString &description, int mode)>;
    using LayoutChooser = std::function<bool(int &mode, QString &order)>;

    DataFieldList(DbConnection &connection, const DataFieldSource &source, const QString &fixedFields,
                  const QString &systemFields, const QString &table);

    RuleEditor editRule;
    FieldEditor editField;
    LayoutChooser chooseLayout;

    const std::vector<DataFieldRow> &rows() const { return m_rows; }
    std::vector<DataFieldRow> &rows() { return m_rows; }
    bool hasSystemColumns() const { return !m_system.isEmpty(); }
    void showSystemColumns(bool show);
    QString nextName() const;
    bool canEdit(int row) const;
    bool canDelete(int row) const;
    int restrictionOf(const DataFieldRow &row) const;

    int addNew();         // the new row's index, -1 when cancelled
    bool change(int row); // "Ändra"
    bool remove(int row); // "Ta bort"
    bool fieldLayout();   // "Inmatningsfält"
    // OK: structure changes, labels, visibility and rules.
    void commit();

private:
    DataFieldRow makeRow(const QString &column, DataFieldRow::Group group);
    QString tableFor(const QString &described) const;

    DbConnection &m_connection;
    DataFieldSource m_source;
    QStringList m_system;
    QString m_table;
    QStringList m_dropped;
    QString m_droppedTable;
    std::vector<DataFieldRow> m_rows;
};

class FieldDefinitionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FieldDefinitionsDialog(DataFieldList &list, QWidget *parent = nullptr);
    void refresh();
    int currentRow() const;
    void setCurrentRow(int row);
    QTreeWidget *tree() const { return m_tree; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *layoutButton() const { return m_layout; }
    QCheckBox *systemToggle() const { return m_system; }

private:
    void updateButtons();
    void readChecks();

    DataFieldList &m_list;
    QTreeWidget *m_tree;
    QPushButton *m_new;
    QPushButton *m_edit;
    QPushButton *m_delete;
    QPushButton *m_layout;
    QCheckBox *m_system;
};

class DataFieldDialog : public QDialog
{
    Q_OBJECT
public:
    DataFieldDialog(QWidget *parent = nullptr);
    void fill(const QString &description, int mode);
    QString description() const;
    QLineEdit *labelEdit() const { return m_label; }
    QSpinBox *sizeBox() const { return m_size; }

private:
    QString m_description;
    QLineEdit *m_label;
    QSpinBox *m_size;
};

bool EditDataFields(DbConnection &connection, const DataFieldSource &source, const QString &fixedFields,
                    const QString &systemFields, const QString &table);
bool EditDataField(QString &description, int mode);

} // namespace vantix::database

#pragma once

#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <vector>

class QTableView;
class QWidget;

// The columns of the table "Data" as the card grids and dialogs see them:
// labels, visibility, order and widths (kept in the table "Fields"), and
// the lists of columns by kind.
namespace vantix::database {

class ColumnCatalogue;
class DbConnection;

// One column of the card list, in its current order.
struct CardColumn
{
    QString name;
    int fieldType = 0;
    bool readOnly = false;
};
using CardColumns = std::vector<CardColumn>;

// The columns of a result (e.g. the card list's record), typed from the
// catalogue's "Data"; columns the table lacks are read-only.
CardColumns CardColumnsOf(const QSqlRecord &record, const ColumnCatalogue &catalogue);

QString DefaultFieldWidths();
QString BuiltInFieldCaptions();
// The client and address columns, and the fixed client columns (TAB lists).
QString ClientAddressColumns();
QString FixedClientColumns();
bool IsPermitFieldName(const QString &name);
bool IsClientExtraFieldName(const QString &name);
inline constexpr const char *kPhotoExistsColumn = "Calc_PhotoExists";

// FieldWidths are pixels of the original platform's font; a grid shows
// them times this factor (at least 1) for its own font.
double FieldWidthScale(const QWidget *grid);

// SetupGridColumns keeps each column's field name in the grid's header
// under this role (the title shows its label).
inline constexpr int kGridColumnNameRole = Qt::UserRole + 17;

// One grid column as SetupGridColumns lays it out.
struct GridColumnPlan
{
    QString name;
    QString label;
    bool visible = true;
    int width = 50;
};

class CardFields
{
public:
    CardFields();

    // Presentation lists (TAB lists / property strings).
    QString fieldWidths;
    QString fieldCaptions;
    QString defaultFieldCaptions;
    QString systemHiddenFields;
    QString hiddenFields;
    QString inputFieldOrder;
    QString clientInputFieldOrder;
    QString permitFieldsCache;
    QString clientExtraFieldsCache;
    QString sortText; // the card list's sort: a column, optionally with " DESC"

    void clearCaches();

    bool IsHiddenField(const QString &name) const;
    bool IsVisibleField(const QString &name) const { return !IsHiddenField(name); }
    QString GetFieldLabel(const QString &name) const;
    QString FieldNamesToLabels(const QString &tabList) const;
    QString GetFieldLabelList(const CardColumns &columns) const;

    static bool HasCardField(const QString &name, const CardColumns &columns);
    static QString ResolveCardField(const QString &name, const CardColumns &columns);

    QString ListEditableFields(const CardColumns &columns, bool withLabels, bool withTypes) const;
    QString ListEditableFieldsVisibleFirst(const CardColumns &columns, bool withLabels, bool withTypes) const;
    QString ListVisibleEditableFields(const CardColumns &columns, bool withLabels) const;
    // selector 0 all, 1 only permit fields, -1 all but those.
    QString ListCardFields(const CardColumns &columns, bool withLabels, int selector) const;
    QString ListFixedFields(const CardColumns &columns, bool includeSystemHidden) const;
    QString ListClientAddressFields(const CardColumns &columns, bool includeSystemHidden) const;

    // Columns of "Data" by prefix, cached until the next open.
    QString ListPermitFields(DbConnection &connection, bool inOrder, bool withLabels);
    QString ListClientExtraFields(DbConnection &connection, bool inOrder, bool withLabels);
    QString ListVisiblePermitFields(DbConnection &connection, bool inOrder, bool withLabels);
    QString ListClientFields(DbConnection &connection, bool inOrder, bool withLabels, bool withFixed);

    QString GetCardFieldTypeText(DbConnection &connection, const QString &column) const;
    static QString GetTableFieldTypeText(DbConnection &connection, const QString &column,
                                         const QString &table);
    static QString GetCardFieldTypeName(DbConnection &connection, const QString &column);

    // The grid's columns: dataset columns reordered by fieldWidths (Status
    // first), labelled, hidden or sized.
    std::vector<GridColumnPlan> PlanGridColumns(const QStringList &datasetColumns, int gridWidth);
    bool SetupGridColumns(QTableView *grid);
    bool SaveGridColumnWidths(const QTableView *grid);

    // The table "Fields": read into the lists, and written back (one row per
    // column of "Data", only rows that changed). Save returns the rows
    // written, -1 when the table cannot be read.
    void LoadFieldSettings(DbConnection &connection);
    int SaveFieldSettings(DbConnection &connection);

    void ToggleSortColumn(const QString &column);
    QString GetSortField() const;

private:
    QString listByPrefix(DbConnection &connection, QString &cache, const QString &order, bool inOrder,
                         bool withLabels, bool permit);
    QString withLabelsOf(const QStringList &names) const;
};

// The items of `order` that are in `names`, then the rest of `names`.
QStringList ApplyFieldOrder(const QStringList &names, const QString &order);

} // namespace vantix::database

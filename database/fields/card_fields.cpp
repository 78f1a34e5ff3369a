/*
 * Holds the card grid's field settings (captions, widths and hidden fields) as tab-separated lists
 * of names or "name=value" items. From these and the connection's column catalogue it derives the
 * field lists the rest of the program offers. Grid layout runs PlanGridColumns and applies the
 * plan in SetupGridColumns. SaveGridColumnWidths writes the user's order and widths back into
 * fieldWidths, whose item order is also the column order. LoadFieldSettings and SaveFieldSettings
 * move these lists to and from the Fields table, and the permit and client-extra column lists are
 * cached on first use until clearCaches empties them.
 */
#include "database/fields/card_fields.h"

#include "database/sql/column_catalogue.h"
#include "database/connection/db_connection.h"
#include "database/sql/field_types.h"
#include "database/sql/query_runner.h"
#include "foundation/text/property_string.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace vantix::database {

namespace {

// The card table's catalogue name, which the connection resolves to a real table name.
const QString kData = QStringLiteral("Data");
// Catalogue name of the table that stores per-field display settings.
const QString kFields = QStringLiteral("Fields");

QString joinTab(const QStringList &items)
{
    return items.join(QLatin1Char('\t'));
}

// Compares the first five characters, so it is a prefix test only for five-letter prefixes such as
// "field" and "extra". "Field12" matches; "Fiel" does not.
bool hasPrefixCI(const QString &name, const char *prefix)
{
    return name.left(5).compare(QLatin1String(prefix), Qt::CaseInsensitive) == 0;
}

// An absent name gives an empty string, which callers treat as having no caption.
QString propValueIfPresent(const QString &name, const QString &props)
{
    return IndexOfPropName(name, props) >= 0 ? GetPropValue(name, props) : QString();
}

// The grid keeps each column's field name beside its display label.
constexpr int kColumnNameRole = kGridColumnNameRole;

// Returns one entry per model column, in logical order.
QStringList gridColumnNames(const QTableView *grid)
{
    QStringList names;
    const QAbstractItemModel *model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        // Before the first setup the title is the field name; a query
        // model gives it only for the display role.
        QVariant name = model->headerData(c, Qt::Horizontal, kColumnNameRole);
        if (!name.isValid())
            name = model->headerData(c, Qt::Horizontal, Qt::EditRole);
        if (!name.isValid())
            name = model->headerData(c, Qt::Horizontal, Qt::DisplayRole);
        names << name.toString();
    }
    return names;
}

QString typeText(const CardColumn &c)
{
    return FieldTypeSimpleNameEng(c.fieldType);
}

} // namespace

// Columns the catalogue does not list for the card table are marked read-only and keep the default
// field type.
CardColumns CardColumnsOf(const QSqlRecord &record, const ColumnCatalogue &catalogue)
{
    CardColumns columns;
    for (int i = 0; i < record.count(); ++i) {
        CardColumn c;
        c.name = record.fieldName(i);
        if (const ColumnInfo *info = catalogue.column(kData, c.name)) {
            c.fieldType = info->fieldType;
            c.readOnly = info->readOnly();
        } else {
            c.readOnly = true;
        }
        columns.push_back(c);
    }
    return columns;
}

// A width of -1 keeps a column in the data but hides it in the grid.
QString DefaultFieldWidths()
{
    return QStringLiteral(
        "Status=30\tField1=100\tField2=100\tField3=100\tField4=100\tField5=100\tCardID=-1\t"
        "PersonID=-1\tCardNumber=35\tLayout=50\tGroup=-1\tValidFrom=60\tValidTo=60\tCreated=60\t"
        "Changed=60\tPrinted=60\tUser=45\tExtra=-1\tExtPersonID=-1\tExtSync=-1\tDelivered=120\t"
        "Invoiced=120");
}

// Also kept as defaultFieldCaptions, which SaveFieldSettings uses to tell edited captions from
// built-in ones.
QString BuiltInFieldCaptions()
{
    return QStringLiteral(
        "PersonID=KundID\tClientName=Kundnamn\tClientNumber=Kundnr\tEmail=E-post\tTelephone=Telefon\t"
        "Mobile=Mobiltelefon\tAddressRef=Adresref.\tCoAddress=C/O\tStreetAddress=Adress\t"
        "PostalAddress=Postnr och ort\tCountry=Land\tDelAddressRef=Adresref.\tDelCoAddress=C/O\t"
        "DelStreetAddress=Adress\tDelPostalAddress=Postnr och ort\tDelCountry=Land\tCardID=KortID\t"
        "Field1=Reg.nr.\tLayout=Layout\tValidFrom=Giltigt from\tValidTo=Giltigt tom\t"
        "CardNumber=Kortnr\tCreated=Skapat\tChanged=Ändrat\tPrinted=Utskrivet\t"
        "ExtPersonID=Externt personID\tExtSync=Extern synkning\tUser=Användare\t"
        "Delivered=Levererad\tInvoiced=Fakturerad\tContact=Kontaktperson\tProdStatus=Produktionsstatus\t"
        "Ref=Referens");
}

// The group that ListClientAddressFields filters by.
QString ClientAddressColumns()
{
    return QStringLiteral(
        "PersonID\tClientName\tClientNumber\tRef\tContact\tEmail\tTelephone\tMobile\tAddressRef\t"
        "CoAddress\tStreetAddress\tPostalAddress\tCountry\tDelAddressRef\tDelCoAddress\t"
        "DelStreetAddress\tDelPostalAddress\tDelCountry");
}

// Placed before the extra fields by ListClientFields when withFixed is set.
QString FixedClientColumns()
{
    return QStringLiteral("ClientName\tClientNumber\tRef\tContact\tEmail\tTelephone\tMobile");
}

bool IsPermitFieldName(const QString &name)
{
    return hasPrefixCI(name, "field");
}

bool IsClientExtraFieldName(const QString &name)
{
    return hasPrefixCI(name, "extra");
}

// Names listed in order come first, in order's sequence, followed by the rest in their original
// sequence. Matching ignores case, and a name that differs only in case from one already taken is
// dropped. Example: names A, B, C with order "c", "a", "x" give C, A, B, and "x" is ignored.
QStringList ApplyFieldOrder(const QStringList &names, const QString &order)
{
    QStringList result;
    for (const QString &item : SplitItems(order))
        for (const QString &n : names)
            if (n.compare(item, Qt::CaseInsensitive) == 0 && !result.contains(n, Qt::CaseInsensitive))
                result << n;
    for (const QString &n : names)
        if (!result.contains(n, Qt::CaseInsensitive))
            result << n;
    return result;
}

// System-hidden fields are kept apart from hiddenFields, so LoadFieldSettings can rebuild the
// user's list without touching them.
CardFields::CardFields()
    : fieldWidths(DefaultFieldWidths())
    , fieldCaptions(BuiltInFieldCaptions())
    , defaultFieldCaptions(BuiltInFieldCaptions())
    , systemHiddenFields(QStringLiteral("CardID\tPersonID\tGroup"))
    , hiddenFields(QStringLiteral("CardID\tPersonID\tCreated\tPrinted\tGroup"))
{}

// Makes the next listByPrefix call reread the catalogue.
void CardFields::clearCaches()
{
    permitFieldsCache.clear();
    clientExtraFieldsCache.clear();
}

// A name found in either list counts as hidden.
bool CardFields::IsHiddenField(const QString &name) const
{
    return IndexOfItem(name, systemHiddenFields) >= 0 || IndexOfItem(name, hiddenFields) >= 0;
}

// Falls back to the name when there is no caption or the caption is empty.
QString CardFields::GetFieldLabel(const QString &name) const
{
    const QString label = propValueIfPresent(name, fieldCaptions);
    return label.isEmpty() ? name : label;
}

QString CardFields::FieldNamesToLabels(const QString &tabList) const
{
    QStringList labels;
    for (const QString &n : SplitItems(tabList))
        labels << GetFieldLabel(n);
    return joinTab(labels);
}

QString CardFields::withLabelsOf(const QStringList &names) const
{
    QStringList items;
    for (const QString &n : names)
        items << n + QLatin1Char('=') + GetFieldLabel(n);
    return joinTab(items);
}

QString CardFields::GetFieldLabelList(const CardColumns &columns) const
{
    QStringList names;
    for (const CardColumn &c : columns)
        if (IsVisibleField(c.name))
            names << c.name;
    return withLabelsOf(names);
}

// The comparison ignores case.
bool CardFields::HasCardField(const QString &name, const CardColumns &columns)
{
    for (const CardColumn &c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns an empty string when neither form exists.
QString CardFields::ResolveCardField(const QString &name, const CardColumns &columns)
{
    if (HasCardField(name, columns))
        return name;
    // The second column of a name in a joined query carries "_1".
    const QString second = name + QStringLiteral("_1");
    return HasCardField(second, columns) ? second : QString();
}

// Skips read-only columns and the photo-exists column. Items are bare names, or "name=label",
// "name=type" or "name=label;type". An item whose value comes out empty is left out.
QString CardFields::ListEditableFields(const CardColumns &columns, bool withLabels, bool withTypes) const
{
    QStringList items;
    for (const CardColumn &c : columns) {
        if (c.readOnly || c.name.compare(QLatin1String(kPhotoExistsColumn), Qt::CaseInsensitive) == 0)
            continue;
        if (!withLabels && !withTypes) {
            items << c.name;
            continue;
        }
        QString value;
        if (withLabels && withTypes)
            value = GetFieldLabel(c.name) + QLatin1Char(';') + typeText(c);
        else
            value = withLabels ? GetFieldLabel(c.name) : typeText(c);
        if (!value.isEmpty())
            items << c.name + QLatin1Char('=') + value;
    }
    return joinTab(items);
}

// Gives the same items as ListEditableFields, but with visible columns first. The two halves are
// joined by a tab only when both are non-empty.
QString CardFields::ListEditableFieldsVisibleFirst(const CardColumns &columns, bool withLabels,
                                                   bool withTypes) const
{
    CardColumns visible, hidden;
    for (const CardColumn &c : columns)
        (IsVisibleField(c.name) ? visible : hidden).push_back(c);
    const QString first = ListEditableFields(visible, withLabels, withTypes);
    const QString second = ListEditableFields(hidden, withLabels, withTypes);
    if (first.isEmpty())
        return second;
    return second.isEmpty() ? first : first + QLatin1Char('\t') + second;
}

QString CardFields::ListVisibleEditableFields(const CardColumns &columns, bool withLabels) const
{
    QStringList items;
    for (const CardColumn &c : columns) {
        if (c.readOnly || !IsVisibleField(c.name) ||
            c.name.compare(QLatin1String(kPhotoExistsColumn), Qt::CaseInsensitive) == 0)
            continue;
        // Unlike GetFieldLabel, this takes the raw caption, so a field without one gives "name=".
        items << (withLabels ? c.name + QLatin1Char('=') + propValueIfPresent(c.name, fieldCaptions)
                             : c.name);
    }
    return joinTab(items);
}

// selector 1 keeps only permit fields, -1 drops them, and any other value keeps all visible
// fields.
QString CardFields::ListCardFields(const CardColumns &columns, bool withLabels, int selector) const
{
    QStringList names;
    for (const CardColumn &c : columns) {
        if (!IsVisibleField(c.name))
            continue;
        const bool permit = IsPermitFieldName(c.name);
        if ((selector == 1 && !permit) || (selector == -1 && permit))
            continue;
        names << c.name;
    }
    return withLabels ? withLabelsOf(names) : joinTab(names);
}

// Lists every column that is neither a permit column nor a client-extra column.
QString CardFields::ListFixedFields(const CardColumns &columns, bool includeSystemHidden) const
{
    QStringList names;
    for (const CardColumn &c : columns) {
        if (IsPermitFieldName(c.name) || IsClientExtraFieldName(c.name))
            continue;
        if (!includeSystemHidden && IndexOfItem(c.name, systemHiddenFields) >= 0)
            continue;
        names << c.name;
    }
    return joinTab(names);
}

QString CardFields::ListClientAddressFields(const CardColumns &columns, bool includeSystemHidden) const
{
    const QString group = ClientAddressColumns();
    QStringList names;
    for (const CardColumn &c : columns) {
        if (IndexOfItem(c.name, group) < 0)
            continue;
        if (!includeSystemHidden && IndexOfItem(c.name, systemHiddenFields) >= 0)
            continue;
        names << c.name;
    }
    return joinTab(names);
}

// The cache holds the matching catalogue columns as a tab list. An empty cache triggers a new
// scan, including one left empty because no column matched or the card table is missing. Ordering
// and labels are applied on each call, not cached.
QString CardFields::listByPrefix(DbConnection &connection, QString &cache, const QString &order, bool inOrder,
                                 bool withLabels, bool permit)
{
    if (cache.isEmpty()) {
        QStringList found;
        if (const TableInfo *data = connection.catalogue().table(kData))
            for (const ColumnInfo &c : data->columns)
                if (permit ? IsPermitFieldName(c.name) : IsClientExtraFieldName(c.name))
                    found << c.name;
        cache = joinTab(found);
    }
    QStringList names = SplitItems(cache);
    if (inOrder && !order.isEmpty())
        names = ApplyFieldOrder(names, order);
    return withLabels ? withLabelsOf(names) : joinTab(names);
}

QString CardFields::ListPermitFields(DbConnection &connection, bool inOrder, bool withLabels)
{
    return listByPrefix(connection, permitFieldsCache, inputFieldOrder, inOrder, withLabels, true);
}

QString CardFields::ListClientExtraFields(DbConnection &connection, bool inOrder, bool withLabels)
{
    return listByPrefix(connection, clientExtraFieldsCache, clientInputFieldOrder, inOrder, withLabels,
                        false);
}

QString CardFields::ListVisiblePermitFields(DbConnection &connection, bool inOrder, bool withLabels)
{
    QStringList kept;
    // Filters on each item's name part, so it works with and without labels.
    for (const QString &item : SplitItems(ListPermitFields(connection, inOrder, withLabels)))
        if (IsVisibleField(GetItemName(item)))
            kept << item;
    return joinTab(kept);
}

QString CardFields::ListClientFields(DbConnection &connection, bool inOrder, bool withLabels, bool withFixed)
{
    // Read unordered so the order is applied once, after the fixed columns are added and hidden
    // ones dropped.
    QStringList names = SplitItems(ListClientExtraFields(connection, false, false));
    if (withFixed)
        names = SplitItems(FixedClientColumns()) + names;
    QStringList visible;
    for (const QString &n : names)
        if (IsVisibleField(n))
            visible << n;
    if (inOrder && !clientInputFieldOrder.isEmpty())
        visible = ApplyFieldOrder(visible, clientInputFieldOrder);
    return withLabels ? withLabelsOf(visible) : joinTab(visible);
}

QString CardFields::GetCardFieldTypeText(DbConnection &connection, const QString &column) const
{
    const ColumnInfo *c = connection.catalogue().column(kData, column);
    if (!c)
        return {};
    // Uses the connection's real table name when it knows one, otherwise the catalogue name.
    return DescribeField(
        {*c, connection.tableName(kData).value_or(kData), GetFieldLabel(c->name), IsVisibleField(c->name)},
        false);
}

QString CardFields::GetTableFieldTypeText(DbConnection &connection, const QString &column,
                                          const QString &table)
{
    const TableInfo *t = connection.catalogue().table(table);
    const ColumnInfo *c = t ? t->column(column) : nullptr;
    if (!c)
        return {};
    // Here the label is the column name, and the field counts as visible.
    return DescribeField({*c, t->name, c->name, true}, false);
}

QString CardFields::GetCardFieldTypeName(DbConnection &connection, const QString &column)
{
    const ColumnInfo *c = connection.catalogue().column(kData, column);
    return c ? FieldTypeSimpleNameEng(c->fieldType) : QString();
}

std::vector<GridColumnPlan> CardFields::PlanGridColumns(const QStringList &datasetColumns, int gridWidth)
{
    // Status is always the first column.
    const int status = IndexOfPropName(QStringLiteral("Status"), fieldWidths);
    // Status is moved only when it has an entry that is not already first. The move is written
    // into fieldWidths itself, so it persists.
    if (status > 0) {
        const QString item = GetItem(status, fieldWidths);
        fieldWidths = RemoveTrailingTab(InsertItemAt(0, DeleteItemAt(status, fieldWidths), item));
    }
    QStringList order = datasetColumns;
    const QStringList items = SplitItems(fieldWidths);
    // Each width item at index i pulls its dataset column to position i, clamped to the end.
    // Example: columns A, Status, B with width items Status, B, A. Status moves to 0, giving
    // Status, A, B; then B moves to 1, giving Status, B, A. Items for absent columns still take up
    // an index.
    for (int i = 0; i < items.size(); ++i) {
        const QString name = GetItemName(items[i]);
        if (name.isEmpty() || name.compare(QLatin1String(kPhotoExistsColumn), Qt::CaseInsensitive) == 0)
            continue;
        qsizetype from = -1;
        // If several columns match, the last one is moved.
        for (qsizetype k = 0; k < order.size(); ++k)
            if (order[k].compare(name, Qt::CaseInsensitive) == 0)
                from = k;
        if (from < 0)
            continue;
        order.move(from, std::min<qsizetype>(i, order.size() - 1));
    }
    std::vector<GridColumnPlan> plan;
    for (const QString &name : order) {
        GridColumnPlan col;
        col.name = name;
        col.label = GetFieldLabel(name);
        col.visible = IsVisibleField(name);
        // These three status columns are fixed at 20. Other columns take their stored width, or 50
        // when it does not parse, and columns without an entry keep the plan's default.
        if (name.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("ExtSync"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("ProdStatus"), Qt::CaseInsensitive) == 0)
            col.width = 20;
        else if (IndexOfPropName(name, fieldWidths) >= 0)
            col.width = GetPropInt(name, fieldWidths, 50);
        // A width beyond the grid's viewport is cut to 100. Negative widths stay as they are and
        // hide the column.
        if (col.width > gridWidth)
            col.width = 100;
        plan.push_back(col);
    }
    return plan;
}

// FieldWidths hold pixels of the original platform's list font (8 point
// at 96 dpi, digits 5 pixels wide), as stored settings and other
// workstations keep them; the grid shows them scaled to its own digits, so
// that numbers and dates fit as they did there.
double FieldWidthScale(const QWidget *grid)
{
    constexpr double kOriginalDigitWidth = 5.0;
    // The font the application gives the grid's class: the same before and
    // after the grid is first shown.
    const QFontMetricsF metrics(QApplication::font(grid));
    // Takes the average over ten digits. For example, 7 pixels per digit gives 1.4, so a stored
    // 100 is shown 140 wide. The scale never drops below 1, so widths are never shrunk.
    const double digit = metrics.horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
    return std::max(1.0, digit / kOriginalDigitWidth);
}

bool CardFields::SetupGridColumns(QTableView *grid)
{
    if (!grid || !grid->model())
        return false;
    QAbstractItemModel *model = grid->model();
    // Names are read before the display role is overwritten with labels. The name role written
    // below lets later calls, including SaveGridColumnWidths, still find the field names.
    const QStringList names = gridColumnNames(grid);
    QHeaderView *header = grid->horizontalHeader();
    // Status, ExtSync and ProdStatus are 20 pixels wide.
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 20));
    // Back to the model's order before the plan is applied.
    for (int c = 0; c < model->columnCount(); ++c)
        header->moveSection(header->visualIndex(c), c);
    const double scale = FieldWidthScale(grid);
    const std::vector<GridColumnPlan> plan = PlanGridColumns(names, grid->viewport()->width());
    for (int visual = 0; visual < int(plan.size()); ++visual) {
        // Plan names come from names, so each one is found; the column is then moved to the plan's
        // position.
        const int logical = int(names.indexOf(plan[size_t(visual)].name));
        header->moveSection(header->visualIndex(logical), visual);
        model->setHeaderData(logical, Qt::Horizontal, plan[size_t(visual)].name, kColumnNameRole);
        model->setHeaderData(logical, Qt::Horizontal, plan[size_t(visual)].label, Qt::DisplayRole);
        // A column is hidden when marked hidden or when its width is negative. Only shown columns
        // get a scaled width.
        grid->setColumnHidden(logical, !plan[size_t(visual)].visible || plan[size_t(visual)].width < 0);
        if (plan[size_t(visual)].visible && plan[size_t(visual)].width >= 0)
            grid->setColumnWidth(logical, int(std::lround(plan[size_t(visual)].width * scale)));
    }
    return true;
}

bool CardFields::SaveGridColumnWidths(const QTableView *grid)
{
    // With no grid, no model, or at most one column, fieldWidths is left unchanged.
    if (!grid || !grid->model() || grid->model()->columnCount() <= 1)
        return false;
    const QHeaderView *header = grid->horizontalHeader();
    const QStringList names = gridColumnNames(grid);
    QStringList items;
    // Walking in visual order stores the user's column order as the item order, which
    // PlanGridColumns reads back.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString &name = names[logical];
        // A hidden column keeps its stored width, or -1 when it has none. A shown column's width
        // is divided by the scale, so 140 pixels at 1.4 stores 100.
        const int width = grid->isColumnHidden(logical)
                              ? GetPropInt(name, fieldWidths, -1)
                              : int(std::lround(grid->columnWidth(logical) / FieldWidthScale(grid)));
        items << name + QLatin1Char('=') + QString::number(width);
    }
    // Replaces the whole list, so entries for columns the grid lacks are dropped.
    fieldWidths = joinTab(items);
    return true;
}

// Rows come ordered by OrderIndex, so the widths list's order becomes the grid column order. If
// the table or the OrderIndex column is unknown, or the query fails, all three lists end up empty.
void CardFields::LoadFieldSettings(DbConnection &connection)
{
    QStringList widths, captions, hidden;
    const auto table = connection.quotedTable(kFields);
    const auto order = connection.quotedColumn(kFields, QStringLiteral("OrderIndex"));
    std::unique_ptr<QSqlQuery> q;
    if (table && order &&
        OpenQuery(connection, {QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(*table, *order), {}, {}}, q,
                  true)) {
        while (q->next()) {
            const QSqlRecord r = q->record();
            const QString name = r.value(QStringLiteral("Name")).toString();
            if (name.isEmpty())
                continue;
            // A NULL width adds no item, so that column keeps the plan's default width.
            if (!r.isNull(QStringLiteral("Width")))
                widths << name + QLatin1Char('=') + QString::number(r.value(QStringLiteral("Width")).toInt());
            // An empty Display falls back to the built-in caption, then to the current one.
            QString label = r.value(QStringLiteral("Display")).toString();
            if (label.isEmpty())
                label = propValueIfPresent(name, defaultFieldCaptions);
            if (label.isEmpty())
                label = propValueIfPresent(name, fieldCaptions);
            if (!label.isEmpty())
                captions << name + QLatin1Char('=') + label;
            // System-hidden fields are left out, since systemHiddenFields already hides them.
            if (!r.isNull(QStringLiteral("Visible")) && !r.value(QStringLiteral("Visible")).toBool() &&
                IndexOfItem(name, systemHiddenFields) < 0)
                hidden << name;
        }
    }
    fieldWidths = joinTab(widths);
    fieldCaptions = joinTab(captions);
    hiddenFields = joinTab(hidden);
}

// Returns -1 when the card table or Fields is unknown, or when the read fails; otherwise returns
// the number of rows inserted or updated.
int CardFields::SaveFieldSettings(DbConnection &connection)
{
    const TableInfo *data = connection.catalogue().table(kData);
    const auto table = connection.quotedTable(kFields);
    if (!data || !table)
        return -1;
    const QStringList columns = data->columnNames();
    const SqlDialect &d = connection.dialect();
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(connection, {QStringLiteral("SELECT * FROM %1").arg(*table), {}, {}}, q, true))
        return -1;
    struct Stored
    {
        QString display;
        int width;
        int order;
        bool visible;
        bool nullVisible;
    };
    // Keyed by lower-case name, so matching ignores case, as the UPDATE's WHERE clause does.
    QHash<QString, Stored> rows;
    while (q->next()) {
        const QSqlRecord r = q->record();
        rows.insert(
            r.value(QStringLiteral("Name")).toString().toLower(),
            {r.value(QStringLiteral("Display")).toString(),
             r.isNull(QStringLiteral("Width")) ? INT_MIN : r.value(QStringLiteral("Width")).toInt(),
             r.isNull(QStringLiteral("OrderIndex")) ? INT_MIN : r.value(QStringLiteral("OrderIndex")).toInt(),
             r.value(QStringLiteral("Visible")).toBool(), r.isNull(QStringLiteral("Visible"))});
    }
    // The read query is released before any write runs.
    q.reset();
    const QString cols =
        QStringLiteral("%1, %2, %3, %4")
            .arg(d.quoteIdentifier(QStringLiteral("Display")), d.quoteIdentifier(QStringLiteral("Width")),
                 d.quoteIdentifier(QStringLiteral("OrderIndex")),
                 d.quoteIdentifier(QStringLiteral("Visible")));
    int written = 0;
    // Writes one row per card column; rows for names that are no longer among the columns stay as
    // they are.
    for (const QString &column : columns) {
        QString display = propValueIfPresent(column, fieldCaptions);
        // A caption equal to the built-in one or to the name is stored as empty, which
        // LoadFieldSettings resolves back to the default.
        if (display == propValueIfPresent(column, defaultFieldCaptions) || display == column)
            display.clear();
        const int width =
            IndexOfPropName(column, fieldWidths) >= 0 ? GetPropInt(column, fieldWidths, -1) : -1;
        // The order is the item's position in fieldWidths, or -1 when it has none.
        const int order = IndexOfPropName(column, fieldWidths);
        const bool visible = IsVisibleField(column);
        const auto found = rows.constFind(column.toLower());
        SqlFragment sql;
        if (found == rows.constEnd()) {
            sql.text = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?, ?, ?, ?)")
                           .arg(*table, d.quoteIdentifier(QStringLiteral("Name")), cols);
            sql.values = {column, display, width, order, d.booleanValue(visible)};
        } else {
            const Stored &s = *found;
            // Unchanged rows are skipped, but a NULL Visible always forces an update.
            if (s.display == display && s.width == width && s.order == order && !s.nullVisible &&
                s.visible == visible)
                continue;
            sql.text = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ? WHERE %6")
                           .arg(*table, d.quoteIdentifier(QStringLiteral("Display")),
                                d.quoteIdentifier(QStringLiteral("Width")),
                                d.quoteIdentifier(QStringLiteral("OrderIndex")),
                                d.quoteIdentifier(QStringLiteral("Visible")),
                                d.equalsIgnoringCase(d.quoteIdentifier(QStringLiteral("Name"))));
            sql.values = {display, width, order, d.booleanValue(visible), column};
        }
        // Errors are ignored row by row.
        if (ExecuteSql(connection, sql, true))
            ++written;
    }
    return written;
}

void CardFields::ToggleSortColumn(const QString &column)
{
    // Choosing the current column again (ignoring case) switches to descending. Any other state,
    // including the descending one, sets ascending. Example: "Name" gives "Name DESC", then "Name"
    // again.
    sortText = sortText.compare(column, Qt::CaseInsensitive) == 0 ? column + QStringLiteral(" DESC") : column;
}

QString CardFields::GetSortField() const
{
    QString field = sortText;
    // chop(5) removes exactly the " DESC" suffix.
    if (field.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive))
        field.chop(5);
    return field;
}

} // namespace vantix::database

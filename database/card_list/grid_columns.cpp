/*
 * Turns the grid column settings (widths that also fix the column order, labels, hidden fields and
 * alignments) into a per-field plan, and applies that plan to a QTableView's header and its
 * GridDataModel. GridDataModel holds the labels, alignments and sort text per logical column and
 * answers them through headerData and data. It either sorts itself or passes the sort text to a
 * CardListModel source. ApplyGridColumnSettingsEx records hidden columns' widths in the grid's
 * "hiddenWidths" property, and GetGridColumnWidths reads them back, so settings read after an
 * apply round-trip.
 */
#include "database/card_list/grid_columns.h"

#include "database/card_list/card_list_model.h"

#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"

#include <QHeaderView>
#include <QListWidget>
#include <QTableView>

namespace vantix::database {

namespace {

// The settings strings are read with TAB between items, so each ";" in the stored text becomes a
// TAB before parsing.
QString tabbed(const QString &text)
{
    QString t = text;
    return t.replace(';', '\t');
}

// Returns the first match ignoring case, so of two fields equal apart from case only the earlier
// is ever found.
int indexOfField(const QStringList &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (SameTextCI(fields[i], name))
            return i;
    return -1;
}

} // namespace

int GridAlignmentCode(const QString &code)
{
    // Trimming and upper-casing make " l " and "L" the same code. Each result also centres
    // vertically.
    const QString c = code.trimmed().toUpper();
    if (c == QLatin1String("L") || c == QLatin1String("-1"))
        return Qt::AlignLeft | Qt::AlignVCenter;
    if (c == QLatin1String("C") || c == QLatin1String("0"))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (c == QLatin1String("R") || c == QLatin1String("1"))
        return Qt::AlignRight | Qt::AlignVCenter;
    return -1;
}

std::vector<GridColumnLayout> PlanGridColumnLayout(const QStringList &datasetFields, const QString &widths,
                                                   const QString &labels, const QString &hiddenFields,
                                                   int defaultWidth, const QString &alignments)
{
    const QString w = tabbed(widths);
    const QString l = tabbed(labels);
    const QString h = tabbed(hiddenFields);
    const QString a = tabbed(alignments);

    // Item i of widths moves its field to position i, clamped to the last field. With fields
    // [A,B,C] and widths "C=50;A=30", C goes to 0 giving [C,A,B], then A stays at 1. An unknown
    // item is skipped but still uses up its position i.
    QStringList fields = datasetFields;
    const QStringList items = SplitItems(w);
    for (int i = 0; i < items.size(); ++i) {
        const int at = indexOfField(fields, GetItemName(items[i]));
        if (at >= 0 && !fields.isEmpty())
            fields.move(at, qMin(i, int(fields.size()) - 1));
    }

    // With "*", only fields named in widths are shown and the hidden list is ignored; otherwise a
    // field shows unless the hidden list names it.
    const bool onlyNamed = h.trimmed() == QLatin1String("*");
    const QStringList hidden = SplitItems(h);
    std::vector<GridColumnLayout> plan;
    for (const QString &field : fields) {
        GridColumnLayout column;
        column.field = field;
        column.visible = onlyNamed ? HasProp(field, w) : indexOfField(hidden, field) < 0;
        if (HasProp(field, l))
            column.label = GetPropValue(field, l);
        // Hidden columns keep width 0. A visible column whose stored width does not parse as an
        // integer gets defaultWidth.
        if (column.visible) {
            column.width = defaultWidth;
            if (HasProp(field, w)) {
                bool ok = false;
                const int n = GetPropValue(field, w).trimmed().toInt(&ok);
                if (ok)
                    column.width = n;
            }
        }
        // An unrecognised code gives -1, so the column keeps the default alignment.
        if (HasProp(field, a))
            column.alignment = GridAlignmentCode(GetPropValue(field, a));
        plan.push_back(column);
    }
    return plan;
}

QString SortTextField(const QString &sortText)
{
    QString t = sortText.trimmed();
    // Only a trailing " DESC" is removed, in any case: "Name desc" gives "Name", but "Name ASC"
    // stays as it is.
    if (t.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive))
        t.chop(5);
    return t.trimmed();
}

QString NextGridSort(const QString &currentSort, const QString &field)
{
    // The whole sort text is compared, so clicks cycle field, field DESC, field: "Name DESC" does
    // not equal "Name" and returns to ascending.
    if (SameTextCI(currentSort.trimmed(), field))
        return field + QStringLiteral(" DESC");
    return field;
}

GridDataModel::GridDataModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Sorting here compares text without regard to case.
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

QString GridDataModel::fieldName(int column) const
{
    if (!sourceModel())
        return {};
    // The proxy keeps the source's columns, so the source's horizontal header gives the field name
    // for the same index.
    return sourceModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int GridDataModel::fieldColumn(const QString &field) const
{
    return indexOfField(fieldNames(), field);
}

QStringList GridDataModel::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < columnCount(); ++i)
        names << fieldName(i);
    return names;
}

void GridDataModel::setLabel(int column, const QString &label)
{
    // Pads with empty labels, which headerData treats as "no label", so any column index can be
    // set first.
    while (m_labels.size() <= column)
        m_labels << QString();
    m_labels[column] = label;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridDataModel::setColumnAlignment(int column, int alignment)
{
    // Pads with -1, the value meaning "no alignment set".
    while (m_alignments.size() <= column)
        m_alignments << -1;
    m_alignments[column] = alignment;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridDataModel::setCentredTitles(bool centred)
{
    m_centred = centred;
}

// Emits no header change itself; ApplyGridColumnSettingsEx sets each column again right after.
void GridDataModel::clearColumnSettings()
{
    m_labels.clear();
    m_alignments.clear();
    m_centred = false;
}

void GridDataModel::setSortText(const QString &text)
{
    m_sortText = text.trimmed();
    // The card list is sorted by its statement: sorting it here would read
    // every row.
    if (auto *list = qobject_cast<CardListModel *>(sourceModel())) {
        // The card list may refuse a sort it cannot read, so the stored text is taken back from it
        // rather than kept as requested.
        list->requestSort(m_sortText);
        // The order of the rows shown: a sort that could not be read left them.
        m_sortText = list->sortText();
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        return;
    }
    // An unknown field leaves the row order as it is, but the text is still stored, so headerData
    // then paints every title black.
    const int column = fieldColumn(SortTextField(m_sortText));
    if (m_sortText.isEmpty()) {
        sort(-1);
    } else if (column >= 0) {
        const bool descending = m_sortText.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive);
        sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    // Every title's colour depends on the sort text, so the whole header is reported changed.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QVariant GridDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section < m_labels.size() && !m_labels[section].isEmpty())
            return m_labels[section];
        if (role == Qt::TextAlignmentRole) {
            // Centred titles override the per-column alignment for the header only; cells keep
            // their own alignment in data().
            if (m_centred)
                return int(Qt::AlignHCenter | Qt::AlignVCenter);
            if (section < m_alignments.size() && m_alignments[section] >= 0)
                return m_alignments[section];
        }
        // Titles are coloured only while a sort text is set; without one the base header colours
        // apply.
        if (role == Qt::ForegroundRole && !m_sortText.isEmpty()) {
            const bool sorted = SameTextCI(fieldName(section), SortTextField(m_sortText));
            return sorted ? QColor(Qt::blue) : QColor(Qt::black);
        }
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

QVariant GridDataModel::data(const QModelIndex &index, int role) const
{
    // Cells use the same per-column alignment as their title unless it is -1.
    if (role == Qt::TextAlignmentRole && index.column() < m_alignments.size() &&
        m_alignments[index.column()] >= 0)
        return m_alignments[index.column()];
    return QSortFilterProxyModel::data(index, role);
}

GridDataModel *GridModelOf(const QTableView *grid)
{
    return grid ? qobject_cast<GridDataModel *>(grid->model()) : nullptr;
}

int GetGridColumnWidth(const QString &fieldName, const QTableView *grid)
{
    const GridDataModel *model = GridModelOf(grid);
    if (!model)
        return 0;
    const int column = model->fieldColumn(fieldName);
    // Gives 0 both for a missing GridDataModel and for an unknown field.
    return column < 0 ? 0 : grid->horizontalHeader()->sectionSize(column);
}

bool GetGridColumnWidths(QString &widths, const QTableView *grid, bool includeHidden)
{
    const GridDataModel *model = GridModelOf(grid);
    // A model with exactly one column also gives false and leaves widths unchanged.
    if (!model || model->columnCount() == 1)
        return false;
    const QHeaderView *header = grid->horizontalHeader();
    QString result;
    // Walking visual positions writes fields in their on-screen order, which PlanGridColumnLayout
    // later reads as the column order.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QString field = model->fieldName(column);
        if (field.isEmpty())
            continue;
        const bool hidden = header->isSectionHidden(column);
        if (hidden && !includeHidden)
            continue;
        // A hidden section's width comes from the "hiddenWidths" map recorded by
        // ApplyGridColumnSettingsEx, which holds defaultWidth; a field missing from it gives 0.
        const int width = hidden ? grid->property("hiddenWidths").toMap().value(field).toInt()
                                 : header->sectionSize(column);
        result = SetPropValue(field, QString::number(width), result);
    }
    widths = result;
    return true;
}

bool ApplyGridColumnSettings(const QString &widths, const QString &labels, const QString &hiddenFields,
                             int defaultWidth, GridDataModel *dataSet, QTableView *grid)
{
    return ApplyGridColumnSettingsEx(widths, labels, hiddenFields, defaultWidth, dataSet, grid, false, {});
}

bool ApplyGridColumnSettingsAligned(const QString &widths, const QString &labels, const QString &hiddenFields,
                                    int defaultWidth, GridDataModel *dataSet, QTableView *grid,
                                    const QString &alignments)
{
    return ApplyGridColumnSettingsEx(widths, labels, hiddenFields, defaultWidth, dataSet, grid, false,
                                     alignments);
}

bool ApplyGridColumnSettingsEx(const QString &widths, const QString &labels, const QString &hiddenFields,
                               int defaultWidth, GridDataModel *dataSet, QTableView *grid, bool centreTitles,
                               const QString &alignments)
{
    if (!grid)
        return false;
    GridDataModel *model = dataSet ? dataSet : GridModelOf(grid);
    if (!model)
        return false;
    // A dataSet not yet shown by the grid is installed before the header is arranged, so the
    // header acts on that model's columns.
    if (grid->model() != model)
        grid->setModel(model);

    const QStringList fields = model->fieldNames();
    const auto plan = PlanGridColumnLayout(fields, widths, labels, hiddenFields, defaultWidth, alignments);
    QHeaderView *header = grid->horizontalHeader();
    // Clearing first drops the labels and alignments of the previous apply, so fields the new
    // strings leave out go back to their defaults.
    model->clearColumnSettings();
    QVariantMap hiddenWidths;
    for (int visual = 0; visual < int(plan.size()); ++visual) {
        const GridColumnLayout &column = plan[visual];
        const int logical = model->fieldColumn(column.field);
        if (logical < 0)
            continue;
        // Plan entries are placed in order at visual positions 0, 1, 2 and so on, so each move
        // leaves the already placed columns before it where they are.
        header->moveSection(header->visualIndex(logical), visual);
        model->setLabel(logical, column.label);
        model->setColumnAlignment(logical, column.alignment);
        if (column.visible) {
            header->showSection(logical);
            header->resizeSection(logical, column.width);
        } else {
            header->hideSection(logical);
            // Hidden columns are recorded with defaultWidth, which GetGridColumnWidths returns for
            // them when includeHidden is set.
            hiddenWidths.insert(column.field, defaultWidth);
        }
    }
    grid->setProperty("hiddenWidths", hiddenWidths);
    model->setCentredTitles(centreTitles);
    return true;
}

void ToggleGridSort(const QString &fieldName, QTableView *grid)
{
    // A grid whose model is neither a GridDataModel nor a CardListModel, or a null grid, returns
    // without repainting.
    if (GridDataModel *model = GridModelOf(grid))
        model->setSortText(NextGridSort(model->sortText(), fieldName));
    else if (auto *list = qobject_cast<CardListModel *>(grid ? grid->model() : nullptr))
        list->requestSort(NextGridSort(list->sortText(), fieldName));
    else
        return;
    MarkSortedColumn(grid);
}

void MarkSortedColumn(QTableView *grid)
{
    // The header colours come from headerData, so repainting the viewport is enough to show the
    // newly sorted column.
    if (grid)
        grid->horizontalHeader()->viewport()->update();
}

int CountSelectedItems(const QListWidget *listView)
{
    // Gives 0 for a null list.
    return listView ? int(listView->selectedItems().size()) : 0;
}

} // namespace vantix::database

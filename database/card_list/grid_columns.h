#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <vector>

class QListWidget;
class QTableView;

// Column layouts of the data grids, kept in small property strings (";"
// taken as TAB): widths (field=pixels, also the column order), labels
// (field=title), hidden fields (a list, or "*" for "only those in widths")
// and alignments (field=L/C/R or -1/0/1). Sorting by a column title.
namespace vantix::database {

struct GridColumnLayout
{
    QString field;
    QString label; // empty: the field name
    bool visible = true;
    int width = 0;
    int alignment = -1; // -1 none, else a Qt::Alignment
};

// The plan of ApplyGridColumnSettingsEx for the dataset's fields: fields
// named in widths move to their place (unknown ones are skipped), then
// visibility, labels, widths and alignment.
std::vector<GridColumnLayout> PlanGridColumnLayout(const QStringList &datasetFields, const QString &widths,
                                                   const QString &labels, const QString &hiddenFields,
                                                   int defaultWidth, const QString &alignments);
// "L"/"-1" left, "C"/"0" centred, "R"/"1" right; -1 for anything else.
int GridAlignmentCode(const QString &code);
// The next sort text of a click on field: field, or field + " DESC" when
// the sort is exactly field already.
QString NextGridSort(const QString &currentSort, const QString &field);
// The field of a sort text (" DESC" removed).
QString SortTextField(const QString &sortText);

// The model a grid shows: the dataset's columns with titles, alignment and
// the sort state (an ADO-like sort text) over any source model whose
// horizontal header gives the field names.
class GridDataModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit GridDataModel(QObject *parent = nullptr);

    QString fieldName(int column) const;
    int fieldColumn(const QString &field) const; // ignoring case; -1 when none
    QStringList fieldNames() const;

    void setLabel(int column, const QString &label);
    void setColumnAlignment(int column, int alignment);
    void setCentredTitles(bool centred);
    void clearColumnSettings();

    QString sortText() const { return m_sortText; }
    // Sorts by the text ("" for the source order); unknown fields leave the
    // order as is. A card list source is asked to reopen in that order.
    void setSortText(const QString &text);

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QStringList m_labels;
    QList<int> m_alignments;
    bool m_centred = false;
    QString m_sortText;
};

// The grid's GridDataModel, or null.
GridDataModel *GridModelOf(const QTableView *grid);

int GetGridColumnWidth(const QString &fieldName, const QTableView *grid);
bool GetGridColumnWidths(QString &widths, const QTableView *grid, bool includeHidden);
// dataSet: the model to show; null means the grid's own GridDataModel.
bool ApplyGridColumnSettings(const QString &widths, const QString &labels, const QString &hiddenFields,
                             int defaultWidth, GridDataModel *dataSet, QTableView *grid);
bool ApplyGridColumnSettingsAligned(const QString &widths, const QString &labels, const QString &hiddenFields,
                                    int defaultWidth, GridDataModel *dataSet, QTableView *grid,
                                    const QString &alignments);
bool ApplyGridColumnSettingsEx(const QString &widths, const QString &labels, const QString &hiddenFields,
                               int defaultWidth, GridDataModel *dataSet, QTableView *grid, bool centreTitles,
                               const QString &alignments);
// Sorts by the field, descending when it is sorted ascending already; a
// grid showing the card list directly sorts it by its statement.
void ToggleGridSort(const QString &fieldName, QTableView *grid);
// The sorted column's title is blue (drawn by GridDataModel); repaints the header.
void MarkSortedColumn(QTableView *grid);
int CountSelectedItems(const QListWidget *listView);

} // namespace vantix::database

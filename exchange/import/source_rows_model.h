#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <list>
#include <memory>
#include <vector>

// The grid of the wizard's page "Ange dataurval": the rows of the source's
// query as the database gives them, a few pages at a time, so that the
// grid costs what it shows and not what the source holds.
namespace vantix::database {
class QueryPages;
}

namespace vantix::exchange {

class SourceRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // rows: the query's row count, as the database counted it.
    SourceRowsModel(std::unique_ptr<database::QueryPages> pages, const QStringList &columns, int rows,
                    QObject *parent = nullptr);
    ~SourceRowsModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A value as the grid shows it: "(BLOB)" for binary data, NULL empty.
    static QString shownValue(const QVariant &value);
    // Rows read at a time: fewer for a wide source.
    int pageRows() const { return m_pageRows; }

private:
    struct Page
    {
        int index = 0;
        int rows = 0;
        std::vector<QString> cells; // row by row
    };
    const Page *page(int index) const;

    std::unique_ptr<database::QueryPages> m_pages;
    QStringList m_columns;
    int m_rows = 0;
    int m_pageRows = 0;
    mutable std::list<Page> m_held; // most recently used first
};

} // namespace vantix::exchange

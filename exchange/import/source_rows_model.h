#pragma once

#include "database/sql/source_gate.h"

#include <QAbstractTableModel>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>
#include <vector>

// The grid of the wizard's page "Ange dataurval": the rows of the source's
// query as the database gives them, a few pages at a time, and of each
// value only its beginning, so that the grid costs what it shows and not
// what the source holds.
namespace vantix::database {
class QueryPages;
} // namespace vantix::database

namespace vantix::exchange {

class SourceRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // columns: the query's record; rows: its row count, as the database
    // counted it.
    SourceRowsModel(std::unique_ptr<database::QueryPages> pages, const QSqlRecord &columns, int rows,
                    QObject *parent = nullptr);
    ~SourceRowsModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A value as the grid shows it: "(BLOB)" for binary data, NULL empty, a
    // text past kShownLength characters as its beginning and "…". A column
    // is at most 20 characters wide; this is more than it has room for.
    static constexpr int kShownLength = 64;
    static QString shownValue(const QVariant &value);
    // Rows read at a time: fewer for a wide source.
    int pageRows() const { return m_pageRows; }
    // Reads the first page, the rows shown first; false when the query's
    // run or a step of its rows failed (failure() says why).
    bool readFirstPage();
    // Why the first page that could not be read was not.
    const database::SourceRunFailure &failure() const { return m_failure; }
    // Called once, from the first page read for the view that fails; the
    // page is then shown empty.
    std::function<void()> onReadFailure;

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
    mutable bool m_failed = false;
    mutable database::SourceRunFailure m_failure;
};

} // namespace vantix::exchange

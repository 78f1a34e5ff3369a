#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlRecord>
#include <QVector>

namespace vantix::database {
class DbConnection;
}

// The rows of table "Log" as the log viewer shows them: newest first, the
// rows present when it was opened (those up to the highest LogID counted
// then), read a page at a time as the grid asks for them. Only the most
// recently used pages are kept, so a log of a million rows costs the
// viewer a few pages, not the log.
namespace vantix::exchange {

class EventLogModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit EventLogModel(QObject *parent = nullptr);

    // Counts the rows and reads the column names; false (the query's error
    // shown) when the table cannot be read. The connection must outlive
    // the model.
    bool open(database::DbConnection &connection);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    QString fieldName(int column) const;
    int fieldColumn(const QString &field) const; // ignoring case; -1 when none
    QStringList fieldNames() const;

    // Rows per page and pages kept (at least 1 and 2), and the rows held now.
    void setPaging(int pageSize, int maxPages);
    int heldRows() const;

private:
    using Row = QVector<QVariant>;
    struct Page
    {
        QVector<Row> rows;
        quint64 lastUse = 0;
    };
    const Row *rowAt(int row) const;
    QVector<Row> readPage(int number) const;

    database::DbConnection *m_connection = nullptr;
    QString m_select; // every column, newest first, up to the bound
    qint64 m_lastId = 0;
    int m_rowCount = 0;
    QSqlRecord m_record;
    QHash<int, QString> m_titles;
    int m_pageSize = 256;
    int m_maxPages = 8;
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_useClock = 0;
};

} // namespace vantix::exchange

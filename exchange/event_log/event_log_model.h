#pragma once

#include "database/grid_pages/paged_table_model.h"

#include <QString>

namespace vantix::database {
class DbConnection;
}

// The rows of table "Log" as the log viewer shows them: newest first, the
// rows present when it was opened (those up to the highest LogID counted
// then), read a page at a time as the grid asks for them. The pages are
// read by their place under that LogID, not by a list of keys, so that a
// log of a million rows costs the viewer a few pages, not its keys; the
// page cache, the model's functions and a page that cannot be read are the
// paged grids' own.
namespace vantix::exchange {

class EventLogModel : public database::PagedTableModel
{
    Q_OBJECT
public:
    explicit EventLogModel(QObject *parent = nullptr);

    // Counts the rows and reads the column names; false, with readError()
    // saying why, when the table cannot be read. The connection must
    // outlive the model.
    bool open(database::DbConnection &connection);

protected:
    bool readRows(qint64 first, int count, QVector<database::GridRow> &rows, QSqlError &error) const override;

private:
    QString m_select; // every column, newest first, up to the bound
    qint64 m_lastId = 0;
};

} // namespace vantix::exchange

#pragma once

#include "exchange/reports/report_query.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The rows of a report as a run reads them: the keys of the report's
// cards are read in the report's order, and counted, and then their rows a
// page at a time, only the columns the run needs, so that a run holds a
// page of rows and a key a card, however many it writes. Each of these is
// a read of its own that ends before the run goes on, so that no read is
// held while a preview waits for the user; a card deleted after its key
// was read is left out of its page.
namespace vantix::exchange {

class ReportRows
{
public:
    // Opens the read of the request's cards with the named columns ("CardID"
    // is always read). Null with the message to tell in *error: the cards
    // could not be read (the reason in the program's words), or the report
    // is wrong (a name the database does not have).
    static std::unique_ptr<ReportRows> Open(const ReportQueryRequest &request, const QStringList &columns,
                                            QString *error = nullptr);
    // The rows of a data set read whole.
    static std::unique_ptr<ReportRows> Of(const ReportDataSet &data);
    ~ReportRows();
    ReportRows(const ReportRows &) = delete;
    ReportRows &operator=(const ReportRows &) = delete;

    // The number of rows: the keys read.
    int count() const { return m_count; }
    // Moves to the next row; false after the last one, and when a page
    // could not be read (failed() then says so and error() is the message).
    bool next();
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // The columns as the result names them, and the shown ones among them
    // (indexes, in display order).
    const QStringList &columns() const { return m_page.columns; }
    const QList<int> &visible() const { return m_page.visible; }
    int columnIndex(const QString &name) const { return m_page.columnIndex(name); }
    // The current row's text: NULL as "", dates as yyyy-mm-dd.
    QString text(int column) const { return m_page.text(m_row, column); }
    QString text(const QString &name) const { return m_page.text(m_row, name); }

private:
    ReportRows() = default;
    bool readPage();

    ReportDataSet m_page;
    int m_row = -1;
    int m_count = 0;
    QString m_error;
    // Reading by key: the keys in order, the next one to read, the select
    // list and the table, the key column.
    std::vector<qint64> m_keys;
    size_t m_nextKey = 0;
    bool m_byKey = false;
    QString m_select;
    QString m_keyColumn;
    QString m_keyField;
    QStringList m_shown;
    QStringList m_fields;
    database::DbConnection *m_connection = nullptr;
};

// Opens a report's rows again for each pass over them (a preview and the
// print chosen in it are two reads).
using ReportRowSource = std::function<std::unique_ptr<ReportRows>(QString *error)>;

// The columns of the request's shown fields (all offered fields when it
// names none).
QStringList ReportShownColumns(const ReportQueryRequest &request);

} // namespace vantix::exchange

#pragma once

#include "exchange/reports/report_query.h"
#include "exchange/reports/table_export.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantix::database {
class CardDatabase;
class DbConnection;
} // namespace vantix::database

// The invoicing basis without its window: the settings of section
// "Invoice", the views, the query of a view, the marks (kept by CardID so
// that a re-sort moves them with their cards) and marking as invoiced.
namespace vantix::exchange {

struct InvoiceSettings
{
    QStringList fields;      // empty: the default field list
    QStringList fieldWidths; // name=width
    QStringList sort;        // names, each optionally followed by " desc"
    QString printerSettings = QStringLiteral("FixedLayout=Rapport");
};

// Unit state: read on the first opening, kept for the program run.
InvoiceSettings &CurrentInvoiceSettings();
bool &InvoiceSettingsLoaded();
// Set by the main window from the project's "Delivery" setting.
bool &InvoiceDeliveryEnabled();

// Reads or writes the four settings in one settings batch. A field list
// equal to defaultFields is stored empty.
InvoiceSettings ReadInvoiceSettings(database::DbConnection &connection);
bool WriteInvoiceSettings(database::DbConnection &connection, const InvoiceSettings &settings,
                          const QStringList &defaultFields);

// "Nya" (key "New") first, then the dates on which cards were invoiced.
QString NewInvoicesView();
QStringList InvoiceViews(database::CardDatabase &cards);

// The fields the view shows: the settings' fields that are card columns,
// "Invoiced" appended when missing, then the CardID key when missing.
struct InvoiceColumns
{
    QStringList fields;  // in query order
    QStringList hidden;  // PersonID, an appended Invoiced, the appended key
    QStringList dropped; // settings' names that are not card columns
};
InvoiceColumns InvoiceQueryColumns(database::CardDatabase &cards, const QStringList &fields);

// The statement of a view; failed for an unknown sort name.
database::SqlFragment InvoiceQuerySql(database::CardDatabase &cards, const InvoiceColumns &columns,
                                      const QString &view, const QStringList &sort, bool deliveryEnabled);
std::optional<ReportDataSet> OpenInvoiceQuery(database::CardDatabase &cards, const InvoiceColumns &columns,
                                              const QString &view, const QStringList &sort, bool deliveryEnabled,
                                              QString *error = nullptr);

// Marks of the invoicing grid, kept by CardID.
class RowMarks
{
public:
    // Keys of the rows in their current order.
    void setRows(const QList<qint64> &keys);
    const QList<qint64> &rows() const { return m_rows; }

    void markAll();
    void clear();
    // A plain click marks only the row and makes it the anchor; Shift marks
    // the rows from the anchor to it; Ctrl toggles it.
    void click(int row, bool shift, bool ctrl);
    // Marks every row whose value equals the row's value, ignoring case.
    void markEqual(const QStringList &values, int row);

    bool isMarked(int row) const;
    int count() const { return int(m_marked.size()); }
    // The marked keys in row order.
    QList<qint64> markedKeys() const;
    QList<int> markedRows() const;

private:
    QList<qint64> m_rows;
    QSet<qint64> m_marked;
    std::optional<qint64> m_anchor;
};

// Sets "Invoiced" to the date on each card; counts the cards that could
// not be written.
struct InvoiceMarkResult
{
    int written = 0;
    int failed = 0;
    QString lastError;
};
InvoiceMarkResult MarkAsInvoiced(database::DbConnection &connection, const QList<qint64> &cardIds,
                                 const QDate &date);

// The table of the given rows without the hidden columns; labels and
// widths are name=value lists.
ExportTable InvoiceExportTable(const ReportDataSet &data, const QList<int> &rows, const QStringList &labels,
                               const QStringList &widths);

} // namespace vantix::exchange

#pragma once

#include "database/sql/sql_query.h"
#include "exchange/batch/card_recording.h"
#include "database/grid_pages/row_marks.h"

#include <QDate>
#include <QSqlError>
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
// equal to defaultFields is stored empty. A read that fails (a lock, a lost
// server) gives the defaults and its error in *error.
InvoiceSettings ReadInvoiceSettings(database::DbConnection &connection, QSqlError *error = nullptr);
bool WriteInvoiceSettings(database::DbConnection &connection, const InvoiceSettings &settings,
                          const QStringList &defaultFields);

// "Nya" (key "New") first, then the dates on which cards were invoiced;
// nullopt, with the reason in *error, when the dates could not be read.
QString NewInvoicesView();
std::optional<QStringList> InvoiceViews(database::CardDatabase &cards, QSqlError *error = nullptr);

// The fields the view shows: the settings' fields that are card columns,
// "Invoiced" appended when missing, then the CardID key when missing.
struct InvoiceColumns
{
    QStringList fields;  // in query order
    QStringList hidden;  // PersonID, an appended Invoiced, the appended key
    QStringList dropped; // settings' names that are not card columns
};
InvoiceColumns InvoiceQueryColumns(database::CardDatabase &cards, const QStringList &fields);

// A view's statement in parts: the rows are named by their CardID, read
// in the grid's order (the sort, then the key, so that the order is total).
struct InvoiceQuery
{
    QString columns; // the quoted select list, in the order of InvoiceColumns::fields
    QString table;   // quoted "Data"
    database::SqlFragment where;
    QString orderBy;
    QString key;      // quoted CardID
    QString keyField; // "CardID" as the result names it

    // The ordered statement of every column.
    database::SqlFragment statement() const;
};

// The parts of a view; nullopt with the reason in *error when a column is
// missing.
std::optional<InvoiceQuery> BuildInvoiceQuery(database::CardDatabase &cards, const InvoiceColumns &columns,
                                              const QString &view, const QStringList &sort, bool deliveryEnabled,
                                              QString *error = nullptr);
database::SqlFragment InvoiceQuerySql(database::CardDatabase &cards, const InvoiceColumns &columns,
                                      const QString &view, const QStringList &sort, bool deliveryEnabled);

// Sets "Invoiced" to the date on each card through RecordCards (short
// transactions, a savepoint a card, the progress window "Markerar som
// fakturerade..." with Cancel once the run takes more than a moment);
// counts the cards that could not be written.
using InvoiceMarkResult = CardWriteResult;
InvoiceMarkResult MarkAsInvoiced(database::DbConnection &connection, const QList<qint64> &cardIds,
                                 const QDate &date);
// The invoicing basis that could not be read: what and where, then why in
// the program's words (the lock, the lost server), else the reason given.
QString InvoiceReadFailureText(database::DbConnection &connection, const QSqlError &error, const QString &reason);
// Its first sentence alone: what could not be read, and where.
QString InvoiceNotReadSentence(database::DbConnection &connection);
// A view, its fields or its sort that could not be read: the grid kept the
// rows it showed.
QString InvoiceNotReadAgainText(database::DbConnection &connection, const QSqlError &error);

// The warning after marking ("" when every card was written): what a cancel
// left, then the cards that could not be marked and why.
QString InvoiceMarkFailureText(const InvoiceMarkResult &result);

} // namespace vantix::exchange

#pragma once

#include "database/connection/connection_ref.h"
#include "database/card_list/filter_rule.h"
#include "database/sql/sql_query.h"

#include <QDate>
#include <QImage>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace vantix::database {
class CardDatabase;
class DbConnection;
} // namespace vantix::database

// The report context the main window hands over before a report dialog or
// run, and the report query built from a definition: the columns of the
// context's fields, the rules' condition (or the main window's list) under
// the user type's restriction, and the sort order.
namespace vantix::exchange {

// Loads the photo and signature of a person; returns what the card
// database's provider returns: 1 when a photo was loaded, 0 when the person
// has none, -1 when the read failed (LastDbError says why).
using ReportImageProvider = std::function<int(qint64 personId, QImage *photo, QImage *signature)>;

struct ReportContext
{
    QString fieldDisplayNames;   // TAB list name=label
    // False when the table's columns could not be read (another workstation
    // held the database, the server was lost): fieldDisplayNames is then
    // empty and no field can be checked; fieldsFailure says why.
    bool fieldsRead = true;
    QString fieldsFailure;
    QString defaultColumnWidths; // TAB list name=width (screen pixels)
    QString defaultFields;       // TAB list of names
    bool isJet = false;
    ReportImageProvider imageProvider;
    int recordKind = 3; // card records
    QString tableName = QStringLiteral("Data");
    // Empty once the card database it was set from is closed.
    database::ConnectionRef connection;
    // Copied when the context is set: the card list's condition (the
    // restriction included) and the user type's restriction alone.
    database::SqlFragment listRestriction;
    database::SqlFragment userDbRules;
};

// Unit state of the report engine.
ReportContext &CurrentReportContext();
// The folder of the ".rep" files; set by the main window from the project.
QString &ReportDirectory();
// The project folder: its "Report" folder stands in when ReportDirectory
// is empty (the program folder is never written to).
QString &ReportProjectFolder();
// A report may take the main window's list instead of its rules.
bool &ReportListFilterOffered();
// Kept for the main window; it changes nothing.
bool &ReportButtonOptionHidden();
// The folder reports live in now; sets ReportDirectory when it was empty.
// Empty when neither a folder nor a project is known.
QString EffectiveReportDirectory();
// The date the rules' date tokens count from (today unless a test sets it).
QDate ReportToday();
void SetReportToday(const QDate &date);

// Stores the context; the list restriction and the user type's restriction
// are taken from the card database as they are now. fieldDisplayNames is
// nullopt when the table's columns could not be read, fieldsFailure then
// saying why in the program's words.
void SetReportContext(const std::optional<QString> &fieldDisplayNames, const QString &defaultColumnWidths,
                      const QString &defaultFields, bool isJet, const ReportImageProvider &imageProvider,
                      int recordKind, database::CardDatabase &cards, const QString &tableName,
                      const QString &fieldsFailure = {});
// The columns of a table as a statement reads them now; nullopt with the
// failure in *failure, in the program's words (the lock's, the lost
// server's), when the table could not be read.
std::optional<QSqlRecord> ReadReportTableColumns(database::DbConnection &connection, const QString &table,
                                                 QString *failure);
// Whether the context's fields were read; the texts of a context whose
// fields were not, for the editor and for a run of the report.
bool ReportFieldsRead();
QString ReportFieldsNotCheckedText(const QString &reportName);
QString ReportNotRunText(const QString &reportName);
// A failed read of a report's cards: what could not be read, then the
// reason in the program's words. A report that is itself wrong (an unknown
// name) is told as an error in the report with its reason.
QString ReportCardsNotReadText(database::DbConnection &connection, const QSqlError &error);
// Its first sentence alone: what could not be read, and where.
QString ReportCardsNotReadSentence(database::DbConnection &connection);
// A card's pictures that could not be read: the same sentence, then the
// last recorded failure in the program's words.
QString ReportPicturesNotReadText(database::DbConnection &connection);
QString ReportErrorText(const QString &reason);
// The icon a report's failure is told with: an error for a report that is
// itself wrong (ReportErrorText), a warning for what could not be read.
int ReportFailureIcon(const QString &told);
void FreeReportQuery();

// Labels and widths of the context's fields. While the fields are not
// read a name is its own label.
QString ReportFieldLabel(const QString &name);
QString ReportFieldName(const QString &label);
bool IsReportField(const QString &name);
QStringList ReportFieldNames();
// The name's width in `widths` (name=width items), else its default; ""
// when neither has one.
QString ReportColumnWidth(const QString &name, const QStringList &widths);
int ReportColumnWidthInt(const QString &name, const QStringList &widths);

// The names of `fields` that the context offers (kept in order) and the
// ones it does not (dropped). A field is dropped only against fields that
// were read: while they are not, every name is kept.
struct CheckedFields
{
    QStringList kept;
    QStringList dropped;
};
CheckedFields CheckReportFields(const QStringList &fields);

// The rows of a report query, read whole.
class ReportDataSet
{
public:
    QStringList columns;     // every column of the query, stored names
    QList<QVariantList> rows;
    QList<int> visible;      // indexes into columns, in display order

    int columnIndex(const QString &name) const; // ignoring case; -1 when none
    QString text(int row, int column) const;   // NULL as "", dates as yyyy-mm-dd
    QString text(int row, const QString &name) const;
    int rowCount() const { return int(rows.size()); }
};

// A value as a report shows it: NULL as "", dates as yyyy-mm-dd.
QString ReportValueText(const QVariant &value);

struct ReportQueryRequest
{
    QStringList fields;      // visible fields; empty for all
    QStringList columnOrder; // order of the fields; empty for the field order
    std::vector<database::FilterRule> rules;
    QStringList sorting;     // items, optionally in brackets
    bool currentDataset = false;
};

// The report query; nullopt with the reason in *error when it cannot be
// built (an unknown name) or opened.
std::optional<ReportDataSet> OpenReportQuery(const ReportQueryRequest &request, QString *error = nullptr);
// The statement OpenReportQuery runs (for tests and messages).
database::SqlFragment ReportQuerySql(const ReportQueryRequest &request);

// The table, the condition and the order of a report query, resolved on
// the context's connection; nullopt with the reason in *error.
struct ReportQueryParts
{
    database::DbConnection *connection = nullptr;
    QString table;           // quoted
    database::SqlFragment where;
    QString orderBy;         // quoted terms; empty for none
};
std::optional<ReportQueryParts> ReportQueryPartsOf(const ReportQueryRequest &request, QString *error = nullptr);
// The quoted select list of the named columns of the context's table;
// nullopt with the reason in *error when one is unknown.
std::optional<QString> ReportColumnList(const QStringList &wanted, QString *error = nullptr);

} // namespace vantix::exchange

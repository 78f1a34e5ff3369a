/*
 * Replaces the values of one column of the "Data" card table, either with a single UPDATE
 * statement or row by row inside a BulkChange transaction. ReplaceFieldValues builds the row
 * condition from the search mode and the list's restriction, turns caption tokens into column
 * names, then picks a path: row by row when asked or when a token carries a format, otherwise one
 * statement whose value is a bound literal or the SQL expression from TokensToSqlFormula, first
 * checked by FormulaTextProblem. QuoteForCardField types every stored value for its column and is
 * shared by both paths and by ReplacementProblem. Every refusal is shown as a warning and gives 0
 * with *failed set.
 */
#include "database/bulk_changes/value_replace.h"

#include "database/bulk_changes/bulk_changes.h"
#include "database/connection/db_connection.h"
#include "database/sql/field_types.h"
#include "database/sql/query_runner.h"
#include "database/sql/text_value_rules.h"
#include "database/bulk_changes/row_import.h"
#include "database/tables/table_copy.h"
#include "foundation/numbers/conversion.h"
#include "foundation/dates/date_parse.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

namespace {

// Every column and table lookup here goes through this name, so the catalogue supplies the stored
// spelling and quoting.
const QString kReplaceData = QStringLiteral("Data");

bool isNumericType(int type)
{
    switch (type) {
    case FtSmallint:
    case FtInteger:
    case FtWord:
    case FtAutoInc:
    case FtLargeInt:
    case FtFloat:
    case FtCurrency:
    case FtBCD:
    case FtBoolean:
        return true;
    default:
        return false;
    }
}

// Why the formula's value cannot be stored in the column for some of the
// rows: its fixed texts break the engine's text rule, or it grows past the
// column's size (which SQLite would store anyway).
QString FormulaTextProblem(const QString &columnName, const SqlFragment &formula, const SqlFragment &condition,
                           DbConnection &connection)
{
    const ColumnInfo *info = connection.catalogue().column(kReplaceData, columnName);
    if (!info || !IsTextFieldType(info->fieldType))
        return {};
    // Only the formula's bound literal pieces are checked here; the column values it reads are
    // not.
    for (const QVariant &piece : formula.values)
        if (const QString fault = TextFault(piece.toString(), connection.dialect()); !fault.isEmpty())
            return CannotStoreValue(info->name, piece.toString(), fault);
    const DialectKind kind = connection.dialect().kind();
    // The length check runs only for a positive column size on SQLite and PostgreSQL; every other
    // case passes.
    if (info->size <= 0 || (kind != DialectKind::Sqlite && kind != DialectKind::PostgreSql))
        return {};
    const auto table = connection.quotedTable(kReplaceData);
    const auto cardId = connection.quotedColumn(kReplaceData, QStringLiteral("CardID"));
    if (!table || !cardId)
        return {};
    // The same formula expression is measured for each row, so its values are bound before the
    // condition's, matching the placeholders' order in the statement.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE LENGTH(%3) > %4").arg(*cardId, *table, formula.text).arg(info->size);
    QVariantList values = formula.values;
    if (!condition.isEmpty()) {
        sql += QStringLiteral(" AND (") + condition.text + QLatin1Char(')');
        values += condition.values;
    }
    QSqlQuery q(connection.database());
    // Ordering by CardID keeps the listed cards in a stable order from one run to the next.
    bool ok = q.prepare(sql + QStringLiteral(" ORDER BY ") + *cardId);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!ok || !q.exec())
        return ValuesNotReplacedText(StatementFailureText(connection, q));
    QStringList cards;
    while (q.next())
        cards << q.value(0).toString();
    if (cards.isEmpty())
        return {};
    // At most 20 CardIDs are named: 25 offending cards give the count 25, twenty IDs and then ",
    // ...".
    return QStringLiteral("Ersättningen ger ett värde längre än fältets %1 tecken i fältet \"%2\" för %3 kort "
                          "(CardID %4); inget ändrades.")
        .arg(info->size)
        .arg(info->name)
        .arg(cards.size())
        .arg(cards.mid(0, 20).join(QStringLiteral(", ")) + (cards.size() > 20 ? QStringLiteral(", ...") : QString()));
}

} // namespace

// Each Name=Label item turns "{Label}" into "{Name}" in turn, case-sensitively; with
// "Surname=Efternamn", "{Efternamn}" becomes "{Surname}". Items with no '=', or with '=' first or
// last, are skipped.
QString LabelTokensToNames(const QString &text, const QString &fieldCaptions)
{
    QString out = text;
    const int count = CountItems(fieldCaptions);
    for (int i = 0; i < count; ++i) {
        const QString item = GetItem(i, fieldCaptions);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0 || eq == item.size() - 1)
            continue;
        out.replace(QLatin1Char('{') + item.mid(eq + 1) + QLatin1Char('}'),
                    QLatin1Char('{') + item.left(eq) + QLatin1Char('}'), Qt::CaseSensitive);
    }
    return out;
}

// Scans each {...} pair from left to right: "{Date:yyyy}" is formatted, while "{Date:}" and
// "{Name}" are not; without ':' only text after ']' counts. A '{' with no closing '}' ends the
// scan with false.
bool HasFormattedTokens(const QString &text)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open + 1);
        if (open < 0 || close < 0)
            return false;
        const QString token = text.mid(open + 1, close - open - 1);
        const qsizetype colon = token.indexOf(QLatin1Char(':'));
        const qsizetype bracket = token.indexOf(QLatin1Char(']'));
        if (colon >= 0 ? colon < token.size() - 1 : (bracket >= 0 && bracket < token.size() - 1))
            return true;
        from = close + 1;
    }
}

// Literal text between tokens is bound as "?" and each token becomes its quoted column wrapped in
// textOrEmptyExpr; "Mr {Name}!" gives the pieces ?, Name and ? with the values "Mr " and "!". A
// '{' with no closing '}' is kept as literal text up to the end.
SqlFragment TokensToSqlFormula(const QString &text, DbConnection &connection)
{
    QStringList pieces;
    QVariantList values;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open + 1);
        const qsizetype literalEnd = open < 0 || close < 0 ? text.size() : open;
        if (literalEnd > i) {
            pieces << QStringLiteral("?");
            values << text.mid(i, literalEnd - i);
        }
        if (open < 0 || close < 0)
            break;
        const QString name = text.mid(open + 1, close - open - 1);
        const auto column = connection.quotedColumn(kReplaceData, name);
        if (!column)
            return SqlFragment::Failed(QStringLiteral("Kolumnen %1 finns inte.").arg(name));
        pieces << connection.dialect().textOrEmptyExpr(*column);
        i = close + 1;
    }
    // An empty text still yields one bound empty string, so the SET clause always has a value.
    if (pieces.isEmpty()) {
        pieces << QStringLiteral("?");
        values << QString();
    }
    // A literal bound alone still needs a type on some engines.
    for (QString &p : pieces)
        if (p == QLatin1String("?"))
            p = connection.dialect().textOrEmptyExpr(p);
    // A single piece is used as it stands; two or more are joined by the dialect's concatenation.
    return {pieces.size() == 1 ? pieces.front() : connection.dialect().concat(pieces), values, {}};
}

// An unknown column gets the text back unchanged, and so does a type that is neither text, date
// nor numeric. An empty date or number becomes the column's converted NULL. A refused value comes
// back as an invalid QVariant, with the reason in *error when it is given.
QVariant QuoteForCardField(const QString &value, const QString &column, DbConnection &connection,
                           QString *error)
{
    const ColumnInfo *info = connection.catalogue().column(kReplaceData, column);
    if (!info)
        return value;
    if (IsTextFieldType(info->fieldType)) {
        const QString problem = ColumnTextProblem(*info, value, connection.dialect());
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return {};
        }
        return value;
    }
    if (info->fieldType == FtDate || info->fieldType == FtDateTime) {
        if (value.isEmpty())
            return ConvertForColumn(QVariant(), info->fieldType, connection);
        const DateTimeValue date = ParseIsoDateTime(value);
        if (date == kNoDate) {
            if (error)
                *error = QStringLiteral("\"%1\" är inget datum.").arg(ValueForMessage(value));
            return {};
        }
        return ConvertForColumn(FromDateTimeValue(date), info->fieldType, connection);
    }
    if (isNumericType(info->fieldType)) {
        if (value.isEmpty())
            return ConvertForColumn(QVariant(), info->fieldType, connection);
        const auto number = ToDouble(value);
        if (!number.ok) {
            if (error)
                *error = QStringLiteral("\"%1\" är inget tal.").arg(ValueForMessage(value));
            return {};
        }
        // Float, currency and BCD columns are bound as the parsed double; integer-like columns get
        // the trimmed text converted by ConvertForColumn.
        return info->fieldType == FtFloat || info->fieldType == FtCurrency || info->fieldType == FtBCD
                   ? QVariant(number.value)
                   : ConvertForColumn(QVariant(value.trimmed()), info->fieldType, connection);
    }
    return value;
}

QString ValuesNotReplacedText(const QString &reason)
{
    const QString what = TranslateText(QStringLiteral("The values could not be replaced."),
                                       QStringLiteral("Värdena kunde inte ersättas."));
    // The reason follows what failed after one blank line.
    return reason.isEmpty() ? what : what + QStringLiteral("\r\n\r\n") + reason;
}

// "WHERE 1 = 2" fetches the column layout without reading any row.
QSqlRecord ReadCardColumns(DbConnection &connection, QString *failure)
{
    QString reason;
    QSqlRecord columns;
    // The table's name as the catalogue holds it, else as the program names it.
    const QString table =
        connection.quotedTable(kReplaceData).value_or(connection.dialect().quoteIdentifier(kReplaceData));
    QSqlQuery q(connection.database());
    if (q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 2").arg(table)))
        columns = q.record();
    else
        reason = DbFailureReason(connection, q.lastError(), q.lastError().text());
    // The failure text is written only when no columns came back; a statement that ran but gave
    // none yields the message without a reason.
    if (columns.isEmpty() && failure) {
        const QString what = TranslateText(QStringLiteral("The fields could not be read."),
                                           QStringLiteral("Fälten kunde inte läsas."));
        *failure = reason.isEmpty() ? what : what + QStringLiteral("\r\n\r\n") + reason;
    }
    return columns;
}

QString ReplacementProblem(const ReplaceRequest &request, DbConnection &connection)
{
    // A formula depends on each row, so it can only be checked once rows are read.
    if (request.replacement.contains(QLatin1Char('{')))
        return {};
    // Row by row a searched part is replaced inside each value.
    if (request.rowByRow && !request.search.isEmpty() && request.search != QLatin1String("%"))
        return {};
    // Unlike QuoteForCardField, an unknown column is reported here rather than passed through.
    if (!connection.quotedColumn(kReplaceData, request.column))
        return QStringLiteral("Kolumnen %1 finns inte.").arg(request.column);
    QString error;
    // Only the error is used; the typed value is worked out again when the replacement runs.
    QuoteForCardField(request.replacement, request.column, connection, &error);
    return error;
}

int ReplaceFieldValues(const ReplaceRequest &request, DbConnection &connection, bool *failed)
{
    bool unused = false;
    // "told" refers to the caller's flag when one is given, else to a local, so the refusals need
    // not test for null.
    bool &told = failed ? *failed : unused;
    told = false;
    // Every refusal below is told, with a warning; nothing has changed then.
    const auto refuse = [&told](const QString &text) {
        ShowMessageBoxFlags(text, MbIconWarning);
        told = true;
        return 0;
    };
    const SqlDialect &d = connection.dialect();
    const auto table = connection.quotedTable(kReplaceData);
    const auto column = connection.quotedColumn(kReplaceData, request.column);
    const auto cardId = connection.quotedColumn(kReplaceData, QStringLiteral("CardID"));
    if (!table || !column || !cardId)
        return refuse(QStringLiteral("Kolumnen %1 finns inte.").arg(request.column));
    // Which rows: the search (bound) and the card list's restriction.
    SqlFragment condition;
    // An empty search selects empty text and NULL; "%" selects every row; the other modes compare
    // the whole value with or without case, or search ignoring case for the value as a part, with
    // LIKE wildcards in it escaped.
    if (request.search.isEmpty())
        condition = {QStringLiteral("(%1 = ?) OR (%1 IS NULL)").arg(*column), {QString()}, {}};
    else if (request.search == QLatin1String("%"))
        condition = {};
    else if (request.wholeValue && request.matchCase)
        condition = {d.equalsMatchingCase(*column), {request.search}, {}};
    else if (request.wholeValue)
        condition = {d.equalsIgnoringCase(*column), {request.search}, {}};
    else
        condition = {d.likeEscapedIgnoringCase(*column),
                     {QLatin1Char('%') + EscapeLikePattern(request.search) + QLatin1Char('%')},
                     {}};
    // The card list's restriction is ANDed on, so only cards the list shows can change.
    if (!request.restriction.isEmpty())
        condition = condition.isEmpty()
                        ? request.restriction
                        : JoinConditions({condition, request.restriction}, QStringLiteral("and"));

    QString replacement = request.replacement;
    const bool formula = replacement.contains(QLatin1Char('{'));
    if (formula)
        replacement = LabelTokensToNames(replacement, request.fieldCaptions);

    // A formatted token cannot be done in SQL, so it forces the row-by-row path as well.
    if (request.rowByRow || (formula && HasFormattedTokens(replacement))) {
        SelectQuery select;
        // A formula needs every column of the row for its tokens; a fixed text needs only the
        // target column and CardID.
        select.columns = formula ? QStringLiteral("*") : *column + QStringLiteral(", ") + *cardId;
        select.from = *table;
        AddSqlCondition(condition, select);
        const ColumnInfo *info = connection.catalogue().column(kReplaceData, request.column);
        BulkChange change(connection);
        if (!change.began())
            return refuse(ValuesNotReplacedText(change.failureText()));
        std::vector<QSqlRecord> records;
        if (!change.readRows(select.render(d), records))
            return refuse(ValuesNotReplacedText(change.readFailureText()));
        QSqlQuery update(connection.database());
        // Prepared once and reused for every row, binding the new value and then that row's
        // CardID.
        update.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(*table, *column, *cardId));
        StartProgress(QStringLiteral("Ersätter..."), int(records.size()));
        int changed = 0;
        int failed = 0;
        QStringList reasons;
        for (const QSqlRecord &record : records) {
            AdvanceProgress();
            const QVariant old = record.value(info->name);
            QString value = formula ? ExpandRowTokens(replacement, record) : replacement;
            // When a part was searched, each case-sensitive occurrence of it in the old value is
            // replaced by the new text; with "%" or an empty search the whole value is replaced.
            if (!request.search.isEmpty() && request.search != QLatin1String("%"))
                value = old.toString().replace(request.search, value, Qt::CaseSensitive);
            // The exact-case replacement may leave a row that the search
            // (ignoring case) selected as it was: that row is not changed.
            if (!old.isNull() && old.toString() == value)
                continue;
            QString error;
            const QVariant bound = QuoteForCardField(value, info->name, connection, &error);
            // beginRow and endRow(ok) bracket each row's update, and the loop goes on after a row
            // that fails.
            change.beginRow();
            bool ok = error.isEmpty();
            if (ok) {
                update.addBindValue(bound);
                update.addBindValue(record.value(QStringLiteral("CardID")));
                ok = update.exec();
                if (!ok)
                    error = DbFailureReason(connection, update.lastError(), update.lastError().text());
            }
            change.endRow(ok);
            // A row counts as changed only when the UPDATE really touched a row.
            if (ok && update.numRowsAffected() > 0)
                ++changed;
            // Every failure is counted but only the first 20 reasons are kept: 30 failures give
            // "30 rows" followed by 20 lines.
            if (!ok && ++failed <= 20)
                reasons << QStringLiteral("CardID %1: %2").arg(record.value(QStringLiteral("CardID")).toString(), error);
        }
        CloseProgress();
        // When the commit fails, the rows counted as changed are not reported; 0 is returned
        // instead.
        if (!change.commit())
            return refuse(ValuesNotReplacedText(change.failureText()));
        // Failed rows are warned about only after a successful commit, without setting *failed,
        // because the other rows did change.
        if (failed > 0)
            ShowMessageBoxFlags(TranslateText(QStringLiteral("%1 rows could not be changed."),
                                              QStringLiteral("%1 rader kunde inte ändras."))
                                        .arg(failed) +
                                    QStringLiteral("\r\n\r\n") + reasons.join(QStringLiteral("\r\n")),
                                MbIconWarning);
        return changed;
    }

    // The single-statement path either changes every selected row at once or, when refused,
    // changes none.
    SqlFragment value;
    if (formula) {
        value = TokensToSqlFormula(replacement, connection);
        if (!value.ok())
            return refuse(value.error);
        // Overlong results are found before the UPDATE runs, so no row changes when any single row
        // would be too long.
        const QString problem = FormulaTextProblem(request.column, value, condition, connection);
        if (!problem.isEmpty())
            return refuse(problem);
    } else {
        QString error;
        const QVariant bound = QuoteForCardField(replacement, request.column, connection, &error);
        if (!error.isEmpty())
            return refuse(error);
        // A fixed text is typed once for the column and bound as the single value for every row.
        value = {QStringLiteral("?"), {bound}, {}};
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2 = %3").arg(*table, *column, value.text);
    // The SET values come before the WHERE values, matching the order of the placeholders in the
    // statement.
    QVariantList values = value.values;
    if (!condition.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + condition.text;
        values += condition.values;
    }
    QSqlQuery q(connection.database());
    bool ok = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!ok || !q.exec())
        return refuse(ValuesNotReplacedText(StatementFailureText(connection, q)));
    return q.numRowsAffected();
}

} // namespace vantix::database

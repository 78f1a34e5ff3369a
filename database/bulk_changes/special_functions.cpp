/*
 * Turns "!!" command text into special functions and runs them on a table column.
 * DescribeSpecialFunction resolves the command word through kCommands, checks its parameters, asks
 * the user to confirm, and returns a property string (Method, Field, Count, Value, Start, Step,
 * Stop, Side, Table). RunSpecialFunction later reads that string back. It sends the trim methods
 * to TrimColumnValues, and it runs UpperCase/LowerCase as a single UPDATE. The other methods read
 * each row by the unique-ID column inside a BulkChange and write it back on its own. Every refusal
 * or failure shows a message box and sets the caller's failed flag.
 */
#include "database/bulk_changes/special_functions.h"

#include "database/bulk_changes/value_replace.h"

#include "database/bulk_changes/bulk_changes.h"
#include "database/connection/db_connection.h"
#include "database/sql/field_types.h"
#include "database/sql/query_runner.h"
#include "database/tables/table_copy.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/conversion.h"
#include "foundation/numbers/number_text.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vantix::database {

namespace {

// Joins the lines of a confirmation message.
const QString kCrLf = QStringLiteral("\r\n");

// One method name and the command words that select it; each word keeps its "!!" prefix.
struct Command
{
    const char *method;
    std::initializer_list<const char *> words;
};

// Searched in this order, and the first word that matches decides the method; "Insert" resolves,
// but DescribeSpecialFunction refuses it and RunSpecialFunction does nothing for it.
const Command kCommands[] = {
    {"Count", {"!!Antal", "!!Längd", "!!Length", "!!Len"}},
    {"Enumerate", {"!!Numrera", "!!Enumerate"}},
    {"Insert", {"!!Infoga", "!!Insert"}},
    {"Increase", {"!!Öka", "!!Increase", "!!Inc"}},
    {"Decrease", {"!!Minska", "!!Decrease", "!!Dec"}},
    {"UpperCase", {"!!UpperCase", "!!Upper", "!!UC", "!!Versaler"}},
    {"LowerCase", {"!!LowerCase", "!!Lower", "!!LC", "!!Gemener"}},
    {"TrimField", {"!!TrimField", "!!TrimmaFält"}},
    {"TrimTable", {"!!TrimTable", "!!TrimmaTabell"}},
};

// True only when the user answers OK; every caller then returns empty settings on Cancel.
bool confirm(const QStringList &lines)
{
    return ShowMessageBox(lines.join(kCrLf), MbIconQuestion, MbOkCancel) == IdOk;
}

// "right"/"trailing" is tested before "left"/"leading", so text naming both sides gives
// "trailing"; text naming neither gives empty, which trimSide reads as both sides.
QString sideOf(const QString &switchText)
{
    const QString s = switchText.trimmed();
    if (s.contains(QLatin1String("right"), Qt::CaseInsensitive) ||
        s.contains(QLatin1String("trailing"), Qt::CaseInsensitive))
        return QStringLiteral("trailing");
    if (s.contains(QLatin1String("left"), Qt::CaseInsensitive) ||
        s.contains(QLatin1String("leading"), Qt::CaseInsensitive))
        return QStringLiteral("leading");
    return {};
}

// Needs both IsInteger and a successful 64-bit conversion; *value is left untouched when it fails.
bool wholeNumber(const QString &text, qint64 *value = nullptr)
{
    const auto n = ToInt64(text);
    if (!IsInteger(text) || !n.ok)
        return false;
    if (value)
        *value = n.value;
    return true;
}

// Removes every character at or below a space, control characters included. Only
// "trailing"/"right" keeps the front, and only "leading"/"left" keeps the end. For example, "  ab
// " with "leading" gives "ab ".
QString trimSide(const QString &text, const QString &side)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const bool leading = side != QLatin1String("trailing") && side != QLatin1String("right");
    const bool trailing = side != QLatin1String("leading") && side != QLatin1String("left");
    if (leading)
        while (start < end && text[start] <= QLatin1Char(' '))
            ++start;
    if (trailing)
        while (end > start && text[end - 1] <= QLatin1Char(' '))
            --end;
    return text.mid(start, end - start);
}

// A stored value read as a date-time: typed date columns as they come,
// text as the locale writes it (no tolerant reading).
bool readDateTime(const QVariant &value, int fieldType, QDateTime *out)
{
    // NULL is never a date; the caller then tries the value as a number.
    if (value.isNull())
        return false;
    if (value.metaType().id() == QMetaType::QDateTime) {
        *out = value.toDateTime();
        return out->isValid();
    }
    if (value.metaType().id() == QMetaType::QDate) {
        *out = QDateTime(value.toDate(), QTime(0, 0));
        return out->isValid();
    }
    // Text in a typed date column is read as ISO; in any other column it must parse in the
    // locale's form, and a kNoDate result counts as unreadable.
    DateTimeValue v = kNoDate;
    if (fieldType == FtDate || fieldType == FtDateTime)
        v = ParseIsoDateTime(value.toString());
    else if (!TryParseDateTime(value.toString(), v, false))
        return false;
    if (v == kNoDate)
        return false;
    *out = FromDateTimeValue(v);
    return out->isValid();
}

// Parts are applied from largest to smallest. addMonths clamps to the month's end, so 31 January
// plus one month gives the last day of February. sign -1 subtracts every part. Hours, minutes and
// seconds are multiplied in 64 bits.
QDateTime addInterval(QDateTime dt, const DateInterval &i, int sign)
{
    if (i.years)
        dt = dt.addYears(sign * i.years);
    if (i.months)
        dt = dt.addMonths(sign * i.months);
    if (i.days)
        dt = dt.addDays(sign * i.days);
    if (i.hours)
        dt = dt.addSecs(qint64(sign) * i.hours * 3600);
    if (i.minutes)
        dt = dt.addSecs(qint64(sign) * i.minutes * 60);
    if (i.seconds)
        dt = dt.addSecs(qint64(sign) * i.seconds);
    if (i.milliseconds)
        dt = dt.addMSecs(qint64(sign) * i.milliseconds);
    return dt;
}

// The value written for a date-time in a column of the given type.
QVariant dateValueFor(const QDateTime &dt, int fieldType, DbConnection &c)
{
    if (fieldType == FtDate)
        return c.dialect().dateValue(dt.date());
    if (fieldType == FtDateTime)
        return c.dialect().dateTimeValue(dt);
    // Columns that are neither date nor date-time receive the date-time as text.
    return FormatDateTime(QString(), ToDateTimeValue(dt));
}

// One row as read for an update: key is the unique-ID column's value, used in the WHERE, and value
// is the field's old value.
struct RowValue
{
    QVariant key;
    QVariant value;
};

} // namespace

// TAB-separated, for a list of choices.
QString GetSpecialFunctionNames()
{
    return QStringLiteral(
        "Length\tEnumerate\tIncrease\tDecrease\tUpperCase\tLowerCase\tTrimField\tTrimTable");
}

QString GetSpecialFunctionHelp()
{
    return QStringLiteral(
        "!!Length - Set length of data\r\nParams: Length (integer) [, Fill text (default = 0) [, Switches (n "
        "= "
        "Numeric only, c = Cut)]]\r\n\r\n!!Enumerate - Fill with numeric series\r\nParams: Start value "
        "(integer) "
        "[, step (default = 1)]\r\n\r\n!!Increase - Increase numeric values\r\nParams: Increase value "
        "(integer)\r\n\r\n!!Decrease - Decrease numeric values\r\nParams: Decrease value (integer)\r\n\r\n"
        "!!UpperCase - Set data to UpperCase\r\nParams: (no params required)\r\n\r\n!!LowerCase - Set data "
        "to "
        "LowerCase\r\nParams: (no params required)\r\n\r\n!!TrimField - Remove leading and trailing spaces "
        "from "
        "field\r\nParams: [ % = all fields [, Switch (leading or trailing)]]\r\n\r\n!!TrimTable - Remove "
        "leading "
        "and trailing spaces from table\r\nParams: [Table (default = current table) [, Switch (leading or "
        "trailing)]]\r\n\r\nparams in [] = optional");
}

// Case-insensitive, so "!!numrera" and "!!ENUMERATE" both give "Enumerate"; empty for an unknown
// word.
QString ResolveSpecialFunctionCommand(const QString &word)
{
    for (const Command &c : kCommands)
        for (const char *w : c.words)
            if (word.compare(QString::fromUtf8(w), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(c.method);
    return {};
}

// Accepts any text of ten or more characters with digits at positions 0–3, 5–6 and 8–9; the
// separators may be anything, so "0001-02-03" passes.
bool IsIntervalText(const QString &text)
{
    if (text.size() < 10)
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!text[i].isDigit())
            return false;
    return true;
}

// part takes 1-based positions: 1–4, 6–7, 9–10, 12–13, 15–16, 18–19 and 21–23, in DateInterval's
// member order. A part that is not all digits, or that falls past the text's end, gives 0. For
// example, "0000-01-15" gives months 1 and days 15.
DateInterval ParseDateInterval(const QString &text)
{
    const auto part = [&text](int from, int length) {
        const auto n = ToInt32(text.mid(from - 1, length));
        return IsDigitsOnly(text.mid(from - 1, length)) && n.ok ? n.value : 0;
    };
    return {part(1, 4), part(6, 2), part(9, 2), part(12, 2), part(15, 2), part(18, 2), part(21, 3)};
}

// Item 0 is the field, item 1 the command word and item 2 the parameters. The result is empty for
// an unknown word, for Insert, for a wrong format or for Cancel; any other result is the settings
// RunSpecialFunction expects.
QString DescribeSpecialFunction(const QString &specialFunction)
{
    QString field = GetItem(0, specialFunction);
    const QString word = GetItem(1, specialFunction);
    const QString p = GetItem(2, specialFunction);
    const QString method = ResolveSpecialFunctionCommand(word);
    if (method.isEmpty() || method == QLatin1String("Insert"))
        return {};
    QString settings = SetPropValue(QStringLiteral("Method"), method, {});
    // Only the first comma separates the first parameter from the rest.
    const qsizetype comma = p.indexOf(QLatin1Char(','));

    // The parameters are length, fill and switches. For example, "8,x,nc" gives Count 8, Value
    // "x", NumericOnly 1 and Cut 1. The length must be a whole number from 0 to 100000.
    if (method == QLatin1String("Count")) {
        const QString lengthText = comma < 0 ? p : p.left(comma);
        const QString rest = comma < 0 ? QString() : p.mid(comma + 1);
        const qsizetype second = rest.indexOf(QLatin1Char(','));
        QString fill = second < 0 ? rest : rest.left(second);
        const QString switches = second < 0 ? QString() : rest.mid(second + 1);
        qint64 length = 0;
        if (!wholeNumber(lengthText, &length) || length < 0 || length > 100000) {
            ShowInfo(QStringLiteral("Wrong format: Special function length"));
            return {};
        }
        // Without a fill text, "0" is used, so values are padded with zeros.
        if (fill.isEmpty())
            fill = QStringLiteral("0");
        // The switches are single letters found anywhere in the third parameter, in any case.
        const bool numericOnly = switches.contains(QLatin1Char('n'), Qt::CaseInsensitive);
        const bool cut = switches.contains(QLatin1Char('c'), Qt::CaseInsensitive);
        QStringList names;
        if (numericOnly)
            names << QStringLiteral("NumericOnly");
        if (cut)
            names << QStringLiteral("Cut");
        if (!confirm(
                {QStringLiteral("Special function length"), QStringLiteral("Field: %1").arg(field),
                 QStringLiteral("Length: %1").arg(length),
                 QStringLiteral("Fill with text %1 %2")
                     .arg(fill, names.isEmpty() ? QString() : kCrLf + names.join(QStringLiteral(", ")))}))
            return {};
        settings = SetPropValue(QStringLiteral("Field"), field, settings);
        settings = SetPropValue(QStringLiteral("Count"), QString::number(length), settings);
        settings = SetPropValue(QStringLiteral("Value"), fill, settings);
        settings = SetPropValue(QStringLiteral("NumericOnly"), numericOnly ? "1" : "0", settings);
        return SetPropValue(QStringLiteral("Cut"), cut ? "1" : "0", settings);
    }
    // Start is kept as typed, so its leading zeros set the width: "007,5" numbers 007, 012 and so
    // on. A stop of 0, or none given, means the series has no end.
    if (method == QLatin1String("Enumerate")) {
        const QStringList parts = p.split(QLatin1Char(','));
        const QString start = parts.value(0);
        qint64 step = 1;
        qint64 stop = 0;
        bool ok = wholeNumber(start);
        if (parts.size() > 1)
            ok = ok && wholeNumber(parts[1], &step);
        if (parts.size() > 2)
            ok = ok && wholeNumber(parts[2], &stop);
        // A series with an end must move towards it.
        if (!ok || (stop > 0 && step <= 0)) {
            ShowInfo(QStringLiteral("Wrong format: Special function Enumerate"));
            return {};
        }
        QStringList lines = {QStringLiteral("Special function Enumerate"),
                             QStringLiteral("Field: %1").arg(field), QStringLiteral("Start: %1").arg(start),
                             QStringLiteral("Length: %1").arg(start.size()),
                             QStringLiteral("Step: %1").arg(step)};
        if (stop > 0)
            lines << QStringLiteral("Stop: %1").arg(stop);
        if (!confirm(lines))
            return {};
        settings = SetPropValue(QStringLiteral("Field"), field, settings);
        settings = SetPropValue(QStringLiteral("Start"), start, settings);
        settings = SetPropValue(QStringLiteral("Step"), QString::number(step), settings);
        if (stop > 0)
            settings = SetPropValue(QStringLiteral("Stop"), QString::number(stop), settings);
        return settings;
    }
    // The value is either a whole number or interval text; it is stored exactly as typed, and
    // RunSpecialFunction decides which of the two it is.
    if (method == QLatin1String("Increase") || method == QLatin1String("Decrease")) {
        if (!wholeNumber(p) && !IsIntervalText(p)) {
            ShowInfo(QStringLiteral("Wrong format: Special function %1").arg(method));
            return {};
        }
        if (!confirm({QStringLiteral("Special function %1").arg(method),
                      QStringLiteral("Field: %1").arg(field), QStringLiteral("Value: %1").arg(p)}))
            return {};
        settings = SetPropValue(QStringLiteral("Field"), field, settings);
        return SetPropValue(QStringLiteral("Value"), p, settings);
    }
    if (method == QLatin1String("UpperCase") || method == QLatin1String("LowerCase")) {
        if (!confirm(
                {QStringLiteral("Special function %1").arg(method), QStringLiteral("Field: %1").arg(field)}))
            return {};
        return SetPropValue(QStringLiteral("Field"), field, settings);
    }
    // The side comes from the text after the first comma, for both TrimField and TrimTable.
    const QString side = comma < 0 ? QString() : sideOf(p.mid(comma + 1));
    const QString sideLine = side.isEmpty() ? QString() : kCrLf + side;
    if (method == QLatin1String("TrimField")) {
        // A first parameter of "%" overrides the field, so that every text column is trimmed.
        if ((comma < 0 ? p : p.left(comma)).trimmed() == QLatin1String("%"))
            field = QStringLiteral("%");
        if (!confirm({QStringLiteral("Special function TrimField"),
                      QStringLiteral("Field: %1 %2").arg(field, sideLine)}))
            return {};
        settings = SetPropValue(QStringLiteral("Field"), field, settings);
    } else {
        // An empty table name here means the current table, which RunSpecialFunction fills in.
        const QString table = (comma < 0 ? p : p.left(comma)).trimmed();
        if (!confirm({QStringLiteral("Special function TrimTable"),
                      QStringLiteral("Table: %1 %2").arg(table, sideLine)}))
            return {};
        settings = SetPropValue(QStringLiteral("Table"), table, settings);
    }
    // Side is stored only when one was named; when it is missing, both sides are trimmed.
    return side.isEmpty() ? settings : SetPropValue(QStringLiteral("Side"), side, settings);
}

// Returns the number of rows whose UPDATE succeeded. The failed flag is set only when a message
// box was shown, so a return of 0 with the flag clear means there was nothing to do.
int TrimColumnValues(const QString &table, const QString &fieldName, const SqlFragment &where,
                     const QString &settings, DbConnection &connection, bool *failed)
{
    bool unused = false;
    bool &told = failed ? *failed : unused;
    told = false;
    // The format's refusals are information; what could not be done warns.
    const auto refuse = [&told](const QString &text, int icon = MbIconInformation) {
        ShowMessageBoxFlags(text, icon);
        told = true;
        return 0;
    };
    // An unknown table ends the trim silently.
    const auto tableName = connection.tableName(table);
    if (!tableName)
        return 0;
    const TableInfo *info = connection.catalogue().table(*tableName);
    std::vector<const ColumnInfo *> columns;
    // An empty field or "%" selects every column whose simple type is "String"; a named column
    // that does not exist leaves nothing to trim.
    if (fieldName.isEmpty() || fieldName == QLatin1String("%")) {
        for (const ColumnInfo &c : info->columns)
            if (FieldTypeSimpleNameEng(c.fieldType) == QLatin1String("String"))
                columns.push_back(&c);
    } else if (const ColumnInfo *c = info->column(fieldName)) {
        columns.push_back(c);
    }
    if (columns.empty())
        return 0;
    // When several columns are auto-increment, the last one is used as the row's key.
    const ColumnInfo *key = nullptr;
    for (const ColumnInfo &c : info->columns)
        if (c.autoIncrement)
            key = &c;

    const SqlDialect &d = connection.dialect();
    SelectQuery select;
    select.from = d.quoteIdentifier(*tableName);
    AddSqlCondition(where, select);
    const QString side = GetPropValue(QStringLiteral("Side"), settings);
    // Without a Progress caption, no progress window is shown.
    const QString caption = GetPropValue(QStringLiteral("Progress"), settings);
    BulkChange change(connection);
    if (!change.began())
        return refuse(ValuesNotReplacedText(change.failureText()), MbIconWarning);
    // Rows that cannot be read end the trim without a word, unless the
    // connection went or another workstation held them.
    std::vector<QSqlRecord> records;
    if (!change.readRows(select.render(d), records)) {
        if (const QString why = change.readFailureText(false); !why.isEmpty())
            return refuse(ValuesNotReplacedText(why), MbIconWarning);
        return 0;
    }
    if (!caption.isEmpty())
        StartProgress(caption, int(records.size()));
    int changed = 0;
    // Only the columns whose text actually changes go into SET, so a row that is already trimmed
    // is skipped without a statement.
    for (const QSqlRecord &record : records) {
        if (!caption.isEmpty())
            AdvanceProgress();
        QStringList sets;
        QVariantList values;
        QStringList match;
        QVariantList matchValues;
        for (const ColumnInfo *c : columns) {
            const QVariant old = record.value(c->name);
            // NULL stays NULL.
            if (old.isNull())
                continue;
            const QString trimmed = trimSide(old.toString(), side);
            if (trimmed == old.toString())
                continue;
            sets << d.quoteIdentifier(c->name) + QStringLiteral(" = ?");
            values << trimmed;
            // Without a key, the row is found by the old values of the changed columns; a
            // duplicate row with the same values is then updated too.
            match << d.quoteIdentifier(c->name) + QStringLiteral(" = ?");
            matchValues << old;
        }
        if (sets.isEmpty())
            continue;
        // The row by its counter, or, without one, by the values it had.
        if (key) {
            // With a key, the key replaces the whole value match.
            match = QStringList{d.quoteIdentifier(key->name) + QStringLiteral(" = ?")};
            matchValues = QVariantList{record.value(key->name)};
        }
        QSqlQuery q(connection.database());
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(d.quoteIdentifier(*tableName), sets.join(QStringLiteral(", ")),
                                     match.join(QStringLiteral(" AND ")));
        // Each UPDATE is framed by beginRow/endRow with its outcome, so a single failed row does
        // not end the run.
        change.beginRow();
        bool ok = q.prepare(sql);
        // The values are bound in placeholder order: SET values first, then WHERE values.
        for (const QVariant &v : values + matchValues)
            q.addBindValue(v);
        ok = ok && q.exec();
        change.endRow(ok);
        if (ok)
            ++changed;
    }
    if (!caption.isEmpty())
        CloseProgress();
    // When the commit fails, the result is 0 and a warning is shown, even though rows were updated
    // inside the transaction.
    if (!change.commit())
        return refuse(ValuesNotReplacedText(change.failureText()), MbIconWarning);
    return changed;
}

// Dispatches on the settings' Method. It returns the number of rows changed or added, with the
// same failed-flag rule as TrimColumnValues.
int RunSpecialFunction(const QString &table, const SqlFragment &where, const QString &settings,
                       const QString &uniqueIdField, DbConnection &connection, bool *failed)
{
    bool unused = false;
    bool &told = failed ? *failed : unused;
    told = false;
    // The format's refusals are information; what could not be done warns.
    const auto refuse = [&told](const QString &text, int icon = MbIconInformation) {
        ShowMessageBoxFlags(text, icon);
        told = true;
        return 0;
    };
    const QString method = GetPropValue(QStringLiteral("Method"), settings);
    const QString progress = QStringLiteral("Special function ") + method + QStringLiteral("...");
    // Trimming receives only a progress caption and, when set, the side.
    QString trimSettings = SetPropValue(QStringLiteral("Progress"), progress, {});
    if (HasProp(QStringLiteral("Side"), settings))
        trimSettings = SetPropValue(QStringLiteral("Side"), GetPropValue(QStringLiteral("Side"), settings),
                                    trimSettings);
    if (method == QLatin1String("TrimField"))
        return TrimColumnValues(table, GetPropValue(QStringLiteral("Field"), settings), where, trimSettings,
                                connection, failed);
    if (method == QLatin1String("TrimTable")) {
        // An empty Table setting falls back to the current table.
        QString other = GetPropValue(QStringLiteral("Table"), settings);
        if (other.isEmpty())
            other = table;
        // Only tables of the database; the card list's filter belongs to "Data" alone.
        const auto name = connection.tableName(other);
        if (!name)
            return 0;
        // The card filter is passed only when the trimmed table is "Data"; any other table is
        // trimmed whole.
        const bool filtered = name->compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0;
        return TrimColumnValues(*name, QStringLiteral("%"), filtered ? where : SqlFragment{}, trimSettings,
                                connection, failed);
    }

    const auto tableName = connection.tableName(table);
    const QString fieldName = GetPropValue(QStringLiteral("Field"), settings);
    const ColumnInfo *field = tableName ? connection.catalogue().column(*tableName, fieldName) : nullptr;
    if (!tableName || !field)
        return refuse(QStringLiteral("Unknown field: %1").arg(fieldName), MbIconWarning);
    const SqlDialect &d = connection.dialect();
    const QString quotedTable = d.quoteIdentifier(*tableName);
    const QString quotedField = d.quoteIdentifier(field->name);

    // A single UPDATE over all matching rows, outside any BulkChange. The count is whatever the
    // driver reports as affected, which QSqlQuery gives as -1 when it cannot tell.
    if (method == QLatin1String("UpperCase") || method == QLatin1String("LowerCase")) {
        const QString expr =
            method == QLatin1String("UpperCase") ? d.upperExpr(quotedField) : d.lowerExpr(quotedField);
        QString sql = QStringLiteral("UPDATE %1 SET %2 = %3").arg(quotedTable, quotedField, expr);
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.text;
        QSqlQuery q(connection.database());
        bool ok = q.prepare(sql);
        for (const QVariant &v : where.values)
            q.addBindValue(v);
        if (!ok || !q.exec())
            return refuse(ValuesNotReplacedText(StatementFailureText(connection, q)), MbIconWarning);
        return q.numRowsAffected();
    }
    // Insert and unknown methods change nothing.
    if (method != QLatin1String("Count") && method != QLatin1String("Enumerate") &&
        method != QLatin1String("Increase") && method != QLatin1String("Decrease"))
        return 0;
    // The unique ID is needed, because every row is written back by it.
    const ColumnInfo *key = connection.catalogue().column(*tableName, uniqueIdField);
    if (uniqueIdField.isEmpty() || !key)
        return refuse(QStringLiteral("Unique ID missing."));

    // Amounts that cannot apply are refused before anything changes.
    const QString amountText = GetPropValue(QStringLiteral("Value"), settings);
    qint64 amount = 0;
    // "Value" serves two uses: the fill text for Count and the amount for Increase/Decrease.
    const bool amountIsNumber = wholeNumber(amountText, &amount);
    const bool adding = method == QLatin1String("Increase") || method == QLatin1String("Decrease");
    if (adding && !amountIsNumber && !IsIntervalText(amountText))
        return refuse(QStringLiteral("Wrong format: Special function %1").arg(method));
    qint64 start = 0;
    qint64 step = 1;
    qint64 stop = 0;
    const QString startText = GetPropValue(QStringLiteral("Start"), settings);
    if (method == QLatin1String("Enumerate")) {
        // The Step and Stop defaults (1 and 0) match what DescribeSpecialFunction leaves out.
        step = GetPropInt64(QStringLiteral("Step"), settings, 1);
        stop = GetPropInt64(QStringLiteral("Stop"), settings, 0);
        if (!wholeNumber(startText, &start) || (stop > 0 && step <= 0))
            return refuse(QStringLiteral("Wrong format: Special function Enumerate"));
    }
    const int length = GetPropInt(QStringLiteral("Count"), settings, 0);
    const QString fill = GetPropValue(QStringLiteral("Value"), settings);
    if (method == QLatin1String("Count") && fill.isEmpty())
        return 0; // an empty fill text would never reach the length

    // The field is read before the key, matching record.value(0) and record.value(1) in RowValue.
    // Ordering by key sets the order in which Enumerate numbers the rows. The filter is put in
    // parentheses so that an OR inside it stays whole.
    SelectQuery select;
    select.columns = quotedField + QStringLiteral(", ") + d.quoteIdentifier(key->name);
    select.from = quotedTable;
    select.orderBy = d.quoteIdentifier(key->name);
    if (!where.isEmpty())
        AddSqlCondition(SqlFragment{QStringLiteral("(") + where.text + QStringLiteral(")"), where.values, {}},
                        select);
    BulkChange change(connection);
    if (!change.began())
        return refuse(ValuesNotReplacedText(change.failureText()), MbIconWarning);
    std::vector<QSqlRecord> records;
    if (!change.readRows(select.render(d), records))
        return refuse(ValuesNotReplacedText(change.readFailureText()), MbIconWarning);
    std::vector<RowValue> rows;
    rows.reserve(records.size());
    for (const QSqlRecord &record : records)
        rows.push_back({record.value(1), record.value(0)});
    records.clear();

    // An interval cannot be added to a plain number, so an integer that is not a date refuses the
    // whole run before any row is written.
    if (adding && !amountIsNumber) {
        for (const RowValue &r : rows) {
            QDateTime dt;
            if (!readDateTime(r.value, field->fieldType, &dt) && IsInteger(r.value.toString()))
                return refuse(QStringLiteral("Wrong format: Special function %1").arg(method));
        }
    }
    // A nonzero whole number adds days to dates and units to numbers. Zero, interval text, or
    // exactly four characters starting with '0' are read as an interval. For example, "0012" adds
    // 12 years to dates but still adds 12 to numbers.
    const bool asInterval =
        !(amountIsNumber && amount != 0) || (amountText.size() == 4 && amountText.startsWith('0'));
    const DateInterval interval = ParseDateInterval(amountText);
    const int sign = method == QLatin1String("Decrease") ? -1 : 1;

    // Prepared once; each row binds a new value and key.
    QSqlQuery update(connection.database());
    const QString updateSql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                  .arg(quotedTable, quotedField, d.quoteIdentifier(key->name));
    update.prepare(updateSql);
    StartProgress(progress, int(rows.size()));
    int changed = 0;
    // Starts one step before start, so the first row gets start itself. For example, start "007"
    // with step 5 gives 007, 012, 017.
    qint64 number = start - step;
    // Every number is padded to the width of the start text as typed.
    const int width = int(startText.size());
    for (const RowValue &r : rows) {
        AdvanceProgress();
        const QString text = r.value.toString();
        QVariant newValue;
        if (method == QLatin1String("Count")) {
            // Shorter values are padded; longer values are cut only with the Cut switch; values of
            // exactly the right length are left alone.
            const bool candidate = text.size() < length ||
                                   (text.size() > length && GetPropBool(QStringLiteral("Cut"), settings));
            if (!candidate || (GetPropBool(QStringLiteral("NumericOnly"), settings) && !IsInteger(text)))
                continue;
            QString out = text;
            // A cut keeps the leftmost characters.
            if (out.size() > length)
                out = out.left(length);
            // The fill is put in front until the length is reached. For example, "42" with fill
            // "0" and length 5 gives "00042".
            while (out.size() < length)
                out.prepend(fill);
            newValue = out;
        } else if (method == QLatin1String("Enumerate")) {
            number += step;
            // Rows after the stop keep their values.
            if (stop > 0 && number > stop)
                break;
            newValue = ZeroPad(width, number, true);
        } else {
            // A value that is neither a date nor a whole number is skipped.
            QDateTime dt;
            if (readDateTime(r.value, field->fieldType, &dt)) {
                dt = asInterval ? addInterval(dt, interval, sign) : dt.addDays(sign * amount);
                newValue = dateValueFor(dt, field->fieldType, connection);
            } else if (qint64 n = 0; wholeNumber(text, &n)) {
                newValue = QString::number(n + sign * amount);
            } else {
                continue;
            }
        }
        // An unchanged value is not written, except when the old value was NULL.
        if (newValue.toString() == text && !r.value.isNull())
            continue;
        const bool dateColumn = field->fieldType == FtDate || field->fieldType == FtDateTime;
        // Date columns take the dialect's date value as it comes; text is converted for the
        // column's type.
        update.addBindValue(
            dateColumn && newValue.metaType().id() != QMetaType::QString
                ? newValue
                : ConvertForColumn(newValue, dateColumn ? FtUnknown : field->fieldType, connection));
        update.addBindValue(r.key);
        change.beginRow();
        const bool ok = update.exec();
        change.endRow(ok);
        // Counted only when it changed a row: a key that matches none (a
        // NULL one) changes nothing.
        if (ok && update.numRowsAffected() > 0)
            ++changed;
        else if (!ok)
            ShowInfo(StatementFailureText(connection, update));
    }
    CloseProgress();

    // When the rows run out before the stop, new rows are added for the remaining numbers, with
    // only this field set. For example, start 1, stop 10 and seven rows add 8, 9 and 10.
    if (method == QLatin1String("Enumerate") && stop > 0 && number < stop) {
        QSqlQuery insert(connection.database());
        insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(quotedTable, quotedField));
        // The progress total is the number of steps left, rounded down.
        StartProgress(QStringLiteral("Special function ") + method + QStringLiteral(" - creating..."),
                      int((stop - number) / step));
        for (number += step; number <= stop; number += step) {
            AdvanceProgress();
            insert.addBindValue(
                ConvertForColumn(ZeroPad(width, number, false), field->fieldType, connection));
            change.beginRow();
            const bool ok = insert.exec();
            change.endRow(ok);
            if (ok)
                ++changed;
            else
                ShowInfo(StatementFailureText(connection, insert));
        }
        CloseProgress();
    }
    // A failed commit returns 0 with a warning, even though rows were counted.
    if (!change.commit())
        return refuse(ValuesNotReplacedText(change.failureText()), MbIconWarning);
    return changed;
}

} // namespace vantix::database

/*
 * Reads and writes each card column's input rule and data text in a properties table, and turns
 * rules into default values, casing and input checks for card fields. OpenPropertiesTable sets the
 * connection and table layout in the file-level props, and it must run before any query. Each
 * query resolves the quoted names again through quotedNames and gives up (false or empty) when the
 * connection is gone or the table or a column is missing. Rules are stored with ';' between items
 * and held in memory with TAB. The two name lists are filled on open and read by
 * IsHiddenContentField and IsAutoCaseField without touching the database.
 */
#include "database/fields/field_rules.h"

#include "database/dates/calendar.h"
#include "database/cards/card_numbers.h"
#include "database/connection/connection_ref.h"
#include "database/connection/db_connection.h"
#include "database/main_window_services.h"
#include "foundation/numbers/conversion.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_text.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"

#include <QDate>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace vantix::database {

// Each query function clears this first, so it describes only the latest call's SQL failure; a
// missing table or column leaves it empty.
QString LastPropertiesError;
QString PropertiesFieldName;
// Filled by loadLists when the table is opened and cleared on close; SaveFieldProperties does not
// reload it, and OpenPropertiesTable does.
QString HiddenContentFields;
QString AutoCaseFields;

namespace {

// The defaults are the mode 0 layout, so assigning a default-constructed value means mode 0 with
// no connection.
struct PropertiesTable
{
    // Empty once the database it was opened on is closed.
    ConnectionRef connection;
    // Logical names only; quotedNames looks them up on the connection to get the stored spelling
    // and quoting.
    QString table = QStringLiteral("properties");
    QString key = QStringLiteral("propFieldName");
    QString rule = QStringLiteral("propSettings");
    QString data = QStringLiteral("propData");
};
PropertiesTable props;

// The table's names as stored, quoted; nullopt when the table is missing.
struct QuotedNames
{
    DbConnection *connection;
    QString table, key, rule, data;
};
// Resolves the names on every call through tableName and quotedColumn rather than caching them; if
// any of the four is missing the result is nullopt.
std::optional<QuotedNames> quotedNames()
{
    DbConnection *const open = props.connection.get();
    if (!open)
        return std::nullopt;
    DbConnection &c = *open;
    const auto table = c.tableName(props.table);
    if (!table)
        return std::nullopt;
    const auto key = c.quotedColumn(*table, props.key);
    const auto rule = c.quotedColumn(*table, props.rule);
    const auto data = c.quotedColumn(*table, props.data);
    if (!key || !rule || !data)
        return std::nullopt;
    // Only the table is quoted here; the column names come back from quotedColumn already quoted.
    return QuotedNames{open, c.dialect().quoteIdentifier(*table), *key, *rule, *data};
}

void recordError(const QSqlQuery &q, const QString &sql)
{
    const QSqlError e = q.lastError();
    LastPropertiesError = e.nativeErrorCode() + QLatin1Char('\t') + e.text() + QLatin1Char('\t') + sql;
}

// Values are bound positionally, so their order must match the '?' order in sql, e.g. rule, data,
// then name for the UPDATE in SaveFieldProperties.
bool runRuleQuery(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql)) {
        recordError(q, sql);
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        recordError(q, sql);
        return false;
    }
    return true;
}

// Each ';' of the stored form becomes a TAB, the separator the in-memory rule uses; ruleToStored
// does the reverse before writing.
QString ruleToMemory(const QString &stored)
{
    QString r = stored;
    return r.replace(QLatin1Char(';'), QLatin1Char('\t'));
}

QString ruleToStored(const QString &rule)
{
    QString r = rule;
    return r.replace(QLatin1Char('\t'), QLatin1Char(';'));
}

// The condition carries the single '?' that each caller binds the field name to, so names match
// whatever their case.
QString keyCondition(const QuotedNames &n)
{
    return n.connection->dialect().equalsIgnoringCase(n.key);
}

// Each list is a TAB list of field names, built by a full read of the table per list.
void loadLists()
{
    HiddenContentFields = ListFieldsWithProperty(QStringLiteral("HideContent"), QStringLiteral("1"));
    AutoCaseFields = ListFieldsWithProperty(QStringLiteral("Case"), QStringLiteral("Auto"));
}

// An empty name never matches, even if the list has an empty item.
bool containsIgnoringCase(const QString &list, const QString &name)
{
    return !name.isEmpty() && SplitItems(list).contains(name, Qt::CaseInsensitive);
}

// Formats with the short date format of the current settings.
QString ruleShortDate(const QDate &date)
{
    return FormatDateTime(CurrentFormat().shortDateFormat, ToDateTimeValue(date));
}

} // namespace

QStringList FieldInputTypeCaptions()
{
    return {QStringLiteral("Normal"),       QStringLiteral("Personnummer"), QStringLiteral("Rullmeny"),
            QStringLiteral("Datum"),        QStringLiteral("Räknare"),      QStringLiteral("Flerval"),
            QStringLiteral("Förvald text"), QStringLiteral("Slumptal"),     QStringLiteral("Kryssryta"),
            QStringLiteral("Memo")};
}

int RuleInputType(const QString &rule)
{
    return GetPropInt(QStringLiteral("Type"), rule, 0);
}

// Any mode other than 0 or 1 keeps the current layout and only swaps the connection. Always
// returns true, even for a null connection; a missing table shows up later as false from the
// queries.
bool OpenPropertiesTable(DbConnection *connection, int mode)
{
    if (mode == 0)
        props = PropertiesTable{};
    else if (mode == 1)
        props = PropertiesTable{{},
                                QStringLiteral("fields"),
                                QStringLiteral("name"),
                                QStringLiteral("propSettings"),
                                QStringLiteral("propData")};
    props.connection = connection;
    // Needs props set first, since ListFieldsWithProperty queries through it.
    loadLists();
    return true;
}

void ClosePropertiesTable()
{
    props = PropertiesTable{};
    HiddenContentFields.clear();
    AutoCaseFields.clear();
}

// Lets a connection that is closing release the table only if it is the one in use; another
// connection's close leaves it open.
void ClosePropertiesTable(const DbConnection &connection)
{
    if (props.connection.refersTo(&connection))
        ClosePropertiesTable();
}

// Appends to list without clearing it, so entries already in list stay.
bool LoadAllFieldProperties(QStringList &list)
{
    LastPropertiesError.clear();
    const auto n = quotedNames();
    if (!n)
        return false;
    QSqlQuery q(n->connection->database());
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3").arg(n->key, n->rule, n->table);
    if (!runRuleQuery(q, sql, {}))
        return false;
    while (q.next()) {
        const QString rule = q.value(1).toString();
        if (!rule.isEmpty())
            list << q.value(0).toString() + QLatin1Char('=') + ruleToMemory(rule);
    }
    return true;
}

// Both outputs are cleared first; true with both empty means the query ran but found no row. If
// several rows match by case, the first row returned is used.
bool GetFieldProperties(const QString &name, QString &rule, QString &data)
{
    LastPropertiesError.clear();
    rule.clear();
    data.clear();
    const auto n = quotedNames();
    if (!n)
        return false;
    QSqlQuery q(n->connection->database());
    const QString sql =
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4").arg(n->rule, n->data, n->table, keyCondition(*n));
    if (!runRuleQuery(q, sql, {name}))
        return false;
    if (q.next()) {
        rule = ruleToMemory(q.value(0).toString());
        data = q.value(1).toString();
    }
    return true;
}

// An update first; when it changes no row the same query object is prepared again with an INSERT,
// so an existing row is never duplicated by this call.
bool SaveFieldProperties(const QString &name, const QString &rule, const QString &data)
{
    LastPropertiesError.clear();
    const auto n = quotedNames();
    if (!n)
        return false;
    QSqlQuery q(n->connection->database());
    const QString update = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4")
                               .arg(n->table, n->rule, n->data, keyCondition(*n));
    if (!runRuleQuery(q, update, {ruleToStored(rule), data, name}))
        return false;
    if (q.numRowsAffected() > 0)
        return true;
    const QString insert = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                               .arg(n->table, n->key, n->rule, n->data);
    return runRuleQuery(q, insert, {name, ruleToStored(rule), data});
}

// A failed query and a missing row both give an empty string.
QString GetFieldPropData(const QString &name)
{
    QString rule;
    QString data;
    GetFieldProperties(name, rule, data);
    return data;
}

bool SetFieldPropData(const QString &name, const QString &data)
{
    LastPropertiesError.clear();
    const auto n = quotedNames();
    if (!n)
        return false;
    QSqlQuery q(n->connection->database());
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3").arg(n->table, n->data, keyCondition(*n));
    return runRuleQuery(q, sql, {data, name}) && q.numRowsAffected() > 0;
}

// Lines from LoadAllFieldProperties always hold '=', so the name is the text before it and the
// rule the text after; matching names are joined with TAB.
QString ListFieldsWithProperty(const QString &key, const QString &value)
{
    QStringList all;
    QString result;
    if (!LoadAllFieldProperties(all))
        return result;
    for (const QString &line : all) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (GetPropValue(key, line.mid(eq + 1)) == value)
            result = AppendItem(line.left(eq), result, QStringLiteral("\t"));
    }
    return result;
}

bool IsHiddenContentField(const QString &name)
{
    return containsIgnoringCase(HiddenContentFields, name);
}

bool IsAutoCaseField(const QString &name)
{
    return containsIgnoringCase(AutoCaseFields, name);
}

// Examples: "199" gives "200"; "" or "12a" is read as "0" and gives "1".
QString NextCounterValue(const QString &value)
{
    const QString digits = IsDigitsOnly(value) && !value.isEmpty() ? value : QStringLiteral("0");
    // Decimal addition on the text, so any width works.
    QString out = digits;
    qsizetype i = out.size() - 1;
    for (; i >= 0; --i) {
        if (out[i] == QLatin1Char('9')) {
            out[i] = QLatin1Char('0');
            continue;
        }
        // Raises one digit and stops the carry; digits to its left stay as they were.
        out[i] = QChar(out[i].unicode() + 1);
        break;
    }
    if (i < 0)
        out.prepend(QLatin1Char('1')); // widened: a counter never starts again
    return out;
}

// False when no table is open; otherwise the work is done by the connection's overload.
bool AdvanceFieldCounter(const QString &name, const QString &savedValue)
{
    DbConnection *const open = props.connection.get();
    return open && AdvanceFieldCounter(*open, name, savedValue);
}

// Without a maxValue hook, or when it answers "-1", the maximum counts as empty and the result is
// "1"; a maximum of "0457" gives "0458".
QString NextCounterFromMaximum(const QString &name)
{
    const auto &maxValue = GetFieldRuleHooks().maxValue;
    const QString max = maxValue ? maxValue(name) : QString();
    return NextCounterValue(max == QLatin1String("-1") ? QString() : max);
}

// "Last" returns the Data item unchanged. For "Plus", "d14" adds 14 days and "6" adds 6 months; a
// bare "d" or a non-number falls back to today, and a missing DatePlus reads as "0" months.
QString GetDefaultDateValue(const QString &rule)
{
    const QString type = GetPropValue(QStringLiteral("DateType"), rule);
    if (type == QLatin1String("Today"))
        return ruleShortDate(Today());
    if (type == QLatin1String("Last"))
        return GetPropValue(QStringLiteral("Data"), rule);
    if (type != QLatin1String("Plus"))
        return {};
    const QString plus = GetPropValueDef(QStringLiteral("DatePlus"), rule, QStringLiteral("0"));
    const bool days = plus.startsWith(QLatin1Char('d'), Qt::CaseInsensitive);
    const QString number = days ? plus.mid(1) : plus;
    if (number.isEmpty())
        return ruleShortDate(Today());
    const auto count = ToInt32(number);
    if (!count.ok)
        return ruleShortDate(Today());
    return days ? AddDaysToDateText(count.value) : AddMonthsToDateText(count.value);
}

QString NewCardFieldValue(const QString &rule, const QString &data)
{
    switch (RuleInputType(rule)) {
    case InputDate:
        // The data text goes into the rule as "Data", which is where the Last case reads the last
        // date from.
        return GetDefaultDateValue(SetPropValue(QStringLiteral("Data"), data, rule));
    case InputCounter:
        // A disabled counter gives empty; otherwise the data text is the next number.
        return IsPropTrue(QStringLiteral("CounterDisabled"), rule) ? QString() : data;
    case InputDefaultText:
        return data;
    case InputMultipleChoice: {
        const auto index = ToInt32(GetPropValue(QStringLiteral("RadioDefault"), rule));
        // Splits on any line-ending style; with data "Ja\nNej" and RadioDefault 1 the result is
        // "Nej", and the default -1 or an index past the end gives empty.
        const QStringList values = data.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        return index.ok && index.value >= 0 && index.value < values.size() ? values[index.value] : QString();
    }
    case InputCheckBox: {
        const QString state = GetPropValue(QStringLiteral("CheckState"), rule);
        // Only a set state gives a value; -1 (greyed) or a missing CheckState leaves the field
        // empty.
        if (state == QLatin1String("1") || state == QLatin1String("0"))
            return CheckBoxValue(rule, state == QLatin1String("1"));
        return {};
    }
    default:
        return {};
    }
}

// "Normal", a missing Case or any other value leaves the text unchanged.
QString ApplyCaseRule(const QString &rule, const QString &text)
{
    const QString mode = GetPropValue(QStringLiteral("Case"), rule);
    if (mode == QLatin1String("Upper"))
        return UpperCaseNordic(text);
    if (mode == QLatin1String("Lower"))
        return LowerCaseNordic(text);
    if (mode == QLatin1String("Auto"))
        return AutoCaseText(text);
    return text;
}

// A ticked box without CheckChecked gives "1"; an unticked box without CheckUnChecked gives empty.
QString CheckBoxValue(const QString &rule, bool ticked)
{
    return ticked ? GetPropValueDef(QStringLiteral("CheckChecked"), rule, QStringLiteral("1"))
                  : GetPropValue(QStringLiteral("CheckUnChecked"), rule);
}

std::vector<ListItem> DropDownItems(const QString &data)
{
    std::vector<ListItem> items;
    for (const QString &line : data.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (line.isEmpty())
            continue;
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        // Splits at the first '|' only: "A|Apple" stores "A" and shows "Apple", and a line without
        // a bar is both.
        items.push_back(bar < 0 ? ListItem{line, line} : ListItem{line.left(bar), line.mid(bar + 1)});
    }
    return items;
}

QStringList MissingRequiredFields(const QStringList &rules, const QString &values)
{
    QStringList missing;
    for (const QString &line : rules) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines without a name; the value is trimmed, so a value of only spaces
        // counts as missing.
        if (eq > 0 && IsPropTrue(QStringLiteral("Required"), line.mid(eq + 1)) &&
            GetPropValue(line.left(eq), values).trimmed().isEmpty())
            missing << line.left(eq);
    }
    return missing;
}

// A count of zero or less gives an empty string; digits are uniform, so leading zeros are
// possible.
QString MakeRandomDigits(int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar('0' + QRandomGenerator::global()->bounded(10));
    return out;
}

// Only a space starts a word, and every other letter is lowered: "anna af klint" becomes "Anna af
// Klint", and "McDonald" becomes "Mcdonald". The particle test needs its trailing space, so a
// final "von" is capitalised.
QString AutoCaseText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString ch = text.mid(i, 1);
        const bool wordStart = i == 0 || text[i - 1] == QLatin1Char(' ');
        const bool particle = text.mid(i, 3).compare(QLatin1String("af "), Qt::CaseInsensitive) == 0 ||
                              text.mid(i, 4).compare(QLatin1String("von "), Qt::CaseInsensitive) == 0;
        out += wordStart && !particle ? UpperCaseNordic(ch) : LowerCaseNordic(ch);
    }
    return out;
}

bool ApplyAutoCase(QLineEdit *edit)
{
    if (!edit)
        return false;
    // setText resets the caret and selection, so both are saved first and put back afterwards.
    const int caret = edit->cursorPosition();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = edit->selectedText().size();
    edit->setText(AutoCaseText(edit->text()));
    if (selectionStart >= 0 && selectionLength > 0)
        edit->setSelection(selectionStart, selectionLength);
    else
        edit->setCursorPosition(caret);
    return true;
}

// An empty text is valid with no text, so the field may stay blank. Hyphens are removed before any
// length check, so they may stand anywhere.
PersonalNumberCheck CheckPersonalNumberText(const QString &typed, const QString &rule)
{
    PersonalNumberCheck r;
    if (typed.isEmpty()) {
        r.valid = true;
        return r;
    }
    const bool noSep = IsPropTrue(QStringLiteral("PnrNoSep"), rule);
    const bool twelve = IsPropTrue(QStringLiteral("Pnr12Dig"), rule);
    QString s = typed;
    s.remove(QLatin1Char('-'));
    QString century;
    // Twelve digits must start with century 18, 19 or 20, which is then cut off; with Pnr12Dig
    // unset only ten digits pass.
    if (twelve) {
        if (s.size() != 10 && s.size() != 12) {
            r.error = TranslateText(QStringLiteral("Must be ten or twelwe figures!"),
                                    QStringLiteral("Måste innehålla tio eller tolv siffror!"));
            return r;
        }
        if (s.size() == 12) {
            century = s.left(2);
            if (century != QLatin1String("18") && century != QLatin1String("19") &&
                century != QLatin1String("20")) {
                r.error = TranslateText(QStringLiteral("Social no is invalid"),
                                        QStringLiteral("Felaktigt personnummer."));
                return r;
            }
            s = s.mid(2);
        }
    }
    if (s.size() != 10) {
        r.error = QStringLiteral("Måste innehålla tio siffror!");
        return r;
    }
    if (!IsDigitsOnly(s)) {
        r.error = QStringLiteral("Får bara innehålla siffror!");
        return r;
    }
    // Checksum over the ten digits with weights 2,1,2,1...; a product of ten or more loses 9
    // (digit 7 at an even index gives 14, counted as 5); the sum must end in 0.
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        int product = (s[i].unicode() - '0') * (i % 2 == 0 ? 2 : 1);
        sum += product >= 10 ? product - 9 : product;
    }
    if (sum % 10 != 0) {
        r.error = QStringLiteral("Felaktigt personnummer.");
        return r;
    }
    // Built from the ten digits: plain with PnrNoSep, otherwise six digits, a hyphen, then four.
    QString out = noSep ? s : s.left(6) + QLatin1Char('-') + s.mid(6);
    if (twelve) {
        if (century.isEmpty()) {
            // The century that puts the birth date within the last 100
            // years (a child born in 2021 is not taken for 1921).
            const QDate today = Today();
            // Without a typed century, the current century plus yy is tried; if that lies after
            // today the previous century is taken instead, so a yy above the current year's last
            // two digits gets the previous century.
            const int yy = s.left(2).toInt();
            const int mm = s.mid(2, 2).toInt();
            const int dd = s.mid(4, 2).toInt() % 60; // coordination numbers add 60 to the day
            int year = today.year() / 100 * 100 + yy;
            if (year > today.year() ||
                (year == today.year() && (mm * 100 + dd) > (today.month() * 100 + today.day())))
                year -= 100;
            century = QString::number(year / 100);
        }
        out = century + out;
    }
    r.valid = true;
    r.text = out;
    // The ninth digit picks the icon, odd 9 and even 10; an invalid result keeps icon 0.
    r.icon = (s[8].unicode() - '0') % 2 == 1 ? 9 : 10;
    return r;
}

bool CheckPersonalNumber(QLineEdit *edit, const QString &rule, int *icon)
{
    if (!edit)
        return false;
    const PersonalNumberCheck r = CheckPersonalNumberText(edit->text(), rule);
    // Written even when the check fails, so the caller's icon is reset to 0.
    if (icon)
        *icon = r.icon;
    if (!r.valid) {
        ShowInfo(r.error);
        edit->setFocus();
        return false;
    }
    // Valid empty input has an empty text and leaves the edit as typed.
    if (!r.text.isEmpty() && r.text != edit->text())
        edit->setText(r.text);
    return true;
}

// The date is the text before the first space; separators are normalised only for the check, so
// the returned text keeps the date as typed.
DateTimeCheck ValidateDateTimeText(const QString &typed)
{
    DateTimeCheck r;
    if (typed.isEmpty()) {
        r.valid = true;
        return r;
    }
    const qsizetype blank = typed.indexOf(QLatin1Char(' '));
    const QString datePart = NormalizeDateSeparator(blank < 0 ? typed : typed.left(blank));
    if (!IsValidDate(datePart)) {
        r.message = QStringLiteral("Felaktigt datum.");
        return r;
    }
    if (blank < 0) {
        r.valid = true;
        r.text = typed;
        return r;
    }
    const QString timePart = typed.mid(blank + 1);
    // A trailing space with nothing after it gives the date alone.
    if (timePart.isEmpty()) {
        r.valid = true;
        r.text = typed.left(blank);
        return r;
    }
    QString hours;
    QString minutes;
    if (const qsizetype colon = timePart.indexOf(QLatin1Char(':')); colon >= 0) {
        hours = timePart.left(colon);
        minutes = timePart.mid(colon + 1);
    } else if (timePart.size() <= 2) {
        hours = timePart;
        minutes = QStringLiteral("0");
    } else {
        // Longer text without a colon takes the first two characters as hours: "0930" gives 09:30,
        // while "930" reads as 93 hours and fails.
        hours = timePart.left(2);
        minutes = timePart.mid(2);
    }
    const auto h = ToInt32(hours);
    const auto m = ToInt32(minutes);
    // Both parts must be integer text within 0-23 and 0-59; "9:5" passes and becomes "09:05".
    if (!IsInteger(hours) || !IsInteger(minutes) || !h.ok || !m.ok || h.value < 0 || h.value > 23 ||
        m.value < 0 || m.value > 59) {
        r.message = QStringLiteral("Felaktig tid.");
        return r;
    }
    r.valid = true;
    // Five characters with a colon, such as "08:15", are kept as typed; every other accepted form
    // is rebuilt zero-padded.
    if (timePart.size() == 5 && timePart.contains(QLatin1Char(':')))
        r.text = typed;
    else
        r.text = typed.left(blank) + QLatin1Char(' ') +
                 QStringLiteral("%1:%2")
                     .arg(h.value, 2, 10, QLatin1Char('0'))
                     .arg(m.value, 2, 10, QLatin1Char('0'));
    return r;
}

bool ValidateDateTimeInput(QLineEdit *edit)
{
    if (!edit)
        return false;
    const DateTimeCheck r = ValidateDateTimeText(edit->text());
    if (!r.valid) {
        // The focus goes back to the edit only when OK is chosen; false is returned either way.
        if (ShowMessageBox(r.message, MbIconInformation, MbOkCancel) == IdOk)
            edit->setFocus();
        return false;
    }
    if (r.text != edit->text())
        edit->setText(r.text);
    return true;
}

} // namespace vantix::database

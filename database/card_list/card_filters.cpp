/*
 * Turns the card list's filter controls into SQL condition fragments whose typed text is always
 * bound as values. Column, search, period, view and group conditions are each built on their own.
 * BuildCardFilter ANDs them in the order view, non-empty filters, group. SqlNames resolves and
 * quotes column names; a name it does not know gives a failed fragment with a translated message,
 * and the combining functions return that in place of any condition. parseTerm reads operators and
 * quotes from the text, and the SqlDialect supplies the SQL for case-ignoring and word-start
 * tests.
 */
#include "database/card_list/card_filters.h"

#include "database/tables/card_schema.h"
#include "database/card_list/search_index.h"
#include "database/sql/sql_dialect.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"

namespace vantix::database {

namespace {

// The result is a failed fragment that carries only the message, so callers pass it on through
// ok() checks instead of joining it into a WHERE.
SqlFragment unknownColumn(const QString &name)
{
    return SqlFragment::Failed(TranslateText(QStringLiteral("The field %1 does not exist in the database."),
                                             QStringLiteral("Fältet %1 finns inte i databasen."))
                                   .arg(name));
}

// CardID and PersonID are named with their table: the list joins Images.
std::optional<QString> filterColumn(const SqlNames &names, const QString &column)
{
    if (column.compare(QLatin1String("CardID"), Qt::CaseInsensitive) == 0 ||
        column.compare(QLatin1String("PersonID"), Qt::CaseInsensitive) == 0) {
        // A name that has no stored column gives nullopt, which every caller reports through
        // unknownColumn.
        const auto stored = names.storedColumn(column);
        if (!stored)
            return std::nullopt;
        return names.dialect().quoteIdentifier(QStringLiteral("Data")) + QLatin1Char('.') +
               names.dialect().quoteIdentifier(*stored);
    }
    return names.column(column);
}

// A typed value as it is bound: an empty text stays a text, since Qt binds
// a null QString as NULL and nothing equals NULL.
QVariant typedText(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

struct Term
{
    QString op; // empty: starts-with search
    QString value;
};

// Examples: "<>abc" gives op "<>" and value "abc"; ">5" gives ">" and "5"; "\"Ann\"" gives "=" and
// "Ann"; "<\"x\"" keeps "<" with "x". A text with no operator or quotes keeps op empty, meaning a
// starts-with search.
Term parseTerm(const QString &text, bool emptyMarkers)
{
    Term t;
    t.value = text;
    // "<>" is tested before the single characters, so it is never read as "<" followed by a value
    // starting with ">".
    if (text.startsWith(QLatin1String("<>")))
        t.op = QStringLiteral("<>");
    else if (text.startsWith(QLatin1Char('<')) || text.startsWith(QLatin1Char('>')))
        t.op = text.left(1);
    if (!t.op.isEmpty())
        t.value = text.mid(t.op.size()).trimmed();
    // The size test keeps a lone quote character as a literal value, not an empty exact match.
    if (t.value.size() >= 2 && t.value.startsWith(QLatin1Char('"')) && t.value.endsWith(QLatin1Char('"'))) {
        t.value = t.value.mid(1, t.value.size() - 2);
        if (t.op.isEmpty())
            t.op = QStringLiteral("=");
    } else if (emptyMarkers && (t.value.compare(QLatin1String("(Tomt)"), Qt::CaseInsensitive) == 0 ||
                                t.value.compare(QLatin1String("(Empty)"), Qt::CaseInsensitive) == 0)) {
        // clear() leaves a null string, which typedText binds as an empty text for the text and
        // equality tests.
        t.value.clear();
        if (t.op.isEmpty())
            t.op = QStringLiteral("=");
    }
    return t;
}

SqlFragment termCondition(const SqlDialect &d, const QString &column, bool textColumn, const Term &t)
{
    // Starts-with matches either the start of the column ("ann%") or a word after a space ("%
    // ann%"). So "ann" finds "Anna" and "Lisa Anneli" but not "Joanna".
    if (t.op.isEmpty())
        return {QStringLiteral("%1 OR %2").arg(d.likeIgnoringCase(column), d.likeIgnoringCase(column)),
                {t.value + QLatin1Char('%'), QStringLiteral("% ") + t.value + QLatin1Char('%')},
                {}};
    if (t.op == QLatin1String("="))
        return {d.equalsIgnoringCase(column), {typedText(t.value)}, {}};
    if (t.op == QLatin1String("<>"))
        return {QStringLiteral("NOT (%1)").arg(d.equalsIgnoringCase(column)), {typedText(t.value)}, {}};
    // Texts are ordered ignoring case on every engine; other columns
    // compare the typed value as the engine reads it (an empty marker
    // there orders against nothing).
    if (textColumn)
        return {d.compareIgnoringCase(column, t.op), {typedText(t.value)}, {}};
    // Here the raw value is bound, so its type is the engine's conversion of the text; the
    // operator comes only from parseTerm's fixed set, never from free text.
    return {QStringLiteral("%1 %2 ?").arg(column, t.op), {t.value}, {}};
}

} // namespace

SqlFragment BuildColumnFilter(const SqlNames &names, const QString &column, const QString &text)
{
    const auto quoted = filterColumn(names, column);
    if (!quoted)
        return unknownColumn(column);
    // The column's text flag picks a case-ignoring compare for "<" and ">" on text columns.
    return termCondition(names.dialect(), *quoted, names.isTextColumn(column), parseTerm(text, true));
}

SqlFragment BuildSearchFilter(const SqlNames &names, const QStringList &visibleColumns, const QString &text)
{
    // An empty search adds no condition at all.
    if (text.isEmpty())
        return {};
    QList<std::pair<QString, bool>> columns; // quoted, holds text
    for (const QString &name : visibleColumns) {
        const auto quoted = filterColumn(names, name);
        // One unknown visible column fails the whole search rather than searching the rest.
        if (!quoted)
            return unknownColumn(name);
        columns.append({*quoted, names.isTextColumn(name)});
    }
    // Spaces and tabs both separate terms: "ann 1990" becomes two terms, and every term must match
    // in some column.
    QString terms = text;
    terms.replace(QLatin1Char(' '), QLatin1Char('\t'));
    QStringList items = terms.split(QLatin1Char('\t'));
    // Only the last item is checked, so "ann " gives one term.
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast(); // a trailing blank adds no term
    const SqlDialect &d = names.dialect();
    QStringList columnList;
    for (const auto &column : columns)
        columnList << column.first;
    QList<SqlFragment> groups;
    for (const QString &item : items) {
        const Term term = parseTerm(item, false);
        // A word-start term as one test over all the columns where the
        // engine has one: two LIKEs per column cost far more on every row
        // checked, and make a long statement to plan.
        const QString oneTest = term.op.isEmpty() ? d.wordStartSearch(columnList, term.value) : QString();
        if (!oneTest.isEmpty()) {
            groups << SqlFragment{oneTest, {d.wordStartValue(term.value)}, {}};
            continue;
        }
        QList<SqlFragment> alternatives;
        // Each term's per-column tests are ORed, then the terms are ANDed, so every term may match
        // a different column.
        for (const auto &[column, text] : columns)
            alternatives << termCondition(names.dialect(), column, text, term);
        if (!alternatives.isEmpty())
            groups << JoinConditions(alternatives, QStringLiteral("or"));
    }
    return JoinConditions(groups, QStringLiteral("and"));
}

SqlFragment BuildPeriodFilter(const SqlNames &names, const QString &hint, const QString &text, const QString &title)
{
    // The column is whatever follows the first colon; without a colon, indexOf gives -1 and the
    // whole hint is taken.
    const QString columnName = hint.mid(hint.indexOf(QLatin1Char(':')) + 1).trimmed();
    const auto column = names.column(columnName);
    if (!column)
        return unknownColumn(columnName);
    const int dash = text.indexOf(QLatin1String(" - "));
    // A text without " - ", such as one half-typed date, filters nothing.
    if (dash < 0)
        return {};
    const QString from = text.left(dash).trimmed();
    const QString to = text.mid(dash + 3).trimmed();
    const SqlDialect &d = names.dialect();
    // Both sides are read as dates and bound: a typed text is never SQL. A
    // side that is no date is told, not taken as day 0 (which would list
    // nothing, or everything, without a word).
    bool fromRead = true;
    bool toRead = true;
    const QDate fromDate = from.isEmpty() ? QDate() : ParseTypedDate(from, &fromRead);
    const QDate toDate = to.isEmpty() ? QDate() : ParseTypedDate(to, &toRead);
    // When both sides fail, the message names the from text, since fromRead is tested first.
    if (!fromRead || !toRead)
        return SqlFragment::Failed(
            TranslateText(QStringLiteral("The period of the field %1 holds \"%2\", which is not a date."),
                          QStringLiteral("Perioden i fältet %1 har \"%2\", som inte är något datum."))
                .arg(title.isEmpty() ? columnName : title, fromRead ? to : from));
    QList<SqlFragment> parts;
    // An empty side leaves that end open: "2024-01-01 - " lists everything from that day on.
    if (!from.isEmpty())
        parts << SqlFragment{QStringLiteral("%1 >= ?").arg(*column), {d.dateValue(fromDate)}, {}};
    if (!to.isEmpty())
        parts << SqlFragment{QStringLiteral("%1 < ?").arg(*column), {d.dateValue(toDate.addDays(1))}, {}};
    return JoinConditions(parts, QStringLiteral("and"));
}

SqlFragment BuildViewCondition(const SqlNames &names, int view, const SqlFragment &group)
{
    const auto status = names.column(QStringLiteral("Status"));
    const auto cardId = names.column(QStringLiteral("CardID"));
    const auto personId = names.column(QStringLiteral("PersonID"));
    const auto validTo = names.column(QStringLiteral("ValidTo"));
    const auto table = names.table(QStringLiteral("Data"));
    if (!status || !cardId || !personId || !validTo || !table)
        return unknownColumn(QStringLiteral("Status"));
    // Indexed by view number; views 0 and 1 hold -1 and are never read, since view 1 returns above
    // and view 0 returns an empty condition.
    static const int statusOf[] = {-1,         -1,           CardApplication, CardNotReady, CardReadyToPrint,
                                   CardActive, CardRejected, CardBlocked,     CardCancelled};
    if (view == ViewClients) {
        // The inner table gets its own name: the outer query may join Images.
        const QString inner = names.dialect().quoteIdentifier(QStringLiteral("latest"));
        // Built as Data.CardID IN (SELECT MAX(latest.CardID) FROM table latest ... GROUP BY
        // latest.PersonID): each person's highest card id counts as the latest card.
        SqlFragment sub{
            QStringLiteral("%1 IN (SELECT MAX(%2.%3) FROM %4 %2")
                .arg(names.dialect().quoteIdentifier(QStringLiteral("Data")) + QLatin1Char('.') + *cardId,
                     inner, *cardId, *table),
            {},
            {}};
        if (!group.isEmpty()) {
            // The group condition names bare columns; inside the sub-query
            // they resolve to its own table.
            sub.text += QStringLiteral(" WHERE (") + group.text + QLatin1Char(')');
            // The group's bound values move into the sub-query with its text, so their
            // placeholders stay in the same order.
            sub.values = group.values;
        }
        sub.text += QStringLiteral(" GROUP BY %1.%2)").arg(inner, *personId);
        return sub;
    }
    // View 0 and any out-of-range number add no condition.
    if (view < 2 || view > 8)
        return {};
    // Active and valid means Status equals CardActive and ValidTo is today or later, with today
    // bound as a date value.
    if (view == ViewActiveValid)
        return {QStringLiteral("%1 = ? AND %2 >= ?").arg(*status, *validTo),
                {int(CardActive), names.dialect().dateValue(Today())},
                {}};
    return {QStringLiteral("%1 = ?").arg(*status), {statusOf[view]}, {}};
}

SqlFragment BuildGroupCondition(const SqlNames &names, int groupIndex, const QString &groupText,
                                const QString &archiveGroup)
{
    const auto group = names.column(QStringLiteral("Group"));
    if (!group)
        return unknownColumn(QStringLiteral("Group"));
    const SqlDialect &d = names.dialect();
    // Index 0 hides the archive group but keeps cards with no group; without an archive group it
    // filters nothing.
    if (groupIndex == 0) {
        if (archiveGroup.isEmpty())
            return {};
        return {QStringLiteral("NOT (%1) OR %2 IS NULL").arg(d.equalsIgnoringCase(*group), *group),
                {archiveGroup},
                {}};
    }
    QString name = groupText;
    // A group text such as "(Arkiv)" stands for the archive group "Arkiv" and is unwrapped. The
    // compare ignores case, as the SQL equality does.
    if (!archiveGroup.isEmpty() &&
        name.compare(QLatin1Char('(') + archiveGroup + QLatin1Char(')'), Qt::CaseInsensitive) == 0)
        name = name.mid(1, name.size() - 2);
    return {d.equalsIgnoringCase(*group), {name}, {}};
}

namespace {

SqlFragment filterCondition(const SqlNames &names, const QStringList &visibleColumns, const FilterControl &f,
                            const ColumnTitle &titleOf)
{
    // "Period:" hints are tested first, so their column is never taken as a plain column name for
    // BuildColumnFilter.
    if (f.hint.left(7).compare(QLatin1String("Period:"), Qt::CaseInsensitive) == 0) {
        const QString column = f.hint.mid(f.hint.indexOf(QLatin1Char(':')) + 1).trimmed();
        // The title is looked up by the column after the colon; with no titleOf the period message
        // falls back to the column name.
        return BuildPeriodFilter(names, f.hint, f.text, titleOf ? titleOf(column) : QString());
    }
    if (!f.hint.isEmpty())
        return BuildColumnFilter(names, f.hint, f.text);
    // A control without a hint searches across the visible columns.
    return BuildIndexedSearchFilter(names, visibleColumns, f.text);
}

} // namespace

SqlFragment BuildCardFilter(const SqlNames &names, const QStringList &visibleColumns,
                            const std::vector<FilterControl> &filters, const SqlFragment &group, int view,
                            const ColumnTitle &titleOf)
{
    QList<SqlFragment> parts;
    parts << BuildViewCondition(names, view, group);
    for (const FilterControl &f : filters)
        if (!f.text.isEmpty())
            parts << filterCondition(names, visibleColumns, f, titleOf);
    parts << group;
    // The first failed part in the order view, filters, group is returned whole, so one bad filter
    // shows its message and no cards.
    for (const SqlFragment &p : parts)
        if (!p.ok())
            return p;
    return JoinConditions(parts, QStringLiteral("and"));
}

SqlFragment AddUserRuleFilter(const SqlFragment &where, const SqlFragment &userDbRules)
{
    // A failed where is reported before the restriction, so the user sees the filter's own
    // message.
    if (!where.ok())
        return where;
    if (!userDbRules.ok())
        return userDbRules; // a restriction that cannot be built shows nothing
    return JoinConditions({where, userDbRules}, QStringLiteral("and"));
}

SqlFragment BuildFilterComboWhere(const SqlNames &names, const QStringList &visibleColumns,
                                  const std::vector<FilterControl> &filters, int exceptIndex,
                                  const SqlFragment &userDbRules)
{
    QList<SqlFragment> parts;
    for (int i = 0; i < int(filters.size()); ++i)
        if (i != exceptIndex && !filters[i].text.isEmpty()) {
            // An empty titleOf is passed, so a refused period here names its column, not its
            // title.
            const SqlFragment p = filterCondition(names, visibleColumns, filters[i], {});
            if (!p.ok())
                return p;
            parts << p;
        }
    // exceptIndex -1 matches no index, so every non-empty filter is included.
    return AddUserRuleFilter(JoinConditions(parts, QStringLiteral("and")), userDbRules);
}

} // namespace vantix::database

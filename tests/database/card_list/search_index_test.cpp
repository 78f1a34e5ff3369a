/*
 * Checks that the indexed card search finds, for each search text, the same CardIDs as the plain
 * search, and the plain search the same as a scan with two LIKEs per column. Both engines are
 * checked, over rows chosen to stress word splitting, case folding, wildcards, numbers, dates and
 * mail addresses. Further tests keep that equality after the program's own inserts, edits and
 * deletes, after a column is added or dropped, and after the index is dropped or built for other
 * columns and then rebuilt. One test requires every character the term lookup accepts to be a
 * letter or digit to the engine too, and a plain test fixes how search texts split into index
 * terms.
 */
#include "database/card_list/card_filters.h"
#include "database/sql/query_runner.h"
#include "database/cards/record_operations.h"
#include "database/card_list/search_index.h"
#include "database/card_list/search_terms.h"
#include "tests/database/card_db_fixture.h"
#include "tests/database/card_list/scanned_search.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <set>

using namespace vantix::database;
using vantix::test::CardDbTest;
using vantix::test::Exec;

namespace {

// The rows that are hard for an index: word separators of every kind,
// letters that fold, wildcards in the data, numbers, dates and mail.
const QVariantMap kHardRows[] = {
    {{"ClientName", "Anna-Lena Berg"}, {"Email", "anna-lena.berg@example.se"}, {"CardNumber", "0012345"}},
    {{"ClientName", "O'Brien Sean"}, {"StreetAddress", "Storgatan 12"}},
    {{"ClientName", "Åsa Ängström"}, {"PostalAddress", "831 45 ÖSTERSUND"}},
    {{"ClientName", "åsa äng"}, {"ValidFrom", QDate(2024, 5, 1)}, {"ValidTo", QDate(2027, 5, 1)}},
    {{"ClientName", "Øre Ærø"}, {"Field1", "Éva Straße"}},
    {{"ClientName", "İlker Ilkay"}, {"Field2", "ılık"}},
    {{"ClientName", "ΣΟΦΊΑ σοφός"}, {"Field3", "Ωμέγα"}},
    {{"ClientName", "100% Rabatt"}, {"Field4", "50 %"}},
    {{"ClientName", "Lena_Holm"}, {"Email", "lena_holm@example.se"}},
    {{"ClientName", " Ledande blank"}, {"Field5", "dubbel  blank"}},
    {{"ClientName", "X"}, {"Extra", "Q Y"}, {"Status", 3}},
    {{"ClientName", QString::fromUtf8("\u212Aelvin Bo\u017Fton")}, {"Field1", QString::fromUtf8("\u212Bngstr\u00F6m")}},
    {{"ClientName", "C:\\temp\\x"}, {"Ref", "2024-05-01"}},
    {{"ClientName", "½ ² Ⅻ ǅungla"}, {"Field2", QString::fromUtf8("\u10D0\u10D1 \u1C90\u1C91")}},
    {{"ClientName", "Carl Ek"}, {"Notes", QString(300, 'a').replace("a", "ab ") + "anna-lena"}},
    // Words that meet only where columns meet, or after a tab.
    {{"ClientName", "Lind"}, {"Extra", "Berg\tTab"}, {"Field5", "x\tSeparated"}},
};

// The search texts: every one must find the same rows with and without the
// index. `narrows` says whether the index is used at all.
struct SearchCase
{
    // Searched as UTF-8.
    const char *text;
    // True when the indexed filter's text differs from the plain one; false when no term of the
    // text can be answered by the index, so both filters must be the same text.
    bool narrows;
};
// Examples with narrows false are "a", "100%", "lena_" and "x"; the rows found must still match.
const SearchCase kSearches[] = {
    {"anna", true},        {"ann", true},          {"an", true},          {"a", false},
    {"anna berg", true},   {"anna-lena", true},    {"Anna-L", true},      {"lena", true},
    {"o'brien", true},     {"O'B", true},          {"brien", true},       {"åsa", true},
    {"ÅSA", true},         {"Ås", true},           {"äng", true},         {"ÄNGSTRÖM", true},
    {"öst", true},         {"Øre", true},          {"ærø", true},         {"éva", true},
    {"STRASSE", true},     {"straße", true},       {"ilk", true},         {"İlker", true},
    {"ılık", true},        {"σοφ", true},          {"ΣΟΦΌΣ", true},       {"ωμέγα", true},
    {"100%", false},       {"100", true},          {"10", true},          {"50 %", true},
    {"Lena_Holm", false},  {"lena_", false},       {"_", false},          {"%", false},
    {"0012345", true},     {"123", true},          {"2024-05", true},     {"2024-05-01", true},
    {"-05", true},         {"05", true},           {"2027", true},        {"anna.berg@example", true},
    {"@example", true},    {"example.se", true},   {"x", false},          {"X", false},
    {"q y", false},        {" anna", true},        {"anna  berg", true},  {"anna ", true},
    {"\"Anna Berg\"", true}, {"\"X\"", false},    {"<b", false},         {">x", false},
    {"<>anna", false},     {"\\", false},          {"c:\\temp", false},   {"kel", true},
    {"KELVIN", true},      {"bos", true},          {"ångström", true},    {"ǅung", true},
    {"½", false},          {"ⅻ", false},           {"ან", false},        {"ab ab", true},
    {"-", false},          {"...", false},         {"Storgatan 12", true}, {"gatan", true},
    {"lindberg", true},    {"separated", true},    {"tab", true},         {"lind berg", true},
};

class SearchIndexTest : public CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A long text: past what one card's words hold on PostgreSQL.
        ASSERT_TRUE(ChangeTextColumn(*c, "Data", "Notes", 0, AddTextColumn)) << messages.lastText().toStdString();
        // Every hard row is added after the Notes column exists, so the long notes text can be
        // stored.
        for (const QVariantMap &row : kHardRows)
            addCard(row);
    }

    // The CardIDs the card list shows for a condition; {-1} when the engine
    // refuses the statement (as PostgreSQL refuses "<b" on a number column
    // today: the indexed statement must then fail alike).
    QList<qint64> rowsOf(const SqlFragment &where)
    {
        const SqlFragment sql = card.CardQuerySql(where);
        QSqlQuery q(c->database());
        // A failed prepare also gives {-1}, so the indexed and the plain statement must be refused
        // alike.
        bool ok = q.prepare(sql.text);
        for (const QVariant &v : sql.values)
            q.addBindValue(v);
        if (!ok || !q.exec())
            return {-1};
        QList<qint64> ids;
        while (q.next())
            ids << q.record().value("CardID").toLongLong();
        // Sorted so that results compare equal whatever order the engine returned.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Every search of the table on the indexed and on the plain condition.
    void expectSameRowsForEverySearch(const char *when)
    {
        const SqlNames names = card.dataNames();
        const QStringList visible = card.VisibleCardColumns();
        // Each comparison requires the index to exist, or the equalities would compare the scan
        // with itself.
        ASSERT_FALSE(names.catalogue().searchIndexColumns().isEmpty()) << when;
        for (const SearchCase &s : kSearches) {
            const QString text = QString::fromUtf8(s.text);
            const SqlFragment indexed = BuildIndexedSearchFilter(names, visible, text);
            const SqlFragment plain = BuildSearchFilter(names, visible, text);
            // Checks that the index is used just where the case says it is.
            EXPECT_EQ(indexed.text != plain.text, s.narrows) << when << ": " << s.text;
            EXPECT_EQ(rowsOf(indexed), rowsOf(plain)) << when << ": " << s.text;
            // Every engine checks a term's word starts with one test over
            // the columns (SQLite's search function, one ILIKE on
            // PostgreSQL): it must find what two LIKEs per column find.
            EXPECT_EQ(rowsOf(plain), rowsOf(vantix::test::ScannedSearch(names, visible, text))) << when << ": " << s.text;
        }
    }

    QList<qint64> found(const QString &text)
    {
        return rowsOf(BuildIndexedSearchFilter(card.dataNames(), card.VisibleCardColumns(), text));
    }
};

// Compares every search case on the table as set up, then checks a few counts so the equal results
// are not both empty.
TEST_P(SearchIndexTest, EverySearchFindsTheRowsOfTheScan)
{
    expectSameRowsForEverySearch("as written");
    // The comparison is not empty-handed: the hard rows are found.
    EXPECT_EQ(found("anna-lena").size(), 2);
    // "åsa" matches "Åsa Ängström" and "åsa äng" alike.
    EXPECT_EQ(found("åsa").size(), 2);
    EXPECT_EQ(found("kel").size(), 1);
    // The ValidFrom date of "åsa äng" and the Ref text "2024-05-01" both start with it.
    EXPECT_EQ(found("2024-05").size(), 2);
    EXPECT_EQ(found("o'b").size(), 1);
}

// Inserts, edits and deletes made through the program's own write paths must reach the index.
TEST_P(SearchIndexTest, TheIndexFollowsTheProgramsOwnWrites)
{
    RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    ASSERT_TRUE(row.append());
    row.setValue("ClientName", "Annika Nyberg");
    row.setValue("Email", "annika@example.se");
    ASSERT_TRUE(row.post()) << LastDbError().toStdString();
    // The card just posted has the highest CardID.
    const qint64 annika = maxCardId();
    EXPECT_EQ(found("annika nyb"), QList<qint64>{annika});

    RowBuffer edit;
    ASSERT_TRUE(OpenCardQuery(*c, annika, edit));
    ASSERT_TRUE(edit.edit());
    edit.setValue("ClientName", "Annika Öberg");
    ASSERT_TRUE(edit.post()) << LastDbError().toStdString();
    // After the edit the old surname no longer finds the card, so the index dropped the replaced
    // words.
    EXPECT_TRUE(found("nyberg").isEmpty());
    EXPECT_EQ(found("öberg"), QList<qint64>{annika});

    RowBuffer first;
    ASSERT_TRUE(OpenCardQuery(*c, 1, first));
    ASSERT_TRUE(first.edit());
    // Clearing a value must take its words out of the index as well.
    first.setValue("Email", QVariant());
    ASSERT_TRUE(first.post()) << LastDbError().toStdString();
    // The delete names the row by a bound value; "o'brien" must find nothing afterwards.
    ASSERT_TRUE(DeleteRows(*c, "Data",
                           {c->dialect().quoteIdentifier("ClientName") + " = ?", {"O'Brien Sean"}, {}}));
    expectSameRowsForEverySearch("after writes");
    EXPECT_TRUE(found("o'brien").isEmpty());
}

TEST_P(SearchIndexTest, AColumnAddedOrDroppedRebuildsTheIndex)
{
    // A new column joins the index's column list, and its words are found at once.
    ASSERT_TRUE(ChangeTextColumn(*c, "Data", "Field6", 50, AddTextColumn)) << messages.lastText().toStdString();
    EXPECT_TRUE(c->catalogue().searchIndexColumns().contains("Field6"));
    const qint64 id = addCard({{"ClientName", "Ny Kolumn"}, {"Field6", "Zebrafink"}});
    EXPECT_EQ(found("zebra"), QList<qint64>{id});

    // Dropping another column rebuilds the index, and Field6's words remain searchable.
    ASSERT_TRUE(ChangeTextColumn(*c, "Data", "Field2", 0, DropTextColumn)) << messages.lastText().toStdString();
    EXPECT_FALSE(c->catalogue().searchIndexColumns().contains("Field2"));
    EXPECT_EQ(found("zebra"), QList<qint64>{id});
    addCard({{"ClientName", "Efter borttagen kolumn"}});
    expectSameRowsForEverySearch("after a field setup change");
}

TEST_P(SearchIndexTest, ADatabaseWithoutTheIndexGetsItAtOpen)
{
    // With no index the indexed filter falls back to the plain one, as the next check shows.
    ASSERT_TRUE(DropSearchIndex(*c));
    EXPECT_TRUE(c->catalogue().searchIndexColumns().isEmpty());
    // Without the index the search is the scan, unchanged.
    const SqlNames names = card.dataNames();
    EXPECT_EQ(BuildIndexedSearchFilter(names, card.VisibleCardColumns(), "anna").text,
              BuildSearchFilter(names, card.VisibleCardColumns(), "anna").text);
    const QList<qint64> before = found("anna");

    // Opening with true builds the missing index over the columns computed from the catalogue.
    ASSERT_TRUE(card.OpenCardDatabase(true)) << messages.lastText().toStdString();
    c = card.connection();
    EXPECT_EQ(c->catalogue().searchIndexColumns(), SearchIndexColumns(c->catalogue(), c->dialect().kind()));
    EXPECT_EQ(found("anna"), before);
    expectSameRowsForEverySearch("after the index was built at open");
    // The index's tables are no table of the program's.
    for (const QString &table : c->catalogue().tableNames())
        EXPECT_FALSE(IsSearchIndexTable(table)) << table.toStdString();
}

TEST_P(SearchIndexTest, AnIndexOfOtherColumnsIsNotUsedAndIsRebuiltAtOpen)
{
    const QStringList all = SearchIndexColumns(c->catalogue(), c->dialect().kind());
    // Leaving out the first column gives an index the catalogue must not accept as its own.
    const QStringList fewer = all.mid(1);
    ASSERT_TRUE(DropSearchIndex(*c));
    QSqlQuery schema(c->database());
    const bool postgres = c->dialect().kind() == DialectKind::PostgreSql;
    // PostgreSQL's definition names the current schema; SQLite's gets an empty one.
    ASSERT_TRUE(!postgres || (schema.exec("SELECT current_schema()") && schema.next()));
    for (const QString &statement : SearchIndexDefinition(c->dialect(), fewer, postgres ? schema.value(0).toString() : QString()))
        Exec(*c, statement);
    c->refreshCatalogue();
    EXPECT_TRUE(c->catalogue().searchIndexColumns().isEmpty());
    // EnsureSearchIndex replaces the index of other columns with one over all of them.
    ASSERT_TRUE(EnsureSearchIndex(*c));
    EXPECT_EQ(c->catalogue().searchIndexColumns(), all);
    expectSameRowsForEverySearch("after a rebuild for other columns");
}

TEST_P(SearchIndexTest, EveryLetterTheLookupAcceptsIsALetterToTheEngineToo)
{
    // The characters a term may hold, and what the check folds them with.
    QMultiHash<char32_t, char32_t> byFold;
    // Maps each case fold to every code point below 0x20000 that folds to it; surrogates have no
    // fold of their own.
    for (char32_t x = 0; x < 0x20000; ++x)
        if (!QChar::isSurrogate(x))
            byFold.insert(QChar::toCaseFolded(x), x);
    QStringList chars;
    // Takes each character from 0x21 to 0x4FF that the lookup accepts, leaving out DEL and spaces,
    // and adds every character of its fold class, even those outside that range.
    for (char32_t u = 0x21; u < 0x500; ++u) {
        if (u == 0x7F || !IsIndexableSearchChar(u) || QChar::isSpace(u))
            continue;
        for (const char32_t x : byFold.values(QChar::toCaseFolded(u)))
            chars << QString::fromUcs4(&x, 1);
    }
    chars.removeDuplicates();
    // More than 500 characters, so the check covers a wide set.
    ASSERT_GT(chars.size(), 500);
    if (c->dialect().kind() == DialectKind::PostgreSql) {
        QSqlQuery q(c->database());
        // One statement tests every character through an array parameter, with POSIX [[:alnum:]]
        // standing for the engine's letters and digits.
        ASSERT_TRUE(q.prepare("SELECT c, c ~ '[[:alnum:]]' FROM unnest(CAST(? AS text[])) AS c"));
        QString array = "{";
        for (const QString &ch : chars)
            array += '"' + QString(ch).replace("\\", "\\\\").replace("\"", "\\\"") + "\",";
        // The trailing comma becomes the closing brace.
        array.back() = '}';
        q.addBindValue(array);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        int rows = 0;
        while (q.next()) {
            ++rows;
            const QString ch = q.value(0).toString();
            EXPECT_EQ(q.value(1).toBool(), ch.at(0).isLetterOrNumber()) << ch.toStdString();
        }
        // Every character must come back, none lost in parsing the array.
        EXPECT_EQ(rows, chars.size());
        return;
    }
    // SQLite: every character of a fold class gives the same word to the
    // index's tokenizer, and only letters and digits give one.
    Exec(*c, "CREATE VIRTUAL TABLE probe USING fts5(t, tokenize='unicode61 remove_diacritics 0')");
    // The instance table lists each word with the rowid of the row it came from.
    Exec(*c, "CREATE VIRTUAL TABLE probe_words USING fts5vocab(probe, 'instance')");
    Exec(*c, "BEGIN");
    for (int i = 0; i < chars.size(); ++i)
        Exec(*c, "INSERT INTO probe(rowid, t) VALUES (?, ?)", {i + 1, chars[i]});
    Exec(*c, "COMMIT");
    QHash<int, QString> wordOf;
    QSqlQuery q(c->database());
    ASSERT_TRUE(q.exec("SELECT doc, term FROM probe_words"));
    while (q.next())
        wordOf.insert(q.value(0).toInt() - 1, q.value(1).toString());
    QHash<char32_t, QString> wordOfFold;
    for (int i = 0; i < chars.size(); ++i) {
        const char32_t u = chars[i].toUcs4().value(0);
        EXPECT_EQ(wordOf.contains(i), QChar::isLetterOrNumber(u)) << chars[i].toStdString();
        if (!wordOf.contains(i))
            continue;
        const char32_t folded = QChar::toCaseFolded(u);
        // The first word seen for a fold class is the one every other member of the class must
        // give.
        if (!wordOfFold.contains(folded))
            wordOfFold.insert(folded, wordOf.value(i));
        EXPECT_EQ(wordOf.value(i), wordOfFold.value(folded)) << chars[i].toStdString();
    }
}

TEST(SearchTerms, TermsTheIndexCanAnswerAndTheirWords)
{
    struct Row
    {
        const char *text;
        std::vector<std::pair<const char *, bool>> terms;
    };
    // Each row gives a search text and the terms the index gets from it, each with its expected
    // prefix flag; no terms means the index answers none of the text.
    const Row rows[] = {
        {"anna berg", {{"anna", true}, {"berg", true}}},
        {"Anna-L", {{"Anna", false}}},
        {"anna-lena", {{"anna-lena", true}}},
        {"a", {}},
        {"2 an", {{"an", true}}},
        {" anna  berg ", {{"anna", true}, {"berg", true}}},
        {"-05", {{"-05", true}}},
        {"o'brien.", {{"o'brien", true}}},
        {"100% lena_ a\\b", {}},
        {"\"Anna\" <x >y <>z", {}},
        {"½ ⅻ ǅun ა", {{"ǅun", true}}},
        {"åsa ÄNG øre σοφ", {{"åsa", true}, {"ÄNG", true}, {"øre", true}, {"σοφ", true}}},
    };
    for (const Row &row : rows) {
        const std::vector<IndexedTerm> terms = IndexedSearchTerms(QString::fromUtf8(row.text));
        ASSERT_EQ(terms.size(), row.terms.size()) << row.text;
        for (size_t i = 0; i < terms.size(); ++i) {
            EXPECT_EQ(terms[i].text, QString::fromUtf8(row.terms[i].first)) << row.text;
            EXPECT_EQ(terms[i].prefix, row.terms[i].second) << row.text;
        }
    }
}

INSTANTIATE_ON_ENGINES(SearchIndexTest);

} // namespace

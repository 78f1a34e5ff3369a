/*
 * Checks ColumnTextProblem, ValueForMessage and UndecodedTextProblem. A table of text, column
 * type, size and engine gives, for each case, either no problem or a phrase its refusal must
 * contain. Every refusal must also name the column in quotes and carry no NUL. A long refused
 * value is cut in the message, a NUL is shown escaped, and a surrogate pair at the cut is dropped
 * whole. Text holding the Unicode replacement character is reported as a source encoding problem.
 */
#include "database/sql/column_catalogue.h"
#include "database/sql/field_types.h"
#include "database/sql/sql_dialect.h"
#include "database/sql/text_value_rules.h"

#include <gtest/gtest.h>

// The text rule every writer of user and import values applies before
// its statement, the same on every engine but for what an engine cannot
// hold at all.
using namespace vantix::database;

namespace {

TEST(TextValueRules, EachTextIsCheckedAgainstTheColumnAndTheEngine)
{
    // A NUL inside text. The table below expects SQLite to accept it and PostgreSQL to refuse it,
    // for a sized string and for a memo alike.
    const QString nul = QStringLiteral("A") + QChar(0) + QStringLiteral("B");
    // A high surrogate with no low surrogate after it, which is not valid UTF-16, so both engines
    // must refuse it.
    const QString lone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    const QString pair = QStringLiteral("x") + QChar(0xD83D) + QChar(0xDE00); // a whole emoji
    struct Case
    {
        QString text;
        int fieldType;
        int size;
        DialectKind engine;
        const char *reason; // part of the message; nullptr: stored as it is
    };
    // 100 characters fit a 100-wide field and 101 are refused. A size-0 memo takes 5000, and an
    // integer column gets no text check at all. The last case puts 7 characters, two of them
    // non-ASCII, in a 7-wide field, so the width counts characters and not UTF-8 bytes.
    const Case cases[] = {
        {QString(100, 'a'), FtString, 100, DialectKind::Sqlite, nullptr},
        {QString(101, 'a'), FtString, 100, DialectKind::Sqlite, "det har 101 tecken och fältet rymmer 100"},
        {QString(101, 'a'), FtWideString, 100, DialectKind::PostgreSql, "rymmer 100"},
        {QString(5000, 'a'), FtMemo, 0, DialectKind::Sqlite, nullptr},
        {QString(101, 'a'), FtInteger, 0, DialectKind::Sqlite, nullptr}, // not a text column
        {nul, FtString, 100, DialectKind::Sqlite, nullptr},
        {nul, FtString, 100, DialectKind::PostgreSql, "NUL-tecken"},
        {nul, FtMemo, 0, DialectKind::PostgreSql, "NUL-tecken"},
        {lone, FtString, 100, DialectKind::Sqlite, "ensamt surrogattecken"},
        {lone, FtString, 100, DialectKind::PostgreSql, "ensamt surrogattecken"},
        {QString(QChar(0xDC00)), FtMemo, 0, DialectKind::Sqlite, "ensamt surrogattecken"},
        {pair, FtString, 100, DialectKind::PostgreSql, nullptr},
        {QStringLiteral("Åsa Örn"), FtString, 7, DialectKind::PostgreSql, nullptr},
    };
    for (const Case &c : cases) {
        ColumnInfo column;
        column.name = QStringLiteral("Field1");
        column.fieldType = c.fieldType;
        column.size = c.size;
        // Each case is checked against the dialect of its own engine.
        const QString problem = ColumnTextProblem(column, c.text, *MakeDialect(c.engine));
        // Identifies a failing case by its first 20 characters and the engine's enum number.
        const std::string where = c.text.left(20).toStdString() + " / " + std::to_string(int(c.engine));
        if (!c.reason) {
            EXPECT_EQ(problem, QString()) << where;
            continue;
        }
        // Only the phrase is required, so the wording around it may change without breaking the
        // test.
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.reason))) << where << ": " << problem.toStdString();
        EXPECT_TRUE(problem.contains(QStringLiteral("\"Field1\""))) << problem.toStdString();
        // This holds for the NUL cases too, so the message must show the NUL in some other form.
        EXPECT_FALSE(problem.contains(QChar(0))) << "a NUL would end the message box's text";
    }
}

TEST(TextValueRules, ARefusedValueIsCutInTheMessage)
{
    ColumnInfo column;
    column.name = QStringLiteral("Field1");
    column.fieldType = FtString;
    column.size = 100;
    // 100000 characters against a 100-wide column: the message must stay under 200 characters yet
    // still give the full length.
    const QString problem = ColumnTextProblem(column, QString(100000, 'x'), *MakeDialect(DialectKind::Sqlite));
    EXPECT_LT(problem.size(), 200) << problem.toStdString();
    // The value appears as its first 40 characters, three dots and the closing quote.
    EXPECT_TRUE(problem.contains(QString(40, 'x') + QStringLiteral("...\""))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("100000 tecken")));

    // Short text passes through unchanged.
    EXPECT_EQ(ValueForMessage(QStringLiteral("kort")), QStringLiteral("kort"));
    // A NUL becomes the two characters backslash and 0.
    EXPECT_EQ(ValueForMessage(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QStringLiteral("a\\0b"));
    // A pair cut in the middle is not left half.
    const QString emojis = QString(39, 'e') + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("tail");
    // 39 letters are followed by a pair at positions 40 and 41. The cut at 40 would split the
    // pair, so the whole pair goes and 39 letters plus dots remain.
    EXPECT_EQ(ValueForMessage(emojis), QString(39, 'e') + QStringLiteral("..."));
}

TEST(TextValueRules, SourceBytesThatWereNotTextAreNamed)
{
    // Plain text, Å included, gives no problem.
    EXPECT_EQ(UndecodedTextProblem(QStringLiteral("Field1"), QStringLiteral("Kalle Ång")), QString());
    // A replacement character alone triggers the report, which must name the column and mention
    // the character encoding.
    const QString replaced = QStringLiteral("Kalle ") + QChar(QChar::ReplacementCharacter) + QStringLiteral("ng");
    const QString problem = UndecodedTextProblem(QStringLiteral("Field1"), replaced);
    EXPECT_TRUE(problem.contains(QStringLiteral("\"Field1\""))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("teckenkodning"))) << problem.toStdString();
}

} // namespace

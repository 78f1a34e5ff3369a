/*
 * Tests the row import and the field replace against the card database. The first three tests call
 * the pure helpers directly: token expansion on a hand-built record, naming the source columns a
 * mapping reads, and finding picture files. ImportRuns runs ImportRowsIntoData once per engine,
 * reading a SQLite "people" table into a fresh card schema. ReplaceRuns reuses that fixture, adds
 * four known cards and runs ReplaceFieldValues on them. Each run's report is caught by a
 * ScriptedMessages in scope, and the global ProgressAborted flag must be cleared after any test
 * that sets it.
 */
#include "database/tables/card_schema.h"
#include "database/bulk_changes/row_import.h"
#include "database/bulk_changes/value_replace.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/progress_dialog.h"
#include "tests/database/test_databases.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlField>
#include <QSqlQuery>

using namespace vantix;
using namespace vantix::database;
using vantix::test::Engine;
using vantix::test::Exec;
using vantix::test::TestDatabase;

namespace {

// Builds a record field by field from parallel lists; values must have at least as many entries as
// names, and each field takes its type from its value.
QSqlRecord importRow(const QStringList &names, const QVariantList &values)
{
    QSqlRecord r;
    for (int i = 0; i < names.size(); ++i) {
        QSqlField f(names[i], values[i].metaType());
        f.setValue(values[i]);
        r.append(f);
    }
    return r;
}

TEST(RowTokens, ExpandWithFormatsBooleansAndMissingColumns)
{
    const QSqlRecord r = importRow({"Name", "Born", "Active", "Odd"}, {"Anna  ", "2024-05-01", true, "{x}"});
    // Traced as expected: "{name}" finds "Name" whatever its case and drops the trailing spaces,
    // the date format removes the dashes, true gives "1", the missing "{Gone}" gives nothing, and
    // the braces inside the value "{x}" come out as "[x]".
    EXPECT_EQ(ExpandRowTokens("{name} {Born:1,0&-,} {Active} {Gone}|{Odd}", r), "Anna 20240501 1 |[x]");
    // The "[DB]2" suffix is expected to keep the first two characters, "An" of "Anna".
    EXPECT_EQ(ExpandRowTokens("{Name[DB]2}", r), "An");
    // Braces that do not pair up are left exactly as typed.
    EXPECT_EQ(ExpandRowTokens("a} {Name", r), "a} {Name");
}

// The record spells the columns differently from the mappings, so each case also checks that the
// names come back as the record spells them and in its order, not in the mapping's.
TEST(RowTokens, FormulasNameTheColumnsTheImportReads)
{
    const QSqlRecord r =
        importRow({"Nr", "Namn", "Foto", "Datum", "Sign", "Ort"},
                  {"1", "Anna", QByteArray("\xff\xd8"), "2024-05-01", QByteArray("s"), "Umeå"});
    struct Case
    {
        const char *mapping;
        QStringList columns; // as the record spells them, in its order
    };
    const std::vector<Case> cases = {
        {"Field1={namn} {NR}", {"Nr", "Namn"}},
        {"ValidTo={Datum:1,0&-,}\tField2=x{Ort[DB]2}y", {"Datum", "Ort"}},
        // A picture formula is a column name with or without braces and "[DB]".
        {"Photo=Foto[DB]\tSignature={sign}", {"Foto", "Sign"}},
        {"Photo= {Foto} [DB] ", {"Foto"}},
        // A picture path names the columns of its tokens.
        {"Photo=/bilder/{Nr}.jpg", {"Nr"}},
        // A note or the key are formulas like any other; a missing column is no column.
        {"NotesPerson={Ort}\tClientNumber=K{Saknas}", {"Ort"}},
        {"Field1=fast text\tField2={", {}},
    };
    // The mapping is streamed into the failure message so a broken case can be told apart from the
    // others.
    for (const Case &c : cases)
        EXPECT_EQ(NamedSourceColumns(c.mapping, r), c.columns) << c.mapping;
}

// The expected paths show the folder rule: number 7 sits in 7/0 as 07, and 1234 sits in 4/3, the
// last digit first and then the one before it.
TEST(RowTokens, PictureFilesAreFoundInNumberedFolders)
{
    vantix::test::TempDir dir;
    QDir(dir.path()).mkpath("7/0");
    QDir(dir.path()).mkpath("4/3");
    dir.write("7/0/07.jpg", "x");
    dir.write("4/3/1234.jpg", "x");
    dir.write("4/3/s1234.jpg", "x");
    dir.write("plain.png", "x");
    EXPECT_EQ(ResolvePictureFile(dir.path() + "/7.jpg", false), dir.path() + "/7/0/07.jpg");
    // A backslash separator and a missing extension are both accepted and still resolve to the
    // numbered folder.
    EXPECT_EQ(ResolvePictureFile(dir.path() + "\\7", false), dir.path() + "/7/0/07.jpg");
    EXPECT_EQ(ResolvePictureFile(dir.path() + "/1234", false), dir.path() + "/4/3/1234.jpg");
    EXPECT_EQ(ResolvePictureFile(dir.path() + "/s1234.jpg", true), dir.path() + "/4/3/s1234.jpg");
    // An "s" prefixed name is found in the numbered folder only when the second argument is true;
    // otherwise nothing is returned.
    EXPECT_EQ(ResolvePictureFile(dir.path() + "/s1234.jpg", false), "");
    // A file that exists where it is named is returned as it stands.
    EXPECT_EQ(ResolvePictureFile(dir.path() + "/plain.png", false), dir.path() + "/plain.png");
    // No file and no numbered folder for 8: the empty string.
    EXPECT_EQ(ResolvePictureFile(dir.path() + "/8.jpg", false), "");
}

// Each instance opens its own target database on one engine and always reads from the SQLite
// source, so the source rows are the same for both engines.
class ImportRuns : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        // With no such engine available, c stays null; every test starts with
        // SKIP_WITHOUT_DATABASE, so none of them reaches it.
        if (!db->skipReason().isEmpty())
            return;
        c = db->open();
        QString error;
        ASSERT_TRUE(EnsureCardSchema(*c, &error)) << error.toStdString();
        // The source: a table in another database file, with a picture column.
        source = sourceDb.open();
        Exec(*source,
             "CREATE TABLE people (nr TEXT, first TEXT, last TEXT, pic BLOB, note TEXT, status TEXT)");
        // The picture is JPEG-encoded in memory and kept in jpeg, so the append test can compare
        // the stored bytes with exactly these.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        Exec(*source, "INSERT INTO people VALUES ('C1', 'Anna', 'Berg', ?, 'note 1', '1')", {jpeg});
        Exec(*source, "INSERT INTO people VALUES ('C2', 'Bo', 'Ek', NULL, '', '2')");
        Exec(*source, "INSERT INTO people VALUES ('C3', 'Cia', 'Ås', NULL, 'n3', 'x')");
        // C4's first name is 150 characters; with "{first} {last}" and an empty last name it makes
        // 151, past Field1's 100.
        Exec(*source, "INSERT INTO people VALUES ('C4', ?, '', NULL, NULL, NULL)", {QString(150, 'L')});
    }
    // Returned on the heap so each test can hold the running query while the import steps through
    // it.
    std::unique_ptr<QSqlQuery> select(const QString &sql = "SELECT * FROM people ORDER BY nr")
    {
        auto q = std::make_unique<QSqlQuery>(source->database());
        EXPECT_TRUE(q->exec(sql));
        return q;
    }
    // Renders each row as its column texts joined by "|", with NULL written out so a null and an
    // empty text can be told apart.
    QStringList values(const QString &sql)
    {
        QStringList out;
        QSqlQuery q(c->database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << (q.value(i).isNull() ? QString("NULL") : q.value(i).toString());
            out << cols.join('|');
        }
        return out;
    }
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<DbConnection> c;
    TestDatabase sourceDb{Engine::Sqlite};
    std::unique_ptr<DbConnection> source;
    QByteArray jpeg;
};

// PersonID 41 is taken first so the test shows new persons numbered after it, 42 to 44.
TEST_P(ImportRuns, AppendGivesEachRowANewPersonAndCountsFailures)
{
    SKIP_WITHOUT_DATABASE(*db);
    Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"Field1\") VALUES (41, 'old')");
    const QString mapping =
        "ClientNumber={nr}\tField1={first} {last}\tStatus={status}\tPhoto={pic}\tNotesPerson={note}";
    auto q = select();
    ScriptedMessages messages;
    // With no key column, every row is appended as a new card.
    const ImportResult r = ImportRowsIntoData(mapping, *q, {}, {}, *c, DirectImportServices(*c));
    EXPECT_EQ(r.processed, 4);
    // A name too long for its column is refused with its row on every
    // engine (SQLite would keep it, and the editor then refuse the card);
    // the status "x" does not fit the numeric column and is left out.
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.imported, 3);
    ASSERT_EQ(messages.shown().size(), 1u);
    const QString report = messages.lastText();
    // The refused value is cut to 40 characters plus "..." while the count still gives its full
    // 151.
    EXPECT_TRUE(report.contains("Rad 4: Värdet \"" + QString(40, 'L') + "...\" kan inte sparas i fältet "
                                "\"Field1\": det har 151 tecken och fältet rymmer 100."))
        << report.toStdString();
    EXPECT_FALSE(report.contains(QString(41, 'L'))) << "the value is cut in the message";
    // C3's status "x" leaves Status NULL but its card is kept; C4 has no card at all.
    const QStringList expected = {"41|old|NULL|NULL", "42|Anna Berg|C1|1", "43|Bo Ek|C2|2", "44|Cia Ås|C3|NULL"};
    EXPECT_EQ(values("SELECT \"PersonID\", \"Field1\", \"ClientNumber\", \"Status\" FROM \"Data\" ORDER BY "
                     "\"PersonID\""),
              expected);
    QSqlQuery images(c->database());
    ASSERT_TRUE(images.exec("SELECT \"PersonID\", \"Photo\" FROM \"Images\""));
    ASSERT_TRUE(images.next());
    EXPECT_EQ(images.value(0).toInt(), 42);
    EXPECT_EQ(images.value(1).toByteArray(), jpeg);
    EXPECT_FALSE(images.next());
    // Only the non-empty notes make rows: C2's empty note and the refused C4 give none.
    EXPECT_EQ(values("SELECT \"ID\", \"Data\" FROM \"Notes\" WHERE \"NoteType\" = 1 ORDER BY \"ID\""),
              QStringList({"42|note 1", "44|n3"}));
}

// Card 5 is keyed C2 and card 6 has a key no source row carries, so one card is matched and one
// must stay as it is.
TEST_P(ImportRuns, UpdateTouchesOnlyTheListedColumnsAndRefusesHostileKeys)
{
    SKIP_WITHOUT_DATABASE(*db);
    Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"ClientNumber\", \"Field1\", \"Field2\", \"Status\") "
             "VALUES (5, 'C2', 'a', 'b', 1)");
    Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"ClientNumber\", \"Field1\", \"Status\") VALUES (6, 'Z', "
             "'z', 7)");
    auto q = select();
    ScriptedMessages messages;
    // The key is named in lower case and still finds ClientNumber; Field2 is the one column
    // rewritten on matched cards.
    const ImportResult r = ImportRowsIntoData("ClientNumber={nr}\tField1={first}\tField2={last}", *q,
                                              "clientnumber", "Field2", *c, DirectImportServices(*c));
    EXPECT_EQ(r.processed, 4);
    EXPECT_EQ(r.failed, 1) << "the overlong name, on every engine";
    // Card 5 keeps Field1 "a" and takes only Field2 "Ek"; the unmatched keys C1 and C3 become new
    // cards 7 and 8 with every mapped field.
    EXPECT_EQ(values("SELECT \"PersonID\", \"ClientNumber\", \"Field1\", \"Field2\" FROM \"Data\" WHERE "
                     "\"PersonID\" < 9 ORDER BY \"PersonID\""),
              QStringList({"5|C2|a|Ek", "6|Z|z|NULL", "7|C1|Anna|Berg", "8|C3|Cia|Ås"}));

    // A numeric key column: a key that is no number is refused, never pasted.
    Exec(*source, "CREATE TABLE hostile (k TEXT, f TEXT)");
    // Ordered by f, the text key "1 OR 1=1" comes first and is refused; "7" then matches card 6,
    // whose Status is 7.
    Exec(*source, "INSERT INTO hostile VALUES ('1 OR 1=1', 'hacked'), ('7', 'seven')");
    auto h = select("SELECT * FROM hostile ORDER BY f");
    const ImportResult r2 =
        ImportRowsIntoData("Status={k}\tField1={f}", *h, "Status", {}, *c, DirectImportServices(*c));
    EXPECT_EQ(r2.processed, 2);
    EXPECT_EQ(r2.failed, 1);
    EXPECT_EQ(r2.imported, 1);
    EXPECT_TRUE(messages.lastText().contains("1 misslyckades"));
    // No card took "hacked", so the text key was neither run as SQL nor stored.
    EXPECT_EQ(values("SELECT \"Field1\" FROM \"Data\" WHERE \"Field1\" = 'hacked'"), QStringList());
    EXPECT_EQ(values("SELECT \"PersonID\", \"Field1\" FROM \"Data\" WHERE \"Status\" = 7"),
              QStringList({"6|seven"}));
    // An unknown key column is refused before anything happens.
    auto again = select();
    // processed stays 0: the unknown key column is rejected before any row is read.
    EXPECT_EQ(
        ImportRowsIntoData("Field1={first}", *again, "Nope", {}, *c, DirectImportServices(*c)).processed, 0);
}

// Texts the target cannot hold as they are: the row is refused and named,
// nothing of it is stored cut or altered.
TEST_P(ImportRuns, SourceTextsTheTargetCannotHoldRefuseTheirRow)
{
    // Only the NUL cases differ by engine, so the expected refusals follow the engine in use.
    SKIP_WITHOUT_DATABASE(*db);
    const bool postgres = GetParam() == Engine::PostgreSql;
    Exec(*source, "CREATE TABLE texts (nr INTEGER, name TEXT, note TEXT)");
    const QString nul = QStringLiteral("A") + QChar(0) + QStringLiteral("B");
    Exec(*source, "INSERT INTO texts VALUES (1, 'Hel', 'ok')");
    Exec(*source, "INSERT INTO texts VALUES (2, ?, 'ok')", {nul});
    // The source file holds bytes that are not UTF-8 (a Latin-1 "Å" and 0xFF).
    Exec(*source, "INSERT INTO texts VALUES (3, CAST(X'C56E67FF' AS TEXT), 'ok')");
    Exec(*source, "INSERT INTO texts VALUES (4, 'Fyra', ?)", {nul});
    Exec(*source, "INSERT INTO texts VALUES (5, 'Fem', CAST(X'6E6FFF7465' AS TEXT))");
    struct Case
    {
        int row;
        bool refused;
        const char *reason;
    };
    // Each reason is only a start of the report line, matched with contains, because every refused
    // row shows in one report.
    const Case cases[] = {
        {1, false, ""},
        {2, postgres, "Rad 2: Värdet \"A\\0B\" kan inte sparas i fältet \"Field1\": det innehåller ett NUL-tecken"},
        {3, true, "Rad 3: Värdet \"\xEF\xBF\xBDng\xEF\xBF\xBD\" kan inte sparas i fältet \"Field1\": källan innehåller byte"},
        {4, postgres, "Rad 4: Värdet \"A\\0B\" kan inte sparas i fältet \"NotesPerson\": det innehåller ett NUL-tecken"},
        {5, true, "Rad 5: Värdet \"no\xEF\xBF\xBDte\" kan inte sparas i fältet \"NotesPerson\": källan"},
    };
    auto q = select("SELECT * FROM texts ORDER BY nr");
    ScriptedMessages messages;
    const ImportResult r =
        ImportRowsIntoData("ClientNumber={nr}\tField1={name}\tNotesPerson={note}", *q, {}, {}, *c,
                           DirectImportServices(*c));
    EXPECT_EQ(r.processed, 5);
    int refused = 0;
    for (const Case &k : cases) {
        // The row number is looked up as the client number the mapping stored for it.
        const QStringList stored =
            values(QString("SELECT \"Field1\" FROM \"Data\" WHERE \"ClientNumber\" = '%1'").arg(k.row));
        EXPECT_EQ(stored.size(), k.refused ? 0 : 1) << "row " << k.row;
        if (k.refused) {
            ++refused;
            EXPECT_TRUE(messages.lastText().contains(QString::fromUtf8(k.reason)))
                << k.row << ": " << messages.lastText().toStdString();
        }
    }
    // Every refused row counts as failed, and every other row as imported: 5 minus the refusals.
    EXPECT_EQ(r.failed, refused);
    EXPECT_EQ(r.imported, 5 - refused);
    // On SQLite the two NUL rows were kept, so both the card field and the person note are checked
    // to hold the text unchanged.
    if (!postgres) {
        // SQLite holds a NUL inside a text: stored and read back whole.
        EXPECT_EQ(values("SELECT \"Field1\" FROM \"Data\" WHERE \"ClientNumber\" = '2'"), QStringList({nul}));
        EXPECT_EQ(values("SELECT \"Data\" FROM \"Notes\" WHERE \"NoteType\" = 1 AND \"ID\" = (SELECT "
                         "\"PersonID\" FROM \"Data\" WHERE \"ClientNumber\" = '4')"),
                  QStringList({nul}));
    }
}

TEST_P(ImportRuns, CancelKeepsTheRowsDoneAndSaysSo)
{
    SKIP_WITHOUT_DATABASE(*db);
    // The direct services are copied and their person-id allocation wrapped, so the test can act
    // in the middle of the import.
    ImportServices services = DirectImportServices(*c);
    const auto allocate = services.allocatePersonId;
    int calls = 0;
    services.allocatePersonId = [&] {
        // The user presses Cancel while the second row is read.
        if (++calls == 2)
            ProgressAborted = true;
        return allocate();
    };
    auto q = select();
    ScriptedMessages messages;
    const ImportResult r = ImportRowsIntoData("Field1={first}", *q, {}, {}, *c, services);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.failed, 0);
    EXPECT_TRUE(messages.lastText().contains("Importen avbröts"));
    EXPECT_EQ(values("SELECT \"Field1\" FROM \"Data\" ORDER BY \"PersonID\""), QStringList({"Anna", "Bo"}));
    // ProgressAborted is a global; left set, it would cancel the next import run in this process.
    ProgressAborted = false;
}

// The progress window counts to the source's rows as counted before the
// import (no second pass over them), with the program's own Cancel; a source
// of unknown length counts its rows alone, never "/0".
TEST_P(ImportRuns, TheProgressWindowCountsToTheSourceRowsWithItsOwnCancel)
{
    SKIP_WITHOUT_DATABASE(*db);
    // A known count of 4 sets the bar maximum to 4 and shows "3/4" at the third row; an unknown
    // count (-1) leaves the maximum 0 and shows "3" alone.
    const struct
    {
        qint64 sourceRows;
        int maximum;
        QString third; // the count while the third row is stored
    } cases[] = {{4, 4, "3/4"}, {-1, 0, "3"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.sourceRows);
        ImportServices services = DirectImportServices(*c);
        const auto allocate = services.allocatePersonId;
        int calls = 0;
        QString count;
        QString cancel;
        int maximum = -1;
        bool shown = false;
        services.allocatePersonId = [&] {
            // The window is read at the third allocation; if no window exists then, nothing is
            // recorded and the "shown" expectation fails.
            if (++calls == 3 && dlgProgress()) {
                count = dlgProgress()->lStat->text();
                cancel = dlgProgress()->btAbort->text();
                maximum = dlgProgress()->ProgressBar1->maximum();
                shown = dlgProgress()->isVisible() && dlgProgress()->btAbort->isVisible();
            }
            return allocate();
        };
        auto q = select();
        ScriptedMessages messages;
        // The seventh argument hands in the source row count taken beforehand.
        EXPECT_EQ(ImportRowsIntoData("Field1={first}", *q, {}, {}, *c, services, k.sourceRows).processed, 4);
        EXPECT_TRUE(shown);
        EXPECT_EQ(count, k.third);
        EXPECT_EQ(maximum, k.maximum);
        EXPECT_EQ(cancel, "Avbryt");
    }
}

// The Signature formula builds a file path from the row, so C1's "{first}" names Anna.png.
TEST_P(ImportRuns, PictureFilesFromAFormula)
{
    SKIP_WITHOUT_DATABASE(*db);
    vantix::test::TempDir pictures;
    QDir(pictures.path()).mkpath("1/C");
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(pictures.path() + "/Anna.png"));
    auto q = select("SELECT * FROM people WHERE nr = 'C1'");
    ScriptedMessages messages;
    const ImportResult r =
        ImportRowsIntoData(QString("Field1={first}\tSignature=%1/{first}.png").arg(pictures.path()), *q, {},
                           {}, *c, DirectImportServices(*c));
    EXPECT_EQ(r.imported, 1);
    QSqlQuery s(c->database());
    ASSERT_TRUE(s.exec("SELECT \"Signature\" FROM \"Images\""));
    ASSERT_TRUE(s.next());
    QImage stored;
    // The PNG file is expected to be stored as JPEG, at its own size.
    EXPECT_TRUE(stored.loadFromData(s.value(0).toByteArray(), "JPG"));
    EXPECT_EQ(stored.size(), QSize(20, 20));
}

// Adds four known cards: 1 "abc" and 2 "ABC" with Status 1, 3 "a_c 50%" with Status 2, and 4 with
// Field1 NULL and Status 1.
class ReplaceRuns : public ImportRuns
{
protected:
    void fill()
    {
        Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"Field1\", \"Field2\", \"Status\") VALUES (1, 'abc', "
                 "'x', 1)");
        Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"Field1\", \"Field2\", \"Status\") VALUES (2, 'ABC', "
                 "NULL, 1)");
        Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"Field1\", \"Field2\", \"Status\") VALUES (3, 'a_c "
                 "50%', 'y', 2)");
        Exec(*c, "INSERT INTO \"Data\" (\"PersonID\", \"Field1\", \"Field2\", \"Status\") VALUES (4, NULL, "
                 "'z', 1)");
    }
    QStringList field1() { return values("SELECT \"Field1\" FROM \"Data\" ORDER BY \"PersonID\""); }
};

TEST_P(ReplaceRuns, StatementModeBindsAndRespectsTheList)
{
    SKIP_WITHOUT_DATABASE(*db);
    fill();
    ScriptedMessages messages;
    ReplaceRequest r;
    r.column = "Field1";
    r.search = "%";
    r.replacement = "X";
    // The restriction binds Status 1 as a parameter, so only cards 1, 2 and 4 qualify; the NULL
    // Field1 of card 4 is matched by "%" and replaced too.
    r.restriction = SqlFragment{"\"Status\" = ?", {1}, {}};
    EXPECT_EQ(ReplaceFieldValues(r, *c), 3);
    EXPECT_EQ(field1(), QStringList({"X", "X", "a_c 50%", "X"}));

    // A contains-search takes "_" and "%" literally; the whole value is replaced.
    r = {};
    r.column = "Field1";
    r.search = "_c 5";
    r.replacement = "Y";
    EXPECT_EQ(ReplaceFieldValues(r, *c), 1);
    EXPECT_EQ(field1(), QStringList({"X", "X", "Y", "X"}));

    // A formula: names checked, literals bound, a NULL field reads as empty.
    r = {};
    r.column = "Field1";
    r.search = "%";
    // Second is the caption for Field2; the quote and dashes are expected as stored text, and card
    // 2's NULL Field2 gives "A'; --X".
    r.replacement = "A{Second}'; --{Field1}";
    r.fieldCaptions = "Field2=Second";
    EXPECT_EQ(ReplaceFieldValues(r, *c), 4);
    EXPECT_EQ(field1(), QStringList({"Ax'; --X", "A'; --X", "Ay'; --Y", "Az'; --X"}));
    r.replacement = "{Field1} {Nope}";
    // One unknown name in the formula stops the whole replace with a message.
    EXPECT_EQ(ReplaceFieldValues(r, *c), 0);
    EXPECT_EQ(messages.lastText(), "Kolumnen Nope finns inte.");

    // A numeric column takes only a number.
    r = {};
    r.column = "Status";
    r.search = "%";
    r.replacement = "1; DELETE FROM \"Data\"";
    // A text with SQL in it for the numeric Status changes nothing.
    EXPECT_EQ(ReplaceFieldValues(r, *c), 0);
    r.replacement = "9";
    r.search = "2";
    r.wholeValue = true;
    // The whole-value search "2" hits only card 3.
    EXPECT_EQ(ReplaceFieldValues(r, *c), 1);
    EXPECT_EQ(values("SELECT \"PersonID\" FROM \"Data\" WHERE \"Status\" = 9"), QStringList({"3"}));
}

TEST_P(ReplaceRuns, WholeValueAndRowMode)
{
    SKIP_WITHOUT_DATABASE(*db);
    fill();
    ScriptedMessages messages;
    ReplaceRequest r;
    r.column = "Field1";
    r.search = "abc";
    r.replacement = "q";
    r.wholeValue = true;
    r.matchCase = true;
    // With exact case only card 1's "abc" is whole-value equal.
    EXPECT_EQ(ReplaceFieldValues(r, *c), 1);
    EXPECT_EQ(field1(), QStringList({"q", "ABC", "a_c 50%", "NULL"}));
    // Ignoring case it selects ABC; row by row the exact-case replacement
    // leaves it, so no row is changed.
    r.search = "abc";
    r.matchCase = false;
    r.rowByRow = true;
    EXPECT_EQ(ReplaceFieldValues(r, *c), 0);
    EXPECT_EQ(field1(), QStringList({"q", "ABC", "a_c 50%", "NULL"}));
    // Row mode replaces only the matched part; formatted tokens force it.
    r = {};
    r.column = "Field1";
    r.search = "50";
    r.replacement = "{Field2:1,1}{PersonID}";
    // Only card 3 contains "50"; for it the formula gives "y3" (its Field2 and PersonID), which
    // replaces just those two characters.
    EXPECT_EQ(ReplaceFieldValues(r, *c), 1);
    EXPECT_EQ(field1(), QStringList({"q", "ABC", "a_c y3%", "NULL"}));
    // Empty search: the empty values.
    r = {};
    r.column = "Field1";
    r.search = "";
    r.replacement = "e";
    // An empty search picks only card 4, whose Field1 is NULL.
    EXPECT_EQ(ReplaceFieldValues(r, *c), 1);
    EXPECT_EQ(field1(), QStringList({"q", "ABC", "a_c y3%", "e"}));
}

TEST_P(ReplaceRuns, ValuesLongerThanTheColumnAreRefusedInEveryMode)
{
    SKIP_WITHOUT_DATABASE(*db);
    fill();
    ScriptedMessages messages;
    const QStringList before = field1();
    // One statement, a fixed text: refused before the statement.
    ReplaceRequest r;
    r.column = "Field1";
    r.search = "%";
    // 101 characters is one more than Field1 holds.
    r.replacement = QString(101, 'y');
    EXPECT_EQ(ReplaceFieldValues(r, *c), 0);
    EXPECT_TRUE(messages.lastText().contains("det har 101 tecken och fältet rymmer 100"))
        << messages.lastText().toStdString();
    EXPECT_LT(messages.lastText().size(), 200);
    EXPECT_EQ(field1(), before);

    // One statement, a formula: the rows it would make too long are named
    // and nothing changes (Field2 is NULL, so empty, for the second card).
    r.replacement = QString(100, 'y') + "{Field2}";
    EXPECT_EQ(ReplaceFieldValues(r, *c), 0);
    const QStringList cards =
        values("SELECT \"CardID\" FROM \"Data\" WHERE \"Field2\" IS NOT NULL ORDER BY \"CardID\"");
    EXPECT_TRUE(messages.lastText().contains(QString("för 3 kort (CardID %1); inget ändrades").arg(cards.join(", "))))
        << messages.lastText().toStdString();
    EXPECT_EQ(field1(), before);

    // Row by row: the rows that fit change, the others are named and not counted.
    r.rowByRow = true;
    // Row by row only card 2 fits and is counted; the other three are named in the report.
    EXPECT_EQ(ReplaceFieldValues(r, *c), 1);
    EXPECT_TRUE(messages.lastText().startsWith("3 rader kunde inte ändras.")) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.lastText().contains(QString("CardID %1: Värdet").arg(cards.front())));
    EXPECT_EQ(field1(), QStringList({"abc", QString(100, 'y'), "a_c 50%", "NULL"}));
}

// Both suites run once per engine, and EngineName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Engines, ImportRuns, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, ReplaceRuns, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         vantix::test::EngineName);

} // namespace

/*
 * Tests of the permit import run on each database engine, with the files it reads, the cards it
 * stores and the messages it shows. The fixture writes text and XML files into an Import folder
 * under a temporary project. It runs ImportPermitFileList, ImportPermitRecord or the dialog
 * through ImportPermitFiles. It then reads the Data table back as "|"-joined rows and checks which
 * files stayed, went to Done or Failed, or were cut to what was not imported. Scripted answers
 * decide whether a file with failures is moved, and the chooser in NewCardRules answers the person
 * question from choiceAnswer. Lock tests hold a second connection's lock while a ShortLockWait
 * bounds the run's wait, and release it once the run returns.
 */
#include "exchange/permit_import/permit_import_dialog.h"
#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_run.h"
#include "exchange/permit_import/web_service_plugin.h"
#include "foundation/system/client_info.h"
#include "foundation/text/ansi_codec.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"
#include "tests/database/card_db_fixture.h"
#include "tests/database/modal_runner.h"
#include "database/cards/card_numbers.h"
#include "database/cards/person_match_dialog.h"
#include "database/cards/person_matching.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"

#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTableView>
#include <QSqlQuery>

using namespace vantix::exchange;
using vantix::IdNo;
using vantix::IdYes;

namespace {

// Fixture on top of the card database test: it holds the import folder, the card rules handed to
// each run, the person IDs the chooser was offered, and the second connection and waits used to
// stage another workstation's lock.
class PermitImportRunTest : public vantix::test::CardDbTest
{
protected:
    void SetUp() override
    {
        // The base class can skip the test (an engine not at hand) or fail fatally; then no folder
        // or rules are set up and the test body must not rely on them.
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        importDir = project.path() + QStringLiteral("/Import/");
        QDir().mkpath(importDir);
        // Persons are matched on ClientName, Field1 is required, and new cards need a card number;
        // the Status tests further down depend on exactly these three rules.
        rules.personCheck.fields = QStringLiteral("ClientName");
        rules.fieldProperties = {QStringLiteral("Field1=Required=1")};
        rules.cardNumbers.required = true;
        // Each call appends the offered IDs to asked, so a test can count questions and see which
        // persons matched; with choiceAnswer at -2 the record is cancelled and counted as skipped,
        // at -1 it gets a new person, and at 50 it joins person 50.
        rules.chooser = [this](const QString &ids, qint64 &choice) {
            asked << ids;
            if (choiceAnswer < -1)
                return false; // Cancel
            choice = choiceAnswer;
            return true;
        };
    }
    void TearDown() override
    {
        // The settings, the import context and the web service plugin are process-wide, so they
        // are cleared here so that one test's folder, rules provider or plugin does not carry over
        // into the next.
        CurrentPermitImportSettings() = {};
        PermitImport() = {};
        ResetWebServicePlugin();
    }

    // Builds the parse settings string the run expects from a settings object that holds only the
    // folder and the delimiter, for the project "Demo"; "Semi" matches the ';' between items in
    // the test files.
    QString parse(const QString &delimiter = QStringLiteral("Semi"))
    {
        PermitImportSettings s;
        s.directory = importDir;
        s.fieldDelimiter = delimiter;
        return GetImportParseSettings(s, QStringLiteral("Demo"));
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        // Creating the parent first lets a name such as "Done/apps.txt" be written before the run
        // has made that folder.
        QDir().mkpath(QFileInfo(importDir + name).absolutePath());
        QFile file(importDir + name);
        // EXPECT rather than ASSERT: a file that cannot be opened is reported and the test goes
        // on, then fails on the file's contents.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    ImportRunResult run(const QStringList &files)
    {
        // Names are relative to importDir, and the current rules are passed by reference, so a
        // test that changes rules or its chooser between runs affects the next run.
        return ImportPermitFileList(files, importDir, parse(), *c, rules);
    }
    // "name|PersonID|Status|CardNumber|Field1" of every card, by CardID.
    QStringList cards()
    {
        QSqlQuery q(c->database());
        // Ordered by CardID so rows come back in the order the cards were stored; a NULL column
        // reads as an empty string, which is what the CardNumber and Field1 checks compare
        // against.
        q.exec(QStringLiteral("SELECT \"ClientName\", \"PersonID\", \"Status\", \"CardNumber\", \"Field1\" FROM "
                              "\"Data\" ORDER BY \"CardID\""));
        QStringList rows;
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString()}
                        .join(QLatin1Char('|'));
        return rows;
    }
    bool exists(const QString &relative) { return QFileInfo::exists(importDir + relative); }
    QByteArray bytesOf(const QString &relative)
    {
        QFile file(importDir + relative);
        // A file that cannot be opened gives "(none)" rather than empty bytes, so a missing file
        // never equals an expected empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    QStringList told()
    {
        // Collects the texts of every message shown so far through the fixture's messages, in
        // order, for comparing the whole conversation at once.
        QStringList texts;
        for (const auto &m : messages.shown())
            texts << m.text;
        return texts;
    }

    // While the person question of the next modal run is open another
    // workstation takes what a new card needs (the SQLite file's write
    // lock; on PostgreSQL the cards' numbers and the persons' counter),
    // then the question's "OK" ("Ny kund") is clicked: the application
    // asked about stops the run after one lock wait.
    void lockAtTheQuestion(const std::function<void()> &alsoThen = {})
    {
        // A second connection to the same database plays the other workstation; it is kept in the
        // member so releaseTheLock can end what it holds after the run.
        other = db.open();
        ASSERT_TRUE(other);
        // Bounds the run's connection to kWait milliseconds of waiting for a lock, so the stop
        // comes quickly and its message can be matched with LockWaitText(kWait).
        lockWait.emplace(*c, kWait);
        // Looked for from a timer while the run waits in the question;
        // given up after ten seconds.
        auto poll = std::make_shared<std::function<void(int)>>();
        *poll = [this, alsoThen, poll](int left) {
            // The run shows the person question as a modal dialog; until it is the active modal
            // widget the poll retries every 5 ms.
            auto *dialog = dynamic_cast<vantix::database::TdlgNewPersonMatch *>(QApplication::activeModalWidget());
            if (!dialog) {
                if (left > 0)
                    QTimer::singleShot(5, [poll, left] { (*poll)(left - 1); });
                return;
            }
            // SQLite has one write lock per file, taken by BEGIN IMMEDIATE; on PostgreSQL a
            // transaction that draws the next card number and person ID holds what a new card
            // would need.
            if (GetParam() == vantix::test::Engine::Sqlite) {
                vantix::test::Exec(*other, "BEGIN IMMEDIATE");
            } else {
                held.emplace(*other);
                EXPECT_FALSE(vantix::database::NextCardNumber(*other, true).isEmpty());
                EXPECT_GT(vantix::database::NextPersonID(*other), 0);
            }
            // Runs after the lock is taken but before the click, so a test can change the folder
            // (as the full-disk test does) while the run is paused.
            if (alsoThen)
                alsoThen();
            // Clicking the visible "OK" asks for a new person, so the run goes on to store a card
            // and meets the lock.
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->isVisible() && button->text() == QStringLiteral("OK"))
                    QTest::mouseClick(button, Qt::LeftButton);
        };
        // 2000 tries at 5 ms each gives up after about ten seconds if the question never appears.
        QTimer::singleShot(0, [poll] { (*poll)(2000); });
    }
    void releaseTheLock()
    {
        // The wait bound is dropped before the lock is released, mirroring the order used in the
        // tests that stage the lock inline.
        lockWait.reset();
        // On PostgreSQL ending the scope releases the transaction; on SQLite the immediate
        // transaction is rolled back on the other connection.
        if (held)
            held.reset();
        else if (other)
            vantix::test::Exec(*other, "ROLLBACK");
    }
    // The lock wait in milliseconds used by lockAtTheQuestion and in the expected messages.
    static constexpr int kWait = 400;
    // The other workstation's connection; empty until a lock is staged.
    std::unique_ptr<vantix::database::DbConnection> other;
    // Engaged only on PostgreSQL, where the transaction scope holds the taken numbers.
    std::optional<vantix::database::TransactionScope> held;
    std::optional<vantix::database::ShortLockWait> lockWait;

    vantix::test::TempDir project;
    QString importDir;
    // Passed to each run and each ImportPermitRecord call; SetUp fills it and tests adjust it.
    NewCardRules rules;
    QStringList asked;
    qint64 choiceAnswer = -1; // -1 new person; below -1 cancels
};

TEST_P(PermitImportRunTest, AFileWhoseRecordsAllImportMovesToDoneReplacingTheOldOne)
{
    // An older file of the same name already in Done must be replaced, which the check on its
    // first bytes below confirms.
    write(QStringLiteral("Done/apps.txt"), "old");
    write(QStringLiteral("apps.txt"), "ClientName=Ann;Field1=A\r\nClientName=Bo;Field1=B\r\nClientName=Cid;Field1=C\r\n");
    const ImportRunResult result = run({QStringLiteral("apps.txt")});
    EXPECT_FALSE(result.anyFailed);
    EXPECT_EQ(result.imported, 3);
    // All three records are counted in one closing summary.
    EXPECT_EQ(messages.lastText(), QStringLiteral("3 tillstånd har importerats."));
    EXPECT_FALSE(exists(QStringLiteral("apps.txt")));
    QFile done(importDir + QStringLiteral("Done/apps.txt"));
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_TRUE(done.readAll().startsWith("ClientName=Ann"));
    const QStringList rows = cards();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Ann|"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("Cid|")));
    // Each a new person.
    EXPECT_NE(rows[0].section(QLatin1Char('|'), 1, 1), rows[1].section(QLatin1Char('|'), 1, 1));
}

TEST_P(PermitImportRunTest, AFailingRecordAsksAndNoKeepsTheFileWhereItIs)
{
    write(QStringLiteral("bad.txt"),
          "ClientName=Ann;Field1=A\r\nClientName=Bo;ValidTo=inget datum\r\nClientName=Cid;Field1=C\r\n");
    // The failed record prompts a yes/no question about moving the file; answering No keeps it in
    // the import folder.
    messages.answer(IdNo);
    const ImportRunResult result = run({QStringLiteral("bad.txt")});
    EXPECT_TRUE(result.anyFailed);
    // One question for the file and then the summary; "(2/3)" in the question is imported over
    // records read.
    ASSERT_EQ(messages.shown().size(), 2u);
    const QString question = messages.shown()[0].text;
    EXPECT_TRUE(question.startsWith(
        QStringLiteral("Misslyckades att importera alla tillstånd i filen \"bad.txt\" (2/3).\r\n\r\nError: ")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("Vill du flytta filen till")));
    EXPECT_EQ(messages.shown()[1].text, QStringLiteral("2 tillstånd har importerats."));
    EXPECT_TRUE(exists(QStringLiteral("bad.txt")));
    EXPECT_EQ(cards().size(), 2);
}

TEST_P(PermitImportRunTest, ABrokenXmlFileImportsNothingAndYesMovesItToFailed)
{
    // The second Person's ClientName is never closed, so the XML is malformed; the whole file is
    // refused before its well-formed first record is stored.
    write(QStringLiteral("broken.xml"),
          "<Root><Person><ClientName>Ann</ClientName></Person><Person><ClientName>Bo</Person></Root>");
    // Yes to the question moves the unread file into Failed.
    messages.answer(IdYes);
    const ImportRunResult result = run({QStringLiteral("broken.xml")});
    EXPECT_TRUE(result.anyFailed);
    EXPECT_EQ(result.imported, 0);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(QStringLiteral(
        "Filen \"broken.xml\" kunde inte läsas, och inget av den har importerats.\r\n\r\nfel xml")))
        << messages.shown()[0].text.toStdString();
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_FALSE(exists(QStringLiteral("broken.xml")));
    EXPECT_TRUE(exists(QStringLiteral("Failed/broken.xml")));
}

TEST_P(PermitImportRunTest, ACancelledPersonChoiceIsSkippedReportedAndTheFileStillGoesToDone)
{
    // An existing card with person 50 named "Ann" makes the lowercase "ann" match, so the chooser
    // is offered "50".
    addCard({{"PersonID", 50}, {"ClientName", "Ann"}, {"Status", 1}});
    // Below -1 the chooser returns false, which cancels the choice: that record is skipped, not
    // failed, so the file still goes to Done.
    choiceAnswer = -2;
    write(QStringLiteral("apps.txt"), "ClientName=ann;Field1=A\r\nClientName=Bo;Field1=B\r\n");
    const ImportRunResult result = run({QStringLiteral("apps.txt")});
    EXPECT_EQ(asked, QStringList{QStringLiteral("50")});
    EXPECT_EQ(result.imported, 1);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_FALSE(result.anyFailed);
    EXPECT_EQ(messages.lastText(), QStringLiteral("1 tillstånd har importerats.\r\n"
                                                  "1 tillstånd importerades inte eftersom valet av person avbröts."));
    EXPECT_TRUE(exists(QStringLiteral("Done/apps.txt")));
    const QStringList rows = cards();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("Bo|")));
}

TEST_P(PermitImportRunTest, AMatchingPersonGetsTheNewCardAsChosenOrAtOnceWithASingleMatchRule)
{
    addCard({{"PersonID", 50}, {"ClientName", "Ann"}, {"Status", 1}});
    choiceAnswer = 50;
    // The second argument says whether the record came from XML; records are tab-separated
    // name=value items. The chooser picks person 50, so this card joins that person.
    EXPECT_EQ(ImportPermitRecord(QStringLiteral("ClientName=ANN\tField1=X"), false, *c, rules).outcome,
              RecordOutcome::Imported);
    EXPECT_EQ(asked.size(), 1);
    // With type 1 the single match is taken without asking; asked stays at one.
    rules.personCheck.type = 1;
    EXPECT_EQ(ImportPermitRecord(QStringLiteral("ClientName=Ann\tField1=Y"), false, *c, rules).outcome,
              RecordOutcome::Imported);
    EXPECT_EQ(asked.size(), 1);
    const QStringList rows = cards();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].section(QLatin1Char('|'), 1, 1), QStringLiteral("50"));
    EXPECT_EQ(rows[2].section(QLatin1Char('|'), 1, 1), QStringLiteral("50"));
}

TEST_P(PermitImportRunTest, KeysAndUnknownItemsAreNotTakenAndOnlyXmlValuesAreDecoded)
{
    addCard({{"PersonID", 7}, {"ClientName", "Other"}, {"Status", 1}});
    const RecordImport text = ImportPermitRecord(
        QStringLiteral("PersonID=7\tCardID=1\tClientName=Text\tField1=a;b\tBogus=1"), false, *c, rules);
    ASSERT_EQ(text.outcome, RecordOutcome::Imported) << text.error.toStdString();
    // The stored card gets its own ID, not the CardID given in the record.
    EXPECT_NE(text.cardId, 1);
    const RecordImport xml = ImportPermitRecord(
        QStringLiteral("ClientName=Xml\tField1=rad 1") + QChar(0xFF) + QStringLiteral("rad 2;flik"), true, *c, rules);
    ASSERT_EQ(xml.outcome, RecordOutcome::Imported) << xml.error.toStdString();
    const QStringList rows = cards();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_NE(rows[1].section(QLatin1Char('|'), 1, 1), QStringLiteral("7"));
    EXPECT_EQ(rows[1].section(QLatin1Char('|'), 4), QStringLiteral("a;b"));
    EXPECT_EQ(rows[2].section(QLatin1Char('|'), 4), QStringLiteral("rad 1\r\nrad 2\tflik"));
}

// A value the column cannot hold as it is refuses the record on every
// engine, with the column and the value cut in the reason.
TEST_P(PermitImportRunTest, ValuesTheColumnCannotHoldRefuseTheRecord)
{
    // A NUL inside a value is refused only on PostgreSQL; on SQLite the same record is stored.
    const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
    struct Case
    {
        QString value;
        bool refused;
        const char *reason;
    } cases[] = {
        {QString(150, 'L'), true, "det har 150 tecken och fältet rymmer 100"},
        {QString(100, 'L'), false, ""},
        {QStringLiteral("A") + QChar(0) + QStringLiteral("B"), postgres, "NUL-tecken"},
        {QStringLiteral("A") + QChar(0xDC01), true, "ensamt surrogattecken"},
        {QStringLiteral("Kal") + QChar(QChar::ReplacementCharacter), true, "teckenkodning"},
    };
    // Each case counts the rows before and after, so a refused record must add no row at all.
    for (const Case &one : cases) {
        const int before = int(cards().size());
        const RecordImport result =
            ImportPermitRecord(QStringLiteral("ClientName=Namn\tField1=") + one.value, false, *c, rules);
        EXPECT_EQ(result.outcome, one.refused ? RecordOutcome::Failed : RecordOutcome::Imported)
            << one.reason << result.error.toStdString();
        EXPECT_EQ(int(cards().size()), before + (one.refused ? 0 : 1)) << one.reason;
        if (one.refused) {
            EXPECT_TRUE(result.error.contains(QStringLiteral("fältet \"Field1\""))) << result.error.toStdString();
            EXPECT_TRUE(result.error.contains(QString::fromUtf8(one.reason))) << result.error.toStdString();
            // The reason stays under 250 characters, so the value is cut in the message; a
            // 150-character value could not appear whole.
            EXPECT_LT(result.error.size(), 250);
        }
    }
}

TEST_P(PermitImportRunTest, StatusComesFromTheRecordOrFromTheRequiredColumnsAfterDefaults)
{
    struct Case
    {
        QString record;
        QString status;
        bool cardNumber;
    } cases[] = {
        {QStringLiteral("ClientName=Full\tField1=x"), QStringLiteral("2"), true},
        {QStringLiteral("ClientName=Lacking"), QStringLiteral("0"), true},
        {QStringLiteral("ClientName=Kept\tStatus=5"), QStringLiteral("5"), false},
    };
    for (const Case &one : cases) {
        const RecordImport result = ImportPermitRecord(one.record, false, *c, rules);
        ASSERT_EQ(result.outcome, RecordOutcome::Imported) << result.error.toStdString();
        // The last row is the card just stored, split into name, PersonID, Status, CardNumber and
        // Field1.
        const QStringList row = cards().last().split(QLatin1Char('|'));
        EXPECT_EQ(row[2], one.status) << one.record.toStdString();
        EXPECT_EQ(!row[3].isEmpty(), one.cardNumber) << one.record.toStdString();
    }
}

TEST_P(PermitImportRunTest, TheWebServicePluginFetchesAFileThatTheDialogImports)
{
    // Points the program folder at the exchange build folder for the duration of the test, so the
    // plugin can be found there.
    vantix::test::ProgramFolderGuard program(QStringLiteral(VANTIX_EXCHANGE_PROGRAM_DIR));
    vantix::test::TempDir logDir;
    const QString log = logDir.filePath(QStringLiteral("calls.log"));
    // The plugin is expected to log the call it received to this file, which is read back at the
    // end.
    qputenv("VANTIX_TEST_WS_LOG", log.toLocal8Bit());
    vantix::ClientInfo.Number = QStringLiteral("1234");
    CurrentPermitImportSettings().directory = importDir;
    CurrentPermitImportSettings().fieldDelimiter = QStringLiteral("Semi");
    // Sets the import context: the card, the project folder, the project name, and a provider that
    // hands the run the fixture's rules.
    PermitImport() = {&card, project.path(), QStringLiteral("Demo"), [this] { return rules; }};

    // The dialog opens modally; its OK button starts the import and the plugin's file is fetched
    // into the folder.
    vantix::test::OnNextModal([](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Importera ansökningar"));
        dialog->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    });
    EXPECT_TRUE(ImportPermitFiles(card));
    // The environment variable and the client number are cleared before the checks, so a failed
    // expectation cannot leave them set.
    qunsetenv("VANTIX_TEST_WS_LOG");
    vantix::ClientInfo.Number.clear();

    EXPECT_TRUE(WebServicePluginFound());
    EXPECT_TRUE(exists(QStringLiteral("Done/webservice.txt")));
    const QStringList rows = cards();
    ASSERT_EQ(rows.size(), 1);
    const QStringList row = rows[0].split(QLatin1Char('|'));
    EXPECT_EQ(row[0], QStringLiteral("Webb Wilma"));
    EXPECT_EQ(row[2], QStringLiteral("2"));
    // The card stored from the plugin's file has status 2 and Field1 "WEBB".
    EXPECT_EQ(row[4], QStringLiteral("WEBB"));
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QString sent = QString::fromUtf8(calls.readAll());
    // The call opens with "0|" and the import folder, followed by tab-separated items for the
    // delimiter, the field names setting, the project and the client.
    EXPECT_TRUE(sent.startsWith(QStringLiteral("0|ImportDir=") + importDir)) << sent.toStdString();
    for (const char *item : {"\tFieldDelimiter=Semi", "\tFieldNames=0", "\tProject=Demo", "\tClient=1234",
                             "\tApplication=", "\tExeName="})
        EXPECT_TRUE(sent.contains(QLatin1String(item))) << item;
}

TEST_P(PermitImportRunTest, AnEmptyImportFolderHasNothingToImport)
{
    CurrentPermitImportSettings().directory = importDir;
    // Only XML files are looked for, so the .txt file in the folder does not count and
    // ImportPermitFiles returns false.
    CurrentPermitImportSettings().fileType = QStringLiteral("xml");
    write(QStringLiteral("apps.txt"), "ClientName=Ann\r\n");
    PermitImport() = {&card, project.path(), QStringLiteral("Demo"), {}};
    EXPECT_FALSE(ImportPermitFiles(card));
    EXPECT_EQ(messages.lastText(), QStringLiteral("Det finns ingenting att importera"));
}

// Another workstation holds what a new card needs (the SQLite file's write
// lock; on PostgreSQL the cards' numbers and the persons' counter): the
// run waits one lock time, says so in the program's words, stores nothing
// and leaves the file where it was, asking nothing about moving it.
TEST_P(PermitImportRunTest, BesideAnotherWorkstationsLockTheRunWaitsOnceSaysSoAndKeepsTheFile)
{
    // Same value as the member kWait; LockWaitText(kWait) in the expected message must use the
    // same wait as the ShortLockWait below.
    constexpr int kWait = 400;
    write(QStringLiteral("apps.txt"), "ClientName=Ann;Field1=A\r\nClientName=Bo;Field1=B\r\nClientName=Cid;Field1=C\r\n");
    write(QStringLiteral("more.txt"), "ClientName=Dan;Field1=D\r\n");
    // The other workstation: a second connection that takes the lock before the run starts.
    const auto other = db.open();
    ASSERT_TRUE(other);
    std::optional<vantix::database::TransactionScope> held;
    if (GetParam() == vantix::test::Engine::Sqlite) {
        vantix::test::Exec(*other, "BEGIN IMMEDIATE");
    } else {
        held.emplace(*other);
        EXPECT_FALSE(vantix::database::NextCardNumber(*other, true).isEmpty());
        EXPECT_GT(vantix::database::NextPersonID(*other), 0);
    }
    // Bounds the run's wait to kWait milliseconds, so a stop caused by the lock comes after one
    // wait.
    std::optional<vantix::database::ShortLockWait> wait(std::in_place, *c, kWait);
    // The lock-wait counters before the run; the difference after it shows how many waits the run
    // made.
    const vantix::database::LockWaitsMade before = c->lockWaitsMade();
    QElapsedTimer clock;
    clock.start();
    // Two files: the stop at apps.txt ends the run, so more.txt is never read.
    const ImportRunResult result = run({QStringLiteral("apps.txt"), QStringLiteral("more.txt")});
    const qint64 ms = clock.elapsed();
    const vantix::database::LockWaitsMade after = c->lockWaitsMade();
    // The wait bound is dropped, then the other workstation's lock is released, before the stored
    // cards are counted.
    wait.reset();
    if (held)
        held.reset();
    else
        vantix::test::Exec(*other, "ROLLBACK");

    EXPECT_TRUE(result.anyFailed);
    EXPECT_EQ(result.imported, 0);
    QStringList told;
    for (const auto &m : messages.shown())
        told << m.text;
    // Exactly one message: "(0/3)", the lock wait text, and a note that the file stays unchanged;
    // no question is asked about moving it.
    EXPECT_EQ(told, QStringList{QStringLiteral("Tillstånden i filen \"apps.txt\" kunde inte importeras (0/3).\r\n\r\n") +
                                vantix::database::LockWaitText(kWait) +
                                QStringLiteral("\r\n\r\nFilen ligger kvar i importmappen som den var och importeras "
                                               "när den importeras igen.")});
    // The run waited at least the bound, less 50 ms of tolerance.
    EXPECT_GE(ms, kWait - 50);
    // Counted, not timed: the rest of the run is the machine's.
    EXPECT_EQ(after.whole + after.brief - before.whole - before.brief, 1) << "the lock was waited for more than once";
    EXPECT_TRUE(cards().isEmpty());
    EXPECT_TRUE(exists(QStringLiteral("apps.txt")));
    EXPECT_TRUE(exists(QStringLiteral("more.txt")));
    EXPECT_FALSE(exists(QStringLiteral("Failed/apps.txt")));

    // Once the other workstation is done, the same files import.
    EXPECT_EQ(run({QStringLiteral("apps.txt"), QStringLiteral("more.txt")}).imported, 4);
    EXPECT_EQ(cards().size(), 4);
}

// Another workstation's lock stops a file of five at its third application
// (taken while the person question is open): the two imported before it
// are taken out of the file, told in one message, and the file imported
// again gives each application once. The question names the fields by
// their titles.
TEST_P(PermitImportRunTest, AFileStoppedPartwayByALockIsImportedAgainWithEachApplicationOnce)
{
    constexpr int kWait = 400;
    // Cid already has a card with person 50, so the third record of the file meets the person
    // question.
    addCard({{"PersonID", 50}, {"ClientName", "Cid"}, {"Status", 1}});
    write(QStringLiteral("apps.txt"), "ClientName=Ann;Field1=A\r\nClientName=Bo;Field1=B\r\nClientName=Cid;Field1=C\r\n"
                                      "ClientName=Dan;Field1=D\r\nClientName=Eva;Field1=E\r\n");
    PermitImport() = {&card, project.path(), QStringLiteral("Demo"), {}};
    // With no chooser the run shows the TdlgNewPersonMatch dialog, which the handler below
    // answers.
    rules.chooser = {};
    const auto other = db.open();
    ASSERT_TRUE(other);
    std::optional<vantix::database::TransactionScope> held;
    QStringList titles;
    // Runs when the question opens: records its column titles, takes the other workstation's lock,
    // then accepts as a new person so the run meets the lock.
    vantix::test::OnNextModal([&](QDialog *dialog) {
        if (const auto *question = dynamic_cast<vantix::database::TdlgNewPersonMatch *>(dialog)) {
            const QAbstractItemModel *model = question->grid()->model();
            for (int i = 0; i < model->columnCount(); ++i)
                titles << model->headerData(i, Qt::Horizontal).toString();
        }
        if (GetParam() == vantix::test::Engine::Sqlite) {
            vantix::test::Exec(*other, "BEGIN IMMEDIATE");
        } else {
            held.emplace(*other);
            EXPECT_FALSE(vantix::database::NextCardNumber(*other, true).isEmpty());
            EXPECT_GT(vantix::database::NextPersonID(*other), 0);
        }
        dialog->accept(); // "Ny kund"
    });
    std::optional<vantix::database::ShortLockWait> wait(std::in_place, *c, kWait);
    // Ann and Bo are stored; Cid's card needs the locked resources and the run stops after one
    // wait.
    const ImportRunResult first = run({QStringLiteral("apps.txt")});
    wait.reset();
    if (held)
        held.reset();
    else
        vantix::test::Exec(*other, "ROLLBACK");

    EXPECT_TRUE(titles.contains(QStringLiteral("Kundnamn"))) << titles.join(',').toStdString();
    EXPECT_FALSE(titles.contains(QStringLiteral("ClientName"))) << titles.join(',').toStdString();
    EXPECT_EQ(first.imported, 2);
    QStringList told;
    for (const auto &m : messages.shown())
        told << m.text;
    EXPECT_EQ(told, QStringList{QStringLiteral("Tillstånden i filen \"apps.txt\" kunde inte importeras (2/5).\r\n\r\n") +
                                vantix::database::LockWaitText(kWait) +
                                QStringLiteral("\r\n\r\nDe 2 tillstånd som importerades har tagits bort ur filen. "
                                               "Filen ligger kvar i importmappen med de 3 andra, som importeras när "
                                               "den importeras igen.")});
    QFile left(importDir + QStringLiteral("apps.txt"));
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    // The two imported lines are cut out, and the three left keep their bytes and line endings.
    EXPECT_EQ(left.readAll(), "ClientName=Cid;Field1=C\r\nClientName=Dan;Field1=D\r\nClientName=Eva;Field1=E\r\n");
    left.close();

    // Asked again only for the application that matches a person: none of
    // the two imported is in the file to match itself.
    rules.chooser = [this](const QString &ids, qint64 &choice) {
        asked << ids;
        choice = -1;
        return true;
    };
    EXPECT_EQ(run({QStringLiteral("apps.txt")}).imported, 3);
    // Only Cid matches an existing person; Ann and Bo, stored by the first run, are no longer in
    // the file to match themselves.
    EXPECT_EQ(asked, QStringList{QStringLiteral("50")});
    EXPECT_TRUE(exists(QStringLiteral("Done/apps.txt")));
    QStringList names;
    for (const QString &row : cards())
        names << row.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + row.section(QLatin1Char('|'), 4, 4);
    names.sort();
    // Six cards: the Cid added by the test with an empty Field1, and the five from the file, each
    // stored once.
    EXPECT_EQ(names, (QStringList{"Ann|A", "Bo|B", "Cid|", "Cid|C", "Dan|D", "Eva|E"}));
}

// A record that fails and "Nej" leave the file with that record alone: the
// next import adds only it. Text files keep their other lines byte for
// byte, XML files their other records.
TEST_P(PermitImportRunTest, AFileKeptAfterAFailedRecordHoldsOnlyWhatWasNotImported)
{
    // Mixed line endings and a last line without one; Bo's invalid ValidTo makes that record fail.
    write(QStringLiteral("bad.txt"), "ClientName=Ann;Field1=A\r\nClientName=Bo;ValidTo=inget datum\nClientName=Cid;Field1=C");
    // Eva's record fails; Åsa's ClientName sits inside a Namn element and is still stored, so with
    // Dan two records come from this file.
    write(QStringLiteral("bad.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ansökningar><!-- ett -->\n"
                                     "<A><ClientName>Dan</ClientName><Field1>D</Field1></A>\n"
                                     "<A><ClientName>Eva</ClientName><ValidTo>inget</ValidTo></A>\n"
                                     "<A><Namn><ClientName>Åsa</ClientName></Namn></A></Ansökningar>\n");
    // One No for each file's move question, so both files stay.
    messages.answer(IdNo);
    messages.answer(IdNo);
    const ImportRunResult result = run({QStringLiteral("bad.txt"), QStringLiteral("bad.xml")});
    // Ann and Cid from the text file and Dan and Åsa from the XML file.
    EXPECT_EQ(result.imported, 4);
    ASSERT_EQ(messages.shown().size(), 3u);
    EXPECT_TRUE(messages.shown()[0].text.contains(
        QStringLiteral("\r\n\r\nDe 2 tillstånd som importerades har tagits bort ur filen.\r\n\r\nVill du flytta")))
        << messages.shown()[0].text.toStdString();
    QFile text(importDir + QStringLiteral("bad.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // Only Bo's line is left, with its original bare "\n".
    EXPECT_EQ(text.readAll(), "ClientName=Bo;ValidTo=inget datum\n");
    const ImportFileRecords xml = ParseImportXml(importDir + QStringLiteral("bad.xml"));
    // Read back, the rewritten XML holds only Eva's record.
    EXPECT_EQ(xml.records, QStringList{QStringLiteral("ClientName=Eva\tValidTo=inget")});
    EXPECT_EQ(cards().size(), 4);

    // Imported again, the failed ones fail again and nothing is added twice.
    messages.answer(IdNo);
    messages.answer(IdNo);
    EXPECT_EQ(run({QStringLiteral("bad.txt"), QStringLiteral("bad.xml")}).imported, 0);
    EXPECT_EQ(cards().size(), 4);
}

// A file that cannot be written again after a lock stopped it keeps every
// application, and the stop says so rather than counting the ones taken
// out.
TEST_P(PermitImportRunTest, AStopWhoseFileCannotBeRewrittenSaysTheFileHoldsThemAll)
{
    // Fills the disk holding the import folder; a system where that cannot be done skips the test.
    vantix::test::FullFolder full(importDir);
    if (!full.problem().isEmpty())
        GTEST_SKIP() << full.problem().toStdString();
    // Leaves 64 KiB free so the first reads and writes succeed.
    ASSERT_TRUE(full.leaveRoom(64 * 1024));
    addCard({{"PersonID", 50}, {"ClientName", "Cid"}, {"Status", 1}});
    const QByteArray five = "ClientName=Ann;Field1=A\r\nClientName=Bo;Field1=B\r\nClientName=Cid;Field1=C\r\n"
                            "ClientName=Dan;Field1=D\r\nClientName=Eva;Field1=E\r\n";
    write(QStringLiteral("apps.txt"), five);
    PermitImport() = {&card, project.path(), QStringLiteral("Demo"), {}};
    rules.chooser = {};
    // While the question is open the remaining room drops to zero, so the file can no longer be
    // rewritten after the stop.
    lockAtTheQuestion([&] { EXPECT_TRUE(full.leaveRoom(0)); });
    const ImportRunResult result = run({QStringLiteral("apps.txt")});
    releaseTheLock();

    EXPECT_EQ(result.imported, 2);
    ASSERT_EQ(told().size(), 1) << told().join('|').toStdString();
    const QString text = told().first();
    const QString start = QStringLiteral("Tillstånden i filen \"apps.txt\" kunde inte importeras (2/5).\r\n\r\n") +
                          vantix::database::LockWaitText(kWait) +
                          QStringLiteral("\r\n\r\nDe 2 tillstånd som importerades kunde inte tas bort ur filen (");
    const QString end = QStringLiteral("), men de är antecknade som importerade: importeras filen igen oförändrad, "
                                       "med samma namn och samma importinställningar, hoppas de över och läggs inte "
                                       "till en gång till. Filen ligger kvar i importmappen med alla sina 5 "
                                       "tillstånd.");
    EXPECT_TRUE(text.startsWith(start)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(end)) << text.toStdString();
    // The file keeps every byte, all five applications.
    EXPECT_EQ(bytesOf(QStringLiteral("apps.txt")), five);

    // As the words say: imported again as it is, the two are passed over.
    ASSERT_TRUE(full.leaveRoom(64 * 1024));
    rules.chooser = [](const QString &, qint64 &choice) {
        choice = -1;
        return true;
    };
    const ImportRunResult again = run({QStringLiteral("apps.txt")});
    EXPECT_EQ(again.imported, 3);
    // Ann and Bo were recorded as imported from this unchanged file, so they are passed over
    // rather than stored again.
    EXPECT_EQ(again.passedOver, 2);
    QStringList names;
    for (const QString &row : cards())
        names << row.section(QLatin1Char('|'), 0, 0);
    names.sort();
    // Five distinct names plus the Cid added by the test: no name appears more than it should.
    EXPECT_EQ(names, (QStringList{"Ann", "Bo", "Cid", "Cid", "Dan", "Eva"}));
}

// After a run that stopped, the dialog lists what the folder holds: a file
// that went to "Done" is gone and the stopped file shows the applications
// left in it.
TEST_P(PermitImportRunTest, TheDialogListsWhatTheFolderHoldsAfterAStop)
{
    addCard({{"PersonID", 50}, {"ClientName", "Cid"}, {"Status", 1}});
    write(QStringLiteral("a.txt"), "ClientName=Ulf;Field1=U\r\n");
    write(QStringLiteral("b.txt"), "ClientName=Ann;Field1=A\r\nClientName=Bo;Field1=B\r\nClientName=Cid;Field1=C\r\n"
                                   "ClientName=Dan;Field1=D\r\nClientName=Eva;Field1=E\r\n");
    CurrentPermitImportSettings().directory = importDir;
    CurrentPermitImportSettings().fieldDelimiter = QStringLiteral("Semi");
    rules.chooser = {};
    PermitImport() = {&card, project.path(), QStringLiteral("Demo"), [this] { return rules; }};
    QStringList before;
    QStringList after;
    // One row per file: its name, the count in column 3, and "|vald" when the row is selected.
    const auto rowsOf = [](const QTableWidget *list) {
        QStringList rows;
        for (int row = 0; row < list->rowCount(); ++row)
            rows << list->item(row, 0)->text() + QLatin1Char('|') + list->item(row, 3)->text() +
                        (list->item(row, 0)->isSelected() ? "|vald" : "");
        return rows;
    };
    // Inside the dialog: lists the files, arms the lock for the person question, runs the import
    // with OK, lists again, then closes with Cancel.
    vantix::test::OnNextModal([&](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Importera ansökningar"));
        const auto *list = dialog->findChild<QTableWidget *>(QStringLiteral("lvFiles"));
        before = rowsOf(list);
        lockAtTheQuestion();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btOK")), Qt::LeftButton);
        after = rowsOf(list);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btCancel")), Qt::LeftButton);
    });
    // Closing with Cancel makes ImportPermitFiles return false, even though some cards were
    // stored.
    EXPECT_FALSE(ImportPermitFiles(card));
    releaseTheLock();

    // Both files are listed and selected, a.txt with 1 application and b.txt with 5.
    EXPECT_EQ(before, (QStringList{"a.txt|1|vald", "b.txt|5|vald"}));
    // a.txt went to Done and leaves the list; b.txt shows the 3 applications left after the stop.
    EXPECT_EQ(after, QStringList{"b.txt|3|vald"});
    EXPECT_TRUE(exists(QStringLiteral("Done/a.txt")));
    // The Cid added by the test, Ulf from a.txt, and Ann and Bo before the stop.
    EXPECT_EQ(cards().size(), 4); // Cid, Ulf, Ann, Bo
}

// The text in UTF-16 of the byte order, with its mark or without.
QByteArray utf16(const QString &text, bool bigEndian, bool mark = true)
{
    // The byte order mark comes first in the chosen order, or is left out when mark is false.
    QByteArray bytes = !mark ? QByteArray() : bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        // Each QChar is one UTF-16 code unit, split into its high and low bytes.
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // Big-endian writes the high byte first, little-endian the low byte first.
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// A permit text file in each encoding is read as the data import reads it,
// stored, and cut in its own bytes: an application that fails ("Nej" to
// moving the file) leaves the file holding it alone, its mark and encoding
// kept. A cut that would leave bytes read in another encoding is not made,
// and a file whose text holds a NUL stores nothing and is told as unread.
TEST_P(PermitImportRunTest, TextFilesOfEachEncodingAreStoredAndCutInTheirOwnBytes)
{
    // Two records that both import, so the file goes to Done unchanged.
    const QString two = QStringLiteral("ClientName=Åsa Berg;Field1=Avd 1\r\nClientName=Örjan Ek;Field1=Avd 2\r\n");
    // Three records, where Bo's invalid ValidTo fails and keeps the file.
    const QString three = QStringLiteral("ClientName=Åsa Berg;Field1=Avd 1\r\nClientName=Bo;ValidTo=inget datum\r\n"
                                         "ClientName=Örjan Ek;Field1=Avd 2\r\n");
    // What a kept file should hold after the cut: Bo's line alone, in the file's own encoding.
    const QString left = QStringLiteral("ClientName=Bo;ValidTo=inget datum\r\n");
    const QStringList both{QStringLiteral("Åsa Berg|Avd 1"), QStringLiteral("Örjan Ek|Avd 2")};
    const QString cutTold = QStringLiteral("(2/3).\r\n\r\nError: ");
    const QString cut = QStringLiteral("De 2 tillstånd som importerades har tagits bort ur filen.");
    // "č" (U+010D) is the bytes 0D 01: what is left holds no line break nor
    // delimiter of its own, only that byte 0x0D.
    const QString lastUncut = QStringLiteral("ClientName=Åsa Berg;Field1=Avd 1\r\nValidTo=č");
    // %1 is the case's file name and %2 the line where the NUL was found.
    const QString unread = QStringLiteral("Filen \"%1.txt\" kunde inte läsas, och inget av den har importerats.\r\n\r\n"
                                          "Filen \"%1.txt\" innehåller ett NUL-tecken på rad %2 och läses inte.\r\n\r\n"
                                          "Vill du flytta filen till ");
    // A NUL byte in the middle of the second line's name.
    const QByteArray nul = QByteArray("ClientName=Ann;Field1=A\r\nClientName=B") + '\0' + "o;Field1=B\r\n";
    enum Fate { Done, Kept, Failed };
    const struct
    {
        const char *shape;
        QByteArray bytes;
        // IdYes or IdNo, answering the question about moving the file.
        int answer; // to the question about the file
        QStringList stored;
        Fate fate;
        // Compared in Done, Failed or the import folder according to the case's fate.
        QByteArray after; // the file's bytes where it went
        // Text the first message must contain; empty when only the summary is expected.
        QString question; // part of the first message
        int icon;
    } cases[] = {
        {"UTF-16 LE, two applications", utf16(two, false), IdNo, both, Done, utf16(two, false), {}, 0},
        {"UTF-16 BE, two applications", utf16(two, true), IdNo, both, Done, utf16(two, true), {}, 0},
        {"UTF-16 LE", utf16(three, false), IdNo, both, Kept, utf16(left, false), cutTold, vantix::MbIconQuestion},
        {"UTF-16 BE", utf16(three, true), IdNo, both, Kept, utf16(left, true), cutTold, vantix::MbIconQuestion},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + three.toUtf8(), IdNo, both, Kept, "\xEF\xBB\xBF" + left.toUtf8(),
         cutTold, vantix::MbIconQuestion},
        {"UTF-8", three.toUtf8(), IdNo, both, Kept, left.toUtf8(), cutTold, vantix::MbIconQuestion},
        {"Windows-1252", ToAnsi(three), IdNo, both, Kept, ToAnsi(left), cutTold, vantix::MbIconQuestion},
        // "ÿþ" and a single byte 0x0D or 0x0A: Windows-1252.
        {"Windows-1252 beginning with ÿþ", ToAnsi(QStringLiteral("ÿþ=x;") + three), IdNo, both, Kept, ToAnsi(left),
         cutTold, vantix::MbIconQuestion},
        {"UTF-16 LE that cannot be cut", utf16(lastUncut, false), IdNo, {QStringLiteral("Åsa Berg|Avd 1")}, Kept,
         utf16(lastUncut, false),
         QStringLiteral("De 1 tillstånd som importerades kunde inte tas bort ur filen (det som är kvar av filen "
                        "skulle läsas som Windows-1252, inte som UTF-16 LE som filen), men de är antecknade som "
                        "importerade: importeras filen igen oförändrad, med samma namn och samma "
                        "importinställningar, hoppas de över och läggs inte till en gång till."),
         vantix::MbIconQuestion},
        {"UTF-16 LE without its mark", utf16(two, false, false), IdNo, {}, Kept, utf16(two, false, false),
         unread.arg(QStringLiteral("c9")).arg(1), vantix::MbIconWarning},
        {"UTF-8 holding a NUL", nul, IdYes, {}, Failed, nul, unread.arg(QStringLiteral("c10")).arg(2),
         vantix::MbIconWarning},
    };
    // Names the files c0, c1 and so on, so the "c9" and "c10" in the unread cases are the tenth
    // and eleventh cases.
    int at = 0;
    for (const auto &one : cases) {
        SCOPED_TRACE(one.shape);
        const QString name = QStringLiteral("c%1.txt").arg(at++);
        write(name, one.bytes);
        const qsizetype before = cards().size();
        // Each case's answer and messages go through its own ScriptedMessages, so the first
        // message it shows belongs to this case.
        vantix::ScriptedMessages shown;
        shown.answer(one.answer);
        const ImportRunResult result = run({name});
        // Only the rows this case added, as name and Field1.
        QStringList stored;
        for (const QString &row : cards().mid(before))
            stored << row.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + row.section(QLatin1Char('|'), 4, 4);
        EXPECT_EQ(stored, one.stored);
        // Done and Failed are folders under the import folder; a kept file stays at the top.
        const QString folder = one.fate == Done ? QStringLiteral("Done/") : one.fate == Failed ? QStringLiteral("Failed/")
                                                                                               : QString();
        EXPECT_EQ(bytesOf(folder + name), one.after);
        // The file remains in the import folder only when it was kept.
        EXPECT_EQ(exists(name), one.fate == Kept);
        ASSERT_FALSE(shown.shown().empty());
        // No question: both applications stored, only the summary shown, and the run reports no
        // failure.
        if (one.question.isEmpty()) {
            EXPECT_EQ(shown.lastText(), QStringLiteral("2 tillstånd har importerats."));
            EXPECT_FALSE(result.anyFailed);
            continue;
        }
        const vantix::MessageRequest &asked = shown.shown().front();
        EXPECT_TRUE(asked.text.contains(one.question)) << asked.text.toStdString();
        // A file that was read but partly failed asks with the question icon; a file never read
        // warns.
        EXPECT_EQ(asked.icon(), one.icon);
        EXPECT_EQ(asked.buttons(), vantix::MbYesNo);
        // An unread file is given no "(0/0)" count.
        EXPECT_FALSE(asked.text.contains(QStringLiteral("(0/0)"))) << asked.text.toStdString();
        // Only when both good applications were stored and cut out does the question say they were
        // removed from the file.
        if (one.stored.size() == 2) {
            EXPECT_TRUE(asked.text.contains(cut)) << asked.text.toStdString();
        }
    }
}

// Two UTF-8 files that each begin with their mark, joined into one (the
// bytes of the report), and a UTF-16 file with its mark twice: each card
// gets its ClientName, told as two and the file moved to "Done". The
// second card had no ClientName.
TEST_P(PermitImportRunTest, AMarkBeginningALaterLineLeavesEveryFieldItsName)
{
    // Each line begins with U+FEFF, as two files each starting with a mark would when joined.
    const QString joined = QChar(0xFEFF) + QStringLiteral("ClientName=Åsa Berg;Field1=Avd 1\r\n") + QChar(0xFEFF) +
                           QStringLiteral("ClientName=Bo Ek;Field1=Avd 2\r\n");
    const struct
    {
        const char *shape;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF" "ClientName=\xC3\x85sa Berg;Field1=Avd 1\r\n\xEF\xBB\xBF" "ClientName=Bo Ek;Field1=Avd 2\r\n"},
        {"UTF-16 LE", utf16(joined, false)},
        {"UTF-16 BE", utf16(joined, true)},
        // A file joined twice: the second of two marks stayed in the name
        // ("\ufeffClientName"), the card without it, told as imported.
        {"UTF-8, a line begun by two marks",
         "\xEF\xBB\xBF" "ClientName=\xC3\x85sa Berg;Field1=Avd 1\r\n\xEF\xBB\xBF\xEF\xBB\xBF" "ClientName=Bo Ek;Field1=Avd 2\r\n"},
        {"UTF-16 LE, a line begun by three marks",
         utf16(QChar(0xFEFF) + QStringLiteral("ClientName=Åsa Berg;Field1=Avd 1\r\n") + QString(3, QChar(0xFEFF)) +
                   QStringLiteral("ClientName=Bo Ek;Field1=Avd 2\r\n"),
               false)},
    };
    // Names the files apps0, apps1 and so on, one per case.
    int at = 0;
    for (const auto &one : cases) {
        SCOPED_TRACE(one.shape);
        const QString name = QStringLiteral("apps%1.txt").arg(at++);
        write(name, one.bytes);
        const qsizetype before = cards().size();
        vantix::ScriptedMessages shown;
        // No answers are queued: no question is expected, only the summary.
        const ImportRunResult result = run({name});
        EXPECT_FALSE(result.anyFailed);
        EXPECT_EQ(shown.lastText(), QStringLiteral("2 tillstånd har importerats."));
        QStringList stored;
        for (const QString &row : cards().mid(before))
            stored << row.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + row.section(QLatin1Char('|'), 4, 4);
        EXPECT_EQ(stored, (QStringList{QStringLiteral("Åsa Berg|Avd 1"), QStringLiteral("Bo Ek|Avd 2")}));
        // Moved to Done byte for byte.
        EXPECT_EQ(bytesOf(QStringLiteral("Done/") + name), one.bytes);
    }
}

// An XML file with a prefix it never declares is read with the prefixed
// name as written, stored and moved to "Done".
TEST_P(PermitImportRunTest, AnXmlFileWithAnUndeclaredPrefixIsStored)
{
    // x: and y: are prefixes no namespace declares; the attribute with y: sits on the second P.
    const QByteArray bytes = "<R><P><x:Ref>1</x:Ref><ClientName>Ann</ClientName><Field1>A</Field1></P>"
                             "<P y:id=\"2\"><ClientName>Bo</ClientName><Field1>B</Field1></P></R>";
    write(QStringLiteral("apps.xml"), bytes);
    const ImportRunResult result = run({QStringLiteral("apps.xml")});
    EXPECT_FALSE(result.anyFailed);
    EXPECT_EQ(messages.lastText(), QStringLiteral("2 tillstånd har importerats."));
    EXPECT_EQ(cards().size(), 2);
    EXPECT_EQ(bytesOf(QStringLiteral("Done/apps.xml")), bytes);
}

// A file nested past the limit is refused before any of its applications
// is stored; the file stays as it was.
TEST_P(PermitImportRunTest, ADeeplyNestedXmlFileIsRefusedBeforeAnyOfItsApplicationsIsStored)
{
    // 4200 nested D elements inside Bo's record go past the 256-level limit named in the message.
    const QByteArray deep = "<R>\n<A><ClientName>Ann</ClientName><Field1>A</Field1></A>\n<A><ClientName>Bo</ClientName>" +
                            QByteArray("<D>").repeated(4200) + "<ValidTo>inget datum</ValidTo>" +
                            QByteArray("</D>").repeated(4200) + "</A>\n</R>\n";
    write(QStringLiteral("deep.xml"), deep);
    // No keeps the file where it is after the warning.
    messages.answer(IdNo);
    const ImportRunResult result = run({QStringLiteral("deep.xml")});
    EXPECT_TRUE(result.anyFailed);
    EXPECT_EQ(result.imported, 0);
    ASSERT_EQ(told().size(), 1) << told().join('|').toStdString();
    // Never read: no count, and a warning rather than a question's icon.
    EXPECT_TRUE(told().first().startsWith(
        QStringLiteral("Filen \"deep.xml\" kunde inte läsas, och inget av den har importerats.\r\n\r\nFilen \"deep.xml\" "
                       "har element i fler än 256 nivåer och läses inte.\r\n\r\nVill du flytta")))
        << told().first().toStdString();
    // The warning icon marks a file that could not be read at all.
    EXPECT_EQ(messages.shown()[0].icon(), vantix::MbIconWarning);
    EXPECT_TRUE(cards().isEmpty());
    // The file keeps every byte, including Ann's well-formed record.
    EXPECT_EQ(bytesOf(QStringLiteral("deep.xml")), deep);
}

TEST(PermitImportFiles, ATakenOutRecordLeavesTheRestOfATextFileAsItWasOrIsRefused)
{
    vantix::test::TempDir dir;
    // FieldNames=1: the first line names the fields and is kept when records are taken out.
    const QString semi = QStringLiteral("FieldDelimiter=Semi\tFieldNames=1");
    const struct
    {
        QByteArray before;
        QList<int> taken;
        QByteArray after;
    } cases[] = {
        {"\xEF\xBB\xBFNamn;Nr\r\nAnn;1\r\nBo;2\r\nCid;3\r\n", {0, 2}, "\xEF\xBB\xBFNamn;Nr\r\nBo;2\r\n"},
        {"Namn;Nr\rAnn;1\r\rBo;2", {1}, "Namn;Nr\rAnn;1\r\r"},
        {"Namn;Nr\n\xC5sa;1\n\nBo;2\n", {0}, "Namn;Nr\n\nBo;2\n"},
    };
    for (const auto &one : cases) {
        const QString path = dir.write(QStringLiteral("a.txt"), one.before);
        const ImportFileRecords read = ParseImportFile(path, semi);
        QString error;
        // The file is rewritten from what was read, given the indexes of the records to take out.
        EXPECT_TRUE(RemoveImportRecords(path, semi, read, one.taken, &error)) << error.toStdString();
        EXPECT_EQ(dir.read(QStringLiteral("a.txt")), one.after) << one.before.toStdString();
    }
    // A file changed since it was read is left alone.
    const QString path = dir.write(QStringLiteral("a.txt"), "Namn;Nr\r\nAnn;1\r\nBo;2\r\n");
    const ImportFileRecords read = ParseImportFile(path, semi);
    // The file changes after it was read, so the cut is refused and the new contents stay.
    dir.write(QStringLiteral("a.txt"), "Namn;Nr\r\nAnn;1\r\nBo;3\r\n");
    QString error;
    EXPECT_FALSE(RemoveImportRecords(path, semi, read, {0}, &error));
    EXPECT_EQ(error, QStringLiteral("filen har ändrats sedan den lästes"));
    EXPECT_EQ(dir.read(QStringLiteral("a.txt")), "Namn;Nr\r\nAnn;1\r\nBo;3\r\n");
    // Without a names line, what follows a self-describing first line that
    // is taken out would read otherwise: refused, the file as it was.
    const QString self = QStringLiteral("FieldDelimiter=Semi\tFieldNames=0");
    // With FieldNames=0 each line carries its own names; the second line's "b=4=5" is why taking
    // the first out is refused.
    const QString second = dir.write(QStringLiteral("b.txt"), "a=1;b=2\r\na=3;b=4=5\r\n");
    const ImportFileRecords both = ParseImportFile(second, self);
    EXPECT_FALSE(RemoveImportRecords(second, self, both, {0}, &error));
    EXPECT_EQ(error, QStringLiteral("det som är kvar av filen skulle inte läsas som samma tillstånd"));
    EXPECT_EQ(dir.read(QStringLiteral("b.txt")), "a=1;b=2\r\na=3;b=4=5\r\n");
}

// Runs every TEST_P of the fixture once on each database engine.
INSTANTIATE_ON_ENGINES(PermitImportRunTest);

} // namespace

/*
 * Tests how card events are turned into text, exported and logged. FieldValuesText writes a
 * record's fields as name=value pairs that ReadEventFieldValues must read back unchanged, and
 * CardEventCaption maps event codes to captions. ExportCardEvent runs through the installed
 * exchange adapter against a layout written into a temporary program folder, and again with no
 * exchange services. LogCardEvent writes to the Log table of a card database on each engine, with
 * and without its LogUser column.
 */
#include "app/commands/card_events.h"

#include "app/services/exchange_services.h"
#include "database/cards/record_operations.h"
#include "exchange/event_export/event_export_layouts.h"
#include "exchange/event_export/event_export_record.h"
#include "foundation/text/ansi_codec.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/database/card_db_fixture.h"

#include <QSqlField>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace vantix::app {
namespace {

// Builds a record whose fields take their types from the given values and hold them in the order
// given, so these tests need no table.
QSqlRecord Record(const QList<std::pair<QString, QVariant>> &fields)
{
    QSqlRecord record;
    for (const auto &[name, value] : fields) {
        QSqlField field(name, value.metaType());
        field.setValue(value);
        record.append(field);
    }
    return record;
}

TEST(CardEventText, EveryFieldInOrderWithEmptyValuesAndLineBreaksKept)
{
    const QSqlRecord record = Record({{QStringLiteral("CardID"), 17},
                                      {QStringLiteral("Name"), QString()},
                                      {QStringLiteral("Memo"), QStringLiteral("a\r\nb")},
                                      {QStringLiteral("ValidTo"), QDate(2026, 1, 31)}});
    // Each field is written as name=value and a tab, the last one too; an empty value stays as
    // name=, the CRLF inside Memo is kept as it is, and the date is written as yyyy-MM-dd.
    EXPECT_EQ(FieldValuesText(record), QStringLiteral("CardID=17\tName=\tMemo=a\r\nb\tValidTo=2026-01-31\t"));
}

TEST(CardEventText, AValueWithATabDoesNotShiftTheFieldsAfterIt)
{
    const QSqlRecord record = Record({{QStringLiteral("Name"), QStringLiteral("Åsa\tÖst")},
                                      {QStringLiteral("City"), QStringLiteral("C:\\t\\Umeå")},
                                      {QStringLiteral("Group"), QStringLiteral("A")}});
    // The round trip is what counts: a tab inside a value and a backslash before t both come back
    // as they went in, and City and Group stay fields of their own.
    const exchange::EventRecord read = exchange::ReadEventFieldValues(FieldValuesText(record));
    const exchange::EventRecord expected{{QStringLiteral("Name"), QStringLiteral("Åsa\tÖst")},
                                         {QStringLiteral("City"), QStringLiteral("C:\\t\\Umeå")},
                                         {QStringLiteral("Group"), QStringLiteral("A")}};
    EXPECT_EQ(read, expected);
}

TEST(CardEventText, CaptionsFollowTheCodes)
{
    // Codes 1, 5 and 6 have captions; 0 and 7, outside the known codes, give an empty caption.
    EXPECT_EQ(CardEventCaption(1), QStringLiteral("Ny person"));
    EXPECT_EQ(CardEventCaption(5), QStringLiteral("Ta bort person"));
    EXPECT_EQ(CardEventCaption(6), QStringLiteral("Skriv ut kort"));
    EXPECT_EQ(CardEventCaption(0), QString());
    EXPECT_EQ(CardEventCaption(7), QString());
}

// The adapter over the real event export, with a layout in the program
// folder's "sys" writing one line per event.
class CardEventExportTest : public testing::Test
{
protected:
    CardEventExportTest()
    {
        // Layouts are reset before the adapter is installed so each test reads only its own
        // Events.eex; the destructor removes the services and resets again so no later test sees
        // this fixture's adapter or layout.
        exchange::ResetEventExportLayouts();
        InstallExchangeAdapter();
    }
    ~CardEventExportTest() override
    {
        SetExchangeServices(nullptr);
        exchange::ResetEventExportLayouts();
    }
    void writeLayout(const QStringList &lines) const
    {
        // Each line is encoded with ToAnsi and ends with CRLF, as the expected export output is
        // too.
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += ToAnsi(line) + "\r\n";
        dir.write(QStringLiteral("sys/Events.eex"), bytes);
    }

    test::TempDir dir;
    // Members are built in declaration order, so dir exists before the guard takes its path, and
    // the guard is destroyed before the folder is removed.
    test::ProgramFolderGuard folder{dir.path() + QLatin1Char('/')};
};

TEST_F(CardEventExportTest, AValueWithATabReachesTheExportFileIntact)
{
    // The first line sets where and how to write: folder out under the program folder, file
    // events.txt, separator {semi}; each further line adds one value, and E joins the event code
    // to the user.
    writeLayout({QStringLiteral("FileDir=\\out\\\tFileName=events.txt\tSeparator={semi}\tFieldNames=0"),
                 QStringLiteral("N={Name}"), QStringLiteral("C={City}"), QStringLiteral("E={Event}-{User}")});
    const QSqlRecord record =
        Record({{QStringLiteral("Name"), QStringLiteral("Åsa\tÖst")}, {QStringLiteral("City"), QStringLiteral("Umeå")}});
    QString error;
    EXPECT_TRUE(ExportCardEvent(CardEventEdit, record, QStringLiteral("kalle"), false, {}, {}, error))
        << error.toStdString();
    // The expected line keeps the tab inside Name as it is, joins the values with semicolons and
    // writes CardEventEdit as 3 before the user.
    EXPECT_EQ(dir.read("out/events.txt"), ToAnsi(QStringLiteral("Åsa\tÖst;Umeå;3-kalle\r\n")));
}

TEST_F(CardEventExportTest, AFailedExportComesBackWithItsReason)
{
    // A plain file named blocked stands where the export folder has to be, so the export cannot
    // write and must return false with a reason.
    dir.write("blocked", "a file where the export folder should be");
    writeLayout({QStringLiteral("FileDir=\\blocked\\\tFileName=events.txt"), QStringLiteral("N={Name}")});
    QString error;
    EXPECT_FALSE(ExportCardEvent(CardEventEdit, Record({{QStringLiteral("Name"), QStringLiteral("x")}}),
                                 QStringLiteral("kalle"), false, {}, {}, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CardEventExportUninstalled, WithoutExchangeNothingIsExportedAndNothingFails)
{
    // With no exchange services the call returns true and leaves error empty even for an empty
    // record: nothing is exported and nothing counts as failing.
    SetExchangeServices(nullptr);
    QString error;
    EXPECT_TRUE(ExportCardEvent(CardEventEdit, QSqlRecord(), QStringLiteral("kalle"), false, {}, {}, error));
    EXPECT_TRUE(error.isEmpty());
}

// The "Log" row on each engine.
class CardEventLogTest : public test::CardDbTest
{
protected:
    // Reads the stored card back as a record, setting each field from the current row, so
    // LogCardEvent gets the card's real CardID.
    QSqlRecord cardRecord(qint64 cardId)
    {
        QSqlQuery q(c->database());
        q.prepare(QStringLiteral("SELECT * FROM \"Data\" WHERE \"CardID\" = ?"));
        q.addBindValue(cardId);
        EXPECT_TRUE(q.exec() && q.next());
        QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            record.setValue(i, q.value(i));
        return record;
    }
    struct LogRow
    {
        qint64 cardId;
        int event;
        QDateTime date;
        QVariant user;
    };
    // Reads every Log row in LogID order; with withUser false the query leaves LogUser out, for
    // the table where it has been dropped.
    std::vector<LogRow> logRows(bool withUser)
    {
        QSqlQuery q(c->database());
        EXPECT_TRUE(q.exec(withUser ? QStringLiteral("SELECT \"CardID\", \"Event\", \"LogDate\", \"LogUser\" FROM "
                                                     "\"Log\" ORDER BY \"LogID\"")
                                    : QStringLiteral("SELECT \"CardID\", \"Event\", \"LogDate\" FROM \"Log\" "
                                                     "ORDER BY \"LogID\"")));
        std::vector<LogRow> rows;
        while (q.next())
            rows.push_back({q.value(0).toLongLong(), q.value(1).toInt(), moment(q.value(2)),
                            withUser ? q.value(3) : QVariant()});
        return rows;
    }
    // SQLite gives the stored text, PostgreSQL a date and time.
    static QDateTime moment(const QVariant &stored)
    {
        // A non-text value is taken as a date and time; text is cut to its first 19 characters,
        // dropping any fraction or zone after the seconds, and a T between date and time becomes a
        // space before parsing.
        if (stored.typeId() != QMetaType::QString)
            return stored.toDateTime();
        return QDateTime::fromString(stored.toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // A fixed moment in whole seconds, so the value read back through moment compares exactly.
    const QDateTime when{QDate(2026, 3, 7), QTime(10, 15, 30)};
};

TEST_P(CardEventLogTest, ARowIsWrittenOnlyWhenTheTableExistsAndLoggingIsOn)
{
    const qint64 id = addCard({{QStringLiteral("Field1"), QStringLiteral("Åsa")}});
    const QSqlRecord record = cardRecord(id);
    // Both flags must be true: with either one false the call returns false and writes no row.
    EXPECT_FALSE(LogCardEvent(c, {true, false}, CardEventEdit, record, QStringLiteral("kalle"), when));
    EXPECT_FALSE(LogCardEvent(c, {false, true}, CardEventEdit, record, QStringLiteral("kalle"), when));
    EXPECT_TRUE(logRows(true).empty());

    EXPECT_TRUE(LogCardEvent(c, {true, true}, CardEventDeletePerson, record, QStringLiteral("kalle"), when));
    const auto rows = logRows(true);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cardId, id);
    EXPECT_EQ(rows[0].event, CardEventDeletePerson);
    EXPECT_EQ(rows[0].date, when);
    EXPECT_EQ(rows[0].user.toString(), QStringLiteral("kalle"));
}

TEST_P(CardEventLogTest, ATableWithoutLogUserGetsTheOtherColumns)
{
    const qint64 id = addCard({{QStringLiteral("Field1"), QStringLiteral("Åsa")}});
    // After LogUser is dropped and the catalogue refreshed, the call must still succeed and fill
    // CardID, Event and LogDate.
    test::Exec(*c, QStringLiteral("ALTER TABLE \"Log\" DROP COLUMN \"LogUser\""));
    c->refreshCatalogue();
    EXPECT_TRUE(LogCardEvent(c, {true, true}, CardEventPrint, cardRecord(id), QStringLiteral("kalle"), when));
    const auto rows = logRows(false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cardId, id);
    EXPECT_EQ(rows[0].event, CardEventPrint);
    EXPECT_EQ(rows[0].date, when);
}

TEST_P(CardEventLogTest, ARecordWithoutCardIdWritesNoRow)
{
    // A record with no CardID field gives false and no row, even with both flags on.
    EXPECT_FALSE(LogCardEvent(c, {true, true}, CardEventEdit, Record({{QStringLiteral("Name"), QStringLiteral("x")}}),
                              QStringLiteral("kalle"), when));
    EXPECT_TRUE(logRows(true).empty());
}

// Runs each CardEventLogTest case once for every engine the macro instantiates.
INSTANTIATE_ON_ENGINES(CardEventLogTest);

} // namespace
} // namespace vantix::app

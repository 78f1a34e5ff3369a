/*
 * Breaks a PostgreSQL workstation's connection in one of three ways and checks what the card list
 * and a save report afterwards. Each Fault either ends the session's server process from a second
 * connection or drives a cluster the test starts itself. Each returns an empty string when the
 * break happened and a reason otherwise, and a reason makes the test skip. The test saves three
 * cards, reads the list, applies the fault, then expects a failed refresh with one message and an
 * unchanged list, and a failed save that keeps the form's input. After the database is reopened, a
 * save succeeds and the list holds four rows. kFaults and FaultName must keep the same order,
 * because the test parameter indexes both.
 */
#include "app/card_editor/card_form.h"
#include "app/card_editor/card_form_store.h"
#include "database/card_database.h"
#include "database/cards/record_operations.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/own_cluster.h"
#include "tests/database/test_databases.h"

#include <QSqlQuery>
#include <QThread>

#include <functional>

// A PostgreSQL server restarted under a workstation: its list refresh and
// its save say that the connection was lost and how to get it back, the
// list keeps the cards it showed, and reopening the project goes on where
// the user was.
using namespace vantix;
using namespace vantix::app;

namespace {

using test::ClusterPort;
using test::OwnCluster;

// One way to break the workstation's connection, with a display name for skip messages.
struct Fault
{
    const char *name;
    // The test creates an OwnCluster only when this is true; otherwise cause receives a null
    // cluster.
    bool ownCluster; // restarts a cluster: one of the test's own
    // Breaks the workstation's connection; the reason when it cannot.
    std::function<QString(database::DbConnection &workstation, database::DbConnection &other,
                          OwnCluster *cluster)>
        cause;
};

// Asks the workstation's session for its backend pid, then ends that backend from the other
// connection. Returns the query's error text if either step fails, and an empty string once the
// backend was told to end.
QString TerminateSession(database::DbConnection &workstation, database::DbConnection &other, OwnCluster *)
{
    QSqlQuery pid(workstation.database());
    if (!pid.exec(QStringLiteral("SELECT pg_backend_pid()")) || !pid.next())
        return pid.lastError().text();
    QSqlQuery end(other.database());
    if (!end.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.value(0).toLongLong())))
        return end.lastError().text();
    // A short pause before returning, so the server can finish ending the backend before the test
    // refreshes the list.
    QThread::msleep(200);
    return {};
}

// The test parameter indexes this array, so its order must match the names in FaultName.
const Fault kFaults[] = {
    {"the session's server process ended", false, TerminateSession},
    {"fast restart", true,
     [](auto &, auto &, OwnCluster *cluster) {
         return cluster->control({QStringLiteral("restart"), QStringLiteral("-m"), QStringLiteral("fast")});
     }},
    {"immediate stop (as a crash) and start", true,
     [](auto &, auto &, OwnCluster *cluster) {
         const QString stop =
             cluster->control({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")});
         // The cluster is started only when the immediate stop succeeded. Otherwise the stop's
         // reason is returned and the test skips.
         return stop.isEmpty() ? cluster->control({QStringLiteral("start")}) : stop;
     }},
};

// Builds a complete card form that saves: status 1, fixed validity dates, the given name in Field1
// and "Berg" in Field2.
CardForm RestartCard(const QString &name)
{
    CardForm f;
    f.statusIndex = 1;
    f.layout = QStringLiteral("Kort");
    f.validFrom = QStringLiteral("2025-03-07");
    f.validTo = QStringLiteral("2028-03-07");
    f.permitInputs = {{QStringLiteral("Field1"), name}, {QStringLiteral("Field2"), QStringLiteral("Berg")}};
    f.personNote = QStringLiteral("Person ") + name;
    return f;
}

class ServerRestart : public testing::TestWithParam<int>
{
};

TEST_P(ServerRestart, SaveAndListRefreshSayTheConnectionWasLostAndTheListKeepsItsCards)
{
    const Fault &fault = kFaults[GetParam()];
    std::unique_ptr<OwnCluster> cluster;
    if (fault.ownCluster) {
        cluster = std::make_unique<OwnCluster>();
        // A cluster that cannot run gives a reason, and the test is skipped rather than failed.
        if (!cluster->skipReason().isEmpty())
            GTEST_SKIP() << cluster->skipReason().toStdString();
    }
    const ClusterPort port(cluster ? cluster->port() : QString());
    test::TestDatabase db(test::Engine::PostgreSql);
    SKIP_WITHOUT_DATABASE(db);
    ScriptedMessages messages;
    // Swedish formats and a fixed clock on the same date as the cards' validFrom.
    ScopedFormat format{FormatSettings::Swedish(), QDateTime(QDate(2025, 3, 7), QTime(10, 0))};
    database::CardDatabase card;
    card.databaseName = db.setting;
    card.databaseUserId = db.user;
    card.databasePassword = db.password;
    card.showAllRecords = true;
    ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
    // A single empty row buffer takes all three saves.
    database::RowBuffer row(*card.connection());
    ASSERT_TRUE(row.openEmpty());
    for (const char *name : {"Anna", "Bo", "Cia"}) {
        CardForm f = RestartCard(QString::fromLatin1(name));
        ASSERT_EQ(SaveCardForm(f, row, {}).outcome, CardSaveResult::Saved);
    }
    ASSERT_TRUE(card.RefreshCardList());
    ASSERT_EQ(card.cardList().rowCount(), 3);
    // The first row's name is kept so that the list can be shown to be unchanged after the failed
    // refresh.
    const QString firstName = card.cardList().record(0).value(QStringLiteral("Field1")).toString();
    ASSERT_FALSE(firstName.isEmpty());

    // The second connection is opened before the fault; TerminateSession ends the workstation's
    // backend through it.
    const auto other = db.open();
    const QString why = fault.cause(*card.connection(), *other, cluster.get());
    // A non-empty reason means the connection could not be broken, so the fault is skipped.
    if (!why.isEmpty())
        GTEST_SKIP() << fault.name << ": " << why.toStdString();

    const std::size_t before = messages.shown().size();
    EXPECT_FALSE(card.RefreshCardList());
    ASSERT_EQ(messages.shown().size(), before + 1);
    const QString listMessage = messages.lastText();
    EXPECT_TRUE(listMessage.contains(QStringLiteral("Anslutningen till databasservern bröts")))
        << listMessage.toStdString();
    EXPECT_TRUE(listMessage.contains(QStringLiteral("Arkiv > Arbeta med..."))) << listMessage.toStdString();
    EXPECT_FALSE(listMessage.contains(QStringLiteral("00000000"))) << listMessage.toStdString();
    EXPECT_EQ(card.cardList().rowCount(), 3) << "the list keeps its cards";
    EXPECT_EQ(card.cardList().record(0).value(QStringLiteral("Field1")).toString(), firstName);

    CardForm typed = RestartCard(QStringLiteral("Dan"));
    // The save goes through the old row buffer, still on the broken connection.
    const CardSaveResult failed = SaveCardForm(typed, row, {});
    EXPECT_NE(failed.outcome, CardSaveResult::Saved);
    EXPECT_TRUE(failed.message.startsWith(
        QStringLiteral("Misslyckades att spara.\r\nAnslutningen till databasservern bröts")))
        << failed.message.toStdString();
    EXPECT_TRUE(failed.message.contains(QStringLiteral("Arkiv > Arbeta med...")))
        << failed.message.toStdString();
    // A failed save must leave the typed form untouched, so the same form can be saved again after
    // reopening.
    EXPECT_EQ(typed.fieldInputText(QStringLiteral("Field1")), QStringLiteral("Dan")) << "the input is kept";

    // Opened again (what "Arbeta med..." does): nothing lost, the save goes through.
    ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
    database::RowBuffer again(*card.connection());
    ASSERT_TRUE(again.openEmpty());
    EXPECT_EQ(SaveCardForm(typed, again, {}).outcome, CardSaveResult::Saved);
    ASSERT_TRUE(card.RefreshCardList());
    // Three cards saved before the fault plus "Dan" give four rows.
    EXPECT_EQ(card.cardList().rowCount(), 4);
}

std::string FaultName(const testing::TestParamInfo<int> &info)
{
    static const char *const names[] = {"SessionEnded", "FastRestart", "CrashAndStart"};
    // The parameter runs from 0 to the size of kFaults, so every index falls within these three
    // names.
    return names[info.param];
}

// Runs one test instance for each entry in kFaults.
INSTANTIATE_TEST_SUITE_P(Faults, ServerRestart, testing::Range(0, int(std::size(kFaults))), FaultName);

} // namespace

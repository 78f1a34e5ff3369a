// Another workstation changes a card and commits while a change of many
// rows started here waits for its lock. Each new value is computed from the
// row as it stands once the lock is taken, so the other workstation's value
// is the one changed, not overwritten by a value made from the row as it
// was read before.
#include "app/commands/tool_command_group.h"
#include "tests/app/commands/replace_dialog_answer.h"
#include "tests/app/engine_demo_window.h"
#include "tests/app/other_workstation.h"

#include <QProcess>
#include <QSqlQuery>

#include <functional>

namespace vantix::app {
namespace {

class BulkChangeBesideCommit : public test::EngineDemoWindowTest
{
protected:
    QString clientName(qint64 cardId)
    {
        QSqlQuery q(project().database());
        q.prepare(QStringLiteral("SELECT \"ClientName\" FROM \"Data\" WHERE \"CardID\" = ?"));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // "Ersätt..." on ClientName with the dialog answered and its question confirmed.
    void replace(const QString &from, const QString &to, bool rowByRow)
    {
        test::AnswerReplaceDialog(QStringLiteral("ClientName"), from, to, false, rowByRow);
        messages.answer(IdOk);
        window->toolCommands().miReplaceClick();
    }
};

struct ChangeBeside
{
    const char *change;
    // What every card's ClientName is first, as SQL of its CardID.
    const char *names;
    // What the other workstation makes of the first card's.
    QString theirs;
    std::function<void()> run;
    // What the change makes of theirs, and of the second card's name.
    QString theirsChanged;
    std::function<QString(qint64 cardId)> otherChanged;
};

// About two seconds a case: the other workstation holds its change that long.
TEST_P(BulkChangeBesideCommit, KeepsWhatTheOtherWorkstationCommittedMeanwhile)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const ChangeBeside changes[] = {
        {"Ersätt row by row", "'Namn ' || \"CardID\"", QStringLiteral("Namn ändrad"),
         [this] { replace(QStringLiteral("Namn"), QStringLiteral("Kund"), true); }, QStringLiteral("Kund ändrad"),
         [](qint64 id) { return QStringLiteral("Kund %1").arg(id); }},
        {"!!Längd", "'Namn ' || \"CardID\"", QStringLiteral("Ny"),
         [this] { replace(QStringLiteral("!!Längd"), QStringLiteral("12,x"), false); },
         QStringLiteral("xxxxxxxxxxNy"),
         [](qint64 id) {
             const QString name = QStringLiteral("Namn %1").arg(id);
             return QString(12 - name.size(), QLatin1Char('x')) + name;
         }},
        {"!!TrimField", "' Namn ' || \"CardID\" || ' '", QStringLiteral("  Ny  "),
         [this] { replace(QStringLiteral("!!TrimField"), QString(), false); }, QStringLiteral("Ny"),
         [](qint64 id) { return QStringLiteral("Namn %1").arg(id); }},
    };
    const auto &details = project().details();
    const QString setting = server ? server->setting : project().database().databaseName();
    const int cards = test::CountRows(project(), QStringLiteral("SELECT 1 FROM \"Data\""));
    QSqlQuery first(project().database());
    ASSERT_TRUE(first.exec(QStringLiteral("SELECT \"CardID\" FROM \"Data\" ORDER BY \"CardID\"")));
    ASSERT_TRUE(first.next());
    const qint64 theirCard = first.value(0).toLongLong();
    ASSERT_TRUE(first.next());
    const qint64 secondCard = first.value(0).toLongLong();
    first.finish();

    for (const ChangeBeside &c : changes) {
        SCOPED_TRACE(c.change);
        test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"ClientName\" = %1").arg(QLatin1String(c.names)));
        auto child = test::StartChild(QStringLiteral("ChangeChild.*"), QStringLiteral("VANTIX_CHANGE"), setting,
                                      details.userName, details.password,
                                      {{QStringLiteral("VANTIX_CHANGE_CARD"), QString::number(theirCard)},
                                       {QStringLiteral("VANTIX_CHANGE_NAME"), c.theirs},
                                       {QStringLiteral("VANTIX_CHANGE_HOLD_MS"), QStringLiteral("1000")}});
        QByteArray out;
        test::ReadUntil(*child, out, "holding\n");
        ASSERT_TRUE(out.contains("holding\n")) << out.toStdString();

        const std::size_t shown = messages.shown().size();
        c.run();
        child->waitForFinished(60000);
        out += child->readAllStandardOutput();
        EXPECT_TRUE(out.contains("committed\n")) << out.toStdString();

        EXPECT_EQ(clientName(theirCard), c.theirsChanged) << "the other workstation's change was overwritten";
        EXPECT_EQ(clientName(secondCard), c.otherChanged(secondCard));
        EXPECT_EQ(shownSince(shown).value(1), QStringLiteral("%1 poster har ändrats.").arg(cards));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, BulkChangeBesideCommit,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app

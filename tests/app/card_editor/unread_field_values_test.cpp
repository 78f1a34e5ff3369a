// The values of a field read while another workstation holds the card
// table so that it cannot be read: the field-rule dialog's "Hämta" and a
// list input of the card editor tell once what they could not read, in the
// lock's words under the warning icon, and keep what they showed rather
// than an empty list; once the lock is gone the same step shows the values.
#include "app/card_editor/card_editor_dialog.h"
#include "app/commands/card_command_group.h"
#include "database/fields/field_rule_dialog.h"
#include "database/fields/field_rules.h"
#include "tests/app/engine_demo_window.h"
#include "tests/database/modal_runner.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace vantix::app {
namespace {

// Every message about values that could not be read must contain these words.
const QString kFieldValuesLockWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

class UnreadFieldValues : public test::EngineDemoWindowTest
{
protected:
    void SetUp() override
    {
        // Starting on an engine returns a reason when that engine is not available, and the test
        // is then skipped.
        if (const QString skip = startOnEngine(); !skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        showAtNormalSize();
        // The lock wait is shortened before any test holds the database, so reads blocked by the
        // lock fail instead of waiting.
        shortenLockWait();
    }
    QString notRead(const QString &column) const
    {
        // The expected start of the message: the field's label and the database name, followed by
        // a blank line before the lock's words.
        return QStringLiteral("Värdena i fältet %1 kunde inte läsas från databasen %2.\r\n\r\n")
            .arg(window->cards().fields().GetFieldLabel(column), window->cards().connection()->details().databaseName);
    }
    // Exactly one message since, a warning beginning so and in the lock's words.
    void expectToldOnce(std::size_t since, const QString &start)
    {
        // Only messages shown after since are counted; more than one message means the failure was
        // reported twice.
        const QStringList told = shownSince(since);
        ASSERT_EQ(told.size(), 1) << told.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(told[0].startsWith(start)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(kFieldValuesLockWords)) << told[0].toStdString();
        // The icon is read from the first new message, the one at index since.
        EXPECT_EQ(messages.shown()[since].icon(), MbIconWarning);
    }
    // Reads the distinct non-empty values of a column directly from the database. Callers compare
    // them as sets, because neither the query nor the dialog fixes the order.
    QStringList storedValues(const QString &column)
    {
        QStringList values;
        QSqlQuery q(project().database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT DISTINCT \"%1\" FROM \"Data\" WHERE \"%1\" <> ''").arg(column)));
        while (q.next())
            values << q.value(0).toString();
        return values;
    }
};

TEST_P(UnreadFieldValues, TheFieldRuleDialogsFetchTellsWhatItCouldNotRead)
{
    const QStringList stored = storedValues(QStringLiteral("ClientName"));
    ASSERT_FALSE(stored.isEmpty());
    // The dialog's field is set through this global before the dialog is built.
    database::PropertiesFieldName = QStringLiteral("ClientName");
    database::FieldRuleDialog dialog(0);
    dialog.fill(QStringLiteral("Type=2\t"), QStringLiteral("Lund"), QStringLiteral("Namn"), 20);
    // The fixed-values choice is checked so that fetching is enabled, as the next line asserts.
    dialog.fixedValuesChoice()->setChecked(true);
    ASSERT_TRUE(dialog.fetchButton()->isEnabled());
    // The list text before fetching, which a failed fetch must leave in place.
    const QString typed = dialog.listValuesEdit()->toPlainText();
    dialog.show();

    // Holding the database can fail an assertion inside its helper; this stops the test there
    // instead of running on without a lock.
    ASSERT_NO_FATAL_FAILURE(holdTheDatabase());
    const std::size_t since = messages.shown().size();
    runFromEventLoop([&] { QTest::mouseClick(dialog.fetchButton(), Qt::LeftButton); });
    // The lock is released before the checks, so a failing ASSERT cannot return while the database
    // is still held.
    releaseTheDatabase();
    expectToldOnce(since, notRead(QStringLiteral("ClientName")));
    EXPECT_EQ(dialog.listValuesEdit()->toPlainText(), typed) << "the list as it was, not emptied";

    const std::size_t after = messages.shown().size();
    // The same fetch with the lock gone must show no message and the stored values.
    runFromEventLoop([&] { QTest::mouseClick(dialog.fetchButton(), Qt::LeftButton); });
    EXPECT_EQ(shownSince(after), QStringList());
    // Split into lines with empty ones dropped, then compared with the stored values as sets.
    const QStringList fetched = dialog.listValuesEdit()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(QSet<QString>(fetched.begin(), fetched.end()), QSet<QString>(stored.begin(), stored.end()));
}

TEST_P(UnreadFieldValues, AListInputOfTheEditorTellsWhatItCouldNotRead)
{
    const QStringList stored = storedValues(QStringLiteral("Field1"));
    ASSERT_FALSE(stored.isEmpty());
    // Stores Field1's properties as a list input filled from the field's values, so that the
    // new-card editor shows it as the combo box found below.
    ASSERT_TRUE(database::SaveFieldProperties(QStringLiteral("Field1"),
                                              QStringLiteral("Type=2\tComboType=FieldValues\t"), QString()));
    bool opened = false;
    std::size_t since = 0;
    int unreadItems = -1;
    QString keptText;
    QStringList readItems;
    std::size_t after = 0;
    // The editor is modal, so all the steps run in this callback and their results are kept for
    // the checks after it returns.
    test::OnNextModal([&](QDialog *d) {
        auto *editor = qobject_cast<TdlgEditCard *>(d);
        // Any other dialog is closed and opened stays false, so the assertion after the run fails.
        if (!editor) {
            d->reject();
            return;
        }
        auto *combo = editor->findChild<QComboBox *>(QStringLiteral("meField1"));
        if (!combo) {
            editor->reject();
            return;
        }
        opened = true;
        // Typed text that must survive the failed read.
        combo->setEditText(QStringLiteral("Ek"));
        holdTheDatabase();
        since = messages.shown().size();
        // Opening the list while the database is held makes the read fail.
        QTest::keyClick(combo, Qt::Key_Down);
        releaseTheDatabase();
        unreadItems = combo->count();
        keptText = combo->currentText();
        after = messages.shown().size();
        // The same key after the release reads the values.
        QTest::keyClick(combo, Qt::Key_Down);
        for (int i = 0; i < combo->count(); ++i)
            readItems << combo->itemText(i);
        editor->reject();
    });
    // The new-card command opens the editor whose modal run the callback handles.
    runFromEventLoop([this] { window->cardCommands().btNewClick(); });
    ASSERT_TRUE(opened);
    expectToldOnce(since, notRead(QStringLiteral("Field1")));
    EXPECT_EQ(unreadItems, 0) << "no empty list shown as the field's values";
    EXPECT_EQ(keptText, QStringLiteral("Ek"));
    EXPECT_EQ(shownSince(after), QStringList());
    // Empty items are dropped because the stored values exclude the empty string.
    readItems.removeAll(QString());
    EXPECT_EQ(QSet<QString>(readItems.begin(), readItems.end()), QSet<QString>(stored.begin(), stored.end()));
}

// Holding the database is done on both engines through the fixture's helpers.
INSTANTIATE_TEST_SUITE_P(Engines, UnreadFieldValues, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app

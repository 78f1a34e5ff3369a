// The main window when its database fails under it, as a user meets it: a
// PostgreSQL server restarted while the window is open, a project file
// damaged while it is open, and a listed card that another workstation
// deleted. Every command that works on the database says what happened,
// and no card that could not be read is opened, printed or changed.
#include "app/card_list/card_list_panel.h"
#include "app/commands/card_command_group.h"
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/projects/settings_store.h"
#include "layout/files/plain_layout_file.h"
#include "printing/layouts/layout_queries.h"
#include "printing/print_buttons/print_button_storage.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/modal_closer.h"
#include "tests/database/modal_runner.h"
#include "tests/database/own_cluster.h"
#include "tests/database/test_databases.h"
#include "tests/devices/chip_station_fakes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSqlRecord>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>

#include <functional>
#include <string>
#include <vector>

namespace vantix::app {
namespace {

using test::MenuAction;
using test::ModalCloser;

const QString kLost = QStringLiteral("Anslutningen till databasservern bröts");
const QString kWayBack = QStringLiteral("Arkiv > Arbeta med...");

// "Ändra kortstatus > Spärrat" of the card list's menu.
void blockThroughTheListMenu(MainWindowUi &ui)
{
    QMenu *status = ui.pmList->findChild<QMenu *>(QStringLiteral("miEditStatus"));
    ASSERT_NE(status, nullptr);
    for (QAction *item : status->actions())
        if (item->text() == QStringLiteral("Spärrat"))
            item->trigger();
}

// The demo project with its cards on a PostgreSQL database in a cluster of
// the test's own, so that restarting the server touches no other test.
class ServerRestartRoad : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        cluster = std::make_unique<test::OwnCluster>();
        if (!cluster->skipReason().isEmpty())
            GTEST_SKIP() << cluster->skipReason().toStdString();
        port = std::make_unique<test::ClusterPort>(cluster->port());
        db = std::make_unique<test::TestDatabase>(test::Engine::PostgreSql);
        if (!db->skipReason().isEmpty())
            GTEST_SKIP() << db->skipReason().toStdString();
        {
            database::CardDatabase seed;
            seed.databaseName = db->setting;
            seed.databaseUserId = db->user;
            seed.databasePassword = db->password;
            ASSERT_TRUE(seed.OpenCardDatabase(false)) << messages.lastText().toStdString();
            bench::CardSetOptions options;
            options.persons = 3;
            options.cards = 4;
            options.layout = QLatin1String(demo::kDemoLayout);
            options.activeCards = true;
            QString error;
            ASSERT_TRUE(bench::GenerateCards(*seed.connection(), options, &error)) << error.toStdString();
            // A print button on the PDF printer, as the demo has.
            database::SettingsStore store(*seed.connection());
            ASSERT_TRUE(store.SetSetting(QStringLiteral("Printbuttons"), QStringLiteral("Names"),
                                         printing::EncodePrintButtonList(QStringLiteral("Skriv ut kort"))));
            ASSERT_TRUE(store.SetSetting(QStringLiteral("Printbuttons"), QStringLiteral("Printers"),
                                         printing::EncodePrintButtonList(printing::kPdfPrinterName)));
        }
        dir.write("Project/Demo/settings.ini",
                  ("[Database]\r\nName=" + db->setting + "\r\nUserID=" + db->user + "\r\n").toUtf8());
        ASSERT_TRUE(startWindow("Project=Demo")) << messages.lastText().toStdString();
        showAtNormalSize();
        ASSERT_EQ(listed(), 4);
    }
    void TearDown() override
    {
        window.reset();
        db.reset();
        port.reset();
        cluster.reset();
    }

    std::unique_ptr<test::OwnCluster> cluster;
    std::unique_ptr<test::ClusterPort> port;
    std::unique_ptr<test::TestDatabase> db;
};

// Each command runs once after a fast restart of the server. Ändra comes
// first: with the connection not yet found gone, it is the one that met an
// editor with every input empty. The cluster of its own costs a few
// seconds (made, restarted, dropped).
TEST_F(ServerRestartRoad, EveryCommandThatNeedsTheDatabaseTellsTheLostConnectionAndOpensNothing)
{
    const QString firstCard =
        window->cards().cardList().record(0).value(QStringLiteral("ClientName")).toString();
    ASSERT_FALSE(firstCard.isEmpty());
    // The chip commands: the card layout names a chip layout, the external
    // unit and the print button are set to store the chip's number and to
    // encode. Their devices are never reached.
    const QString layouts = printing::LayoutDirectory();
    ASSERT_TRUE(layout::WritePlainLayoutFile(QDir(layouts).filePath("Kort.kvb"),
                                             {"typcsz\twid86\thei54\tcheChip1\t"}));
    devices::testing::WriteChipLayout(
        dir, QDir(dir.path()).relativeFilePath(QDir(layouts).filePath("Chip1.xml")), "CardNumber");
    const QString chipSettings =
        QStringLiteral("Type=%1\tActive=1\tDriver=Ingen\tEncodeMethod=NoPreview\tMifareID=Field5\t");
    window->settings().workstation.mifareExternalSettings = chipSettings.arg(QStringLiteral("PCSC"));
    printing::PrintButtonLists().PrintButtonMifare =
        QString(chipSettings.arg(QStringLiteral("Fargo PCSC")))
            .replace(QLatin1Char('\t'), printing::kItemTabMarker) +
        QLatin1Char('\t');
    ASSERT_EQ(cluster->control({QStringLiteral("restart"), QStringLiteral("-m"), QStringLiteral("fast")}),
              QString());

    MainWindowUi &ui = window->ui;
    // An item of the first print button's "Mifare" menu, as the menu shows it.
    const auto printChipItem = [&ui](const char *name) {
        emit ui.pmPrintCopy->aboutToShow();
        return MenuAction(ui.pmPrintCopy->findChild<QMenu *>(QStringLiteral("miPrintMifare")), name);
    };
    const struct
    {
        const char *name;
        std::function<void()> run;
    } commands[] = {
        {"Ändra", [&] { ui.btEdit->click(); }},
        {"Hämta", [&] { window->cardList().ui().btGet->click(); }},
        {"Nytt", [&] { ui.btNew->click(); }},
        {"Kopiera", [&] { ui.btCopy->click(); }},
        {"Ta bort", [&] { ui.btDelete->click(); }},
        {"Ändra kortstatus > Spärrat", [&] { blockThroughTheListMenu(ui); }},
        {"Skriv ut", [&] { ui.btPrint->click(); }},
        {"Alla i listan...", [&] { MenuAction(ui.pmPrintCopy, "miPrintAll")->trigger(); }},
        {"Klara för tillverkning...",
         [&] { MenuAction(ui.pmPrintCopy, "miPrintAllReadyForPrint")->trigger(); }},
        {"Rapporter", [&] { ui.miReports->trigger(); }},
        {"Importera data", [&] { ui.miImportData->trigger(); }},
        {"Ersätt", [&] { ui.miReplace->trigger(); }},
        {"Exportera databas", [&] { ui.miExportDB->trigger(); }},
        {"Justera foto", [&] { MenuAction(ui.pmAdjustImage, "miAdjustPhoto")->trigger(); }},
        {"Ta bort foto", [&] { MenuAction(ui.pmAdjustImage, "miDeletePhoto")->trigger(); }},
        {"Exportera bilder, alla i listan",
         [&] { MenuAction(ui.miExportImages, "miExportImagesAll")->trigger(); }},
        {"Mifare > Läs mifareid och koda",
         [&] { MenuAction(ui.pmMifareExternal, "miMifareExternalAction")->trigger(); }},
        {"Mifare > Läs kort",
         [&] { MenuAction(ui.pmMifareExternal, "miMifareExternalReadChip")->trigger(); }},
        {"Mifare > Töm kort",
         [&] { MenuAction(ui.pmMifareExternal, "miMifareExternalClearChip")->trigger(); }},
        {"Mifare > Visa chiplayout",
         [&] { MenuAction(ui.pmMifareExternal, "miMifareExternalShowChiplayout")->trigger(); }},
        {"Skriv ut > Mifare > Läs mifareID och koda",
         [&] { printChipItem("miPrintMifareReadIDEncode")->trigger(); }},
        {"Skriv ut > Mifare > Läs mifareID", [&] { printChipItem("miPrintMifareReadID")->trigger(); }},
        {"Skriv ut > Mifare > Koda mifare", [&] { printChipItem("miPrintMifareEncode")->trigger(); }},
        {"Skriv ut > Mifare > Läs kort", [&] { printChipItem("miPrintMifareReadChip")->trigger(); }},
        {"Skriv ut > Mifare > Töm kort", [&] { printChipItem("miPrintMifareClearChip")->trigger(); }},
        {"Skriv ut > Mifare > Visa chiplayout",
         [&] { printChipItem("miPrintMifareShowChipLayout")->trigger(); }},
    };
    {
        ModalCloser closer;
        for (const auto &command : commands) {
            SCOPED_TRACE(command.name);
            const std::size_t before = messages.shown().size();
            command.run();
            QApplication::processEvents();
            EXPECT_EQ(closer.take(), std::vector<std::string>()) << "nothing opens";
            QStringList told;
            for (std::size_t i = before; i < messages.shown().size(); ++i)
                told << messages.shown()[i].text;
            EXPECT_EQ(told.size(), 1) << "told once: " << told.join(QStringLiteral("\n---\n")).toStdString();
            if (told.isEmpty())
                continue;
            EXPECT_TRUE(told.front().contains(kLost)) << told.front().toStdString();
            EXPECT_TRUE(told.front().contains(kWayBack)) << told.front().toStdString();
            EXPECT_EQ(listed(), 4) << "the list keeps its cards";
            EXPECT_EQ(window->cards().cardList().record(0).value(QStringLiteral("ClientName")).toString(),
                      firstCard);
        }
    }

    // The way back the message names: "Arbeta med..." on the same project
    // (a second project makes the chooser ask), then Ändra shows the card.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Project/Annat")));
    test::OnNextModal([](QDialog *chooser) {
        auto *list = chooser->findChild<QListWidget *>();
        const auto found =
            list ? list->findItems(QStringLiteral("Demo"), Qt::MatchExactly) : QList<QListWidgetItem *>();
        if (found.isEmpty()) {
            chooser->reject();
            return;
        }
        list->setCurrentItem(found.first());
        chooser->accept();
    });
    ui.miSelectProject->trigger();
    ASSERT_TRUE(window->cards().isOpen()) << messages.lastText().toStdString();
    ASSERT_EQ(listed(), 4);
    QString editorShows;
    test::OnNextModal([&](QDialog *editor) {
        editorShows = editor->metaObject()->className();
        for (const QLineEdit *input : editor->findChildren<QLineEdit *>())
            if (input->text() == firstCard)
                editorShows += QStringLiteral(" with ") + input->text();
        editor->reject();
    });
    const std::size_t before = messages.shown().size();
    ui.btEdit->click();
    EXPECT_EQ(editorShows, QStringLiteral("vantix::app::TdlgEditCard with ") + firstCard);
    EXPECT_EQ(messages.shown().size(), before) << messages.lastText().toStdString();
}

// The demo project's own file, damaged under the open window: the pages
// that hold the current card's row are overwritten and the file's change
// counter moved on, so that the window's connection reads them again.
class DamagedFileRoad : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        ASSERT_TRUE(startWindow("Project=Demo")) << messages.lastText().toStdString();
        showAtNormalSize();
        ASSERT_EQ(listed(), demo::kDemoCards);
    }
    // The number of pages overwritten; 0 when the row was not found.
    int damageRowOf(const QString &clientName)
    {
        QFile file(dir.filePath("Project/Demo/db.sqlite"));
        if (!file.open(QIODevice::ReadWrite))
            return 0;
        QByteArray bytes = file.readAll();
        const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
        int damaged = 0;
        for (qsizetype at = bytes.indexOf(clientName.toUtf8()); at >= 0;
             at = bytes.indexOf(clientName.toUtf8(), at + 1)) {
            const qsizetype page = at / pageSize * pageSize;
            if (page == 0 || bytes[page] == char(0x5A))
                continue;
            bytes.replace(page, pageSize, QByteArray(pageSize, char(0x5A)));
            ++damaged;
        }
        const quint32 counter = qFromBigEndian<quint32>(bytes.constData() + 24) + 1;
        qToBigEndian(counter, bytes.data() + 24);
        qToBigEndian(counter, bytes.data() + 92);
        if (!file.seek(0) || file.write(bytes) != bytes.size())
            return 0;
        return damaged;
    }
};

TEST_F(DamagedFileRoad, TheFileKeepsItsOwnReasonAndACardThatCannotBeReadIsNotOpenedForEditing)
{
    const QString name = window->cards().cardList().record(0).value(QStringLiteral("ClientName")).toString();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_GT(damageRowOf(name), 0);
    const QString malformed = QStringLiteral("malformed");
    ModalCloser closer;

    std::size_t before = messages.shown().size();
    window->ui.btEdit->click();
    QApplication::processEvents();
    EXPECT_EQ(closer.take(), std::vector<std::string>()) << "no editor on a card that was not read";
    ASSERT_EQ(messages.shown().size(), before + 1) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("Kortet kunde inte läsas.")))
        << messages.lastText().toStdString();
    EXPECT_TRUE(messages.lastText().contains(malformed)) << messages.lastText().toStdString();
    EXPECT_FALSE(messages.lastText().contains(kLost)) << messages.lastText().toStdString();

    before = messages.shown().size();
    window->cardList().ui().btGet->click();
    QApplication::processEvents();
    ASSERT_GT(messages.shown().size(), before);
    const QString told = messages.shown()[before].text;
    EXPECT_TRUE(told.contains(QStringLiteral("Kortlistan kunde inte läsas"))) << told.toStdString();
    EXPECT_TRUE(told.contains(malformed)) << told.toStdString();
    EXPECT_FALSE(told.contains(kLost)) << told.toStdString();
}

// The demo's own file with a second connection to it: another
// workstation, working on the cards this window lists.
class OtherWorkstationRoad : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        beforeStart();
        ASSERT_TRUE(startWindow("Project=Demo")) << messages.lastText().toStdString();
        showAtNormalSize();
        ASSERT_EQ(listed(), demo::kDemoCards);
        QString error;
        other = database::DbConnection::Open(
            database::BuildConnectionSpec(dir.filePath("Project/Demo/db.sqlite"), {}, {}), &error);
        ASSERT_TRUE(other) << error.toStdString();
    }
    void TearDown() override
    {
        window.reset();
        other.reset();
    }
    // What the program folder holds before the window starts.
    virtual void beforeStart() {}

    std::unique_ptr<database::DbConnection> other;
};

// Another workstation deleted the card this window still lists.
class DeletedCardRoad : public OtherWorkstationRoad
{
protected:
    bool lists(qint64 cardId) const
    {
        const database::CardListModel &cards = window->cards().cardList();
        for (int row = 0; row < cards.rowCount(); ++row)
            if (cards.record(row).value(QStringLiteral("CardID")).toLongLong() == cardId)
                return true;
        return false;
    }
};

TEST_F(DeletedCardRoad, ACardDeletedMeanwhileIsNeitherOpenedNorPrintedNorChangedAndLeavesTheList)
{
    MainWindowUi &ui = window->ui;
    const struct
    {
        const char *name;
        std::function<void()> run;
    } commands[] = {
        {"Ändra", [&] { ui.btEdit->click(); }},
        {"Kopiera", [&] { ui.btCopy->click(); }},
        {"Skriv ut", [&] { ui.btPrint->click(); }},
        {"Ändra kortstatus > Spärrat", [&] { blockThroughTheListMenu(ui); }},
    };
    ModalCloser closer;
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        const qint64 cardId = window->GetSelectedCardDataSet().value(QStringLiteral("CardID")).toLongLong();
        ASSERT_GT(cardId, 0);
        const int before = listed();
        test::Exec(*other, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {cardId});

        const std::size_t shown = messages.shown().size();
        command.run();
        QApplication::processEvents();
        EXPECT_EQ(closer.take(), std::vector<std::string>())
            << "no editor, preview or file dialog on a card that is gone";
        QStringList told;
        for (std::size_t i = shown; i < messages.shown().size(); ++i)
            told << messages.shown()[i].text;
        EXPECT_EQ(told, QStringList{QStringLiteral("Kortet kunde inte läsas.\r\n\r\nKortet finns inte längre.")});
        EXPECT_EQ(listed(), before - 1);
        EXPECT_FALSE(lists(cardId));
    }
    EXPECT_EQ(test::CountRows(*window->cards().connection(), QStringLiteral("SELECT 1 FROM \"Data\"")),
              demo::kDemoCards - int(std::size(commands)))
        << "nothing stored";
}

// "Ta bort" while another workstation holds the file past the lock wait,
// then once it lets go: the event log and the event export tell a delete
// only when it happened, and then with the card's last values.
class FailedDeleteRoad : public OtherWorkstationRoad
{
protected:
    void beforeStart() override
    {
        dir.write("sys/Events.eex", "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\nE={"
                                    "Event}\r\nC={CardID}\r\n");
    }
    void SetUp() override
    {
        OtherWorkstationRoad::SetUp();
        if (HasFatalFailure())
            return;
        window->settings().project.common.LogEventsEnabled = true;
        // This workstation's lock wait, shortened: the test needs only that it runs out.
        test::Exec(*window->cards().connection(), QStringLiteral("PRAGMA busy_timeout = 200"));
    }
};

TEST_F(FailedDeleteRoad, ADeleteThatDidNotHappenIsNeitherLoggedNorExported)
{
    const qint64 cardId = window->GetSelectedCardDataSet().value(QStringLiteral("CardID")).toLongLong();
    ASSERT_GT(cardId, 0);
    const auto cardRows = [&] {
        return test::CountRows(*other, QStringLiteral("SELECT 1 FROM \"Data\" WHERE \"CardID\" = ?"),
                               {cardId});
    };
    const auto deleteEvents = [&] {
        return test::CountRows(*other, QStringLiteral("SELECT 1 FROM \"Log\" WHERE \"Event\" = 4"));
    };
    // The layout writes the event and the card, one line each event.
    const QByteArray exported = "4;" + QByteArray::number(cardId) + "\r\n";

    const struct
    {
        const char *other;
        bool holds;
        int cardsLeft;
        int logged;
        int messagesShown;
    } cases[] = {
        {"holds the file", true, 1, 0, 1},
        {"lets it go", false, 0, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        if (c.holds)
            test::Exec(*other, QStringLiteral("BEGIN IMMEDIATE"));
        messages.answer(IdYes);
        const std::size_t before = messages.shown().size();
        window->cardCommands().btDeleteClick();
        if (c.holds)
            test::Exec(*other, QStringLiteral("ROLLBACK"));
        // The question, then whatever the delete had to say.
        EXPECT_EQ(int(messages.shown().size() - before), 1 + c.messagesShown);
        EXPECT_EQ(cardRows(), c.cardsLeft);
        EXPECT_EQ(deleteEvents(), c.logged);
        EXPECT_EQ(dir.read("out/ev.txt").count(exported), c.logged);
    }
}

} // namespace
} // namespace vantix::app

// The chip commands of the main window on the demo project, as a user meets
// them: the external unit's reader is one of the PC/SC rig's, with the
// rig's virtual card on it, and the print button's printer a scripted
// Fargo or DataCard printer whose chip station puts that card on the same
// reader. Another workstation works on the same file. A chip is never
// encoded, cleared or read for a card that could not be read, and a chip
// number that could not be stored is said.
#include "app/commands/print_command_group.h"
#include "database/card_database.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "devices/chip_layout/mifare_layout.h"
#include "devices/device_wait.h"
#include "devices/printer_chip/datacard_station.h"
#include "devices/printer_chip/fargo_station.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/system/trace_log.h"
#include "layout/fields/field_table.h"
#include "layout/files/plain_layout_file.h"
#include "printing/card_printing/card_record_fields.h"
#include "printing/layouts/layout_queries.h"
#include "printing/print_buttons/print_buttons.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/modal_closer.h"
#include "tests/database/test_databases.h"
#include "tests/devices/chip_station_fakes.h"
#include "tests/devices/pcsc_rig_fixture.h"

#include <QDir>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantix::app {
namespace {

using devices::testing::PrinterReaderClock;
using devices::testing::SteppingClock;
using test::MenuAction;
using test::ModalCloser;

const QByteArray kBlankBlock(16, '\0');

class ChipCommandRoad : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        VANTIX_REQUIRE_PCSC_RIG(rig);
        fargo.rig = &rig;
        ice.rig = &rig;
        ASSERT_TRUE(created);
        // The trace file: the print button's chip command logs its store there.
        dir.write("log.txt", "");
        ResetLogLines();
        ASSERT_TRUE(startWindow("Project=Demo")) << messages.lastText().toStdString();
        showAtNormalSize();
        QString error;
        other = database::DbConnection::Open(
            database::BuildConnectionSpec(dir.filePath("Project/Demo/db.sqlite"), {}, {}), &error);
        ASSERT_TRUE(other) << error.toStdString();
        // This workstation's lock wait, shortened: the tests need only that it runs out.
        test::Exec(*window->cards().connection(), QStringLiteral("PRAGMA busy_timeout = 200"));

        // The card layout names a chip layout that writes the card number
        // into block 4.
        const QString layouts = printing::LayoutDirectory();
        ASSERT_TRUE(writeCardLayout(true));
        devices::testing::WriteChipLayout(
            dir, QDir(dir.path()).relativeFilePath(QDir(layouts).filePath("Chip1.xml")), "CardNumber");
        window->settings().workstation.mifareExternalSettings =
            QStringLiteral("Type=PCSC\tActive=1\tDriver=%1\tEncodeMethod=NoPreview\tMifareID=Field5\t")
                .arg(rig.readerName());
        useStation(QStringLiteral("Fargo PCSC"));
        ASSERT_TRUE(rig.insert());
    }
    void TearDown() override
    {
        window.reset();
        other.reset();
        devices::CloseMifareLayout();
        CloseStatus();
        devices::testing::ReleaseReaderLayer();
        layout::ClearFieldTable();
        ResetLogLines();
    }

    // The cards' layout "Kort", naming the chip layout Chip1 or none.
    bool writeCardLayout(bool namesChipLayout)
    {
        return layout::WritePlainLayoutFile(
            QDir(printing::LayoutDirectory()).filePath("Kort.kvb"),
            {namesChipLayout ? "typcsz\twid86\thei54\tcheChip1\t" : "typcsz\twid86\thei54\t",
             "typdtx\ttop5\tlft5\twid70\thei10\tdatCardNumber[DB]\tfnmDejaVu Sans\tfsz8\t"});
    }
    bool listed(qint64 cardId)
    {
        const auto &list = window->cards().cardList();
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.record(row).value(QStringLiteral("CardID")).toLongLong() == cardId)
                return true;
        return false;
    }
    // The print button's chip station: "Fargo PCSC" or "Datacard".
    void useStation(const QString &type)
    {
        printing::PrintButtonLists().PrintButtonMifare =
            QStringLiteral(
                "Type=%2%1Active=1%1Driver=%3%1Hopper=1%1EncodeMethod=NoPreview%1MifareID=Field5%1\t")
                .arg(printing::kItemTabMarker, type, rig.readerName());
        window->printCommands().RebuildPrintButtons();
    }
    // An item of the print button's "Mifare" menu, opened from the first button.
    QAction *printButtonChipItem(const char *name)
    {
        emit window->ui.pmPrintCopy->aboutToShow();
        return MenuAction(window->ui.pmPrintCopy->findChild<QMenu *>(QStringLiteral("miPrintMifare")), name);
    }
    qint64 selectedCard()
    {
        return window->GetSelectedCardDataSet().value(QStringLiteral("CardID")).toLongLong();
    }
    // The card's column as another workstation reads it.
    QVariant stored(qint64 cardId, const QString &column)
    {
        QSqlQuery q(other->database());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(column));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
    }
    QStringList toldSince(std::size_t before) const
    {
        QStringList told;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            told << messages.shown()[i].text;
        return told;
    }

    devices::testing::PcscRig rig;
    devices::testing::FakeFargoStation fargo;
    devices::testing::FakeDataCardIce ice;
    const devices::ScopedFargoStation fargoInstalled{fargo};
    const devices::ScopedDataCardIce iceInstalled{ice};
    // The stations' one-second waits run out at once.
    const devices::ScopedWaitClock clock{PrinterReaderClock{SteppingClock{250}}};
    std::unique_ptr<database::DbConnection> other;
};

// Each chip command once for each way the card can be out of reach, with a
// layout that names a chip layout and one that names none. The print engine
// holds the values of another card, as after printing it: a command that
// went on would encode that card's number. The card is asked for before its
// chip layout: the one message says why the card could not be read, and a
// card deleted meanwhile leaves the list, which is searched again.
TEST_F(ChipCommandRoad, AChipCommandOnACardThatCannotBeReadTouchesNoChipAndSaysWhy)
{
    MainWindowUi &ui = window->ui;
    const auto external = [&ui](const char *name) {
        return [&ui, name] { MenuAction(ui.pmMifareExternal, name)->trigger(); };
    };
    const auto printButton = [this](const char *name) {
        return [this, name] { printButtonChipItem(name)->trigger(); };
    };
    const struct
    {
        const char *name;
        const char *station; // the print button's, when the command uses it
        std::function<void()> run;
    } commands[] = {
        {"Mifare > Läs mifareid och koda", "", external("miMifareExternalAction")},
        {"Mifare > Läs kort", "", external("miMifareExternalReadChip")},
        {"Mifare > Töm kort", "", external("miMifareExternalClearChip")},
        {"Mifare > Visa chiplayout", "", external("miMifareExternalShowChiplayout")},
        {"Skriv ut > Mifare > Läs mifareID och koda", "Fargo PCSC", printButton("miPrintMifareReadIDEncode")},
        {"Skriv ut > Mifare > Läs mifareID", "Fargo PCSC", printButton("miPrintMifareReadID")},
        {"Skriv ut > Mifare > Koda mifare", "Fargo PCSC", printButton("miPrintMifareEncode")},
        {"Skriv ut > Mifare > Läs kort", "Fargo PCSC", printButton("miPrintMifareReadChip")},
        {"Skriv ut > Mifare > Töm kort", "Fargo PCSC", printButton("miPrintMifareClearChip")},
        {"Skriv ut > Mifare > Visa chiplayout", "Fargo PCSC", printButton("miPrintMifareShowChipLayout")},
        {"Skriv ut > Mifare > Läs mifareID och koda", "Datacard", printButton("miPrintMifareReadIDEncode")},
        {"Skriv ut > Mifare > Läs kort", "Datacard", printButton("miPrintMifareReadChip")},
        {"Skriv ut > Mifare > Töm kort", "Datacard", printButton("miPrintMifareClearChip")},
    };
    const struct
    {
        const char *cause;
        std::function<void(qint64)> start;
        std::function<void()> end;
        QString reason;
    } causes[] = {
        {"another workstation deleted the card",
         [&](qint64 cardId) {
             test::Exec(*other, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = ?"), {cardId});
         },
         [] {}, QStringLiteral("Kortet finns inte längre.")},
        {"another workstation holds the file past the lock wait",
         [&](qint64) { test::Exec(*other, QStringLiteral("BEGIN EXCLUSIVE")); },
         [&] { test::Exec(*other, QStringLiteral("ROLLBACK")); }, database::LockWaitText()},
    };

    // No command here may reach a reader; one that did would find its waits
    // run out at once rather than stand still.
    const devices::ScopedWaitClock noWait{SteppingClock{250}};
    ModalCloser closer;
    // Every deletion takes a card of the list: enough of them for all.
    test::Exec(*other,
               QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"Layout\", \"CardNumber\", \"Status\") "
                              "SELECT \"PersonID\", \"Layout\", \"CardNumber\", \"Status\" FROM \"Data\""));
    window->btGetClick();
    for (const bool namesChipLayout : {true, false}) {
        for (const auto &cause : causes) {
            for (const auto &command : commands) {
                SCOPED_TRACE(std::string(namesChipLayout ? "a chip layout, " : "no chip layout, ") +
                             cause.cause + ": " + command.name + " " + command.station);
                ASSERT_TRUE(writeCardLayout(namesChipLayout));
                if (*command.station)
                    useStation(QString::fromUtf8(command.station));
                const qint64 cardId = selectedCard();
                ASSERT_GT(cardId, 0);
                const QVariant chipNumber = stored(cardId, QStringLiteral("Field5"));
                // Another card's values in the print engine, "LAST-PRINTED" its number.
                const auto &list = window->cards().cardList();
                qint64 lastPrinted = -1;
                for (int row = 0; row < list.rowCount() && lastPrinted < 0; ++row)
                    if (list.record(row).value(QStringLiteral("CardID")).toLongLong() != cardId)
                        lastPrinted = list.record(row).value(QStringLiteral("CardID")).toLongLong();
                test::Exec(*other,
                           QStringLiteral(
                               "UPDATE \"Data\" SET \"CardNumber\" = 'LAST-PRINTED' WHERE \"CardID\" = ?"),
                           {lastPrinted});
                database::RowBuffer printed(*window->cards().connection());
                ASSERT_TRUE(printed.open(lastPrinted) && !printed.isEmpty());
                printing::FillFieldTable(printed);
                if (!rig.card().connected()) {
                    ASSERT_TRUE(rig.insert());
                }
                rig.card().setBlock(4, kBlankBlock);
                rig.card().clearCommands();
                fargo.calls.clear();
                ice.calls.clear();

                cause.start(cardId);
                const std::size_t before = messages.shown().size();
                command.run();
                QApplication::processEvents();
                cause.end();

                EXPECT_EQ(closer.take(), std::vector<std::string>()) << "nothing opens";
                EXPECT_EQ(toldSince(before),
                          QStringList{QStringLiteral("Kortet kunde inte läsas.\r\n\r\n") + cause.reason});
                EXPECT_EQ(fargo.calls, QStringList()) << "no card fed to the Fargo printer's chip station";
                EXPECT_EQ(ice.calls, QStringList()) << "no card fed to the DataCard printer's chip station";
                EXPECT_EQ(rig.card().commands(), QStringList())
                    << "the chip neither read, written nor cleared";
                EXPECT_EQ(rig.card().block(4), kBlankBlock);
                if (cause.reason == database::LockWaitText()) {
                    EXPECT_EQ(stored(cardId, QStringLiteral("Field5")), chipNumber)
                        << "no chip number stored";
                } else {
                    EXPECT_FALSE(listed(cardId)) << "the list is searched again";
                    EXPECT_NE(selectedCard(), cardId);
                }
            }
        }
    }
}

// "Läs mifareID och koda" of the print button encodes the card's own number
// and stores the chip's number in its row; when another workstation holds
// the file from the moment the printer takes the card, the number read
// cannot be stored: that is logged and said.
TEST_F(ChipCommandRoad, AChipNumberThatCannotBeStoredIsSaidAndLogged)
{
    const qint64 cardId = selectedCard();
    ASSERT_GT(cardId, 0);
    const struct
    {
        const char *other;
        bool holds;
        QString chipNumber;
        QString logged;
        QStringList told;
    } cases[] = {
        {"lets the file be", false, QStringLiteral("C3B2A104"), QStringLiteral("Skriv MifareID OK"), {}},
        {"holds the file",
         true,
         QString(),
         QStringLiteral("Skriv MifareID Fel"),
         {QStringLiteral("Misslyckades att spara MifareID.")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        test::Exec(
            *other,
            QStringLiteral(
                "UPDATE \"Data\" SET \"CardNumber\" = 'RD4711', \"Field5\" = NULL WHERE \"CardID\" = ?"),
            {cardId});
        // No card on the reader, as pcscd sees it, until the printer feeds one.
        ASSERT_TRUE(rig.remove());
        rig.card().setBlock(4, kBlankBlock);
        fargo.calls.clear();
        ResetLogLines();
        bool taken = false;
        fargo.onPoll = [&](int) {
            if (c.holds && !std::exchange(taken, true))
                test::Exec(*other, QStringLiteral("BEGIN IMMEDIATE"));
        };
        const std::size_t before = messages.shown().size();
        printButtonChipItem("miPrintMifareReadIDEncode")->trigger();
        if (taken)
            test::Exec(*other, QStringLiteral("ROLLBACK"));
        fargo.onPoll = nullptr;

        EXPECT_EQ(fargo.moves().count(QStringLiteral("MifareMoveCard(5)")), 1)
            << fargo.calls.join(' ').toStdString();
        EXPECT_EQ(rig.card().block(4), QByteArray("RD4711") + QByteArray(10, '\0'))
            << "the card's own number";
        EXPECT_EQ(stored(cardId, QStringLiteral("Field5")).toString(), c.chipNumber);
        EXPECT_EQ(toldSince(before), c.told);
        const QString log = QString::fromLatin1(dir.read("log.txt"));
        EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
    }
}

} // namespace
} // namespace vantix::app

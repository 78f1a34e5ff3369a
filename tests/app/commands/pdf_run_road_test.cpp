// The demo's print button on its PDF printer, through the print commands a
// clerk uses: a run of cards ("Alla i listan...", "Klara för
// tillverkning...") records its cards only once their file is written, a
// cancelled file dialog ends the run, and a file whose folder has gone is
// asked for again.
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "foundation/text/property_string.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/common/full_folder.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>

#include <functional>

namespace vantix::app {
namespace {

class PdfRunRoad : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        dir.write("sys/Events.eex",
                  "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\nE={Event}\r\nC={CardID}\r\n");
        printing::SetPdfFileChooser([this](const QString &, const QString &) {
            ++asked;
            return chosen;
        });
        printing::SelectPrinterByName({});
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        window->settings().project.common.CheckIfReady = false;
        window->printCommands().setPrintButtonUnderMouse(0);
        window->printCommands().pmPrintCopyPopup();
    }
    void TearDown() override
    {
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
    }
    // The first three cards of the list ready for production and not
    // printed, every other card active; no event yet.
    void readyThreeCards()
    {
        ready.clear();
        for (int row = 0; row < 3; ++row)
            ready << window->cards().cardList().record(row).value("CardID").toString();
        QSqlQuery q(window->cards().connection()->database());
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE \"Data\" SET \"Status\" = CASE WHEN \"CardID\" IN (%1) "
                                          "THEN 2 ELSE 1 END, \"Printed\" = NULL")
                               .arg(ready.join(QLatin1Char(',')))));
        QFile::remove(dir.filePath("out/ev.txt"));
    }
    // Of those three, the cards whose Status or Printed say they were printed.
    int cardsMarkedPrinted()
    {
        QSqlQuery q(window->cards().connection()->database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM \"Data\" WHERE \"CardID\" IN (%1) AND "
                                          "(\"Status\" <> 2 OR \"Printed\" IS NOT NULL)")
                               .arg(ready.join(QLatin1Char(',')))));
        return q.next() ? q.value(0).toInt() : -1;
    }
    int printEvents() const { return int(dir.read("out/ev.txt").count("\r\n")); }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const MessageRequest &m : messages.shown())
            texts << m.text;
        return texts;
    }
    int shownContaining(const QString &part) const { return int(shownTexts().filter(part).size()); }
    // The files a run left in the folder, temporary ones included.
    QString filesIn(const QString &folder) const
    {
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral(".filler"));
        return files.join(QLatin1Char(','));
    }

    int asked = 0;
    QString chosen;
    QStringList ready;
};

// The two commands that print a run of cards, as the clerk starts them.
struct RunCommand
{
    const char *name;
    std::function<void(MainWindow &)> start;
};

const RunCommand kRunCommands[] = {
    {"Alla i listan...",
     [](MainWindow &window) {
         window.cardList().ui().DBGrid1->setCurrentIndex(window.cardList().ui().DBGrid1->model()->index(0, 1));
         test::OnNextModal([](QDialog *count) {
             count->findChild<QSpinBox *>(QStringLiteral("seMax"))->setValue(3);
             count->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
         });
         window.printCommands().miPrintAllClick();
     }},
    {"Klara för tillverkning...",
     [](MainWindow &window) {
         test::OnNextModal(
             [](QDialog *ready) { ready->findChild<QPushButton *>(QStringLiteral("btOK"))->click(); });
         window.printCommands().miPrintAllReadyForPrintClick();
     }},
};

const QString kQuestion = QStringLiteral("Vill du ändra status på de %1 utskrivna tillstånden till tillverkade?");

// A full disk under the PDF folder: no card is marked printed, no event is
// raised, the status question is not asked and the message says so. With
// room, the same run records every card.
TEST_F(PdfRunRoad, ARunOnAFullDiskLeavesEveryCardAsItWas)
{
    const QString full = dir.filePath("full");
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full disk to write on: " << disk.problem().toStdString();
    const QString room = dir.filePath("room");
    ASSERT_TRUE(QDir().mkpath(room));
    for (const bool diskFull : {true, false}) {
        for (const RunCommand &command : kRunCommands) {
            SCOPED_TRACE(std::string(command.name) + (diskFull ? " on a full disk" : " with room"));
            readyThreeCards();
            const QString folder = diskFull ? full : room;
            const QString pdf = QDir(folder).filePath(QStringLiteral("Kort.pdf"));
            QFile::remove(pdf);
            printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), pdf, QString());
            const std::size_t before = messages.shown().size();
            command.start(*window);
            const QStringList said = shownTexts().mid(qsizetype(before));
            const QString shown = said.join(QStringLiteral(" | "));
            if (diskFull) {
                EXPECT_EQ(cardsMarkedPrinted(), 0);
                EXPECT_EQ(printEvents(), 0);
                EXPECT_EQ(filesIn(folder), QString());
                ASSERT_EQ(said.size(), 1) << shown.toStdString();
                EXPECT_TRUE(said[0].contains(QStringLiteral("kunde inte sparas"))) << shown.toStdString();
                EXPECT_TRUE(said[0].contains(QStringLiteral("Inget av korten är markerat som utskrivet")))
                    << shown.toStdString();
            } else {
                EXPECT_EQ(cardsMarkedPrinted(), 3);
                EXPECT_EQ(printEvents(), 3);
                EXPECT_EQ(printing::testing::PdfPageCount(pdf), 3);
                EXPECT_EQ(said.filter(QStringLiteral("kunde inte sparas")).size(), 0) << shown.toStdString();
            }
            const bool readyRun = QString::fromUtf8(command.name).startsWith(QStringLiteral("Klara"));
            EXPECT_EQ(said.contains(kQuestion.arg(3)), readyRun && !diskFull) << shown.toStdString();
        }
    }
}

// "Avbryt" in the file dialog ends the whole run: it is asked once, and no
// card is printed or marked.
TEST_F(PdfRunRoad, CancellingTheFileDialogEndsTheRun)
{
    for (const RunCommand &command : kRunCommands) {
        SCOPED_TRACE(command.name);
        readyThreeCards();
        printing::PdfSettings().clear();
        asked = 0;
        chosen.clear();
        const std::size_t before = messages.shown().size();
        command.start(*window);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(cardsMarkedPrinted(), 0);
        EXPECT_EQ(printEvents(), 0);
        EXPECT_EQ(messages.shown().size(), before) << messages.lastText().toStdString();
    }
}

// The folder of the last file removed: the next print asks for its file as
// the first did, and writes it.
TEST_F(PdfRunRoad, APrintAfterTheFoldersRemovalAsksForItsFile)
{
    const QString gone = dir.filePath("gone");
    ASSERT_TRUE(QDir().mkpath(gone));
    chosen = QDir(gone).filePath(QStringLiteral("Kort.pdf"));
    window->ui.btPrint->click();
    ASSERT_TRUE(QFile::exists(chosen)) << messages.lastText().toStdString();
    ASSERT_TRUE(QDir(gone).removeRecursively());

    chosen = dir.filePath(QStringLiteral("Nytt.pdf"));
    const std::size_t before = messages.shown().size();
    window->ui.btPrint->click();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(printing::testing::PdfPageCount(chosen), 1);
    const QStringList said = shownTexts().mid(qsizetype(before));
    EXPECT_EQ(said, QStringList{QStringLiteral("Kortet skrevs till %1").arg(QDir::toNativeSeparators(chosen))});
}

} // namespace
} // namespace vantix::app

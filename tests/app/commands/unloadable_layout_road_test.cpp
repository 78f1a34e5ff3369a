// The demo's card layout made a file the program cannot read (every read
// of it fails, also for root), printed through the demo's print button on
// its PDF printer as a clerk does: the card is refused in the program's
// words, nothing is written, recorded or raised, a run is told once and
// stops, the card view says why it shows no card, and once the file is
// mended the card prints and shows again.
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/commands/print_command_group.h"
#include "foundation/text/property_string.h"
#include "layout/files/packed_layout_file.h"
#include "printing/card_printing/card_job.h"
#include "printing/card_view/layout_view.h"
#include "printing/layouts/layout_queries.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/common/unreadable_file.h"
#include "tests/printing/card_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>

#include <sys/inotify.h>
#include <unistd.h>

namespace vantix::app {
namespace {

const QString kNotLoaded = QStringLiteral("Layouten Kort är trasig och går inte att ladda.");

class UnloadableLayoutRoad : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        dir.write("sys/Events.eex", "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\r\nE={"
                                    "Event}\r\nC={CardID}\r\n");
        pdf = dir.filePath(QStringLiteral("Kort.pdf"));
        printing::SetPdfFileChooser([this](const QString &, const QString &) { return pdf; });
        printing::SelectPrinterByName({});
    }
    void TearDown() override
    {
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
        printing::FreeLayoutCache();
    }
    // The window on the demo, its layout made unreadable first when asked.
    void start(bool unreadableFirst)
    {
        QDirIterator found(dir.path(), {QStringLiteral("Kort.kvb")}, QDir::Files,
                           QDirIterator::Subdirectories);
        ASSERT_TRUE(found.hasNext()) << "the demo has no card layout";
        layoutFile = found.next();
        QFile file(layoutFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        whole = file.readAll();
        if (unreadableFirst)
            breakLayout();
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        window->settings().project.common.CheckIfReady = false;
        window->printCommands().setPrintButtonUnderMouse(0);
        window->printCommands().pmPrintCopyPopup();
    }
    void breakLayout()
    {
        if (const QString why = test::MakeUnreadable(layoutFile); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    void mendLayout()
    {
        QFile::remove(layoutFile);
        QFile file(layoutFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(whole) == whole.size() && file.flush());
    }
    void readyCards(int cards)
    {
        ready = test::ReadyFirstCards(*window, cards);
        ASSERT_FALSE(ready.isEmpty());
        QFile::remove(dir.filePath("out/ev.txt"));
        QFile::remove(pdf);
        printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), pdf, QString());
    }
    QStringList saidSince(std::size_t before) const
    {
        QStringList texts;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            texts << messages.shown()[i].text;
        return texts;
    }
    int printEvents() const { return int(dir.read("out/ev.txt").count("\r\n")); }

    QString pdf;
    QString layoutFile;
    QByteArray whole;
    QStringList ready;
};

} // namespace

// "Skriv ut kort" with the check of the card's pictures off and on: one
// message naming the layout, no file written, the card neither marked
// printed nor raised. Mended, the same card prints.
TEST_F(UnloadableLayoutRoad, ACardFromALayoutThatCannotBeReadIsRefusedOnceAndPrintsOnceMended)
{
    start(false);
    for (const bool checkIfReady : {false, true}) {
        SCOPED_TRACE(checkIfReady ? "checked" : "unchecked");
        breakLayout();
        window->settings().project.common.CheckIfReady = checkIfReady;
        readyCards(1);
        const std::size_t before = messages.shown().size();
        test::PrintFirstCard(*window);
        EXPECT_EQ(saidSince(before), QStringList{kNotLoaded});
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(test::CardsMarkedPrinted(*window, ready), 0);
        EXPECT_EQ(printEvents(), 0);
    }
    mendLayout();
    readyCards(1);
    const std::size_t before = messages.shown().size();
    test::PrintFirstCard(*window);
    const QStringList said = saidSince(before);
    EXPECT_EQ(said.filter(QStringLiteral("Kortet skrevs till")).size(), 1) << said.join(" | ").toStdString();
    EXPECT_EQ(printing::testing::PdfPageCount(pdf), 1);
    EXPECT_EQ(test::CardsMarkedPrinted(*window, ready), 1);
    EXPECT_EQ(printEvents(), 1);
}

// "Alla i listan..." and "Klara för tillverkning..." of three cards: told
// once, the run stops at its first card, nothing written or recorded.
TEST_F(UnloadableLayoutRoad, ARunFromALayoutThatCannotBeReadIsToldOnceAndStops)
{
    start(false);
    breakLayout();
    for (const test::RunCommand &command : test::kRunCommands) {
        SCOPED_TRACE(command.name);
        readyCards(3);
        const std::size_t before = messages.shown().size();
        command.start(*window, 3);
        EXPECT_EQ(saidSince(before), QStringList{kNotLoaded});
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(test::CardsMarkedPrinted(*window, ready), 0);
        EXPECT_EQ(printEvents(), 0);
    }
}

// An inotify count of the opens of one file while the object lives.
class FileOpens
{
public:
    explicit FileOpens(const QString &file)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watched = m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN) >= 0;
    }
    ~FileOpens()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileOpens(const FileOpens &) = delete;
    FileOpens &operator=(const FileOpens &) = delete;
    bool watched() const { return m_watched; }
    int count()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n; ++m_opens)
                at += ssize_t(sizeof(inotify_event)) +
                      ssize_t(reinterpret_cast<inotify_event *>(buffer + at)->len);
        return m_opens;
    }

private:
    int m_fd = -1;
    bool m_watched = false;
    int m_opens = 0;
};

// The demo's layout given a back on a page of its own that cannot be loaded
// (its size header names no numbers), runs of four cards with the check of
// the pictures off and on: the back is asked about once a run and its file
// opened once; "Nej" ends the run with nothing written or recorded, "Ja"
// prints the four cards' fronts alone and records them.
TEST_F(UnloadableLayoutRoad, ABackThatCannotBeLoadedIsAskedOnceARunAndItsFileOpenedOnce)
{
    constexpr int kCards = 4;
    start(false);
    QStringList lines;
    ASSERT_TRUE(layout::LoadLayoutText(layoutFile, lines));
    ASSERT_FALSE(lines.isEmpty());
    lines[0] += QStringLiteral("bakKortBak\tmalBacksideNewPage\t");
    ASSERT_TRUE(layout::SaveLayoutFile(layoutFile, lines, {}));
    const QString back = QFileInfo(layoutFile).dir().filePath(QStringLiteral("KortBak.kvc"));
    {
        QFile file(back);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(test::LayoutWithBrokenSizeHeader("typcsz\twid86\thei54\t\r\n")), 0);
    }
    const QString question = QStringLiteral(
        "Baksidan till layouten Kort är trasig och går inte att ladda. Vill du skriva ut kortet ändå?");
    for (const test::RunCommand &command : test::kRunCommands) {
        for (const bool checkIfReady : {false, true}) {
            for (const int answer : {IdNo, IdYes}) {
                SCOPED_TRACE(std::string(command.name) + (checkIfReady ? ", checked" : ", unchecked") +
                             (answer == IdYes ? ", Ja" : ", Nej"));
                window->settings().project.common.CheckIfReady = checkIfReady;
                readyCards(kCards);
                FileOpens opens(back);
                ASSERT_TRUE(opens.watched());
                messages.answer(answer);
                if (answer == IdYes && command.name == test::kRunCommands[1].name)
                    messages.answer(IdNo); // the status of the printed
                const std::size_t before = messages.shown().size();
                command.start(*window, kCards);
                const QStringList said = saidSince(before);
                EXPECT_EQ(said.filter(QStringLiteral("Baksidan")), QStringList{question})
                    << said.join(" | ").toStdString();
                EXPECT_EQ(opens.count(), 1) << "the back's file read once for the run";
                if (answer == IdNo) {
                    EXPECT_EQ(said, QStringList{question});
                    EXPECT_FALSE(QFile::exists(pdf));
                    EXPECT_EQ(test::CardsMarkedPrinted(*window, ready), 0);
                    EXPECT_EQ(printEvents(), 0);
                    continue;
                }
                EXPECT_EQ(printing::testing::PdfPageCount(pdf), kCards) << "the fronts alone";
                EXPECT_EQ(test::CardsMarkedPrinted(*window, ready), kCards);
                EXPECT_EQ(printEvents(), kCards);
            }
        }
    }
}

// The card view of a card whose layout cannot be read says so where the
// card would stand, and shows the card once the file is mended.
TEST_F(UnloadableLayoutRoad, TheCardViewSaysTheLayoutCannotBeReadInsteadOfShowingAnEmptyCard)
{
    start(true);
    const CardViewUi &view = window->cardView().ui();
    EXPECT_EQ(view.laLayoutNotShown->text(), kNotLoaded);
    EXPECT_FALSE(view.laLayoutNotShown->isHidden());
    EXPECT_TRUE(view.nbLayout->isHidden()) << "no empty card";
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();

    mendLayout();
    auto *list = window->cardList().ui().DBGrid1;
    list->setCurrentIndex(list->model()->index(1, 1));
    EXPECT_TRUE(view.laLayoutNotShown->isHidden());
    EXPECT_FALSE(view.nbLayout->isHidden());
    EXPECT_FALSE(view.pFram->findChildren<QWidget *>().isEmpty()) << "the card's objects are shown";
}

} // namespace vantix::app

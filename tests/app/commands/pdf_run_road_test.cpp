// The demo's print button on its PDF printer, through the print commands a
// clerk uses: a run of cards ("Alla i listan...", "Klara för
// tillverkning...") records its cards only once their file is written and
// stops drawing at a failed write, a cancelled file dialog ends the run,
// and a file that could not be written or whose folder has gone is asked
// for again.
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "database/images/image_export.h"
#include "database/images/person_images.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"
#include "layout/images/graphic.h"
#include "layout/images/image_save.h"
#include "printing/printers/pdf_file_sink.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/commands/print_run_commands.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/common/full_folder.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include <malloc.h>

namespace vantix::app {
namespace {

// The bytes the program holds allocated now.
qint64 HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// A picture of the size, shaded by the seed, so that no two are the same.
QImage Picture(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient shade(0, 0, size.width(), size.height());
    shade.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 230));
    shade.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), shade);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(seed));
    return image;
}

// Counts the progress windows shown: a card job's progress window comes up
// while it draws its card.
class ProgressShows : public QObject
{
public:
    ProgressShows() { qApp->installEventFilter(this); }
    ~ProgressShows() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TdlgProgress *>(watched))
            ++shown;
        return false;
    }
    int shown = 0;
};

class PdfRunRoad : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        dir.write("sys/Events.eex", "FileDir=\\out\\\tFileName=ev.txt\tSeparator={semi}\tFieldNames=0\t"
                                    "FormatPhoto=\\out\\p{CardID}.jpg\tFormatSign=\\out\\s{CardID}.bmp\r\n"
                                    "E={Event}\r\nC={CardID}\r\n");
        printing::SetPdfFileChooser([this](const QString &, const QString &folder) {
            ++asked;
            folders << folder;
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
    // The first cards of the list ready for production and not printed,
    // every other card active; no event yet.
    void readyThreeCards() { readyCards(3); }
    void readyCards(int cards)
    {
        ready = test::ReadyFirstCards(*window, cards);
        ASSERT_FALSE(ready.isEmpty());
        QFile::remove(dir.filePath("out/ev.txt"));
    }
    // Of the ready cards, those whose Status or Printed say they were printed.
    int cardsMarkedPrinted() { return test::CardsMarkedPrinted(*window, ready); }
    int printEvents() const { return int(dir.read("out/ev.txt").count("\r\n")); }
    // The person of each ready card gets a photo and a signature of these
    // sizes, its own.
    void givePictures(QSize photo, QSize signature, bool noise = false)
    {
        database::DbConnection &c = *window->cards().connection();
        for (const QString &card : ready) {
            QSqlQuery q(c.database());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"PersonID\" FROM \"Data\" WHERE \"CardID\" = %1").arg(card)));
            ASSERT_TRUE(q.next());
            const qint64 person = q.value(0).toLongLong();
            const QImage personPhoto =
                noise ? printing::testing::NoiseImage(photo, int(person)) : Picture(photo, int(person));
            const QImage personSignature = noise ? printing::testing::NoiseImage(signature, int(person) + 100)
                                                 : Picture(signature, int(person) + 100);
            ASSERT_TRUE(database::SavePersonImages(c, person, &personPhoto, &personSignature));
        }
    }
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
    QStringList folders;
    QStringList ready;
};

using test::kRunCommands;
using test::RunCommand;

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
            command.start(*window, 3);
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

// Every PDF command: the card of the list ("Skriv ut kort") and the two
// runs, with the cards each writes and what it says of its file.
struct PdfCommand
{
    const char *name;
    std::function<void(MainWindow &)> start;
    int pages;
    const char *told;
};

const PdfCommand kPdfCommands[] = {
    {"Skriv ut kort", [](MainWindow &window) { window.ui.btPrint->click(); }, 1, "Kortet skrevs till %1"},
    {kRunCommands[0].name, [](MainWindow &window) { kRunCommands[0].start(window, 3); }, 3,
     "Korten skrevs till %1"},
    {kRunCommands[1].name, [](MainWindow &window) { kRunCommands[1].start(window, 3); }, 3,
     "Korten skrevs till %1"},
};

// A file the disk had no room for is not the next job's: after "kunde
// inte sparas" the next job asks for its file as the first one did,
// starting in the folder that failed, and writes it where the clerk chose;
// the job after that asks nothing and writes beside it.
TEST_F(PdfRunRoad, AJobAfterAFileThatCouldNotBeSavedAsksForItsFile)
{
    const QString full = dir.filePath("full");
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full disk to write on: " << disk.problem().toStdString();
    for (const PdfCommand &command : kPdfCommands) {
        SCOPED_TRACE(command.name);
        const QString room = dir.filePath(QStringLiteral("room-%1").arg(int(&command - kPdfCommands)));
        ASSERT_TRUE(QDir().mkpath(room));
        readyThreeCards();
        printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"),
                                               QDir(full).filePath(QStringLiteral("Kort.pdf")), QString());
        asked = 0;
        folders.clear();
        chosen = QDir(room).filePath(QStringLiteral("Valt.pdf"));
        std::size_t before = messages.shown().size();
        command.start(*window);
        QStringList said = shownTexts().mid(qsizetype(before));
        ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("kunde inte sparas"))) << said[0].toStdString();
        EXPECT_EQ(asked, 0);

        readyThreeCards();
        before = messages.shown().size();
        command.start(*window);
        said = shownTexts().mid(qsizetype(before));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(folders, QStringList{full});
        EXPECT_EQ(printing::testing::PdfPageCount(chosen), command.pages);
        EXPECT_EQ(said.filter(QStringLiteral("skrevs till")),
                  QStringList{QString::fromUtf8(command.told).arg(QDir::toNativeSeparators(chosen))});
        EXPECT_EQ(said.filter(QStringLiteral("kunde inte")), QStringList());
        EXPECT_EQ(filesIn(full), QString());

        readyThreeCards();
        command.start(*window);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(QDir(room).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

// A run on a full disk draws no card after the one whose page met the
// failed write, and says once that its file could not be saved. The cards
// drawn are counted by their progress windows: the same run with room
// shows one for each card.
TEST_F(PdfRunRoad, ARunOnAFullDiskStopsDrawingAtItsFirstFailedWrite)
{
    const QString full = dir.filePath("full");
    test::FullFolder disk(full);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << "no full disk to write on: " << disk.problem().toStdString();
    const QString room = dir.filePath("room");
    ASSERT_TRUE(QDir().mkpath(room));
    constexpr int kCards = 6;
    for (const RunCommand &command : kRunCommands) {
        SCOPED_TRACE(command.name);
        readyCards(kCards);
        givePictures(QSize(1200, 1600), QSize(400, 120), true);
        const QString roomy = QDir(room).filePath(QStringLiteral("Kort.pdf"));
        QFile::remove(roomy);
        printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), roomy, QString());
        int drawnWithRoom = 0;
        {
            ProgressShows progress;
            command.start(*window, kCards);
            drawnWithRoom = progress.shown;
        }
        ASSERT_EQ(printing::testing::PdfPageCount(roomy), kCards) << messages.lastText().toStdString();
        EXPECT_EQ(drawnWithRoom, kCards);
        // The cards that fill the write buffer before its first write.
        const int beforeFirstWrite = int(printing::kPdfWriteBuffer / (QFileInfo(roomy).size() / kCards));
        ASSERT_LT(beforeFirstWrite + 1, kCards);

        readyCards(kCards);
        printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"),
                                               QDir(full).filePath(QStringLiteral("Kort.pdf")), QString());
        const std::size_t before = messages.shown().size();
        ProgressShows progress;
        command.start(*window, kCards);
        const QStringList said = shownTexts().mid(qsizetype(before));
        EXPECT_GE(progress.shown, 1);
        EXPECT_LE(progress.shown, beforeFirstWrite + 1);
        ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("kunde inte sparas"))) << said[0].toStdString();
        EXPECT_EQ(cardsMarkedPrinted(), 0);
        EXPECT_EQ(printEvents(), 0);
        EXPECT_EQ(filesIn(full), QString());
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
        command.start(*window, 3);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(cardsMarkedPrinted(), 0);
        EXPECT_EQ(printEvents(), 0);
        EXPECT_EQ(messages.shown().size(), before) << messages.lastText().toStdString();
    }
}

// Until the run's file is written the run keeps its cards' ids, not their
// pictures: the pictures are read for a card's print and again for its
// event. What the program holds while it prints does not grow with the
// cards of the run.
TEST_F(PdfRunRoad, ARunHoldsNoCardsPicturesUntilItsFileIsWritten)
{
    constexpr int kCards = 10;
    const QSize photo(1200, 1600);
    const QSize signature(1000, 300);
    const qint64 picturesOfRun = qint64(kCards) * 4 * (photo.width() * photo.height() +
                                                       signature.width() * signature.height());
    const QString room = dir.filePath("room");
    ASSERT_TRUE(QDir().mkpath(room));
    // Looked at whenever the run lets events through (before every card).
    qint64 most = 0;
    QTimer sample;
    sample.setInterval(0);
    QObject::connect(&sample, &QTimer::timeout, [&most] { most = std::max(most, HeapInUse()); });
    for (const RunCommand &command : kRunCommands) {
        SCOPED_TRACE(command.name);
        readyCards(kCards);
        givePictures(photo, signature);
        const QString pdf = QDir(room).filePath(QStringLiteral("Kort.pdf"));
        QFile::remove(pdf);
        printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), pdf, QString());
        const qint64 before = HeapInUse();
        most = before;
        sample.start();
        command.start(*window, kCards);
        sample.stop();
        EXPECT_EQ(printing::testing::PdfPageCount(pdf), kCards) << messages.lastText().toStdString();
        EXPECT_EQ(printEvents(), kCards);
        EXPECT_EQ(cardsMarkedPrinted(), kCards);
        // The card being printed has its pictures; the run's other cards
        // have none of theirs.
        EXPECT_LT(most - before, picturesOfRun / 2) << (most - before) / 1024 << " KB more during the run";
    }
}

// The event export's picture files of a run's cards are the person's
// stored photo and signature as the export writes any picture, byte for
// byte.
TEST_F(PdfRunRoad, TheEventsOfARunExportEachCardsOwnPictures)
{
    const QString room = dir.filePath("room");
    ASSERT_TRUE(QDir().mkpath(room));
    for (const RunCommand &command : kRunCommands) {
        SCOPED_TRACE(command.name);
        readyThreeCards();
        givePictures(QSize(600, 800), QSize(500, 150));
        for (const QString &card : ready) {
            QFile::remove(dir.filePath(QStringLiteral("out/p%1.jpg").arg(card)));
            QFile::remove(dir.filePath(QStringLiteral("out/s%1.bmp").arg(card)));
        }
        const QString pdf = QDir(room).filePath(QStringLiteral("Kort.pdf"));
        QFile::remove(pdf);
        printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), pdf, QString());
        command.start(*window, 3);
        ASSERT_EQ(printEvents(), 3) << messages.lastText().toStdString();
        database::DbConnection &c = *window->cards().connection();
        for (const QString &card : ready) {
            QSqlQuery q(c.database());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT \"PersonID\" FROM \"Data\" WHERE \"CardID\" = %1").arg(card)));
            ASSERT_TRUE(q.next());
            QImage storedPhoto;
            QImage storedSignature;
            ASSERT_TRUE(database::LoadPersonImages(c, q.value(0).toLongLong(), &storedPhoto, &storedSignature));
            for (const auto &[stored, name] : {std::pair{storedPhoto, QStringLiteral("p%1.jpg")},
                                               std::pair{storedSignature, QStringLiteral("s%1.bmp")}}) {
                const QString file = name.arg(card);
                const QString expected = dir.filePath(QStringLiteral("expected-") + file);
                ASSERT_TRUE(layout::SaveGraphicToFile(layout::Graphic::FromBitmap(stored), expected,
                                                      database::kExportJpegQuality));
                const QByteArray written = dir.read(QStringLiteral("out/") + file);
                EXPECT_FALSE(written.isEmpty()) << file.toStdString();
                EXPECT_TRUE(written == dir.read(QStringLiteral("expected-") + file)) << file.toStdString();
            }
        }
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

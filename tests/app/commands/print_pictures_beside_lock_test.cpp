// A card is printed with the photo its person has, or not at all. Another
// workstation holds the persons' pictures while a card is chosen, so that
// the card panel cannot read them and shows no card (PostgreSQL: only
// "Images" under LOCK TABLE; SQLite: the whole file held, then let go, the
// list's retry held back by its wait so that the panel stays as it was).
// While the pictures are held, "Skriv ut" and "Alla i listan..." print
// nothing of that card, tell it once after one lock wait and record nothing;
// once they can be read, the card is printed with its photo, before the
// list's retry has shown it. A run that meets the held pictures after its
// first card keeps that card as printed and recorded. A person without a
// photo is printed as the ready check decides.
#include "app/card_view/card_view_panel.h"
#include "database/images/person_images.h"
#include "tests/app/commands/print_button_lock_fixture.h"
#include "tests/printing/card_fixture.h"

#include <QFile>
#include <QImage>
#include <QMenu>

#include <functional>

namespace vantix::app {
namespace {

// The tested person's photo: one colour, so that a card's page shows
// whether it was drawn.
const QColor kHeldPhotoColour(200, 30, 40);
const QString kHeldPicturesWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

class PrintPicturesBesideLock : public PrintButtonLockTest
{
protected:
    // The row chosen while the pictures are held: not the one the window
    // showed before.
    static constexpr int kChosenRow = kStartRow - 1;

    // The window on the PDF printer with the fifth card current; the
    // persons of the run's cards given a 600 x 800 photo of one colour,
    // the list's retry far off. The run's cards, from the fourth on.
    QList<qint64> preparePictures()
    {
        QList<qint64> run = prepare();
        if (run.size() != kRunCards)
            return {};
        window->cards().cardList().setRetryWait(600000);
        auto &list = window->cards().cardList();
        run.clear();
        for (int row = kChosenRow; row < kChosenRow + kRunCards && row < list.rowCount(); ++row)
            run << list.cardIdAt(row);
        QImage photo(600, 800, QImage::Format_RGB32);
        photo.fill(kHeldPhotoColour);
        for (const qint64 card : run)
            EXPECT_TRUE(database::SavePersonImages(project(), personOf(card), &photo, nullptr));
        return run;
    }
    qint64 personOf(qint64 card)
    {
        QSqlQuery q(project().database());
        q.prepare(QStringLiteral("SELECT \"PersonID\" FROM \"Data\" WHERE \"CardID\" = ?"));
        q.addBindValue(card);
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    // The pictures held: on PostgreSQL "Images" alone, on SQLite the file.
    void holdThePictures()
    {
        if (GetParam() == test::Engine::PostgreSql)
            holdTheDatabase(QStringLiteral("\"Images\""));
        else
            holdTheDatabase();
    }
    // A click on the row, as the event loop delivers it: the card panel
    // reads the card and says it could not.
    void chooseRow(int row)
    {
        QTableView *grid = window->cardList().ui().DBGrid1;
        auto &list = window->cards().cardList();
        runFromEventLoop([&] {
            const QRect cell = grid->visualRect(list.index(row, list.fieldColumn(QStringLiteral("ClientName"))));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        });
    }
    bool panelShowsPictures() const { return !window->cardView().ui().imFoto->picture().isEmpty(); }
    // A click on the print button's face, as the event loop delivers it.
    void pressPrint()
    {
        QToolButton *button = window->ui.btPrint;
        runFromEventLoop([button] { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); });
    }
    // "Granska" from the drop-down, then "Skriv ut" in the preview.
    void printFromPreview()
    {
        chooseFromPrintButton("miPrintPreviewEx", [](QDialog *preview) {
            auto *print = preview->findChild<QPushButton *>(QStringLiteral("btPrint"));
            if (print && print->isVisible())
                QTest::mouseClick(print, Qt::LeftButton);
            else
                preview->reject();
        });
    }
    // Whether each page of the file shows the person's photo in the
    // layout's photo box (4, 15, 24 x 32 mm of the 86 x 54 mm card).
    QList<bool> photosOnPages(const QString &pdf)
    {
        QList<bool> shown;
        const int pages = printing::testing::PdfPageCount(pdf);
        for (int page = 1; page <= pages; ++page) {
            const QString prefix = dir.filePath(QStringLiteral("page%1").arg(page));
            printing::testing::RunTool(QStringLiteral("pdftoppm"),
                                       {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                        QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                        QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
            const QImage image(prefix + QStringLiteral(".png"));
            const double dotsPerMm = image.width() / 86.0;
            shown << (!image.isNull() &&
                      printing::testing::IsNear(image.pixel(int(16 * dotsPerMm), int(31 * dotsPerMm)),
                                                kHeldPhotoColour, 30));
        }
        return shown;
    }
    QString theOnePdf()
    {
        const QStringList files = pdfFiles();
        return files.size() == 1 ? dir.filePath(QStringLiteral("out/") + files[0]) : QString();
    }
    void removePdfFiles()
    {
        for (const QString &file : pdfFiles())
            QFile::remove(dir.filePath(QStringLiteral("out/") + file));
    }
};

// Each command once while the pictures are held (PostgreSQL) and once after
// they were let go before the list's retry (both engines).
TEST_P(PrintPicturesBesideLock, NoCardIsPrintedWithoutThePhotoItsPersonHas)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const bool postgres = GetParam() == test::Engine::PostgreSql;
    const struct
    {
        const char *name;
        std::function<void()> run;
        int cards; // printed once the pictures can be read
    } commands[] = {
        {"Skriv ut", [this] { pressPrint(); }, 1},
        {"Skriv ut in the preview", [this] { printFromPreview(); }, 1},
        {"Alla i listan...", [this] { choosePrintAll(); }, kRunCards},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        const QList<qint64> run = preparePictures();
        ASSERT_EQ(run.size(), kRunCards);
        removePdfFiles();
        ASSERT_NO_FATAL_FAILURE(holdThePictures());
        chooseRow(kChosenRow);
        ASSERT_FALSE(panelShowsPictures());
        ASSERT_TRUE(window->cards().currentCardUnread()) << "the panel could not read the card";

        if (postgres) {
            // The card's row reads; its person's pictures do not.
            const database::LockWaitsMade before = project().lockWaitsMade();
            const std::size_t told = messages.shown().size();
            command.run();
            const database::LockWaitsMade after = project().lockWaitsMade();
            EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
            const QStringList said = shownSince(told);
            ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(said[0].startsWith(CardNotReadText({})) && said[0].contains(kHeldPicturesWords))
                << said[0].toStdString();
            EXPECT_EQ(messages.shown()[told].icon(), MbIconWarning);
            EXPECT_EQ(pdfFiles(), QStringList()) << "nothing printed";
            EXPECT_EQ(printedCards(run), 0) << "no card recorded as printed";
            EXPECT_TRUE(window->ui.btPrint->isEnabled());
        }

        // The pictures let go; the panel still shows no card, as the list's
        // retry has not come.
        releaseTheDatabase();
        ASSERT_FALSE(panelShowsPictures());
        const std::size_t told = messages.shown().size();
        command.run();
        const QStringList said = shownSince(told);
        EXPECT_EQ(said.filter(QStringLiteral("kunde inte")), QStringList()) << said.join(QStringLiteral(" | ")).toStdString();
        const QString pdf = theOnePdf();
        ASSERT_FALSE(pdf.isEmpty()) << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(photosOnPages(pdf), QList<bool>(command.cards, true)) << "every card with its photo";
        EXPECT_EQ(printedCards(run.mid(0, command.cards)), command.cards);
    }
}

// As in the window a user clicks in: the list's retry comes due while the
// pictures are held (PostgreSQL: "Images" alone; SQLite: the file), and the
// command's read of the list's row meets it. Each command prints nothing,
// records nothing and tells it exactly once, after at most one lock wait.
TEST_P(PrintPicturesBesideLock, WithTheListsRetryDueACommandBesideHeldPicturesTellsItOnce)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const struct
    {
        const char *name;
        std::function<void()> run;
    } commands[] = {
        {"Skriv ut kort", [this] { pressPrint(); }},
        {"Alla i listan...", [this] { choosePrintAll(); }},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        const QList<qint64> run = preparePictures();
        ASSERT_EQ(run.size(), kRunCards);
        removePdfFiles();
        ASSERT_NO_FATAL_FAILURE(holdThePictures());
        chooseRow(kChosenRow);
        ASSERT_TRUE(window->cards().currentCardUnread()) << "the panel could not read the card";
        // No seam holds the retry back: it is due at the command's first read.
        window->cards().cardList().setRetryWait(0);

        const database::LockWaitsMade before = project().lockWaitsMade();
        const std::size_t told = messages.shown().size();
        command.run();
        const database::LockWaitsMade after = project().lockWaitsMade();
        const QStringList said = shownSince(told);
        releaseTheDatabase();
        EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
        ASSERT_EQ(said.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(said[0].startsWith(CardNotReadText({})) && said[0].contains(kHeldPicturesWords))
            << said[0].toStdString();
        EXPECT_EQ(messages.shown()[told].icon(), MbIconWarning);
        EXPECT_EQ(pdfFiles(), QStringList()) << "nothing printed";
        EXPECT_EQ(printedCards(run), 0) << "no card recorded as printed";
        EXPECT_TRUE(window->ui.btPrint->isEnabled());
    }
}

// The pictures held once the run's first card is drawn: the run stops at
// the second, tells it once, and the first stays printed, with its photo,
// and recorded.
TEST_P(PrintPicturesBesideLock, ARunStopsAtTheFirstCardWhosePicturesAreHeldKeepingTheCardsBefore)
{
    if (GetParam() != test::Engine::PostgreSql)
        GTEST_SKIP() << "SQLite holds the whole file: the card's row is refused before its pictures";
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QList<qint64> run = prepare();
    ASSERT_EQ(run.size(), kRunCards);
    QImage photo(600, 800, QImage::Format_RGB32);
    photo.fill(kHeldPhotoColour);
    for (const qint64 card : run)
        ASSERT_TRUE(database::SavePersonImages(project(), personOf(card), &photo, nullptr));
    QList<qint64> handed;
    exchange::SetCardRecordPrinter([this, &handed](int printMode, int buttonIndex, database::RowBuffer &record,
                                                   int copyMode, const QImage &signature, const QImage &photo) {
        handed << record.value(QStringLiteral("CardID")).toLongLong();
        const printing::CardPrintResult printed =
            printing::RunCardPrintJob(printMode, buttonIndex, record, copyMode, signature, photo);
        if (handed.size() == 1)
            holdTheDatabase(QStringLiteral("\"Images\""));
        return printed;
    });

    const database::LockWaitsMade before = project().lockWaitsMade();
    const std::size_t told = messages.shown().size();
    choosePrintAll();
    const database::LockWaitsMade after = project().lockWaitsMade();
    releaseTheDatabase();
    exchange::SetCardRecordPrinter({});

    EXPECT_LE(after.whole - before.whole, 1) << "full lock waits";
    EXPECT_EQ(handed, QList<qint64>{run[0]}) << "no card printed without its photo";
    const QStringList said = shownSince(told);
    const QStringList notRead = said.filter(QStringLiteral("Kortet kunde inte läsas."));
    ASSERT_EQ(notRead.size(), 1) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(notRead[0].contains(kHeldPicturesWords)) << notRead[0].toStdString();
    const QString pdf = theOnePdf();
    ASSERT_FALSE(pdf.isEmpty()) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(photosOnPages(pdf), QList<bool>{true}) << "the first card, with its photo";
    EXPECT_EQ(printedCards({run[0]}), 1) << "the card before kept as recorded";
    EXPECT_EQ(printedCards(run.mid(1)), 0);
}

// A person who has no photo is no failed read: the card is printed as the
// ready check decides, asked about when the check is on.
TEST_P(PrintPicturesBesideLock, APersonWithoutAPhotoIsPrintedAsTheReadyCheckDecides)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QString question =
        QStringLiteral("Layouten Kort innehåller foto men denna post saknar det. Vill du skriva ut kortet ändå?");
    const struct
    {
        const char *name;
        bool checkIfReady;
        int answer;
        bool printed;
        QStringList asked;
    } cases[] = {
        {"the check off", false, IdYes, true, {}},
        {"the check on, Ja", true, IdYes, true, {question}},
        {"the check on, Nej", true, IdNo, false, {question}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<qint64> run = prepare();
        ASSERT_EQ(run.size(), kRunCards);
        removePdfFiles();
        ASSERT_TRUE(database::DeletePersonImages(project(), personOf(run[0]), 1));
        // The panel shows the card as stored now: no photo.
        chooseRow(kStartRow + 1);
        chooseRow(kStartRow);
        ASSERT_FALSE(panelShowsPictures());
        ASSERT_FALSE(window->cards().currentCardUnread());
        window->settings().project.common.CheckIfReady = c.checkIfReady;
        if (c.checkIfReady)
            messages.answer(c.answer);
        const std::size_t told = messages.shown().size();
        pressPrint();
        const QStringList said = shownSince(told);
        EXPECT_EQ(said.filter(QStringLiteral("Vill du skriva ut")), c.asked);
        EXPECT_EQ(said.filter(QStringLiteral("kunde inte")), QStringList()) << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(pdfFiles().size(), c.printed ? 1 : 0);
        EXPECT_EQ(printedCards({run[0]}), c.printed ? 1 : 0);
    }
}

// "Ta bort foto" leaves the photo on the panel until the card is shown
// again; the card printed meanwhile has the person's pictures as stored.
TEST_P(PrintPicturesBesideLock, APhotoRemovedIsNotPrintedFromThePanel)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const QList<qint64> run = preparePictures();
    ASSERT_EQ(run.size(), kRunCards);
    chooseRow(kChosenRow + 1);
    chooseRow(kChosenRow);
    ASSERT_TRUE(panelShowsPictures());
    QMenu *adjust = window->ui.pmAdjustImage;
    emit adjust->aboutToShow();
    QAction *remove = adjust->findChild<QAction *>(QStringLiteral("miDeletePhoto"));
    emit adjust->aboutToHide();
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    runFromEventLoop([remove] { remove->trigger(); });
    ASSERT_TRUE(panelShowsPictures());
    window->settings().project.common.CheckIfReady = false;
    removePdfFiles();
    pressPrint();
    const QString pdf = theOnePdf();
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_EQ(photosOnPages(pdf), QList<bool>{false});
    EXPECT_EQ(printedCards({run[0]}), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintPicturesBesideLock,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

} // namespace
} // namespace vantix::app

// The pictures and the card view of the demo as a user meets them: the
// adjustment's resolution from the layout shown, the exported picture and
// its folder, the view selector's marks, the card refitted to its panel and
// the card editor's pictures, each judged by what the windows and the
// written files show.
#include "app/card_editor/card_editor_dialog.h"
#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/commands/card_command_group.h"
#include "app/commands/picture_command_group.h"
#include "capture/capture_dialog/capture_dialog.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/images/person_images.h"
#include "layout/elements/element_controls.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace vantix::app {
namespace {

// Acts on the next modal window of class T once its event loop runs; other
// modal windows (the one that opens it) are waited past.
template <class T>
void OnNextModalOf(std::function<void(T *)> action)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, poll] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            action(dialog);
            return;
        }
        QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// The status bar's "Storlek: w x h (n dpi)" of the adjustment, read back.
struct ShownCut
{
    int width = 0;
    int dpi = 0;
};

ShownCut ReadCut(const QString &text)
{
    static const QRegularExpression cut(QStringLiteral(R"((\d+) x \d+ \((\d+) dpi\))"));
    const auto m = cut.match(text);
    return m.hasMatch() ? ShownCut{m.captured(1).toInt(), m.captured(2).toInt()} : ShownCut{};
}

// Dots per inch of a picture w pixels wide printed mm wide.
int DpiAt(int width, double mm)
{
    return int(std::lround(width * 25.4 / mm));
}

class PictureRoadTest : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        showAtNormalSize();
    }
    database::DbConnection &db() { return *window->cards().connection(); }
    void selectRow(int row)
    {
        QTableView *grid = window->cardList().ui().DBGrid1;
        grid->setCurrentIndex(grid->model()->index(row, 1));
        QApplication::processEvents();
    }
    // The status text the adjustment shows for the current card's photo
    // ("Justera" of the picture tab), closed again without a change.
    QString adjustmentStatus()
    {
        QString status;
        OnNextModalOf<capture::TdlgCapture>([&status](capture::TdlgCapture *c) {
            EXPECT_EQ(c->windowTitle(), QStringLiteral("Justera"));
            status = c->statusText(1);
            c->reject();
        });
        window->cardView().ui().btAdjustImage->click();
        return status;
    }
    // The shown card's pixel size on the layout page.
    QSize shownCard() const { return window->cardView().ui().pFram->size(); }
};

TEST_F(PictureRoadTest, JusteraShowsTheResolutionAtThePhotoWidthOfTheCardsLayout)
{
    // The demo's layout "Kort" holds a photo 24 mm wide; a card whose layout
    // file is missing shows no box, and the adjustment takes 30 mm.
    struct Case
    {
        const char *layout;
        double photoMm;
    };
    const Case cases[] = {{"Kort", 24.0}, {"Saknas", 30.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        QSqlQuery update(db().database());
        ASSERT_TRUE(update.exec(QStringLiteral("UPDATE \"Data\" SET \"Layout\" = '%1'").arg(c.layout)));
        window->btGetClick();
        selectRow(0);
        ASSERT_FALSE(window->cardView().ui().imFoto->picture().isEmpty());
        const ShownCut cut = ReadCut(adjustmentStatus());
        ASSERT_GT(cut.width, 0);
        EXPECT_EQ(cut.dpi, DpiAt(cut.width, c.photoMm)) << cut.width << " px";
    }
}

TEST_F(PictureRoadTest, AnExportedPhotoIsThirtyMillimetresAndItsNewFolderHoldsAfterARestart)
{
    selectRow(0);
    database::ImageExport.exportImageResolution = 100; // 30 mm: 118 pixels
    database::ImageExport.photoExportNameFormat = "{CardID}";
    const qint64 card = window->cards().personCards().record(window->personCardRow()).value("CardID").toLongLong();
    QImage stored;
    const qint64 person =
        window->cards().personCards().record(window->personCardRow()).value("PersonID").toLongLong();
    database::LoadPersonImages(db(), person, &stored, nullptr);
    ASSERT_GT(stored.width(), 118) << "the demo's photo is to be shrunk";
    const QString chosen = dir.filePath("Utvalda");
    ASSERT_TRUE(QDir().mkpath(chosen));
    QString suggested;
    OnNextModalOf<QFileDialog>([&](QFileDialog *d) {
        suggested = d->selectedFiles().value(0);
        d->selectFile(chosen + "/foto.jpg");
        static_cast<QDialog *>(d)->accept(); // the dialog's own check of the name runs
    });
    window->cardView().ui().btSaveImage->click();
    EXPECT_EQ(QFileInfo(suggested).fileName(), QString::number(card) + ".jpg");
    QImageReader written(chosen + "/foto.jpg");
    EXPECT_EQ(written.size().width(), 118) << "the shown layout's 24 mm box does not change an export";
    EXPECT_EQ(QDir::cleanPath(database::ImageExport.exportImageDirectory), QDir::cleanPath(chosen));

    window.reset();
    test::ResetDemoProgramState();
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    EXPECT_EQ(QDir::cleanPath(database::ImageExport.exportImageDirectory), QDir::cleanPath(chosen));
    // The next export's dialog starts there.
    showAtNormalSize();
    selectRow(0);
    OnNextModalOf<QFileDialog>([&](QFileDialog *d) {
        suggested = d->selectedFiles().value(0);
        d->reject();
    });
    window->cardView().ui().btSaveImage->click();
    EXPECT_EQ(QDir::cleanPath(QFileInfo(suggested).absolutePath()), QDir::cleanPath(chosen));
}

// The icon at the grid's size.
QImage IconPixels(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The not-done frame's orange.
bool FrameOrange(const QColor &c)
{
    return c.alpha() > 100 && c.red() > 180 && c.green() > 80 && c.green() < 160 && c.blue() < 90;
}

TEST_F(PictureRoadTest, TheViewNotReadyWearsTheNotDoneFrameAndReadyDoesNot)
{
    const QComboBox *views = window->cardList().ui().cbShow;
    ASSERT_EQ(views->itemText(3), QStringLiteral("Ej klara för tillv."));
    ASSERT_EQ(views->itemText(4), QStringLiteral("Klara för tillv."));
    const QImage notReady = IconPixels(views->itemIcon(3));
    const QImage ready = IconPixels(views->itemIcon(4));
    ASSERT_EQ(notReady.size(), ready.size());
    int frame = 0;
    int readyOrange = 0;
    int otherChanges = 0;
    for (int y = 0; y < ready.height(); ++y)
        for (int x = 0; x < ready.width(); ++x) {
            readyOrange += FrameOrange(ready.pixelColor(x, y));
            if (notReady.pixel(x, y) == ready.pixel(x, y))
                continue;
            if (FrameOrange(notReady.pixelColor(x, y)))
                ++frame;
            else
                ++otherChanges;
        }
    EXPECT_EQ(readyOrange, 0);
    EXPECT_GT(frame, 6) << "the frame's ring";
    // Inside the ring it is the mark of "Klara för tillv.".
    EXPECT_EQ(notReady.pixelColor(8, 8), ready.pixelColor(8, 8));
    EXPECT_LT(otherChanges, frame) << "only the ring's edges blend";
}

TEST_F(PictureRoadTest, ZoomAutoFitsTheCardAgainWhenTheInformationPanelIsResized)
{
    const CardViewUi &view = window->cardView().ui();
    view.pcInfo->setCurrentWidget(view.tsLayout);
    QAction *autoZoom = window->ui.pmLaySize->findChild<QAction *>("miLaySizeAuto");
    ASSERT_NE(autoZoom, nullptr);
    autoZoom->trigger();
    QApplication::processEvents();
    QSplitter *panels = window->ui.Splitter1;
    const int total = panels->sizes().value(0) + panels->sizes().value(1);
    for (const int panel : {420, 700, 360}) {
        SCOPED_TRACE(panel);
        panels->setSizes({total - panel, panel});
        QApplication::processEvents();
        const QSize area = view.scFram->viewport()->size();
        const QSize card = shownCard();
        // Fitted: inside the page and filling its width or its height.
        EXPECT_LE(card.width(), area.width());
        EXPECT_LE(card.height(), area.height());
        EXPECT_TRUE(card.width() >= area.width() - 24 || card.height() >= area.height() - 24)
            << card.width() << " x " << card.height() << " in " << area.width() << " x " << area.height();
    }
}

TEST_F(PictureRoadTest, ADoubleClickOnTheEditorsPhotoOpensTheAdjustmentAtTheLayoutsWidth)
{
    selectRow(0);
    QString status;
    bool opened = false;
    OnNextModalOf<TdlgEditCard>([&](TdlgEditCard *editor) {
        QTabWidget *pages = editor->findChild<QTabWidget *>("pcInfo");
        QWidget *photo = editor->findChild<QWidget *>("pbFoto");
        ASSERT_TRUE(pages && photo);
        pages->setCurrentIndex(0);
        QApplication::processEvents();
        OnNextModalOf<capture::TdlgCapture>([&](capture::TdlgCapture *c) {
            opened = true;
            status = c->statusText(1);
            c->reject();
        });
        QTest::mouseDClick(photo, Qt::LeftButton, {}, photo->rect().center());
        editor->reject();
    });
    window->cardCommands().btEditClick();
    ASSERT_TRUE(opened);
    const ShownCut cut = ReadCut(status);
    ASSERT_GT(cut.width, 0) << status.toStdString();
    EXPECT_EQ(cut.dpi, DpiAt(cut.width, 24.0)) << status.toStdString();
}

TEST_F(PictureRoadTest, TheCardEditorFitsTheCardAgainWhenItIsResized)
{
    selectRow(0);
    std::vector<std::string> misfits;
    OnNextModalOf<TdlgEditCard>([&misfits](TdlgEditCard *editor) {
        QToolButton *zoom = editor->findChild<QToolButton *>("btLaySize");
        zoom->menu()->findChild<QAction *>("miLaySizeAuto")->trigger();
        const QWidget *card = editor->findChild<QWidget *>("pFram");
        const QWidget *area = editor->findChild<QScrollArea *>("scFram")->viewport();
        for (const int width : {900, 1400, 1000}) {
            editor->resize(width, 700);
            QApplication::processEvents();
            const bool fits = card->width() <= area->width() && card->height() <= area->height() &&
                              (card->width() >= area->width() - 24 || card->height() >= area->height() - 24);
            if (!fits)
                misfits.push_back(std::to_string(width) + ": " + std::to_string(card->width()) + " x " +
                                  std::to_string(card->height()) + " in " + std::to_string(area->width()) +
                                  " x " + std::to_string(area->height()));
        }
        editor->reject();
    });
    window->cardCommands().btEditClick();
    EXPECT_TRUE(misfits.empty()) << misfits.front();
}

// "Ta bort foto" while another workstation holds the file past the lock
// wait, then once it is free. The photo stays on the tab either way until
// the card is shown again; only the failed removal is told, with the reason.
TEST_F(PictureRoadTest, APhotoThatCannotBeRemovedIsToldAndKept)
{
    selectRow(0);
    const qint64 person =
        window->cards().personCards().record(window->personCardRow()).value("PersonID").toLongLong();
    const auto storedPhotos = [&] {
        return test::CountRows(db(), QStringLiteral("SELECT 1 FROM \"Images\" WHERE \"PersonID\" = ? AND "
                                                    "\"Photo\" IS NOT NULL"),
                               {person});
    };
    ASSERT_EQ(storedPhotos(), 1);
    ASSERT_FALSE(window->cardView().ui().imFoto->picture().isEmpty());
    emit window->ui.pmAdjustImage->aboutToShow();
    QAction *remove = window->ui.pmAdjustImage->findChild<QAction *>("miDeletePhoto");
    emit window->ui.pmAdjustImage->aboutToHide();
    ASSERT_NE(remove, nullptr);
    // This workstation's lock wait, shortened: the test needs only that it runs out.
    test::Exec(db(), QStringLiteral("PRAGMA busy_timeout = 200"));
    QString error;
    const auto other = database::DbConnection::Open(
        database::BuildConnectionSpec(db().database().databaseName(), {}, {}), &error);
    ASSERT_TRUE(other) << error.toStdString();

    const struct
    {
        const char *other;
        bool holds;
        QStringList told;
        int photosLeft;
    } cases[] = {
        {"holds the file", true,
         {QStringLiteral("Bilden kunde inte tas bort.\r\n\r\n") + database::LockWaitText()}, 1},
        {"lets it go", false, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        if (c.holds)
            test::Exec(*other, QStringLiteral("BEGIN IMMEDIATE"));
        const std::size_t before = messages.shown().size();
        remove->trigger();
        if (c.holds)
            test::Exec(*other, QStringLiteral("ROLLBACK"));
        QStringList told;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            told << messages.shown()[i].text;
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(storedPhotos(), c.photosLeft);
        EXPECT_FALSE(window->cardView().ui().imFoto->picture().isEmpty());
    }
}

} // namespace
} // namespace vantix::app

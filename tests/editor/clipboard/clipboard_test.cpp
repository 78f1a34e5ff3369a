/*
 * Exercises copy, paste and delete in an editor window that ClipboardTest opens on a card holding
 * a shape and a barcode. The system clipboard is cleared before and after each test. The pure
 * helpers from paste_records decide the size and record of a pasted picture, whether a choice of
 * format needs a dialog, and the next free ClipImage name. The window tests then check what each
 * kind of clipboard content becomes: the editor's own copied objects, plain text lines, bitmaps,
 * metafiles and mixes of these. Picture pastes are checked both as widgets and as files in the
 * model's logo folder.
 */
#include "tests/editor/editor_fixture.h"

#include "editor/clipboard/paste_records.h"
#include "layout/layout_units.h"
#include "tests/database/modal_runner.h"
#include "tests/layout/metafile_bytes.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::layout;

namespace {

// An 85,50 by 54,00 card, 342 by 216 pixels at 100, with one shape and one barcode; pasted objects
// are appended after them, from index 2 on.
QStringList clipCard()
{
    return tabLines({
        "typcsz|ver4.20|wid85,50|hei54,00|",
        "typshp|lft50,00|top10,00|wid20,00|hei10,00|bcl-1|pcl0|psz0,25|knd0|",
        "typbam|lft5,00|top35,00|wid40,00|hei10,00|btpcode39|ang0|tdt123|dat!!special:",
    });
}

class ClipboardTest : public EditorTest
{
protected:
    void SetUp() override
    {
        path = writeLayout("clip.kvb", clipCard());
        ASSERT_TRUE(w.PrepareLayout(path, path, {}));
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
    static QClipboard *clipboard() { return QGuiApplication::clipboard(); }
    static QImage picture(int width, int height, Qt::GlobalColor colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // Collects the selection through the window's index accessors so it can be compared as a list.
    QList<QWidget *> selected()
    {
        QList<QWidget *> result;
        for (int i = 0; i < w.SelectedObjectCount(); ++i)
            result.append(w.GetSelectedObject(i));
        return result;
    }
    // A name counts as stored only when the logo folder finds a file for it; a picture held in
    // memory does not count.
    bool stored(const QString &name) { return !w.model().logoFolder().findLogoFile(name).isEmpty(); }

    QString path;
    TMain w;
};

} // namespace

TEST(PasteRecords, PicturesLargerThanTheCardAreHalvedUntilTheyFit)
{
    // Pinning the Swedish format keeps the decimal commas in the record text below.
    ScopedFormat pin(FormatSettings::Swedish());
    // 1000 by 300 halves to 500 by 150, still wider than 342, and then to 250 by 75, which fits.
    EXPECT_EQ(FitPastedPicture(QSize(1000, 300), QSize(342, 216)), QSize(250, 75));
    EXPECT_EQ(FitPastedPicture(QSize(343, 10), QSize(342, 216)), QSize(172, 5)); // 171,5 and 5 to even
    EXPECT_EQ(FitPastedPicture(QSize(100, 50), QSize(342, 216)), QSize(100, 50));
    // A zero-size card yields 0 by 0.
    EXPECT_EQ(FitPastedPicture(QSize(5, 5), QSize(0, 0)), QSize(0, 0));
    // The picture is centred and then moved 8 pixels: (342 - 100) / 2 + 8 = 129 pixels, or 32,25
    // mm; (216 - 50) / 2 + 8 = 91, or 22,75 mm; 100 by 50 pixels are 25 by 12,50 mm.
    EXPECT_EQ(PastedPictureRecord("ClipImage_1.emf", QSize(100, 50), QSize(342, 216), 8, 1.0),
              tabs("typfim|lft32,25|top22,75|wid25,00|hei12,50|rat1|ang0|datClipImage_1.emf"));
}

TEST(PasteRecords, ChoicesWithoutADialogAndClipImageNames)
{
    // With no formats there is nothing to choose, so the result is an empty string.
    EXPECT_EQ(PasteChoiceWithoutDialog({}), QString());
    // A single offered format is chosen without asking and is written as three flags.
    EXPECT_EQ(PasteChoiceWithoutDialog({true, false, false}), tabs("1|0|0|"));
    EXPECT_EQ(PasteChoiceWithoutDialog({false, false, true}), tabs("0|0|1|"));
    // Two formats at once need the dialog, so no choice is returned.
    EXPECT_FALSE(PasteChoiceWithoutDialog({true, true, false}).has_value());
    EXPECT_EQ(ParsePasteChoice(tabs("0|1|1|")), (PasteChoice{false, true, true}));
    const QStringList taken{"ClipImage_1.bmp", "ClipImage_2.bmp", "ClipImage_1.emf"};
    const auto isTaken = [&taken](const QString &name) { return taken.contains(name); };
    // Numbers are counted per extension: .bmp already has 1 and 2, so it gets 3, while .emf has
    // only 1, so it gets 2.
    EXPECT_EQ(NextClipImageName(".bmp", isTaken), "ClipImage_3");
    EXPECT_EQ(NextClipImageName(".emf", isTaken), "ClipImage_2");
}

TEST_F(ClipboardTest, OwnObjectsPasteTwoMillimetresFurtherEachTimeInTheirWindow)
{
    QWidget *shape = ofKind(w, KindShape);
    click(w, shape->geometry().center());
    // Ctrl+C and Ctrl+V go through eTrapKeyDown, which returns true when the window handles the
    // key.
    ASSERT_TRUE(w.eTrapKeyDown(Qt::Key_C, Qt::ControlModifier));
    // Own objects are copied as text tagged with this prefix, which a second window also
    // recognises below.
    EXPECT_TRUE(clipboard()->text().startsWith("LayoutEdit CopyObject\t"));
    ASSERT_TRUE(w.eTrapKeyDown(Qt::Key_V, Qt::ControlModifier));
    ASSERT_EQ(objects(w).size(), 3u);
    EXPECT_EQ(selected(), QList<QWidget *>{objects(w).at(2)});
    // Each paste in the window that copied lands two millimetres, 8 pixels at 100, further right
    // and down: 8 and then 16.
    EXPECT_EQ(objects(w).at(2)->geometry(), shape->geometry().translated(8, 8));
    w.Paste1Click();
    EXPECT_EQ(objects(w).at(3)->geometry(), shape->geometry().translated(16, 16));
    EXPECT_TRUE(w.document().LayoutChanged);

    // Another window takes them where they were.
    TMain other;
    ASSERT_TRUE(other.PrepareLayout(path, path, {}));
    other.Paste1Click();
    ASSERT_EQ(objects(other).size(), 3u);
    // A window that did not copy places the objects at their recorded position, with no offset.
    EXPECT_EQ(objects(other).at(2)->geometry(), shape->geometry());
}

TEST_F(ClipboardTest, CopyingAnImageObjectPutsItsPictureBesideTheObjects)
{
    auto *barcode = dynamic_cast<ImageControl *>(ofKind(w, KindBarcode));
    click(w, barcode->geometry().center());
    w.Copy1Click();
    const QMimeData *data = clipboard()->mimeData();
    ASSERT_TRUE(data->hasImage());
    // The clipboard image is the barcode's drawn picture at its own size.
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), barcode->picture().size());
    EXPECT_TRUE(data->text().startsWith("LayoutEdit CopyObject\t"));
}

TEST_F(ClipboardTest, TextLinesBecomeStackedTextsCentredAsABlock)
{
    // The tab becomes a space, CRLF ends a line like a bare LF, and the trailing newline adds no
    // empty text, so three texts are expected.
    clipboard()->setText(QString::fromUtf8("Första\nAndra\trad\r\nTre\n"));
    w.Paste1Click();
    ASSERT_EQ(objects(w).size(), 5u);
    const QFontMetrics metrics(w.model().DefaultTextFont);
    const int h = metrics.height();
    // The block is centred on the 342 by 216 card using the width of Första and three rows of h +
    // 1.
    const int x = (342 - metrics.horizontalAdvance(QString::fromUtf8("Första"))) / 2;
    const int y = (216 - 3 * (h + 1)) / 2;
    const QStringList lines{QString::fromUtf8("Första"), "Andra rad", "Tre"};
    for (int i = 0; i < 3; ++i) {
        auto *text = dynamic_cast<TextControl *>(objects(w).at(2 + i));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->label().caption(), lines[i]);
        // Each text sits one h + 1 row below the one before, and its width is exactly its line's
        // advance.
        EXPECT_EQ(text->geometry(), QRect(x, y + i * (h + 1), metrics.horizontalAdvance(lines[i]), h + 1));
        EXPECT_EQ(text->text().fsp, "11");
        EXPECT_EQ(text->text().fsz, "3,75"); // 15 pixels
        EXPECT_EQ(text->label().font().family(), w.model().DefaultTextFont.family());
    }
    // The first pasted text is the primary of the selection.
    EXPECT_EQ(w.SelectedObjectCount(), 3);
    EXPECT_EQ(w.document().CurrentObject, objects(w).at(2));
}

TEST_F(ClipboardTest, APastedLineWithDataFieldsAndAQuoteIsLeftOutWithAMessage)
{
    // Both lines carry a data field, but only the first also has a quote, and only that line is
    // dropped.
    clipboard()->setText(QString::fromUtf8("Kund {Namn[DB]} \"x\"\nRad {Namn[DB]}\n"));
    w.Paste1Click();
    ASSERT_EQ(objects(w).size(), 3u);
    EXPECT_EQ(dynamic_cast<TextControl *>(objects(w).at(2))->label().caption(), "Rad {Namn[DB]}");
    // Exactly one message appears for the dropped line, and it mentions the quote.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains('"'));
}

// At a zoom a pasted text is measured and drawn in the zoomed font, so its
// record holds the same millimetres as at 100 %.
TEST_F(ClipboardTest, TextsPastedAtAZoomTakeItsFontAndKeepTheirMillimetres)
{
    clipboard()->setText("Rad");
    w.Paste1Click();
    // The record pasted at full size is kept for comparison with the one pasted at 200.
    const RecordBox atFull = BoxOf(element(objects(w).at(2))->record);
    w.SetZoom(200);
    w.Paste1Click();
    ASSERT_EQ(objects(w).size(), 4u);
    auto *text = dynamic_cast<TextControl *>(objects(w).at(3));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->label().font().pixelSize(), 29); // 11 pt x 96 / 72 x 2
    QFont zoomed = w.model().DefaultTextFont;
    zoomed.setPixelSize(29);
    const QFontMetrics metrics(zoomed);
    EXPECT_EQ(text->size(), QSize(metrics.horizontalAdvance("Rad"), metrics.height() + 1));
    const RecordBox box = BoxOf(element(text)->record);
    // The width in millimetres is derived back from the zoomed advance with PixelsToMm at 2.0, so
    // the record does not double.
    EXPECT_EQ(box.wid, PixelsToMm(metrics.horizontalAdvance("Rad"), 2.0));
    EXPECT_EQ(text->text().fsp, "11");
    // Zoomed font metrics do not scale exactly, so the millimetres are compared within 1 mm and
    // 0,5 mm.
    EXPECT_NEAR(ToDouble(box.wid).value, ToDouble(atFull.wid).value, 1.0);
    EXPECT_NEAR(ToDouble(box.hei).value, ToDouble(atFull.hei).value, 0.5);

    // Own texts pasted at the zoom take its font too.
    w.Copy1Click();
    w.Paste1Click();
    ASSERT_EQ(objects(w).size(), 5u);
    EXPECT_EQ(dynamic_cast<TextControl *>(objects(w).at(4))->label().font().pixelSize(), 29);
}

TEST_F(ClipboardTest, ABitmapIsStoredAsAClipImageAndHalvedToFitTheCard)
{
    clipboard()->setImage(picture(1000, 300, Qt::green));
    w.Paste1Click();
    ASSERT_EQ(objects(w).size(), 3u);
    auto *image = dynamic_cast<ImageControl *>(objects(w).at(2));
    ASSERT_NE(image, nullptr);
    // (342 - 250) / 2 = 46 and (216 - 75) / 2 = 70,5, which gives 70.
    EXPECT_EQ(image->geometry(), QRect(46, 70, 250, 75));
    EXPECT_EQ(std::get<ImageRecord>(element(image)->record).dat, "ClipImage_1.bmp");
    EXPECT_TRUE(stored("ClipImage_1.bmp"));
    // The widget keeps the full 1000 by 300 picture; only its box is halved.
    EXPECT_EQ(image->picture().size(), QSize(1000, 300));
    EXPECT_EQ(image->picture().image().pixel(10, 10), QColor(Qt::green).rgb());
    EXPECT_EQ(w.document().ImageSource, ImageFromLogoFolder);
    EXPECT_EQ(selected(), QList<QWidget *>{image});

    // A second paste finds _1 taken and stores ClipImage_2.
    w.Paste1Click();
    EXPECT_TRUE(stored("ClipImage_2.bmp"));
    EXPECT_EQ(std::get<ImageRecord>(element(objects(w).at(3))->record).dat, "ClipImage_2.bmp");
}

// A picture the folder could not take is held in memory under its name;
// once the folder is there again, a paste takes the next free name rather
// than the held one, which the folder would refuse.
TEST_F(ClipboardTest, APasteBesideAPictureHeldInMemoryTakesTheNextName)
{
    TempLogoFolder &folder = w.model().logoFolder();
    ASSERT_TRUE(folder.Prepare(false));
    // With the folder removed, StoreLogoFile keeps the bytes in memory, as the next two checks
    // show.
    ASSERT_TRUE(QDir(folder.path()).removeRecursively());
    QByteArray held;
    {
        QBuffer buffer(&held);
        ASSERT_TRUE(picture(20, 10, Qt::red).save(&buffer, "BMP"));
    }
    ASSERT_TRUE(folder.StoreLogoFile("ClipImage_1.bmp", held));
    ASSERT_FALSE(stored("ClipImage_1.bmp")) << "held in memory, not in a folder";

    clipboard()->setImage(picture(60, 40, Qt::green));
    // The paste must skip ClipImage_1 even though no file with that name exists.
    w.Paste1Click();
    ASSERT_EQ(objects(w).size(), 3u);
    EXPECT_EQ(std::get<ImageRecord>(element(objects(w).at(2))->record).dat, "ClipImage_2.bmp");
    EXPECT_TRUE(stored("ClipImage_2.bmp"));
    EXPECT_EQ(folder.logoBytes("ClipImage_1.bmp"), held) << "the held picture is kept";
}

TEST_F(ClipboardTest, SeveralFormatsAskWhichToPaste)
{
    auto *data = new QMimeData;
    // One metafile and one bitmap but no text, so the dialog offers both and disables the text
    // choice.
    data->setData("image/x-emf", vantix::test::MakeEmf(100, 50, qRgb(255, 0, 0)));
    data->setImageData(picture(60, 40, Qt::blue));
    clipboard()->setMimeData(data);

    // Both: the bitmap lands 8 pixels further than its centred place.
    vantix::test::OnNextModal([](QDialog *dialog) {
        EXPECT_TRUE(dialog->findChild<QCheckBox *>("ckMetafile")->isChecked());
        EXPECT_FALSE(dialog->findChild<QCheckBox *>("ckText")->isEnabled());
        dialog->accept();
    });
    w.Paste1Click();
    ASSERT_EQ(objects(w).size(), 4u);
    // The metafile is centred with no offset: (342 - 100) / 2 = 121 and (216 - 50) / 2 = 83.
    EXPECT_EQ(objects(w).at(2)->geometry(), QRect(121, 83, 100, 50));
    EXPECT_EQ(std::get<ImageRecord>(element(objects(w).at(2))->record).dat, "ClipImage_1.emf");
    // The bitmap's centred place is 141, 88, and the 8-pixel move gives 149, 96.
    EXPECT_EQ(objects(w).at(3)->geometry(), QRect(149, 96, 60, 40));
    EXPECT_TRUE(stored("ClipImage_1.emf"));
    EXPECT_TRUE(stored("ClipImage_1.bmp"));

    // The bitmap alone is not moved; Cancel pastes nothing.
    vantix::test::OnNextModal([](QDialog *dialog) {
        dialog->findChild<QCheckBox *>("ckMetafile")->setChecked(false);
        dialog->accept();
    });
    w.Paste1Click();
    ASSERT_EQ(objects(w).size(), 5u);
    EXPECT_EQ(objects(w).at(4)->geometry(), QRect(141, 88, 60, 40));
    vantix::test::OnNextModal([](QDialog *dialog) { dialog->reject(); });
    w.Paste1Click();
    EXPECT_EQ(objects(w).size(), 5u);
}

TEST_F(ClipboardTest, DeleteAsksOnceAndAFocusedFieldKeepsTheKey)
{
    click(w, ofKind(w, KindShape)->geometry().center());
    // Shift-click adds the barcode, so Delete covers two objects yet asks only once.
    click(w, ofKind(w, KindBarcode)->geometry().center(), Qt::ShiftModifier);
    messages.answer(IdNo);
    // Answering No still reports the key as handled but removes nothing.
    EXPECT_TRUE(w.eTrapKeyDown(Qt::Key_Delete, Qt::NoModifier));
    EXPECT_EQ(objects(w).size(), 2u);
    EXPECT_EQ(messages.lastText(), "Vill du ta bort de markerade objekten?");
    messages.answer(IdYes);
    w.eTrapKeyDown(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_TRUE(objects(w).isEmpty());
    // With every object gone, no current object is left.
    EXPECT_EQ(w.document().CurrentObject, nullptr);
    // Two Delete presses give two questions, one per press and not one per object.
    EXPECT_EQ(messages.shown().size(), 2u);

    // In a position field Delete edits the field only.
    w.Undo1Click();
    ASSERT_EQ(objects(w).size(), 2u);
    click(w, ofKind(w, KindShape)->geometry().center());
    w.show();
    // The line edit needs an active window to really hold focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *x = w.findChild<QLineEdit *>("eLeft");
    x->setFocus();
    x->setText("12,50");
    x->setSelection(0, 3);
    // With the field focused the window declines the key by returning false, so the key reaches
    // the field.
    EXPECT_FALSE(w.eTrapKeyDown(Qt::Key_Delete, Qt::NoModifier));
    w.Delete1Click();
    // The menu command deletes the selected "12," from the field, leaving 50, with no question and
    // no object removed.
    EXPECT_EQ(x->text(), "50");
    EXPECT_EQ(objects(w).size(), 2u);
    EXPECT_EQ(messages.shown().size(), 2u);
}

/*
 * Drives the property panel's image page in a TMain loaded with a small layout: two fixed images,
 * a BMP and a PNG, two dynamic images and one text object. Each test selects objects with
 * synthetic clicks, works the page's named controls, menu actions and dialogs, then checks the
 * object's ImageRecord, the record line the window would write, the drawn picture, and the undo
 * list and changed mark. Modal dialogs are answered by ModalScript steps, and picture-file choice
 * goes through the model's askPictureFile hook. Some edits are expected to skip undo and the
 * changed mark, others to be undo steps.
 */
#include "tests/editor/editor_fixture.h"
#include "tests/editor/modal_script.h"

#include "editor/images/floating_slider.h"
#include "editor/property_panel/panel_field_menu.h"
#include "editor/property_panel/property_panel.h"
#include "editor/undo/property_snapshot.h"
#include "layout/images/image_effects.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;
using namespace vantix::layout;

namespace {

// A solid-colour RGB32 image, used to write test picture files.
QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class ImagePageTest : public EditorTest
{
protected:
    void SetUp() override
    {
        // logo.bmp is 40 by 20 red and wide.bmp 60 by 20 green, so a replaced picture shows by its
        // colour and by its 3:1 shape.
        ASSERT_TRUE(filled(40, 20, Qt::red).save(dir.filePath("logo.bmp"), "BMP"));
        ASSERT_TRUE(filled(60, 20, Qt::green).save(dir.filePath("wide.bmp"), "BMP"));
        // The table file the layout's first line names, with two field lines.
        dir.write("Kunder.tab", PlainLayoutBytes({QString::fromUtf8("Nr=PersonNr"), QString::fromUtf8("Bild=Bild")}));
        // A card line followed by five object lines: objects 0 and 1 load logo.bmp and the
        // fixture's logo.png, 2 and 3 are dynamic images with knd 34 and 41, and 4 is a text.
        const QString path = writeLayout(
            "images.kvb",
            tabLines({"typcsz|ver4.20|wid85,50|hei54,00|tblKunder|",
                      "typfim|lft5,00|top5,00|wid20,00|hei10,00|rat1|ang0|trp7|tpf3|tpt10|dat\\logo.bmp",
                      "typfim|lft5,00|top30,00|wid20,00|hei10,00|rat1|ang0|dat\\logo.png",
                      "typpho|lft40,00|top5,00|wid15,00|hei20,00|rat1|knd34|ang0|",
                      "typpho|lft60,00|top5,00|wid15,00|hei20,00|rat1|knd41|ang0|",
                      "typftx|lft40,00|top40,00|wid20,00|hei5,00|ang0|fnmArial|fsp8|fst0|col0|fxs0|datA"}));
        ASSERT_TRUE(w.PrepareLayout(path, path, {}));
        ASSERT_EQ(objects(w).size(), 5u);
        // Loading is not an edit; the mark is cleared so tests can see whether their own steps set
        // it.
        w.document().LayoutChanged = false;
    }
    // dynamic_cast gives null for an object that is not an ImageControl, such as the text at index
    // 4.
    ImageControl *image(int index) { return dynamic_cast<ImageControl *>(objects(w).at(index)); }
    // std::get throws bad_variant_access if the element's record does not hold an ImageRecord.
    ImageRecord &record(int index) { return std::get<ImageRecord>(element(image(index))->record); }
    void select(QWidget *control, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Clicks the control's centre in card panel coordinates; with Shift the object is added to
        // the selection.
        click(w, control->geometry().center(), modifiers);
    }
    template <class T> T *control(const char *name) { return w.findChild<T *>(QString::fromLatin1(name)); }
    QAction *item(const char *name) { return w.findChild<QAction *>(QString::fromLatin1(name)); }
    void chooseColour(int index)
    {
        auto *combo = control<QComboBox>("cbTransparentColor");
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is emitted by hand to run the page's handler.
        emit combo->activated(index);
    }
    // Samples pixel (2,2) of the drawn picture, near its top-left corner.
    QRgb pixel(int index) { return image(index)->picture().toBitmap().pixel(2, 2); }
    // Assumes one written line per object, in object order.
    QString written(int index) { return objectRecords(w).at(index); }

    TMain w;
};

} // namespace

TEST_F(ImagePageTest, AFixedImageShowsItsFileAndTransparencyAndAPngTakesNoEffects)
{
    select(image(0));
    EXPECT_EQ(w.findChild<QStackedWidget *>("nbObjVal")->currentIndex(), PageImage);
    EXPECT_EQ(control<QStackedWidget>("nbImage")->currentIndex(), 0);
    EXPECT_EQ(control<QLineEdit>("eFileName")->property("Hint").toString(), image(0)->fileReference);
    EXPECT_TRUE(image(0)->fileReference.endsWith("logo.bmp"));
    EXPECT_TRUE(control<QToolButton>("btRatio")->isChecked());
    // trp7 shows as the edge item #7, tpf3 sets the feather to 3 and tpt10 the tolerance label.
    EXPECT_EQ(control<QComboBox>("cbTransparentColor")->currentText(), QString::fromUtf8("#7:Uppe till vänster"));
    EXPECT_TRUE(control<QToolButton>("btTransparentMagic")->isEnabled());
    EXPECT_TRUE(control<QToolButton>("btTransparentMagic")->isChecked());
    EXPECT_EQ(control<QSpinBox>("udTransparentFeather")->value(), 3);
    EXPECT_EQ(control<QLabel>("laTolerance")->text(), "Tolerans: 10");
    EXPECT_TRUE(control<QComboBox>("cbTransparentColor")->isEnabled());
    EXPECT_TRUE(control<QToolButton>("btOpacity")->isEnabled());

    // Object 1 is the PNG: colour transparency, effects and opacity are all locked for it.
    select(image(1));
    EXPECT_FALSE(control<QComboBox>("cbTransparentColor")->isEnabled());
    EXPECT_FALSE(control<QToolButton>("btImageFX")->isEnabled());
    EXPECT_FALSE(control<QToolButton>("btOpacity")->isEnabled());

    // Two fixed images: the file and the picture choice are for one only.
    select(image(0), Qt::ShiftModifier);
    EXPECT_FALSE(control<QToolButton>("btSelectImage")->isEnabled());
    // With two fixed images selected no single file name is shown.
    EXPECT_TRUE(control<QLineEdit>("eFileName")->text().isEmpty());
}

TEST_F(ImagePageTest, FixedColoursSelectTheirItemAndOthersTheChoiceWithTheirSwatch)
{
    select(image(0));
    auto *combo = control<QComboBox>("cbTransparentColor");
    // trp is set straight in the record and the page redrawn; a known colour selects its named
    // item, any other the choice item, and both keep the hex text as hint.
    const struct
    {
        const char *trp, *item, *hint;
    } cases[] = {{"FF00FF", "Magenta", "FF00FF"}, {"123456", "Välj...", "123456"}};
    for (const auto &c : cases) {
        record(0).trp = c.trp;
        w.ShowPropertyPage();
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.item)) << c.trp;
        EXPECT_EQ(combo->property("Hint").toString(), c.hint) << c.trp;
        // Only edge positions find edges.
        EXPECT_FALSE(control<QToolButton>("btTransparentMagic")->isEnabled()) << c.trp;
    }
}

TEST_F(ImagePageTest, TransparencyEditsChangeTheRecordWithoutUndoOrChangedMark)
{
    select(image(0));
    // Item 0 clears transparent and trp but keeps tpt and tpf, and the written line then has no
    // trp entry.
    chooseColour(0); // "(Ingen)"
    EXPECT_FALSE(record(0).transparent);
    EXPECT_TRUE(record(0).trp.isEmpty());
    EXPECT_EQ(record(0).tpt, "10");
    EXPECT_EQ(record(0).tpf, "3");
    EXPECT_FALSE(written(0).contains("\ttrp")) << written(0).toStdString();
    EXPECT_FALSE(control<QToolButton>("btTolerance")->isEnabled());

    // Selecting an edge item turns transparency back on with the item's number as trp.
    chooseColour(3); // "#9:Uppe till höger"
    EXPECT_TRUE(record(0).transparent);
    EXPECT_EQ(record(0).trp, "9");
    EXPECT_TRUE(written(0).contains("\ttrp9\t")) << written(0).toStdString();
    EXPECT_TRUE(control<QToolButton>("btTransparentMagic")->isChecked()); // tpf was kept

    // Turning the edge search off empties tpf and locks the feather; turning it on again writes 0,
    // not the earlier 3.
    control<QToolButton>("btTransparentMagic")->click();
    EXPECT_TRUE(record(0).tpf.isEmpty());
    EXPECT_FALSE(control<QSpinBox>("udTransparentFeather")->isEnabled());
    control<QToolButton>("btTransparentMagic")->click();
    EXPECT_EQ(record(0).tpf, "0");
    control<QSpinBox>("udTransparentFeather")->setValue(6);
    EXPECT_EQ(record(0).tpf, "6");

    control<QToolButton>("btTolerance")->click();
    FloatingSlider *slider = w.propertyPanel()->floatingSlider();
    ASSERT_FALSE(slider->isHidden());
    // The tolerance slider spans 0 to 255 and starts at the record's tpt.
    EXPECT_EQ(slider->slider()->maximum(), 255);
    EXPECT_EQ(slider->slider()->value(), 10);
    slider->slider()->setValue(40);
    EXPECT_EQ(record(0).tpt, "40");
    EXPECT_EQ(control<QLabel>("laTolerance")->text(), "Tolerans: 40");

    // None of these page edits is an undo step or marks the layout changed.
    EXPECT_TRUE(w.undoList().isEmpty());
    EXPECT_FALSE(w.document().LayoutChanged);
}

TEST_F(ImagePageTest, GreyScaleIsDrawnFromTheKeptPictureAndNoneBringsItBack)
{
    select(image(0));
    // Transparency is removed first so the sampled pixel is the picture's own red.
    chooseColour(0);
    const QRgb red = pixel(0);
    ASSERT_GT(qRed(red), 200);
    item("miFxGray")->trigger();
    EXPECT_EQ(record(0).imFx, "Grayscale");
    const QRgb grey = pixel(0);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    EXPECT_EQ(control<QToolButton>("btImageFX")->property("ImageIndex").toInt(), 38);
    // Grey is drawn from the kept original, so choosing none gives back the exact red pixel.
    item("miFxNone")->trigger();
    EXPECT_TRUE(record(0).imFx.isEmpty());
    EXPECT_EQ(pixel(0), red);
    EXPECT_TRUE(w.undoList().isEmpty());
}

TEST_F(ImagePageTest, TheLineEffectIsWrittenOnOkAndACancelledDialogChangesNothing)
{
    select(image(0));
    {
        ModalScript script;
        // The first dialog is rejected: the record keeps no effect and the button keeps the icon
        // for none.
        script.then([](QDialog *d) { d->reject(); });
        item("miFxLines")->trigger();
        EXPECT_TRUE(script.done());
    }
    EXPECT_TRUE(record(0).imFx.isEmpty());
    EXPECT_EQ(control<QToolButton>("btImageFX")->property("ImageIndex").toInt(), 45);
    {
        ModalScript script;
        // Accepted with threshold 90, the written line holds the effect and its threshold as named
        // entries and the button changes icon.
        script.then([](QDialog *d) {
            d->findChild<QSlider *>("tpThreshold")->setValue(90);
            d->accept();
        });
        item("miFxLines")->trigger();
        EXPECT_TRUE(script.done());
    }
    EXPECT_TRUE(written(0).contains("\tImFx=Line\t")) << written(0).toStdString();
    EXPECT_TRUE(written(0).contains("\tImFxLineThreshold=90\t")) << written(0).toStdString();
    EXPECT_EQ(control<QToolButton>("btImageFX")->property("ImageIndex").toInt(), 46);
}

TEST_F(ImagePageTest, TwoDynamicImagesBecomeDataImagesWithThePlaceholderAndUndoTurnsThemBack)
{
    select(image(2));
    // Shift adds object 3; two dynamic images show page 1 of the image pages and lock the type
    // button.
    select(image(3), Qt::ShiftModifier);
    EXPECT_EQ(control<QStackedWidget>("nbImage")->currentIndex(), 1);
    EXPECT_FALSE(control<QToolButton>("btDbImageType")->isEnabled());
    item("miDataImage")->trigger();
    for (int i : {2, 3}) {
        // Both take the DB kind and the model's placeholder picture; both sides are brought to one
        // format before comparing.
        EXPECT_EQ(record(i).knd, "DB");
        EXPECT_EQ(image(i)->picture().toBitmap().convertToFormat(QImage::Format_RGB32),
                  w.model().ImDb.convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_TRUE(w.document().LayoutChanged);
    // One undo restores both kinds, so the change was a single step.
    w.Undo1Click();
    EXPECT_EQ(record(2).knd, "34");
    EXPECT_EQ(record(3).knd, "41");
    w.Redo1Click();
    EXPECT_EQ(record(3).knd, "DB");
}

TEST_F(ImagePageTest, ADataImagesTextPositionAndRatioAreUndoSteps)
{
    select(image(2));
    item("miDataImage")->trigger();
    auto *data = control<QLineEdit>("rePhotoData");
    EXPECT_TRUE(data->isEnabled());
    // A data image locks the ratio button.
    EXPECT_FALSE(control<QToolButton>("btRatio")->isEnabled());
    data->setText("C:\\Bilder\\{Bild[DB]}.jpg");
    emit data->textEdited(data->text());
    EXPECT_EQ(record(2).dat, "C:\\Bilder\\{Bild[DB]}.jpg");
    // A text with a data field is written with the special marker.
    EXPECT_TRUE(written(2).contains("!!special:")) << written(2).toStdString();

    // A quote in a text with data fields could not be stored.
    data->setText("C:\\\"Bilder\\{Bild[DB]}.jpg");
    emit data->textEdited(data->text());
    // The rejected text brings one message, and both the record and the field go back to the
    // stored text.
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(record(2).dat, "C:\\Bilder\\{Bild[DB]}.jpg");
    EXPECT_EQ(data->text(), "C:\\Bilder\\{Bild[DB]}.jpg");

    // The location dialog's result goes the same way.
    {
        ModalScript script;
        script.then([](QDialog *d) {
            // Extension item 0 leaves the text without an extension.
            d->findChild<QComboBox *>("cbExt")->setCurrentIndex(0);
            d->accept();
        });
        control<QToolButton>("btPhotoData")->click();
    }
    EXPECT_EQ(record(2).dat, "C:\\Bilder\\{Bild[DB]}");

    item("miCenter")->trigger();
    EXPECT_EQ(record(2).pos, "Center");
    EXPECT_EQ(control<QToolButton>("btPhotoAdjust")->property("ImageIndex").toInt(), 26);
    // The first undo takes back the position, the second the location dialog's change, returning
    // the .jpg text.
    w.Undo1Click();
    EXPECT_TRUE(record(2).pos.isEmpty());
    w.Undo1Click();
    EXPECT_EQ(record(2).dat, "C:\\Bilder\\{Bild[DB]}.jpg");

    select(image(3));
    // Object 3 is still a dynamic image, so its ratio can be turned off; one undo restores 1.
    control<QToolButton>("btRatio")->click();
    EXPECT_EQ(record(3).rat, "0");
    EXPECT_FALSE(control<QToolButton>("btRatio")->isChecked());
    w.Undo1Click();
    EXPECT_EQ(record(3).rat, "1");
}

TEST_F(ImagePageTest, ChoosingAPictureFileReplacesTheImageAndUndoAndRedoReloadIt)
{
    const QString wide = dir.filePath("wide.bmp");
    // The hook stands in for the file dialog and returns wide.bmp.
    w.model().askPictureFile = [wide] { return wide; };
    select(image(0));
    // Transparency is removed so the sampled pixel shows the plain picture colour.
    chooseColour(0);
    const QString before = written(0);
    const QRgb red = pixel(0);
    control<QToolButton>("btSelectImage")->click();
    EXPECT_EQ(image(0)->fileReference, wide);
    EXPECT_EQ(control<QLineEdit>("eFileName")->property("Hint").toString(), wide);
    EXPECT_GT(qGreen(pixel(0)), 100);
    EXPECT_LT(qRed(pixel(0)), 50);
    // rat 1 keeps the new picture's 3:1 shape.
    EXPECT_NEAR(double(image(0)->width()) / image(0)->height(), 3.0, 0.1);
    EXPECT_TRUE(written(0).endsWith("\\wide.bmp")) << written(0).toStdString();
    EXPECT_TRUE(w.document().LayoutChanged);

    // Undo restores the exact written line and the red picture; redo loads wide.bmp again.
    w.Undo1Click();
    EXPECT_EQ(written(0), before);
    EXPECT_EQ(pixel(0), red);
    EXPECT_TRUE(image(0)->fileReference.endsWith("logo.bmp"));
    w.Redo1Click();
    EXPECT_EQ(image(0)->fileReference, wide);
    EXPECT_GT(qGreen(pixel(0)), 100);
}

TEST_F(ImagePageTest, APictureFileThatCannotBeReadChangesNothing)
{
    // A file holding text bytes, which cannot be read as a picture.
    const QString broken = dir.write("broken.bmp", "not a picture");
    w.model().askPictureFile = [broken] { return broken; };
    select(image(0));
    const QString before = written(0);
    control<QToolButton>("btSelectImage")->click();
    // One message; the written line, the picture and the undo list stay as they were.
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(written(0), before);
    EXPECT_FALSE(image(0)->picture().isEmpty());
    EXPECT_TRUE(w.undoList().isEmpty());
}

TEST_F(ImagePageTest, OpacityFromTheSliderGoesToTheRecordOfImagesAndTexts)
{
    select(image(0));
    w.btOpacityClick();
    FloatingSlider *slider = w.propertyPanel()->floatingSlider();
    ASSERT_FALSE(slider->isHidden());
    // Opacity runs from 1 and starts at 100 for a record with no opa.
    EXPECT_EQ(slider->slider()->minimum(), 1);
    EXPECT_EQ(slider->slider()->value(), 100);
    slider->slider()->setValue(40);
    EXPECT_EQ(record(0).opa, "40");
    EXPECT_EQ(control<QLabel>("laOpacity")->text(), "40 %");
    // Hiding the slider also removes the effect background.
    slider->hideSlider();
    EXPECT_EQ(EffectBackground(), nullptr);

    // Object 4 is the text; its written line takes opa as well, and no opacity change is an undo
    // step.
    select(objects(w).at(4));
    w.btOpacityClick();
    slider->slider()->setValue(30);
    EXPECT_TRUE(written(4).contains("\topa30")) << written(4).toStdString();
    EXPECT_TRUE(w.undoList().isEmpty());
}

TEST_F(ImagePageTest, ExportingAFixedImageCopiesItsFileAndRefusesTheFileItself)
{
    select(image(0));
    const QString target = dir.filePath("copy.bmp");
    {
        ModalScript script;
        // The file dialog is given the target and accepted; the copy must equal logo.bmp's bytes,
        // with no message.
        script.then([target](QDialog *d) {
            auto *files = qobject_cast<QFileDialog *>(d);
            ASSERT_NE(files, nullptr);
            files->selectFile(target);
            d->accept();
        });
        w.ExportFixedImage1Click();
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(dir.read("copy.bmp"), dir.read("logo.bmp"));
    EXPECT_TRUE(messages.shown().empty());

    const QByteArray source = dir.read("logo.bmp");
    {
        ModalScript script;
        // ModalScript steps run in order: first the file dialog aimed at logo.bmp itself, then its
        // replace question. Even after Yes the editor refuses with one message and leaves the
        // source bytes.
        script.then([this](QDialog *d) {
            auto *files = qobject_cast<QFileDialog *>(d);
            files->selectFile(dir.filePath("logo.bmp"));
            d->accept();
        });
        script.then([](QDialog *d) {
            // The save dialog asks before replacing a file.
            auto *box = qobject_cast<QMessageBox *>(d);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::Yes)->click();
        });
        w.ExportFixedImage1Click();
    }
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains(QString::fromUtf8("egen fil")));
    EXPECT_EQ(dir.read("logo.bmp"), source);
}

TEST_F(ImagePageTest, ExportingAFixedImageWhoseFileIsGoneSaysSo)
{
    select(image(0));
    // Neither the editor's copy nor the file is left.
    w.model().logoFolder().Clear();
    ASSERT_TRUE(QFile::remove(dir.filePath("logo.bmp")));
    ModalScript script;
    script.then([this](QDialog *d) {
        auto *files = qobject_cast<QFileDialog *>(d);
        files->selectFile(dir.filePath("out.bmp"));
        d->accept();
    });
    // With bytes from neither source, the export stops with a message and writes no out.bmp.
    w.ExportFixedImage1Click();

    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().contains(QString::fromUtf8("ingen bild")));
    EXPECT_FALSE(QFile::exists(dir.filePath("out.bmp")));
}

TEST_F(ImagePageTest, TheBackgroundIsExportedAsJpegOrBitmapAndOtherTypesAreRefused)
{
    w.ExportBackgroundImage1Click();
    ASSERT_EQ(messages.shown().size(), 1u); // no background yet

    ASSERT_TRUE(filled(80, 50, Qt::yellow).save(dir.filePath("bg.png"), "PNG"));
    w.BackgroundPath = dir.filePath("bg.png");
    // An 80 by 50 yellow bg.png becomes the page background.
    w.SetPageBackground("bg.png");
    ASSERT_TRUE(w.pageBackground().width() > 0);
    // Each target type is tried in turn: GIF is refused, JPEG and BMP are written.
    const struct
    {
        const char *name;
        bool written;
    } cases[] = {{"bg.gif", false}, {"bg.jpg", true}, {"bg.bmp", true}};
    for (const auto &c : cases) {
        const QString target = dir.filePath(c.name);
        ModalScript script;
        script.then([target](QDialog *d) {
            auto *files = qobject_cast<QFileDialog *>(d);
            files->selectFile(target);
            d->accept();
        });
        // Messages are counted before each export: a refused type adds one, a written file none.
        const size_t shown = messages.shown().size();
        w.ExportBackgroundImage1Click();
        EXPECT_EQ(messages.shown().size(), shown + (c.written ? 0 : 1)) << c.name;
        const QImage saved(target);
        EXPECT_EQ(saved.isNull(), !c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(saved.size(), QSize(80, 50)) << c.name;
            // JPEG is lossy, so the yellow is checked by a red channel above 200 rather than
            // exactly.
            EXPECT_GT(qRed(saved.pixel(10, 10)), 200) << c.name;
        }
    }
}

TEST_F(ImagePageTest, TheFieldMenuOffersTokenCommandsByTheCaretAndRemovesATokenAsAnEdit)
{
    select(image(2));
    item("miDataImage")->trigger();
    auto *data = control<QLineEdit>("rePhotoData");
    data->setText("C:\\{Bild[DB]}.jpg");
    emit data->textEdited(data->text());
    PanelFieldMenu *menu = w.propertyPanel()->fieldMenu();
    // Caret 1 lies before the token, which begins at index 3: insert on, remove off. Caret 5 lies
    // inside {Bild[DB]}: insert off, edit on.
    data->setCursorPosition(1);
    menu->prepare(data);
    const auto action = [menu](const char *name) {
        for (QAction *a : menu->menu()->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        return static_cast<QAction *>(nullptr);
    };
    EXPECT_TRUE(action("miInsertField")->isEnabled());
    EXPECT_FALSE(action("miRemoveField")->isEnabled());
    data->setCursorPosition(5);
    menu->prepare(data);
    EXPECT_FALSE(action("miInsertField")->isEnabled());
    EXPECT_TRUE(action("miEditField")->isEnabled());
    // Removing the token changes the field and the record, and it is an undo step.
    action("miRemoveField")->trigger();
    EXPECT_EQ(data->text(), "C:\\.jpg");
    EXPECT_EQ(record(2).dat, "C:\\.jpg");
    w.Undo1Click();
    EXPECT_EQ(record(2).dat, "C:\\{Bild[DB]}.jpg");
}

TEST_F(ImagePageTest, EffectsOfTheRecordsAreAppliedAgainForEveryImage)
{
    select(image(0));
    chooseColour(0);
    // The effect is set straight in the record, in another letter case; reapplying draws the
    // picture grey from it.
    record(0).imFx = "GrayScale";
    w.ReapplyImageSettings();
    EXPECT_EQ(qRed(pixel(0)), qBlue(pixel(0)));
}

TEST_F(ImagePageTest, APressOnTheImagePageClosesTheSlider)
{
    select(image(0));
    control<QToolButton>("btTolerance")->click();
    FloatingSlider *slider = w.propertyPanel()->floatingSlider();
    ASSERT_FALSE(slider->isHidden());
    // A press on the slider itself keeps it open; a press on another control of the page hides it.
    sendMouse(slider->slider(), QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(slider->isHidden());
    sendMouse(control<QToolButton>("btRatio"), QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton,
              Qt::LeftButton);
    EXPECT_TRUE(slider->isHidden());
}

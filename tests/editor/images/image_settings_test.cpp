/*
 * Tests the image helpers without a window: splitting and joining a data image's location text,
 * the location and line-effect dialogs, the mapping between record texts and page values, and
 * copying a fixed image to a file. Dialogs are answered by callbacks given to OnNextModal, which
 * read or set named children and then accept or reject. ImageRecord fields are texts, so checks
 * compare strings as the record holds them, under Swedish formats where decimal commas matter.
 */
#include "editor/images/image_export.h"
#include "editor/images/image_page_values.h"
#include "editor/images/image_settings.h"
#include "editor/images/image_settings_dialogs.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "layout/fields/field_name_map.h"
#include "layout/layout_units.h"
#include "layout/records/object_record.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::layout;

// ---- the data image's location

TEST(DataImageLocation, TheTextSplitsIntoFolderNameAndListedExtensionAndJoinsBackUnchanged)
{
    // The extension is an index into a list; these cases show .bmp 1, .jpg 2, .JPEG 3, .wmf 5 and
    // 0 for none or unlisted. In each case the folder is the text before the first '{', and a text
    // without one is all name.
    const struct
    {
        const char *data, *folder, *name;
        int extension;
    } cases[] = {
        {"C:\\Bilder\\{PersonID}.jpg", "C:\\Bilder\\", "{PersonID}", 2},
        {"{PersonID}.png", "", "{PersonID}.png", 0}, // not in the list: stays in the name
        {"C:\\Bilder\\{Grupp}\\{PersonID}.bmp", "C:\\Bilder\\", "{Grupp}\\{PersonID}", 1},
        {"D:{Kort}.JPEG", "D:", "{Kort}", 3},
        {"\\\\server\\bilder\\{Nr}.wmf", "\\\\server\\bilder\\", "{Nr}", 5},
        {"C:\\Bilder.v2\\{Nr}", "C:\\Bilder.v2\\", "{Nr}", 0}, // a dot in the folder is no extension
        {"C:\\Bilder\\", "", "C:\\Bilder\\", 0},               // only a folder: all of it is the name
        {"", "", "", 0},
    };
    for (const auto &c : cases) {
        const DataImageLocation location = SplitDataImageLocation(QString::fromUtf8(c.data));
        EXPECT_EQ(location.folder, QString::fromUtf8(c.folder)) << c.data;
        EXPECT_EQ(location.name, QString::fromUtf8(c.name)) << c.data;
        EXPECT_EQ(location.extension, c.extension) << c.data;
        const QString joined = JoinDataImageLocation(location);
        // The list's spelling of the extension is written back.
        EXPECT_EQ(joined.compare(QString::fromUtf8(c.data), Qt::CaseInsensitive), 0) << c.data;
    }
    // Setting the extension to 0 drops it when joining.
    DataImageLocation automatic = SplitDataImageLocation("C:\\Bilder\\{PersonID}.jpg");
    automatic.extension = 0;
    EXPECT_EQ(JoinDataImageLocation(automatic), "C:\\Bilder\\{PersonID}");
}

TEST(DataImageLocation, TheDialogShowsThePartsAndOkOrCancelGivesTheText)
{
    QString data = "C:\\Bilder\\{PersonID}.jpg";
    QString folder, name, extension;
    // The dialog shows the split parts; accepting unchanged gives back the same text.
    vantix::test::OnNextModal([&](QDialog *d) {
        folder = d->findChild<QLineEdit *>("edDir")->text();
        name = d->findChild<QTextEdit *>("rePhotoData")->toPlainText();
        extension = d->findChild<QComboBox *>("cbExt")->currentText();
        d->accept();
    });
    ASSERT_TRUE(EditDataImageLocation(data, "PersonID[DB]", nullptr));
    EXPECT_EQ(folder, "C:\\Bilder\\");
    EXPECT_EQ(name, "{PersonID}");
    EXPECT_EQ(extension, ".jpg");
    EXPECT_EQ(data, "C:\\Bilder\\{PersonID}.jpg");

    vantix::test::OnNextModal([&](QDialog *d) {
        d->findChild<QComboBox *>("cbExt")->setCurrentIndex(0);
        d->findChild<QLineEdit *>("edDir")->setText("/bilder/");
        // Item 0 writes no extension and the name's trailing line break is not kept, giving
        // /bilder/{Nr}.
        d->findChild<QTextEdit *>("rePhotoData")->setPlainText("{Nr}\n");
        d->accept();
    });
    ASSERT_TRUE(EditDataImageLocation(data, "", nullptr));
    EXPECT_EQ(data, "/bilder/{Nr}");

    // Rejecting returns false and leaves the text, though the folder was edited.
    vantix::test::OnNextModal([&](QDialog *d) {
        d->findChild<QLineEdit *>("edDir")->setText("X:\\");
        d->reject();
    });
    EXPECT_FALSE(EditDataImageLocation(data, "", nullptr));
    EXPECT_EQ(data, "/bilder/{Nr}");
}

// ---- the line effect

TEST(LineEffect, ARecordWithoutLineItemsOpensAtTheDefaultsAndOkWritesAllFour)
{
    ScopedFormat format(FormatSettings::Swedish());
    ImageRecord record;
    // A threshold that is not a number still opens at the defaults: space 1,00, threshold 127,
    // colour Svart.
    record.imFxLineThreshold = "many";
    QString space, threshold, colour;
    vantix::test::OnNextModal([&](QDialog *d) {
        space = d->findChild<QLineEdit *>("edLineSpace")->text();
        threshold = d->findChild<QLabel *>("laThreshold")->text();
        colour = d->findChild<QComboBox *>("cbColor")->currentText();
        // One step up adds a quarter, giving 1,25.
        static_cast<TdlgImFxLines *>(d)->stepLineSpace(1);
        d->findChild<QSlider *>("tpThreshold")->setValue(200);
        d->findChild<QComboBox *>("cbColor")->setCurrentIndex(9); // "Röd"
        d->accept();
    });
    ASSERT_TRUE(EditLineEffect(record, nullptr));
    EXPECT_EQ(space, "1,00");
    EXPECT_EQ(threshold, "127");
    EXPECT_EQ(colour, QString::fromUtf8("Svart"));
    // OK writes the effect name and all three line items; the red item is stored as FF0000.
    EXPECT_EQ(record.imFx, "Line");
    EXPECT_EQ(record.imFxLineSpace, "1,25");
    EXPECT_EQ(record.imFxLineThreshold, "200");
    EXPECT_EQ(record.imFxLineColor, "FF0000");

    // Shown again as written; cancelling leaves the record.
    QString shownColour;
    // The second opening shows the red item that was written; rejecting keeps threshold 200.
    vantix::test::OnNextModal([&](QDialog *d) {
        shownColour = d->findChild<QComboBox *>("cbColor")->currentText();
        d->findChild<QSlider *>("tpThreshold")->setValue(3);
        d->reject();
    });
    EXPECT_FALSE(EditLineEffect(record, nullptr));
    EXPECT_EQ(shownColour, QString::fromUtf8("Röd"));
    EXPECT_EQ(record.imFxLineThreshold, "200");
}

TEST(LineEffect, ALineSpaceThatIsNotANumberKeepsTheDialogOpenWithAMessage)
{
    ScriptedMessages messages;
    ImageRecord record;
    bool stillOpen = false;
    vantix::test::OnNextModal([&](QDialog *d) {
        // OK with a non-number keeps the dialog visible with one message; the second OK with 0,5
        // closes it, and the text is stored as typed, not as 0,50.
        d->findChild<QLineEdit *>("edLineSpace")->setText("tät");
        d->findChild<QPushButton *>("btOK")->click();
        stillOpen = d->isVisible();
        d->findChild<QLineEdit *>("edLineSpace")->setText("0,5");
        d->findChild<QPushButton *>("btOK")->click();
    });
    ASSERT_TRUE(EditLineEffect(record, nullptr));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(record.imFxLineSpace, "0,5");
}

TEST(LineEffect, TheLineSpaceStepsByQuartersAndNeverBelowZero)
{
    ScopedFormat format(FormatSettings::Swedish());
    // Steps are 0.25: 1,00 up gives 1,25; 1.1 is read with its dot and gives 0,85; 0,10 down would
    // reach -0,15 so the value is kept; x counts as 0 and gives 0,25.
    EXPECT_EQ(StepLineSpace("1,00", 1), "1,25");
    EXPECT_EQ(StepLineSpace("1.1", -1), "0,85");
    EXPECT_EQ(StepLineSpace("0,10", -1), "0,10");
    EXPECT_EQ(StepLineSpace("x", 1), "0,25");
}

// ---- image page values

TEST(ImagePageValues, TransparencyShowsNoneAnEdgeOrAColour)
{
    // A record not marked transparent shows none whatever trp holds, and 0 or a non-hex text show
    // none too. For 123456 the byte pairs 12, 34, 56 come back reversed as 0x563412.
    const struct
    {
        bool transparent;
        const char *trp;
        TransparencyShown::Kind kind;
        int edge;
        std::int64_t colour;
    } cases[] = {
        {false, "7", TransparencyShown::None, 0, 0}, // not transparent: trp is not shown
        {true, "0", TransparencyShown::None, 0, 0},
        {true, "7", TransparencyShown::Edge, 7, 0},
        {true, "FF00FF", TransparencyShown::Colour, 0, 0xFF00FF},
        {true, "123456", TransparencyShown::Colour, 0, 0x563412}, // stored with red lowest
        {true, "zz", TransparencyShown::None, 0, 0},
    };
    for (const auto &c : cases) {
        ImageRecord record;
        record.transparent = c.transparent;
        record.trp = c.trp;
        const TransparencyShown shown = TransparencyOf(record);
        EXPECT_EQ(shown.kind, c.kind) << c.trp;
        if (c.kind == TransparencyShown::Edge) {
            EXPECT_EQ(shown.edge, c.edge) << c.trp;
        }
        if (c.kind == TransparencyShown::Colour) {
            EXPECT_EQ(shown.colour, c.colour) << c.trp;
        }
    }
}

TEST(ImagePageValues, EffectsPositionsAndTypesMapBothWays)
{
    // Effect names match in any letter case; the empty effect maps to 45 and 45 back to empty.
    EXPECT_EQ(EffectImageOf("GrayScale"), 38);
    EXPECT_EQ(EffectImageOf("grayscale"), 38);
    EXPECT_EQ(EffectImageOf("Line"), 46);
    EXPECT_EQ(EffectImageOf(""), 45);
    EXPECT_EQ(EffectValueOf(38), "Grayscale");
    EXPECT_TRUE(EffectValueOf(45).isEmpty());
    // Positions 24 to 28 survive a round trip, and an unknown text gives 24.
    for (int image = 24; image <= 28; ++image)
        EXPECT_EQ(PositionImageOf(PositionValueOf(image)), image);
    EXPECT_EQ(PositionImageOf("anything"), 24);
    // db in any case gives 3, which maps back to DB; 41 gives 1; any other text such as 11 gives
    // 0, which maps back to 34.
    EXPECT_EQ(PhotoTypeTagOf("db"), 3);
    EXPECT_EQ(PhotoTypeTagOf("41"), 1);
    EXPECT_EQ(PhotoTypeTagOf("11"), 0);
    EXPECT_EQ(KindOfPhotoTypeTag(3), "DB");
    EXPECT_EQ(KindOfPhotoTypeTag(0), "34");
    // A non-number tolerance gives 0, and an empty opacity 100.
    EXPECT_EQ(ToleranceOf("x"), 0);
    EXPECT_EQ(OpacityOf(""), 100);
    EXPECT_EQ(OpacityOf("40"), 40);
}

TEST(ImagePageValues, OnlyBitmapAndJpegFixedImagesTakeEffects)
{
    // Extensions match in any case but .jpeg is not accepted; a dynamic image takes effects even
    // with an empty path.
    EXPECT_TRUE(TakesImageEffects(KindFixedImage, "/a/logo.BMP"));
    EXPECT_TRUE(TakesImageEffects(KindFixedImage, "\\logo.jpg"));
    EXPECT_FALSE(TakesImageEffects(KindFixedImage, "/a/logo.png"));
    EXPECT_FALSE(TakesImageEffects(KindFixedImage, "/a/logo.jpeg"));
    EXPECT_TRUE(TakesImageEffects(KindDynamicImage, ""));
}

TEST(ImagePageValues, ADataImageTextWithFieldsCannotHoldQuotesOrExclamationMarks)
{
    // With an empty map, texts without quotes or '!' pass, while a quote or '!' beside a field
    // fails.
    const FieldNameMap map;
    EXPECT_TRUE(DataImageTextStorable("", map));
    EXPECT_TRUE(DataImageTextStorable("{Bild}", map));
    EXPECT_TRUE(DataImageTextStorable("C:\\Bilder\\{Nr}.jpg", map));
    EXPECT_FALSE(DataImageTextStorable("C:\\\"Bilder\"\\{Nr}.jpg", map));
    EXPECT_FALSE(DataImageTextStorable("Hej!{Nr}", map));
}

// ---- exports

TEST(ImageExport, AFixedImageComesFromTheEditorsCopyOrItsFileAndNeverOntoItsFile)
{
    vantix::test::TempDir dir;
    const QString source = dir.write("logo.bmp", "file bytes");
    const QString target = dir.filePath("out.bmp");
    // Kept bytes are written in preference to the file; with none kept, the source file's bytes
    // are copied.
    EXPECT_EQ(ExportFixedImageFile("kept bytes", source, target), ExportResult::Written);
    EXPECT_EQ(dir.read("out.bmp"), "kept bytes");
    EXPECT_EQ(ExportFixedImageFile({}, source, target), ExportResult::Written);
    EXPECT_EQ(dir.read("out.bmp"), "file bytes");
    // A target naming the source, even through /./, is refused and the source stays untouched.
    EXPECT_EQ(ExportFixedImageFile("kept bytes", source, source), ExportResult::SameAsSource);
    EXPECT_EQ(ExportFixedImageFile({}, source, dir.path() + "/./logo.bmp"), ExportResult::SameAsSource);
    EXPECT_EQ(dir.read("logo.bmp"), "file bytes");
    // A missing source or an empty path with no kept bytes gives nothing to export; a folder that
    // does not exist makes the write fail.
    EXPECT_EQ(ExportFixedImageFile({}, dir.filePath("gone.bmp"), target), ExportResult::NothingToExport);
    EXPECT_EQ(ExportFixedImageFile({}, {}, target), ExportResult::NothingToExport);
    EXPECT_EQ(ExportFixedImageFile("x", source, dir.filePath("no/such/folder/out.bmp")), ExportResult::WriteFailed);
}

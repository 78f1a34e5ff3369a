/*
 * Tests capture settings editing. Proportion strings are read into ProportionFields, converted
 * between units, written back by ProportionResult and shown by ProportionDisplayText.
 * EditImageProportion runs that through the TdlgImageProp dialog. The SettingsDialog fixture
 * installs FakeBackends with one camera, two scanners and two formats, and the method-entry lists
 * and the TdlgImportImageSettings dialog are checked against them. That dialog writes into the
 * global CurrentCaptureSettings, which TearDown resets together with the plug-in state.
 */
#include "capture/devices/capture_backends.h"
#include "capture/device_plugins/capture_plugins.h"
#include "capture/settings/capture_settings.h"
#include "capture/settings/capture_settings_dialog.h"
#include "capture/settings/method_entries.h"
#include "capture/settings/proportion_dialog.h"
#include "capture/settings/proportion_units.h"
#include "tests/capture/fake_backends.h"
#include "tests/database/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

TEST(ProportionUnits, ConvertEachNumberToAWholeOne)
{
    struct Case
    {
        const char *proportion;
        ProportionUnit to;
        const char *width;
        const char *height;
    };
    const Case cases[] = {
        {"3:4", ProportionUnit::Millimetres, "30", "40"},
        {"3:4", ProportionUnit::Pixels, "354", "472"},
        {"35:45\t300", ProportionUnit::Ratio, "4", "4"},
        {"8:45\t300", ProportionUnit::Ratio, "8", "45"},
        {"35:45\t300", ProportionUnit::Pixels, "413", "531"},
        {"413:531\tpx", ProportionUnit::Millimetres, "35", "45"},
        {"354:472\tpx", ProportionUnit::Ratio, "3", "4"},
        {"5:5\tpx", ProportionUnit::Ratio, "5", "5"}, // below 1 at 300 dpi: unchanged
    };
    for (const Case &c : cases) {
        // 3:4 as millimetres is 30:40, and as pixels it is 354:472, the same 30 x 40 mm at 300 dpi
        // (30 / 25.4 × 300 ≈ 354.3). Likewise 35 mm at 300 dpi is about 413.4 pixels, and 413
        // pixels back is about 34.97 mm, so 35.
        ProportionFields fields = ReadProportionFields(QString::fromLatin1(c.proportion), 0);
        ConvertProportionUnit(fields, c.to);
        EXPECT_EQ(fields.width, QString::fromLatin1(c.width)) << c.proportion;
        EXPECT_EQ(fields.height, QString::fromLatin1(c.height)) << c.proportion;
    }
}

TEST(ProportionUnits, TheKindsDefaultComesBackEmpty)
{
    // An empty string reads as the kind's default shape, 3:4 for kind 0 and 4:1 for kind 1.
    // ProportionResult returns empty for the kind's own default, so that default is not stored,
    // but it writes the same shape out for the other kind.
    ProportionFields photo = ReadProportionFields(QString(), 0);
    EXPECT_EQ(photo.width + ":" + photo.height, QStringLiteral("3:4"));
    EXPECT_TRUE(ProportionResult(photo, 0).isEmpty());
    EXPECT_EQ(ProportionResult(photo, 1), QStringLiteral("3:4"));
    ProportionFields signature = ReadProportionFields(QString(), 1);
    EXPECT_TRUE(ProportionResult(signature, 1).isEmpty());
    EXPECT_EQ(ProportionResult(signature, 0), QStringLiteral("4:1"));
    // A semicolon before the dpi is read as millimetres and written back with a tab.
    ProportionFields mm = ReadProportionFields(QStringLiteral("35:45;300"), 0);
    EXPECT_EQ(mm.unit, ProportionUnit::Millimetres);
    EXPECT_EQ(ProportionResult(mm, 0), QStringLiteral("35:45\t300"));
    ProportionFields px = ReadProportionFields(QStringLiteral("600:800\tpx"), 0);
    EXPECT_EQ(ProportionResult(px, 0), QStringLiteral("600:800\tpx"));
}

TEST(ProportionUnits, DisplayTextsOfTheSettingsDialog)
{
    // Pixels and millimetres are spelled out, a plain ratio is shown as it is, and an empty value
    // shows the kind's default.
    EXPECT_EQ(ProportionDisplayText(QStringLiteral("600:800\tpx"), 0), QStringLiteral("600 x 800 px"));
    EXPECT_EQ(ProportionDisplayText(QStringLiteral("35:45;300"), 0), QStringLiteral("35 x 45 mm  300 dpi"));
    EXPECT_EQ(ProportionDisplayText(QStringLiteral("2:3"), 0), QStringLiteral("2:3"));
    EXPECT_EQ(ProportionDisplayText(QString(), 0), QStringLiteral("3:4"));
    EXPECT_EQ(ProportionDisplayText(QString(), 1), QStringLiteral("4:1"));
}

TEST(ProportionDialog, OkGivesTheFieldsAndCancelMinusOne)
{
    test::OnNextModal([](QDialog *dialog) {
        auto *d = qobject_cast<TdlgImageProp *>(dialog);
        ASSERT_NE(d, nullptr);
        // The resolution field is hidden for the default shape and shown once millimetres are
        // chosen. Switching the default 3:4 to millimetres fills in 30.
        EXPECT_FALSE(d->edResolution->isVisible());
        d->cbUnit->setCurrentIndex(int(ProportionUnit::Millimetres));
        EXPECT_EQ(d->edWidth->text(), QStringLiteral("30"));
        EXPECT_TRUE(d->edResolution->isVisible());
        d->edWidth->setText(QStringLiteral("35"));
        d->edHeight->setText(QStringLiteral("45"));
        d->btOK->click();
    });
    // The result carries a resolution of 300, which the test never typed.
    EXPECT_EQ(EditImageProportion(QString(), 0), QStringLiteral("35:45\t300"));

    test::OnNextModal([](QDialog *dialog) {
        auto *d = qobject_cast<TdlgImageProp *>(dialog);
        d->edHeight->setText(QStringLiteral("0"));
        // A zero height turns OK off and leaves no shape to draw. A height of 1 gives a 101 x 25
        // shape for 4:1.
        EXPECT_FALSE(d->btOK->isEnabled());
        EXPECT_TRUE(d->shapeRect().isEmpty());
        d->edHeight->setText(QStringLiteral("1"));
        EXPECT_TRUE(d->btOK->isEnabled());
        EXPECT_EQ(d->shapeRect(), QRect(4, 42, 101, 25));
        d->reject();
    });
    // Cancel is answered with the string -1, which keeps it apart from the empty result that OK
    // gives for a default.
    EXPECT_EQ(EditImageProportion(QStringLiteral("4:1"), 1), QStringLiteral("-1"));

    test::OnNextModal([](QDialog *dialog) { qobject_cast<TdlgImageProp *>(dialog)->btOK->click(); });
    EXPECT_TRUE(EditImageProportion(QStringLiteral("3:4"), 0).isEmpty());
    test::OnNextModal([](QDialog *dialog) { qobject_cast<TdlgImageProp *>(dialog)->btOK->click(); });
    // 4:1 is the signature's default but not the photo's, so for kind 0 it is written out.
    EXPECT_EQ(EditImageProportion(QStringLiteral("4:1"), 0), QStringLiteral("4:1"));
}

class SettingsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backends.cameras = {QStringLiteral("Webcam A")};
        backends.scanners = {QStringLiteral("flatbed"), QStringLiteral("sheetfeed")};
        backends.formats = {QStringLiteral("640*480  (YUY2)"), QStringLiteral("1280*720  (YUY2)")};
        // Installed globally, so the code under test lists and opens devices through this fake.
        SetCaptureBackends(&backends);
    }
    void TearDown() override
    {
        SetCaptureBackends(nullptr);
        // Settings and plug-in state are globals; resetting them keeps one test's choices out of
        // the next.
        CurrentCaptureSettings() = CaptureSettings();
        CapturePlugins() = CapturePluginState();
    }

    test::FakeBackends backends;
};

TEST_F(SettingsDialog, ListsCamerasOnceScannersTheFileAndFoundPlugins)
{
    CapturePlugins().CanonEosPluginFound = true;
    CapturePlugins().EPadPluginFound = true;
    const MethodSources sources = CurrentMethodSources();
    EXPECT_EQ(PhotoMethodEntries(sources),
              (QStringList{"{Används ej}", "DS - Webcam A", "Twain - Standard", "Twain - flatbed", "Twain - sheetfeed",
                           "Fil", "Plugin - Canon EOS"}));
    // The signature cannot use the camera plug-ins, so they are not offered.
    EXPECT_EQ(SignatureMethodEntries(sources),
              (QStringList{"{Används ej}", "DS - Webcam A", "Twain - Standard", "Twain - flatbed", "Twain - sheetfeed",
                           "Fil", "Plugin - ePad"}));
    // Nor would they be stored for it.
    EXPECT_EQ(ChoiceOfEntry(6, QStringLiteral("Plugin - Canon EOS"), true).method, MethodNotUsed);
    // The last argument picks the kind. The camera plug-in entry at index 6 is stored as not used
    // for true and as the camera method for false, while the pad entry is stored for true.
    EXPECT_EQ(ChoiceOfEntry(6, QStringLiteral("Plugin - Canon EOS"), false).method, MethodCanonEos);
    EXPECT_EQ(ChoiceOfEntry(6, QStringLiteral("Plugin - ePad"), true).method, MethodSignaturePad);
}

TEST_F(SettingsDialog, AStoredMethodShowsItsEntryOrTheStandardOne)
{
    const QStringList entries = PhotoMethodEntries(CurrentMethodSources());
    struct Case
    {
        int method;
        const char *device;
        int index;
    };
    const Case cases[] = {{61, "webcam a", 1}, {61, "gone", 0},   {61, "", 0},  {1, "Webcam A", 1},
                          {2, "sheetfeed", 4}, {2, "gone", 2},    {2, "", 2},   {3, "", 5},
                          {4, "", 0},          {43, "", 0},       {99, "", 0}};
    // Device names match without regard to case, so webcam a finds entry 1. With an unknown or
    // empty device, method 2 falls back to the standard scanner entry at index 2 and method 61 to
    // entry 0. Method 3 maps to the file entry at index 5, and 4, 43 and 99 land on entry 0 in
    // this list.
    for (const Case &c : cases)
        EXPECT_EQ(EntryOfMethod(entries, c.method, QString::fromLatin1(c.device), false), c.index)
            << c.method << " " << c.device;
}

TEST_F(SettingsDialog, OkStoresTheChosenMethodsDevicesAndAngles)
{
    CurrentCaptureSettings().PhotoProportion = QStringLiteral("35:45;300");
    test::OnNextModal([](QDialog *dialog) {
        auto *d = qobject_cast<TdlgImportImageSettings *>(dialog);
        ASSERT_NE(d, nullptr);
        // The stored semicolon form appears as the millimetre display text, while the signature's
        // empty proportion shows its default.
        EXPECT_EQ(d->photo.proportion->text(), QStringLiteral("35 x 45 mm  300 dpi"));
        EXPECT_EQ(d->signature.proportion->text(), QStringLiteral("4:1"));
        EXPECT_EQ(d->photo.method->currentText(), QStringLiteral("Fil"));
        EXPECT_EQ(d->signature.method->currentIndex(), 0);
        d->photo.method->setCurrentText(QStringLiteral("DS - Webcam A"));
        EXPECT_FALSE(d->photo.rotation->isEnabled());
        // The list holds the two formats from the backends plus one more entry at index 0, so
        // index 2 picks the second format, 1280*720.
        EXPECT_EQ(d->photo.format->count(), 3);
        d->photo.format->setCurrentIndex(2);
        d->signature.method->setCurrentText(QStringLiteral("Twain - sheetfeed"));
        // Checking hideUI stores SignatureScannerUI as false; the photo's flag stays true.
        d->signature.hideUI->setChecked(true);
        // Rotation index 3 is stored as 270.
        d->signature.rotation->setCurrentIndex(3);
        EXPECT_TRUE(d->signature.rotation->isEnabled());
        dialog->accept();
    });
    ASSERT_TRUE(EditImportImageSettings(true));
    const CaptureSettings &s = CurrentCaptureSettings();
    EXPECT_EQ(s.PhotoCaptureMethod, MethodCamera);
    EXPECT_EQ(s.PhotoDsSource, QStringLiteral("Webcam A"));
    EXPECT_EQ(s.PhotoDsFormat, QStringLiteral("1280*720  (YUY2)"));
    EXPECT_EQ(s.SignatureCaptureMethod, MethodScanner);
    EXPECT_EQ(s.SignatureTwainSource, QStringLiteral("sheetfeed"));
    EXPECT_FALSE(s.SignatureScannerUI);
    EXPECT_TRUE(s.PhotoScannerUI);
    EXPECT_EQ(s.SignatureAngle, 270);
    // The proportion is kept in its stored semicolon form, not rewritten with a tab.
    EXPECT_EQ(s.PhotoProportion, QStringLiteral("35:45;300"));
    EXPECT_FALSE(s.SplitEnabled); // the two kinds use different entries
}

TEST_F(SettingsDialog, CancelChangesNothing)
{
    test::OnNextModal([](QDialog *dialog) {
        auto *d = qobject_cast<TdlgImportImageSettings *>(dialog);
        d->photo.method->setCurrentIndex(0);
        dialog->reject();
    });
    EXPECT_FALSE(EditImportImageSettings(true));
    // Cancel leaves the photo method as it was, the file.
    EXPECT_EQ(CurrentCaptureSettings().PhotoCaptureMethod, MethodFile);
}

TEST_F(SettingsDialog, TheSplitIsOfferedOnlyForOneScannerEntryForBothKinds)
{
    CaptureSettings &s = CurrentCaptureSettings();
    s.PhotoCaptureMethod = s.SignatureCaptureMethod = MethodScanner;
    s.PhotoTwainSource = s.SignatureTwainSource = QStringLiteral("flatbed");
    s.SplitPosition = 60;
    {
        TdlgImportImageSettings d(true);
        // The split tab appears because both kinds use the same scanner entry and the dialog was
        // built with true.
        EXPECT_TRUE(d.splitTabShown());
        EXPECT_TRUE(d.sbSplitH->isChecked());
        EXPECT_EQ(d.miniH->position(), 60);
        // Dragging past the ends stops the line at 10 and 90.
        d.miniH->dragHandleTo(200);
        EXPECT_EQ(d.miniH->position(), 90);
        EXPECT_EQ(d.laSplit->text(), QStringLiteral("Dela (90/10)"));
        d.miniH->dragHandleTo(-5);
        EXPECT_EQ(d.miniH->position(), 10);
        d.miniH->dragHandleTo(30);
        d.sbSplitV->click();
        EXPECT_EQ(d.miniV->position(), 64); // 100 minus the horizontal 36
        // store() writes at once into the global settings that s refers to, without closing the
        // dialog.
        d.store();
        EXPECT_TRUE(s.SplitEnabled);
        EXPECT_TRUE(s.SplitVertical);
        EXPECT_EQ(s.SplitPosition, 64);

        d.signature.method->setCurrentText(QStringLiteral("Twain - sheetfeed"));
        // A different scanner for the signature hides the tab and falls back to no split, which
        // store() then saves.
        EXPECT_FALSE(d.splitTabShown());
        EXPECT_TRUE(d.sbNoSplit->isChecked());
        d.store();
        EXPECT_FALSE(s.SplitEnabled);
    }
    TdlgImportImageSettings noSplit(false);
    EXPECT_FALSE(noSplit.splitTabShown());
}

} // namespace
} // namespace vantix::capture

/*
 * Runs the image export settings dialog against the global ImageExport settings and checks what it
 * shows and what it writes back. Each test sets the globals in SetUp. A callback answers the next
 * modal dialog by inspecting and editing it, and the test then checks the settings that
 * ShowExportImagesSettings left behind. TearDown restores the saved copy, so no test sees
 * another's changes. Field codes in the stored formats appear as the names in the tab-separated
 * field list, and are stored back as codes.
 */
#include "database/images/image_export.h"
#include "database/images/image_export_settings_dialog.h"
#include "database/field_tokens/token_dialog.h"
#include "tests/database/modal_runner.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>

using namespace vantix;
using namespace vantix::database;

namespace {

class ImageExportSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Copied before the globals change, and restored in TearDown.
        saved = ImageExport;
        ImageExport.photoExportNameFormat = "{Field1} {Field10}";
        ImageExport.signatureExportNameFormat = "{Field1} s";
        ImageExport.exportImageDirectory = "/tmp/bilder/";
        // A zero resolution shows the fixed resolution unchecked, with its box disabled at 300.
        ImageExport.exportImageResolution = 0;
        ImageExport.exportPhotoAuto = false;
        ImageExport.exportSignatureAuto = true;
        // With the signature not shown, tab 1 is hidden and only the photo page is visible.
        ImageExport.signatureShown = false;
        ExportPhotoEnabled = true;
    }
    void TearDown() override
    {
        ImageExport = saved;
        ExportPhotoEnabled = true;
    }
    ImageExportSettings saved;
    const QString fields = "Field1=Namn\tField10=Avdelning";
};

TEST_F(ImageExportSettingsTest, PhotoPageOnlyLeavesTheSignatureAlone)
{
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<ImageExportSettingsDialog *>(d);
        EXPECT_EQ(dialog->formulaEdit(0)->toPlainText(), "{Namn} {Avdelning}");
        EXPECT_FALSE(dialog->pages()->isTabVisible(1));
        EXPECT_FALSE(dialog->fixedResolution()->isChecked());
        EXPECT_EQ(dialog->resolutionBox()->value(), 300);
        EXPECT_FALSE(dialog->resolutionBox()->isEnabled());
        dialog->formulaEdit(0)->setPlainText("{Avdelning}-{Namn}");
        // This edit is on the hidden signature page, and the check below shows it does not reach
        // signatureExportNameFormat.
        dialog->formulaEdit(1)->setPlainText("{Namn} changed");
        dialog->autoBox(0)->setChecked(true);
        dialog->fixedResolution()->setChecked(true); // number unchanged: 300
        EXPECT_TRUE(dialog->resolutionBox()->isEnabled());
        // The folder is stored with a trailing slash added, so "/tmp/ut" becomes "/tmp/ut/".
        dialog->folderEdit()->setText("/tmp/ut");
        d->accept();
    });
    ASSERT_TRUE(ShowExportImagesSettings(fields));
    EXPECT_EQ(ImageExport.photoExportNameFormat, "{Field10}-{Field1}");
    EXPECT_TRUE(ImageExport.exportPhotoAuto);
    EXPECT_EQ(ImageExport.signatureExportNameFormat, "{Field1} s");
    EXPECT_TRUE(ImageExport.exportSignatureAuto);
    EXPECT_EQ(ImageExport.exportImageResolution, 300);
    EXPECT_EQ(ImageExport.exportImageDirectory, "/tmp/ut/");
}

TEST_F(ImageExportSettingsTest, EmptyFolderAndCancelAndNoPages)
{
    ImageExport.signatureShown = true;
    ImageExport.exportImageResolution = 600;
    vantix::test::OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<ImageExportSettingsDialog *>(d);
        EXPECT_TRUE(dialog->pages()->isTabVisible(1));
        EXPECT_TRUE(dialog->fixedResolution()->isChecked());
        EXPECT_EQ(dialog->resolutionBox()->value(), 600);
        // An empty folder is stored empty, with no slash added.
        dialog->folderEdit()->clear();
        dialog->fixedResolution()->setChecked(false);
        d->accept();
    });
    ASSERT_TRUE(ShowExportImagesSettings(fields));
    EXPECT_EQ(ImageExport.exportImageDirectory, "");
    EXPECT_EQ(ImageExport.exportImageResolution, 0);

    // Cancelling makes the function return false, and the typed folder is not stored.
    vantix::test::OnNextModal([](QDialog *d) {
        static_cast<ImageExportSettingsDialog *>(d)->folderEdit()->setText("/elsewhere");
        d->reject();
    });
    EXPECT_FALSE(ShowExportImagesSettings(fields));
    EXPECT_EQ(ImageExport.exportImageDirectory, "");

    // With photo export off and the signature hidden, the function returns false without a modal
    // callback being set up.
    ExportPhotoEnabled = false;
    ImageExport.signatureShown = false;
    EXPECT_FALSE(ShowExportImagesSettings(fields));
}

TEST_F(ImageExportSettingsTest, TokensAndBrowsing)
{
    ImageExportSettingsDialog dialog(ImageExport, true, true, fields);
    QTextEdit *edit = dialog.formulaEdit(0);
    QTextCursor cursor = edit->textCursor();
    // Position 3 lies inside "{Namn}", so removeToken takes out that whole token.
    cursor.setPosition(3);
    edit->setTextCursor(cursor);
    dialog.removeToken(0);
    EXPECT_EQ(edit->toPlainText(), " {Avdelning}");
    vantix::test::OnNextModal([](QDialog *d) {
        EXPECT_EQ(static_cast<TokenDialog *>(d)->windowTitle(), "Infoga datafält");
        d->accept();
    });
    // Accepting the token dialog unchanged puts "{Namn}" back at the cursor, which is at the
    // start.
    dialog.editToken(0);
    EXPECT_EQ(edit->toPlainText(), "{Namn} {Avdelning}");
    // Replaces the folder picker, which is handed the current folder.
    dialog.browseFolder = [](const QString &start) {
        EXPECT_EQ(start, "/tmp/bilder/");
        return QString("/tmp/valt/");
    };
    dialog.browse();
    EXPECT_EQ(dialog.folderEdit()->text(), "/tmp/valt/");
    ImageExportSettings out;
    // apply writes the names back as field codes.
    dialog.apply(out);
    EXPECT_EQ(out.photoExportNameFormat, "{Field1} {Field10}");
}

} // namespace

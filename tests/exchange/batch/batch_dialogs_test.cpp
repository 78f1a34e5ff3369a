/*
 * Drives two modal dialogs of the exchange module through scripted handlers: the print-all maximum
 * prompt and the permit import settings. Each handler checks the dialog's starting state, changes
 * its controls and closes it. The test then checks what the caller returns and the global settings
 * it wrote. Global permit import state is set before each run and cleared afterwards.
 */
#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_run.h"
#include "exchange/permit_import/permit_import_settings_dialog.h"
#include "exchange/batch/print_all_max_dialog.h"
#include "exchange/permit_import/web_service_plugin.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace vantix::exchange;

namespace {

TEST(PrintAllMaxDialog, OkGivesTheCounterAndCancelLeavesTheCountAlone)
{
    // Starts at 25 so the dialog can be checked to show the current count.
    int count = 25;
    vantix::test::OnNextModal([](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Skriv ut alla markerade"));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("laInfo"))->text(), QStringLiteral("Info"));
        auto *max = dialog->findChild<QSpinBox *>(QStringLiteral("seMax"));
        EXPECT_EQ(max->value(), 25);
        // The spin box stops at 10000, so the 20000 set here comes back as 10000.
        max->setValue(20000);
        dialog->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    });
    EXPECT_TRUE(AskPrintAllMax(count, QStringLiteral("Skriv ut alla markerade"), QStringLiteral("Info")));
    EXPECT_EQ(count, 10000);
    vantix::test::OnNextModal([](QDialog *dialog) { dialog->reject(); });
    // Cancel returns false and leaves count as it was; this call uses the default title and text.
    EXPECT_FALSE(AskPrintAllMax(count));
    EXPECT_EQ(count, 10000);
}

TEST(PermitImportSettingsDialog, OkMakesTheResultFoldersAndTakesTheChoices)
{
    vantix::ScriptedMessages messages;
    vantix::test::TempDir project;
    // The project path is the temp folder, so the result folders are created there.
    PermitImport() = {nullptr, project.path(), QStringLiteral("Demo"), {}};
    CurrentPermitImportSettings() = {};
    // A stored delimiter of "(|)" shows in the combo box as the plain bar.
    CurrentPermitImportSettings().fieldDelimiter = QStringLiteral("(|)");
    const QString folder = project.path() + QStringLiteral("/Ansökningar");
    vantix::test::OnNextModal([folder](QDialog *dialog) {
        EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("cbFieldDelimiter"))->currentText(), QStringLiteral("|"));
        EXPECT_FALSE(dialog->findChild<QPushButton *>(QStringLiteral("btWebService"))->isEnabled());
        dialog->findChild<QCheckBox *>(QStringLiteral("cbActive"))->setChecked(true);
        dialog->findChild<QLineEdit *>(QStringLiteral("edPath"))->setText(folder);
        dialog->findChild<QComboBox *>(QStringLiteral("cbTextDelimiter"))->setCurrentIndex(1);
        dialog->findChild<QPushButton *>(QStringLiteral("btOK"))->click();
    });
    ASSERT_TRUE(EditImportPermitSettings());
    const PermitImportSettings &s = CurrentPermitImportSettings();
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.type, QStringLiteral("Dir"));
    // The chosen folder is stored with a trailing slash.
    EXPECT_EQ(s.directory, folder + QLatin1Char('/'));
    EXPECT_EQ(s.fileType, QStringLiteral("text"));
    EXPECT_EQ(s.fieldDelimiter, QStringLiteral("|"));
    EXPECT_EQ(s.textDelimiter, QStringLiteral("\""));
    // OK creates Done and Failed inside the chosen folder without showing any message.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Done")).isDir());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Failed")).isDir());
    EXPECT_TRUE(messages.shown().empty());
    CurrentPermitImportSettings() = {};
    PermitImport() = {};
    ResetWebServicePlugin();
}

} // namespace

/*
 * Tests how the program's language reaches Qt's own texts. ProgramLanguage is taken from the
 * language file's name, and QCoreApplication::translate answers file-dialog strings from a
 * language-file entry first, then from Qt's catalogue for that language, then from the program's
 * Swedish. SetUp resets the language state and installs the standard button texts. loadLanguage
 * writes a file in the single-byte encoding and asserts that it loads.
 */
#include "foundation/language/qt_texts.h"
#include "foundation/language/language.h"
#include "foundation/language/standard_button_texts.h"
#include "foundation/text/ansi_codec.h"
#include "tests/common/temp_dir.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::TempDir;

class QtTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLanguageState();
        InstallStandardButtonTexts();
    }
    void TearDown() override { ResetLanguageState(); }

    void loadLanguage(const QString &name, const QString &text)
    {
        ASSERT_TRUE(LoadLanguageFile(dir.write(name, ToAnsi(text))));
    }

    TempDir dir;
};

namespace {

// Asks the installed translators for a Qt text, as Qt's widgets do.
QString qt(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

} // namespace

TEST_F(QtTexts, ProgramLanguageFollowsTheLanguageFilesName)
{
    // With no file loaded, the built-in texts make the language Swedish.
    EXPECT_EQ(ProgramLanguage(), QLocale::Swedish); // the built-in texts
    const struct
    {
        const char *file;
        // Empty when the file's name matches no known language, as for "Kundspråk".
        std::optional<QLocale::Language> language;
    } cases[] = {
        {"Svenska.txt", QLocale::Swedish},
        {"swedish.txt", QLocale::Swedish},
        {"English.txt", QLocale::English},
        {"Deutsch.txt", QLocale::German},
        {"Kundspråk.txt", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        loadLanguage(c.file, "X=y\r\n");
        EXPECT_EQ(ProgramLanguage(), c.language);
    }
}

// Qt's catalogue where it has the text, the program's own where it lacks it,
// in every language the program may speak.
TEST_F(QtTexts, FileDialogTextsFollowTheProgramsLanguage)
{
    const struct
    {
        const char *file; // "" for no language file
        const char *languageText;
        const char *saveAs;
        const char *lookIn;
        const char *fileName;
    } cases[] = {
        {"", "", "Spara som", "Leta i:", "Fil&namn:"},
        {"Svenska.txt", "X=y\r\n", "Spara som", "Leta i:", "Fil&namn:"},
        {"Svenska.txt", "Look in:=Sök i:\r\n", "Spara som", "Sök i:", "Fil&namn:"},
        {"English.txt", "X=y\r\n", "Save As", "Look in:", "File &name:"},
        {"English.txt", "Look in:=Search in:\r\n", "Save As", "Search in:", "File &name:"},
        {"Deutsch.txt", "X=y\r\n", "Speichern unter", "Suchen in:", "Datei&name:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ResetLanguageState();
        if (*c.file)
            loadLanguage(QString::fromUtf8(c.file), QString::fromUtf8(c.languageText));
        const auto shown = [](const char *context, const char *text) {
            const QString translated = qt(context, text);
            // An empty translation means no translator had the text, so the source text is what a
            // widget would show.
            return translated.isEmpty() ? QString::fromUtf8(text) : translated;
        };
        EXPECT_EQ(shown("QFileDialog", "Save As"), QString::fromUtf8(c.saveAs));
        EXPECT_EQ(shown("QFileDialog", "Look in:"), QString::fromUtf8(c.lookIn));
        EXPECT_EQ(shown("QFileDialog", "File &name:"), QString::fromUtf8(c.fileName));
    }
}

// The save dialog the program opens (Qt's own, not the desktop's) as the
// user sees it.
TEST_F(QtTexts, SaveDialogSpeaksSwedishWithoutALanguageFile)
{
    QFileDialog dialog(nullptr, QString(), dir.path());
    // Qt's widget dialog rather than the desktop's, so its labels and buttons can be found as
    // child objects.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto label = [&dialog](const char *name) {
        const QLabel *found = dialog.findChild<QLabel *>(QLatin1String(name));
        return found ? found->text() : QString();
    };
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Spara som"));
    EXPECT_EQ(label("lookInLabel"), QString::fromUtf8("Leta i:"));
    EXPECT_EQ(label("fileNameLabel"), QString::fromUtf8("Fil&namn:"));
    EXPECT_EQ(label("fileTypeLabel"), QString::fromUtf8("Filer av typen:"));
    // What the list's Type column says of a folder.
    EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(dir.path())), QString::fromUtf8("Mapp"));
    QStringList buttons;
    for (const QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        if (button->isVisible() || !button->text().isEmpty())
            buttons << button->text();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("&Spara"))) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8("Avbryt"))) << buttons.join('|').toStdString();
}

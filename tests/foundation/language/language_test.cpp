/*
 * Tests the language-file module: loading, translation fallbacks, free-text sections, built-in
 * texts, learning entries into LanguageStrings with help from companion files, saving, and finding
 * the language folder. The fixture resets the shared language state before and after each test,
 * gives each test a temporary folder, and records the message boxes the code shows. writeFile
 * stores its text through ToAnsi, so the files hold the single-byte encoding the loader reads.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::TempDir;

namespace {

class Language : public ::testing::Test
{
protected:
    void SetUp() override { ResetLanguageState(); }
    void TearDown() override { ResetLanguageState(); }

    QString writeFile(const QString &name, const QString &text) { return dir.write(name, ToAnsi(text)); }

    TempDir dir;
    ScriptedMessages messages;
};

} // namespace

TEST_F(Language, TranslateTextFallbacks)
{
    // With nothing loaded, the program's own text (the second argument) is returned.
    EXPECT_EQ(TranslateText("Save", "Spara"), "Spara"); // nothing loaded
    // An empty own text falls back to the key itself.
    EXPECT_EQ(TranslateText("Save", ""), "Save");

    const QString path = writeFile("English.txt", "[Form2]\r\nsave=Store\r\nClose=\r\nOpen=Open it\r\n");
    ASSERT_TRUE(LoadLanguageFile(path));
    EXPECT_EQ(TranslateText("Save", "Spara"), "Store");  // any section, case ignored
    EXPECT_EQ(TranslateText("Close", "Stäng"), "Stäng"); // empty value is missing
    EXPECT_EQ(TranslateText("Close", ""), "Close");
    EXPECT_EQ(TranslateText("Missing", "Saknas"), "Saknas");
    // GetLanguageValue gives the raw value, empty as it stands, without falling back.
    EXPECT_EQ(GetLanguageValue("Close"), "");
    EXPECT_EQ(GetLanguageValue("open"), "Open it");
}

TEST_F(Language, FirstLineOfAKeyWins)
{
    // The first Save line wins even though it is empty, so the later "Later" never applies and the
    // own text is used.
    ASSERT_TRUE(LoadLanguageFile(writeFile("English.txt", "[A]\r\nSave=\r\n[B]\r\nSave=Later\r\n")));
    EXPECT_EQ(TranslateText("Save", "Spara"), "Spara");
}

TEST_F(Language, LoadSetsNameAndPathAndReadsWindows1252)
{
    // The name stops at the first dot, so "Svenska.v2.txt" loads as "Svenska". The bytes are read
    // as Windows-1252.
    const QString path = dir.write("Svenska.v2.txt", QByteArray("Euro=\x80 och \xe5\xe4\xf6\nLast=x"));
    ASSERT_TRUE(LoadLanguageFile(path));
    EXPECT_TRUE(LanguageLoaded);
    EXPECT_EQ(LanguageName, "Svenska");
    EXPECT_EQ(LanguageFilePath, path);
    EXPECT_EQ(TranslateText("Euro", ""), QString::fromUtf8("€ och åäö"));
    EXPECT_EQ(TranslateText("Last", ""), "x"); // no line break at the end
}

TEST_F(Language, MissingFileIsReportedAndSwitchesOff)
{
    // A language is loaded first so the failed load can be seen to switch it off.
    ASSERT_TRUE(LoadLanguageFile(writeFile("English.txt", "Save=Store\r\n")));
    const QString missing = dir.filePath("Deutsch.txt");
    EXPECT_FALSE(LoadLanguageFile(missing));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), "The languagefile " + missing + " does not exist.");
    EXPECT_EQ(messages.shown()[0].icon(), MbIconInformation);
    EXPECT_FALSE(LanguageLoaded);
    EXPECT_EQ(LanguageName, "");
    EXPECT_EQ(TranslateText("Save", "Spara"), "Spara");

    EXPECT_FALSE(LoadLanguageFile(""));
    EXPECT_EQ(messages.shown().size(), 1u); // an empty path is silent
}

TEST_F(Language, TranslateFmtFallsBackToTheUnformattedText)
{
    // "Bad" is translated to two %s, which cannot take the integer argument, so the translation
    // comes back unformatted. A missing key formats the program's own text instead.
    ASSERT_TRUE(LoadLanguageFile(writeFile("English.txt", "%d cards=%d cards printed\r\nBad=%s of %s\r\n")));
    EXPECT_EQ(TranslateFmt("%d cards", "%d kort", {3}), "3 cards printed");
    EXPECT_EQ(TranslateFmt("Bad", "%d dåliga", {3}), "%s of %s");
    EXPECT_EQ(TranslateFmt("Other", "%d kort", {5}), "5 kort");
}

TEST_F(Language, ReadsFreeTextSections)
{
    ASSERT_TRUE(LoadLanguageFile(
        writeFile("English.txt", "a=1\r\n[Help]\r\nFirst line\r\n\r\nx=y\r\n[Next]\r\nz\r\n")));
    // A section's text runs from its heading to the next heading with blank lines dropped, and
    // "x=y" is kept as plain text; the section name is matched ignoring case.
    EXPECT_EQ(GetLanguageSection("help"), "First line\r\nx=y");
    EXPECT_EQ(GetLanguageSection("None"), "");
    // Loading an empty path unloads the language, and its sections go with it.
    LoadLanguageFile("");
    EXPECT_EQ(GetLanguageSection("Help"), "");
}

TEST_F(Language, BuiltInTexts)
{
    EXPECT_FALSE(HasBuiltInText("dlgX.btOk"));
    // Keys are matched ignoring case, a second set replaces the first, and setting an empty text
    // removes the entry.
    SetBuiltInText("dlgX.btOk", "OK");
    EXPECT_TRUE(HasBuiltInText("DLGX.btok"));
    EXPECT_EQ(GetBuiltInText("dlgX.btOk"), "OK");
    SetBuiltInText("dlgX.btOk", "Ja");
    EXPECT_EQ(GetBuiltInText("dlgX.btOk"), "Ja");
    SetBuiltInText("dlgX.btOk", "");
    EXPECT_FALSE(HasBuiltInText("dlgX.btOk"));
}

TEST_F(Language, LearningWritesIntoTheFormSection)
{
    const QString path = writeFile("English.txt", "Save=Store\r\n");
    ASSERT_TRUE(LoadLanguageFile(path));
    // Learning a form adds a blank line, a [dlgX] heading and the form's own entry, and shows "add
    // sec: dlgX" under the title "String".
    LearnLanguageEntry("dlgX", "Dialog X", true);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, "String");
    EXPECT_EQ(messages.lastText(), "add sec: dlgX");
    LearnLanguageEntry("dlgX.btOk", "Spara", false);
    // A key with no form part goes under [New items], and an empty text is not learned at all.
    LearnLanguageEntry("Lonely", "Ensam", false);
    LearnLanguageEntry("dlgX.btEmpty", "", false); // nothing to learn
    EXPECT_EQ(LanguageStrings, (QStringList{"Save=Store", "", "[dlgX]", "dlgX=Dialog X", "dlgX.btOk=Spara",
                                            "", "[New items]", "Lonely=Ensam"}));
    EXPECT_TRUE(LanguageChanged);

    // A present empty value takes the text; an equal one changes nothing.
    LanguageStrings.append("dlgX.lName=");
    // The appended line sits last, after Lonely=Ensam, and the save below shows it stays there.
    LearnLanguageEntry("dlgX.lName", "Namn", false);
    EXPECT_EQ(LanguageStrings.last(), "dlgX.lName=Namn");

    // Saving writes each string with a CRLF ending, in the single-byte encoding.
    ASSERT_TRUE(SaveLanguageFile());
    EXPECT_EQ(dir.read("English.txt"),
              ToAnsi("Save=Store\r\n\r\n[dlgX]\r\ndlgX=Dialog X\r\ndlgX.btOk=Spara\r\n\r\n"
                     "[New items]\r\nLonely=Ensam\r\ndlgX.lName=Namn\r\n"));
}

TEST_F(Language, LearningTakesValuesFromTheCompanions)
{
    // The companion files are found beside English.txt by name, ignoring case in "english_OLD". An
    // entry from _total wins over _OLD (Okay, not Old okay), _OLD fills what _total lacks, and the
    // own text is used last.
    writeFile("English_total.txt",
              "[dlgY]\r\ndlgY=Dialog Y\r\n\r\ndlgY.lA=Label A\r\n[dlgX]\r\ndlgX.btOk=Okay\r\n");
    writeFile("english_OLD.txt", "dlgX.btOk=Old okay\r\ndlgX.btNo=Old no\r\n");
    ASSERT_TRUE(LoadLanguageFile(writeFile("English.txt", "Save=Store\r\n")));
    LearnLanguageEntry("dlgX.btOk", "Ja", false);
    LearnLanguageEntry("dlgX.btNo", "Nej", false);
    LearnLanguageEntry("dlgX.btMaybe", "Kanske", false);
    // A form whose section the complete extract holds gets that whole section.
    LearnLanguageEntry("dlgY", "Dialog Y svenska", true);
    EXPECT_EQ(LanguageStrings,
              (QStringList{"Save=Store", "", "[dlgX]", "dlgX.btOk=Okay", "dlgX.btNo=Old no",
                           "dlgX.btMaybe=Kanske", "", "[dlgY]", "dlgY=Dialog Y", "", "dlgY.lA=Label A"}));
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(messages.shown()[1].text, "[dlgY]\r\ndlgY=Dialog Y\r\n\r\ndlgY.lA=Label A");
}

TEST_F(Language, SaveWritesOnlyChangedStrings)
{
    const QString path = writeFile("English.txt", "Save=Store\r\n");
    ASSERT_TRUE(LoadLanguageFile(path));
    const QString copy = dir.filePath("Copy.txt");
    // Nothing has changed yet, so the save succeeds without writing a file.
    EXPECT_TRUE(SaveLanguageFile(copy));
    EXPECT_FALSE(QFile::exists(copy));
    LearnLanguageEntry("F.x", "y", false);
    EXPECT_TRUE(SaveLanguageFile(copy));
    EXPECT_TRUE(QFile::exists(copy));
    // A path whose folder does not exist makes the save fail.
    EXPECT_FALSE(SaveLanguageFile(dir.filePath("no/such/folder/x.txt")));
}

TEST_F(Language, LanguageFolderIsFoundIgnoringCase)
{
    // The folder is made as "language" in lowercase and the name asked for as "english", yet
    // English.txt is still found.
    QDir(dir.path()).mkdir("language");
    const QString path = writeFile("language/English.txt", "Save=Store\r\n");
    EXPECT_EQ(LanguageFilePathFor(dir.path(), "english"), path);
    // When no file exists, the path is built with "Language" and the name given, plus ".txt".
    EXPECT_EQ(LanguageFilePathFor(dir.path(), "Norsk"), dir.path() + "/Language/Norsk.txt");
}

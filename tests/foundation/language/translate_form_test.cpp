/*
 * Checks that TranslateForm replaces a form's texts with entries from the loaded language file.
 * Keys are "form.widget" or the widget name alone, with ".Hint", ".Items", ".Columns", ".Pages"
 * and ".Caption" for a widget's other texts, and a semicolon list names widgets to skip. With the
 * remembering flag set, the built-in texts are stored, so translating again after an empty
 * language restores them. In learning mode, missing keys are added to the loaded strings with
 * their built-in texts.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "foundation/controls/radio_group.h"
#include "foundation/language/translate_form.h"
#include "tests/common/temp_dir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace vantix;
using vantix::test::TempDir;

namespace {

// A small form with one widget of each kind the translation knows.
struct TranslatedForm
{
    // Every widget has the dialog as parent, so the dialog must be declared first: it has to exist
    // when the members below are initialised, and its destruction deletes them.
    QDialog dialog;
    QLabel *lName = new QLabel("Namn", &dialog);
    QPushButton *btOk = new QPushButton("Spara", &dialog);
    QPushButton *btBrowse = new QPushButton("...", &dialog);
    QCheckBox *cbActive = new QCheckBox("Aktiv", &dialog);
    QGroupBox *gbData = new QGroupBox("Uppgifter", &dialog);
    QComboBox *cbKind = new QComboBox(&dialog);
    QListWidget *lbFiles = new QListWidget(&dialog);
    QTreeWidget *lvCards = new QTreeWidget(&dialog);
    QTabWidget *pcMain = new QTabWidget(&dialog);
    RadioGroup *rgSide = new RadioGroup(&dialog);
    QLabel *imPhoto = new QLabel(&dialog);
    QFrame *pInfo = new QFrame(&dialog);
    QMenu *menu = new QMenu(&dialog);
    QAction *miOpen = menu->addAction("Öppna");
    QAction *miSep = menu->addSeparator();

    TranslatedForm()
    {
        dialog.setObjectName("dlgX");
        dialog.setWindowTitle("Kort");
        lName->setObjectName("lName");
        btOk->setObjectName("btOk");
        btOk->setToolTip("Sparar kortet");
        btBrowse->setObjectName("btBrowse");
        cbActive->setObjectName("cbActive");
        gbData->setObjectName("gbData");
        cbKind->setObjectName("cbKind");
        cbKind->addItems({"Ett", "Två", "Tre", "Fyra"});
        lbFiles->setObjectName("lbFiles");
        lbFiles->addItems({"Fil", "Mapp"});
        lvCards->setObjectName("lvCards");
        lvCards->setHeaderLabels({"Nummer", "Namn"});
        pcMain->setObjectName("pcMain");
        pcMain->addTab(new QWidget, "Allmänt");
        pcMain->addTab(new QWidget, "Bild");
        rgSide->setObjectName("rgSide");
        rgSide->setTitle("Sida");
        rgSide->setItems({"Fram", "Bak"});
        imPhoto->setObjectName("imPhoto");
        // Marks the label as an image: its plain entry is not applied, only the hint.
        imPhoto->setProperty(kTranslateAsProperty, "image");
        imPhoto->setToolTip("Foto");
        pInfo->setObjectName("pInfo");
        // Marks the frame as a panel, whose caption lives in the dynamic "text" property set
        // below.
        pInfo->setProperty(kTranslateAsProperty, "panel");
        pInfo->setProperty("text", "Info");
        miOpen->setObjectName("miOpen");
        miOpen->setStatusTip("Öppnar en fil");
        miSep->setObjectName("miSep");
        // A separator keeps "-" even though its key has an entry.
        miSep->setText("-");
    }

    // Lists every item text so a test can compare the whole combo box, blank items included.
    QStringList comboItems() const
    {
        QStringList items;
        for (int i = 0; i < cbKind->count(); ++i)
            items.append(cbKind->itemText(i));
        return items;
    }
};

class TranslateFormTest : public ::testing::Test
{
protected:
    // The language state is global, so it is cleared before and after each test to keep loaded
    // strings and learning mode from leaking across tests.
    void SetUp() override { ResetLanguageState(); }
    void TearDown() override { ResetLanguageState(); }

    // Language files are stored in the ANSI encoding, so the text is converted before writing; the
    // returned path goes to LoadLanguageFile.
    QString writeFile(const QString &name, const QString &text) { return dir.write(name, ToAnsi(text)); }

    TempDir dir;
    // Captures the messages the translation shows, such as the learning-mode notice.
    ScriptedMessages messages;
};

// Entries that must not take effect: btBrowse's "...", the image's plain text and the separator.
// cbKind gets only three items for its four, and rgSide.Caption and miOpen.Hint are found by the
// name alone.
const char *const kEnglish = "[dlgX]\r\n"
                             "dlgX=Card\r\n"
                             "dlgX.lName=Name\r\n"
                             "btOk=Save\r\n" // found by the name alone
                             "dlgX.btOk.Hint=Saves the card\r\n"
                             "dlgX.btBrowse=Browse\r\n"
                             "dlgX.cbActive=Active\r\n"
                             "dlgX.gbData=Details\r\n"
                             "dlgX.cbKind.Items=One;Two;Three\r\n"
                             "dlgX.lbFiles.Items=File;Folder;\r\n"
                             "dlgX.lvCards.Columns=Number;Name\r\n"
                             "dlgX.pcMain.Pages=General;Picture\r\n"
                             "rgSide.Caption=Side\r\n"
                             "dlgX.rgSide.Items=Front;Back\r\n"
                             "dlgX.imPhoto=Never\r\n"
                             "dlgX.imPhoto.Hint=Photo\r\n"
                             "dlgX.pInfo=Information\r\n"
                             "dlgX.miOpen=Open\r\n"
                             "miOpen.Hint=Opens a file\r\n"
                             "dlgX.miSep=Never\r\n";

} // namespace

TEST_F(TranslateFormTest, TranslatesEveryKindAndSwitchesBack)
{
    TranslatedForm form;
    ASSERT_TRUE(LoadLanguageFile(writeFile("English.txt", kEnglish)));
    // Skips cbActive and remembers the built-in texts, which the second half of the test depends
    // on.
    TranslateForm(&form.dialog, "cbActive", true);

    EXPECT_EQ(form.dialog.windowTitle(), "Card");
    EXPECT_EQ(form.lName->text(), "Name");
    EXPECT_EQ(form.btOk->text(), "Save");
    EXPECT_EQ(form.btOk->toolTip(), "Saves the card");
    EXPECT_EQ(form.btBrowse->text(), "...");   // never translated
    EXPECT_EQ(form.cbActive->text(), "Aktiv"); // excluded
    EXPECT_EQ(form.gbData->title(), "Details");
    // The fourth item has no entry and becomes empty, but the item itself stays.
    EXPECT_EQ(form.comboItems(), (QStringList{"One", "Two", "Three", ""}));
    EXPECT_EQ(form.lbFiles->item(1)->text(), "Folder");
    EXPECT_EQ(form.lvCards->headerItem()->text(0), "Number");
    EXPECT_EQ(form.pcMain->tabText(1), "Picture");
    EXPECT_EQ(form.rgSide->title(), "Side");
    EXPECT_EQ(form.rgSide->items(), (QStringList{"Front", "Back"}));
    EXPECT_EQ(form.imPhoto->text(), "");
    EXPECT_EQ(form.imPhoto->toolTip(), "Photo");
    EXPECT_EQ(form.pInfo->property("text").toString(), "Information");
    EXPECT_EQ(form.miOpen->text(), "Open");
    // For an action the hint goes to the status tip, for a button to the tool tip.
    EXPECT_EQ(form.miOpen->statusTip(), "Opens a file");
    EXPECT_EQ(form.miSep->text(), "-");
    EXPECT_EQ(form.cbKind->count(), 4);

    // No language any more: translating again brings back every built-in text.
    LoadLanguageFile("");
    // cbActive was never translated, so it still shows its own text after switching back.
    TranslateForm(&form.dialog, "", true);
    EXPECT_EQ(form.dialog.windowTitle(), "Kort");
    EXPECT_EQ(form.lName->text(), "Namn");
    EXPECT_EQ(form.btOk->text(), "Spara");
    EXPECT_EQ(form.btOk->toolTip(), "Sparar kortet");
    EXPECT_EQ(form.gbData->title(), "Uppgifter");
    EXPECT_EQ(form.comboItems(), (QStringList{"Ett", "Två", "Tre", "Fyra"}));
    EXPECT_EQ(form.lbFiles->item(0)->text(), "Fil");
    EXPECT_EQ(form.lvCards->headerItem()->text(1), "Namn");
    EXPECT_EQ(form.pcMain->tabText(0), "Allmänt");
    EXPECT_EQ(form.rgSide->title(), "Sida");
    EXPECT_EQ(form.rgSide->items(), (QStringList{"Fram", "Bak"}));
    EXPECT_EQ(form.imPhoto->toolTip(), "Foto");
    EXPECT_EQ(form.pInfo->property("text").toString(), "Info");
    EXPECT_EQ(form.miOpen->text(), "Öppna");
    EXPECT_EQ(form.miOpen->statusTip(), "Öppnar en fil");
    EXPECT_EQ(form.cbActive->text(), "Aktiv");
}

TEST_F(TranslateFormTest, ExcludingTheFormKeepsItsCaptionOnly)
{
    TranslatedForm form;
    ASSERT_TRUE(LoadLanguageFile(writeFile("English.txt", kEnglish)));
    // Exclusion names match without regard to case; excluding the form's own name keeps only the
    // window title, while its widgets are still translated.
    TranslateForm(&form.dialog, "DLGX;lname", false);
    EXPECT_EQ(form.dialog.windowTitle(), "Kort");
    EXPECT_EQ(form.lName->text(), "Namn");
    EXPECT_EQ(form.btOk->text(), "Save");
}

TEST_F(TranslateFormTest, NothingHappensWithoutLanguageOrRemembering)
{
    TranslatedForm form;
    TranslateForm(&form.dialog, "", false);
    EXPECT_EQ(form.btOk->text(), "Spara");
    // With the flag unset, no built-in text is stored to switch back to.
    EXPECT_FALSE(HasBuiltInText("dlgX.btOk"));
}

TEST_F(TranslateFormTest, LearningModeRecordsWhatIsMissing)
{
    TranslatedForm form;
    // The only entry is keyed by a text, not a name, so it matches no widget.
    ASSERT_TRUE(LoadLanguageFile(writeFile("English.txt", "Save=Store\r\n")));
    LanguageLearnMode = true;
    // The exclusion list keeps lbFiles, lvCards, pcMain, pInfo and miOpen out of the recorded
    // keys.
    TranslateForm(&form.dialog, "lbFiles;lvCards;pcMain;pInfo;miOpen", false);
    // Missing keys go into a new [dlgX] section after a blank line, each with its built-in text;
    // item lists end with a semicolon, and btBrowse, the image's plain text and the separator are
    // not recorded.
    const QStringList expected{"Save=Store",
                               "",
                               "[dlgX]",
                               "dlgX=Kort",
                               "dlgX.lName=Namn",
                               "dlgX.btOk=Spara",
                               "dlgX.btOk.Hint=Sparar kortet",
                               "dlgX.cbActive=Aktiv",
                               "dlgX.gbData=Uppgifter",
                               "dlgX.cbKind.Items=Ett;Två;Tre;Fyra;",
                               "dlgX.rgSide.Caption=Sida",
                               "dlgX.rgSide.Items=Fram;Bak;",
                               "dlgX.imPhoto.Hint=Foto"};
    EXPECT_EQ(LanguageStrings, expected);
    EXPECT_TRUE(LanguageChanged);
    EXPECT_EQ(messages.lastText(), "add sec: dlgX");
}

/*
 * Checks the message-box functions and the Qt handler behind them. The first tests use
 * ScriptedMessages, which records each request's title, text and flags and answers with scripted
 * results, to check titles, flags, formatting, collected notices and debug boxes. The rest install
 * the Qt handler and use BoxPresser, which polls for the modal QMessageBox from a timer, records
 * what it shows and presses a button, to check the mapping to Qt icons, buttons and results,
 * ownership and the standard button captions.
 */
#include "foundation/messages/message_boxes.h"
#include "foundation/language/language.h"
#include "foundation/messages/qt_message_box.h"
#include "foundation/language/standard_button_texts.h"
#include "tests/common/temp_dir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantix {
namespace {

class MessageBoxes : public ::testing::Test
{
protected:
    // Pins the application display name, which the boxes use as title, and restores it and the
    // system-modal setting afterwards so no test sees another's state.
    MessageBoxes()
        : m_previousTitle(QGuiApplication::applicationDisplayName())
    {
        QGuiApplication::setApplicationDisplayName("Vantix Test");
    }
    ~MessageBoxes() override
    {
        QGuiApplication::setApplicationDisplayName(m_previousTitle);
        SetSystemModalMessages(false);
    }

private:
    QString m_previousTitle;
};

TEST_F(MessageBoxes, ShowInfoUsesTheApplicationTitleAndInformationIcon)
{
    ScriptedMessages messages;
    // With no caption the title is the application's display name.
    EXPECT_EQ(ShowInfo("Saved"), IdOk);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, QString("Vantix Test"));
    EXPECT_EQ(messages.shown()[0].text, QString("Saved"));
    EXPECT_EQ(messages.shown()[0].icon(), MbIconInformation);
    EXPECT_EQ(messages.shown()[0].buttons(), MbOk);
}

// Notices shown meanwhile are kept as texts; questions are still put to
// the user, and afterwards every message is shown again.
TEST_F(MessageBoxes, CollectedNoticesKeepTheNoticesAndLetTheQuestionsThrough)
{
    // The one scripted answer is used by the question; the collected notices return IdOk without
    // reaching the sink, so only the question and the later notice are recorded.
    ScriptedMessages messages({IdYes});
    {
        const CollectedNotices notices;
        EXPECT_EQ(ShowInfo("Sector 1 failed"), IdOk);
        EXPECT_EQ(ShowMessageBox("Try the next sector?", MbIconQuestion, MbYesNo), IdYes);
        // A box with only an icon flag counts as a notice too.
        EXPECT_EQ(ShowMessageBoxFlags("Not encoded", MbIconError), IdOk);
        EXPECT_EQ(notices.texts(), QStringList({"Sector 1 failed", "Not encoded"}));
    }
    ShowInfo("Told");
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(messages.shown()[0].text, QString("Try the next sector?"));
    EXPECT_EQ(messages.shown()[1].text, QString("Told"));
}

TEST_F(MessageBoxes, QuestionReturnsTheAnswerAndCaptionReplacesTheTitle)
{
    ScriptedMessages messages({IdYes, IdNo});
    EXPECT_EQ(ShowMessageBox("Delete?", MbIconQuestion, MbYesNo), IdYes);
    // The second scripted answer goes to the second box.
    EXPECT_EQ(ShowMessageBoxCaption("Go on?", "Import", MbIconWarning, MbYesNoCancel), IdNo);
    EXPECT_EQ(messages.shown()[0].flags, MbIconQuestion | MbYesNo);
    EXPECT_EQ(messages.shown()[1].title, QString("Import"));
    // Flags without a button part are passed on unchanged and answered with IdOk.
    EXPECT_EQ(ShowMessageBoxFlags("Failed", MbIconError), IdOk);
    EXPECT_EQ(messages.shown()[2].flags, MbIconError);
}

TEST_F(MessageBoxes, SystemModalFlagIsAddedOnceTheMainWindowExists)
{
    ScriptedMessages messages;
    ShowInfo("before");
    // The flag is added only to messages shown after this call; the icon bits stay as they were.
    SetSystemModalMessages(true);
    ShowInfo("after");
    EXPECT_EQ(messages.shown()[0].flags & MbSystemModal, 0);
    EXPECT_EQ(messages.shown()[1].flags & MbSystemModal, MbSystemModal);
    EXPECT_EQ(messages.shown()[1].icon(), MbIconInformation);
}

TEST_F(MessageBoxes, FormattedVariantsFillTheFormat)
{
    ScriptedMessages messages;
    // Values fill printf-style specifiers in order.
    ShowInfoFmt("%d cards, %s", {3, "done"});
    ShowMessageBoxFlagsFmt("%s failed", {"Print"}, MbIconError);
    ShowMessageBoxFmt("%d?", {7}, MbIconQuestion, MbYesNo);
    EXPECT_EQ(messages.shown()[0].text, QString("3 cards, done"));
    EXPECT_EQ(messages.shown()[1].text, QString("Print failed"));
    EXPECT_EQ(messages.shown()[2].text, QString("7?"));
}

TEST_F(MessageBoxes, DebugBoxes)
{
    ScriptedMessages messages;
    // Each debug box is titled by the value's type, and all of them carry the system-modal flag
    // even though it was never switched on.
    DebugShowString("s");
    DebugShowInt(-42);
    DebugShowBool(true);
    DebugShowBool(false);
    DebugShowFormat("%d-%d", {1, 2});
    ASSERT_EQ(messages.shown().size(), 5u);
    EXPECT_EQ(messages.shown()[0].title, QString("String"));
    EXPECT_EQ(messages.shown()[1].title, QString("Integer"));
    EXPECT_EQ(messages.shown()[1].text, QString("-42"));
    EXPECT_EQ(messages.shown()[2].text, QString("True"));
    EXPECT_EQ(messages.shown()[3].title, QString("Boolean"));
    EXPECT_EQ(messages.shown()[3].text, QString("False"));
    EXPECT_EQ(messages.shown()[4].text, QString("1-2"));
    for (const auto &shown : messages.shown())
        EXPECT_EQ(shown.flags, MbIconInformation | MbSystemModal);
}

TEST_F(MessageBoxes, DebugShowHexListsCodesAndShowsNulAs253)
{
    ScriptedMessages messages;
    // The title counts characters; the text lists each code followed by a space, then a blank
    // line, then the text with NUL shown as character 253. Unlike the other debug boxes it is not
    // system modal.
    DebugShowHex(QString("A") + QChar(0));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, QString("Hex (2)"));
    EXPECT_EQ(messages.shown()[0].text, QString("65 253 \r\n\r\nA") + QChar(253));
    EXPECT_EQ(messages.shown()[0].flags & MbSystemModal, 0);
    // Characters list by their Windows-1252 code.
    EXPECT_EQ(HexDumpText(QString::fromUtf8("€")), QString::fromUtf8("128 \r\n\r\n€"));
}

TEST(QtMessageBoxMapping, FlagsAndResults)
{
    // The icon comes from the icon bits alone, whatever button or system-modal bits are set; no
    // icon flag gives NoIcon.
    EXPECT_EQ(MessageBoxIcon(MbIconError), QMessageBox::Critical);
    EXPECT_EQ(MessageBoxIcon(MbIconQuestion | MbYesNo), QMessageBox::Question);
    EXPECT_EQ(MessageBoxIcon(MbIconWarning), QMessageBox::Warning);
    EXPECT_EQ(MessageBoxIcon(MbIconInformation | MbSystemModal), QMessageBox::Information);
    EXPECT_EQ(MessageBoxIcon(0), QMessageBox::NoIcon);
    EXPECT_EQ(MessageBoxButtons(MbOk), QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(MessageBoxButtons(MbOkCancel), QMessageBox::Ok | QMessageBox::Cancel);
    // Likewise the buttons ignore the icon bits.
    EXPECT_EQ(MessageBoxButtons(MbYesNoCancel | MbIconQuestion),
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(MessageBoxButtons(MbYesNo), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(MessageBoxResult(QMessageBox::Ok), IdOk);
    EXPECT_EQ(MessageBoxResult(QMessageBox::Cancel), IdCancel);
    EXPECT_EQ(MessageBoxResult(QMessageBox::Yes), IdYes);
    EXPECT_EQ(MessageBoxResult(QMessageBox::No), IdNo);
}

// Presses a button of the next message box that opens and records it.
struct BoxPresser
{
    explicit BoxPresser(QMessageBox::StandardButton pressed)
        : button(pressed)
    {}

    // The button to press; NoButton closes the box without one.
    QMessageBox::StandardButton button;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Whether the box was shown with the stay-on-top window flag.
    bool stayOnTop = false;
    // The box's parent widget, null when it has no owner.
    QWidget *owner = nullptr;
    QMessageBox::StandardButtons buttons;
    QStringList captions; // every button's caption, in the box's order

    // Must be called before the Show call, which blocks in the box's own event loop; the timer
    // fires inside that loop.
    void arm()
    {
        QTimer::singleShot(10, [this] { pressWhenOpen(); });
    }
    void pressWhenOpen()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The box may not be open yet, so the check is scheduled again until one is.
        if (!box) {
            arm();
            return;
        }
        // Everything is read before pressing, while the box is still open.
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        stayOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        owner = box->parentWidget();
        buttons = box->standardButtons();
        for (QAbstractButton *b : box->buttons())
            captions << b->text();
        // Rejecting stands for closing the box with no button.
        if (button == QMessageBox::NoButton)
            box->reject();
        else
            box->button(button)->click();
    }
};

class QtMessageBoxHandler : public MessageBoxes
{
protected:
    // Routes the Show calls to a real QMessageBox; the destructor removes the handler before the
    // base restores the title.
    QtMessageBoxHandler() { InstallQtMessageBoxHandler(); }
    ~QtMessageBoxHandler() override { SetMessageHandler(nullptr); }
};

TEST_F(QtMessageBoxHandler, ShowsAQMessageBoxAndReturnsThePressedButton)
{
    BoxPresser yes(QMessageBox::Yes);
    yes.arm();
    EXPECT_EQ(ShowMessageBox("Delete the card?", MbIconQuestion, MbYesNo), IdYes);
    EXPECT_EQ(yes.title, QString("Vantix Test"));
    EXPECT_EQ(yes.text, QString("Delete the card?"));
    EXPECT_EQ(yes.icon, QMessageBox::Question);
    EXPECT_EQ(yes.buttons, QMessageBox::Yes | QMessageBox::No);

    BoxPresser cancel(QMessageBox::Cancel);
    cancel.arm();
    // Cancel maps to IdCancel for a three-button question.
    EXPECT_EQ(ShowMessageBox("Save?", MbIconWarning, MbYesNoCancel), IdCancel);

    BoxPresser ok(QMessageBox::Ok);
    ok.arm();
    EXPECT_EQ(ShowInfo("Saved"), IdOk);
    EXPECT_EQ(ok.icon, QMessageBox::Information);
}

TEST_F(QtMessageBoxHandler, ClosedWithoutAButtonGivesTheCautiousAnswer)
{
    BoxPresser closer(QMessageBox::NoButton);
    closer.arm();
    // Closing a yes/no question gives IdNo.
    EXPECT_EQ(ShowMessageBox("Delete?", MbIconQuestion, MbYesNo), IdNo);
}

TEST_F(QtMessageBoxHandler, SystemModalBoxStaysOnTop)
{
    // System-modal boxes get the stay-on-top window flag.
    SetSystemModalMessages(true);
    BoxPresser ok(QMessageBox::Ok);
    ok.arm();
    EXPECT_EQ(ShowMessageBoxFlags("Error", MbIconError), IdOk);
    EXPECT_TRUE(ok.stayOnTop);
    EXPECT_EQ(ok.icon, QMessageBox::Critical);
}

TEST_F(QtMessageBoxHandler, OwnedByTheActiveWindowUntilBoxesAreSystemModal)
{
    QDialog dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QCoreApplication::processEvents();
    // The ownership check needs a really active window, which some platform plugins never give.
    if (QApplication::activeWindow() != &dialog)
        GTEST_SKIP() << "this platform plugin does not activate windows";

    BoxPresser owned(QMessageBox::Ok);
    owned.arm();
    ShowInfo("owned");
    EXPECT_EQ(owned.owner, &dialog);
    EXPECT_FALSE(owned.stayOnTop);

    SetSystemModalMessages(true);
    // A system-modal box has no owner and stays on top instead.
    BoxPresser free(QMessageBox::Ok);
    free.arm();
    ShowInfo("system-modal");
    EXPECT_EQ(free.owner, nullptr);
    EXPECT_TRUE(free.stayOnTop);
}

// Every standard button the program's messages and dialogs show, in the
// Swedish interface (no language file) and in English from a language file.
TEST_F(QtMessageBoxHandler, EveryStandardButtonSpeaksTheInterfacesLanguage)
{
    // Installs the Swedish button captions used when no language file is loaded.
    InstallStandardButtonTexts();
    struct Case
    {
        int flags;
        QMessageBox::StandardButton pressed;
        QStringList swedish;
    };
    const Case cases[] = {
        {MbIconInformation | MbOk, QMessageBox::Ok, {"OK"}},
        {MbIconWarning | MbOkCancel, QMessageBox::Cancel, {"OK", "Avbryt"}},
        {MbIconQuestion | MbYesNo, QMessageBox::No, {"&Ja", "&Nej"}},
        {MbIconQuestion | MbYesNoCancel, QMessageBox::Cancel, {"&Ja", "&Nej", "Avbryt"}},
        {MbIconError | MbOk | MbSystemModal, QMessageBox::Ok, {"OK"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        BoxPresser presser(c.pressed);
        presser.arm();
        // The mask splits each case's flags into the icon argument and the rest.
        ShowMessageBox("Fråga", c.flags & 0xF0, c.flags & ~0xF0);
        QStringList shown = presser.captions;
        QStringList expected = c.swedish;
        // The box orders its buttons by the platform's layout, so captions are compared after
        // sorting.
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected);
    }

    // Button boxes of the dialogs: every standard button has its Swedish caption.
    const std::pair<QDialogButtonBox::StandardButton, const char *> boxButtons[] = {
        {QDialogButtonBox::Ok, "OK"},         {QDialogButtonBox::Cancel, "Avbryt"},
        {QDialogButtonBox::Yes, "&Ja"},       {QDialogButtonBox::No, "&Nej"},
        {QDialogButtonBox::Close, "Stäng"},   {QDialogButtonBox::Save, "Spara"},
        {QDialogButtonBox::Apply, "Verkställ"}, {QDialogButtonBox::Help, "Hjälp"},
        {QDialogButtonBox::Open, "Öppna"},    {QDialogButtonBox::Discard, "Ignorera ändringar"},
        {QDialogButtonBox::Reset, "Återställ"}, {QDialogButtonBox::RestoreDefaults, "Återställ standardvärden"},
        {QDialogButtonBox::Abort, "Avbryt"},  {QDialogButtonBox::Retry, "Försök igen"},
        {QDialogButtonBox::Ignore, "Ignorera"}, {QDialogButtonBox::YesToAll, "Ja till &alla"},
        {QDialogButtonBox::NoToAll, "N&ej till alla"}, {QDialogButtonBox::SaveAll, "Spara alla"},
    };
    for (const auto &[button, caption] : boxButtons) {
        // A fresh box per button, so each caption is read on its own.
        QDialogButtonBox box;
        EXPECT_EQ(box.addButton(button)->text(), QString::fromUtf8(caption)) << caption;
    }

    // An English language file keeps Qt's English where it has no text.
    test::TempDir folder;
    // The file gives only Cancel; Yes and No keep Qt's own English captions.
    folder.write("English.lng", "[Texts]\r\nCancel=Cancel\r\n");
    ASSERT_TRUE(LoadLanguageFile(folder.filePath("English.lng")));
    BoxPresser english(QMessageBox::No);
    english.arm();
    ShowMessageBox("Question", MbIconQuestion, MbYesNoCancel);
    // Cleared before the check so the English strings are gone whatever the outcome.
    ResetLanguageState();
    english.captions.sort();
    EXPECT_EQ(english.captions, (QStringList{"&No", "&Yes", "Cancel"}));
}

} // namespace
} // namespace vantix

// The user list as an administrator meets it on the demo: "Alternativ >
// Användare", a new user whose password is typed key by key, and what the
// user file holds afterwards.
#include "app/users/password_dialog.h"
#include "app/users/password_hash.h"
#include "app/users/user_edit_dialog.h"
#include "app/users/user_file.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/modal_runner.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace vantix::app {
namespace {

class UserRoadTest : public test::DemoWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(created);
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        showAtNormalSize();
    }
};

// The first key typed at the password field opens "Nytt lösenord" and
// stays there with the caret after it, so the next keys follow it.
TEST_F(UserRoadTest, APasswordTypedForANewUserKeepsTheKeyThatOpenedItsDialog)
{
    QString startedWith;
    QString typed;
    test::OnNextModal([&](QDialog *list) {
        test::OnNextModal([&](QDialog *edit) {
            auto *user = qobject_cast<UserEditDialog *>(edit);
            if (!user) {
                edit->reject();
                return;
            }
            user->nameEdit()->setFocus();
            QTest::keyClicks(user->nameEdit(), "Per");
            QTest::mouseClick(user->passwordEdit(), Qt::LeftButton);
            test::OnNextModal([&](QDialog *d) {
                auto *password = qobject_cast<PasswordDialog *>(d);
                if (!password) {
                    d->reject();
                    return;
                }
                startedWith = password->newPasswordEdit()->text();
                QTest::keyClicks(d->focusWidget(), "emligt");
                typed = password->newPasswordEdit()->text();
                QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
                QTest::keyClicks(d->focusWidget(), "hemligt");
                QTest::keyClick(d->focusWidget(), Qt::Key_Return);
                if (d->isVisible()) // the two passwords differed
                    d->reject();
            });
            QTest::keyClicks(user->focusWidget(), "h");
            user->findChild<QPushButton *>("btOK")->click();
        });
        list->findChild<QToolButton *>("btNew")->click();
        list->findChild<QPushButton *>("btOK2")->click();
    });
    window->ui.miUsers->trigger();

    EXPECT_EQ(startedWith, "h");
    EXPECT_EQ(typed, "hemligt");
    for (const MessageRequest &shown : messages.shown())
        EXPECT_FALSE(shown.text.contains("Bekräfta nytt lösenord")) << shown.text.toStdString();
    const std::optional<UserRecords> users = ReadUserFile(QDir(dir.path()).filePath(kUserFileName));
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 1u);
    EXPECT_EQ(users->front().name, "Per");
    EXPECT_TRUE(PasswordMatches(users->front().password, "hemligt"));
}

} // namespace
} // namespace vantix::app

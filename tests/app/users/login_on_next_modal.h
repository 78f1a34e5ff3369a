#pragma once

#include "app/users/login_dialog.h"
#include "tests/database/modal_runner.h"

#include <QLineEdit>

#include <memory>

// Logs `user` in (no password) at the next modal dialog, the login dialog a
// "Logga ut" opens; any other dialog is rejected. A test skipped before its
// window started leaves its answer waiting: once `live` is false the next
// test's login is none of its business.
namespace vantix::test {

inline void LogInOnNextModal(const QString &user, std::shared_ptr<bool> live)
{
    OnNextModal([user, live = std::move(live)](QDialog *dialog) {
        if (!*live)
            return;
        auto *login = qobject_cast<app::LoginDialog *>(dialog);
        if (!login) {
            dialog->reject();
            return;
        }
        login->userEdit()->setText(user);
        login->passwordEdit()->setText(QString());
        login->tryLogin();
        if (login->isVisible())
            login->reject();
    });
}

} // namespace vantix::test

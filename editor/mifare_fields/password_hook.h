#pragma once

#include <QString>

#include <functional>

// The main window's new-password dialog (a password typed twice), which
// the chip-layout field editor borrows to change a layout's password. The
// main window installs it at start (InstallLayoutEditorServices); tests
// install a fake. While nothing is installed no password can be asked:
// AskNewPassword answers false, as on Cancel.
namespace vantix::editor {

// True on OK with the new password (empty: no password) in password.
using NewPasswordPrompt = std::function<bool(QString &password)>;

void SetNewPasswordPrompt(NewPasswordPrompt prompt);
bool AskNewPassword(QString &password);

} // namespace vantix::editor

/*
 * Keeps the installed new-password prompt in a function-local static; AskNewPassword calls it only
 * when one is set.
 */
#include "editor/mifare_fields/password_hook.h"

namespace vantix::editor {

namespace {

NewPasswordPrompt &Prompt()
{
    static NewPasswordPrompt prompt;
    return prompt;
}

} // namespace

void SetNewPasswordPrompt(NewPasswordPrompt prompt)
{
    Prompt() = std::move(prompt);
}

bool AskNewPassword(QString &password)
{
    return Prompt() && Prompt()(password);
}

} // namespace vantix::editor

#pragma once

#include <QDialog>

// Whatever a check inside a modal dialog's action cut short, the dialog
// closes, so the function that showed it returns.
namespace vantix::test {

struct RejectOnLeave
{
    QDialog *dialog;
    ~RejectOnLeave()
    {
        if (dialog->isVisible())
            dialog->reject();
    }
};

} // namespace vantix::test

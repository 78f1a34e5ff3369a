#pragma once

#include "app/commands/replace_value_dialog.h"
#include "tests/database/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QString>

// Answers the next "Ersätt" dialog: the column, what to search and what to
// put in its place, whole values or not, and whether only the matching part
// of a value is replaced (row by row). Any other window is cancelled.
namespace vantix::test {

inline void AnswerReplaceDialog(const QString &column, const QString &from, const QString &to, bool whole,
                                bool onlyMatching)
{
    OnNextModal([=](QDialog *dialog) {
        auto *replace = qobject_cast<app::TdlgChangeValue *>(dialog);
        if (!replace) {
            dialog->reject();
            return;
        }
        replace->selectColumn(column);
        replace->fromBox()->setEditText(from);
        replace->toBox()->setEditText(to);
        replace->ckWhole()->setChecked(whole);
        replace->ckOnlyMatching()->setChecked(onlyMatching);
        replace->UpdateReplaceOk();
        replace->btOK()->click();
    });
}

} // namespace vantix::test

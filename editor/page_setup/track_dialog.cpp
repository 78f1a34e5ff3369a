/*
 * Lets the user edit the three magnetic-stripe track texts in a modal dialog. EditTrackTexts
 * builds TdlgMag from the caller's array and leaves that array untouched until the user presses
 * OK; only then does it copy each edit's plain text back. The constructor lays out one row per
 * track (label, plain-text edit, "..." insert button) and then fills each edit and colours its
 * field tokens. The insert button and the right-click menu built by popupFor both act on the edit
 * they were connected to, using the field names of the shared FieldNameMap. accept runs
 * FirstUnstorableTrack over all three texts before it lets the dialog close.
 */
#include "editor/page_setup/track_dialog.h"

#include "database/field_tokens/field_token_caret.h"
#include "database/field_tokens/token_dialog.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/language/translate_form.h"
#include "layout/fields/composite_text.h"
#include "layout/fields/field_name_map.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::editor {

TdlgMag::TdlgMag(const QString (&tracks)[3], const layout::FieldNameMap &map, QWidget *parent)
    : QDialog(parent)
    , m_map(map)
{
    setObjectName(QStringLiteral("dlgMag"));
    setWindowTitle(QStringLiteral("Kodning"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Magnetkodning"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(group);
    m_pmInsertField = new QMenu(this);
    m_pmInsertField->setObjectName(QStringLiteral("pmInsertField"));
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(QStringLiteral("Spår %1").arg(i + 1), group);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        auto *edit = new QTextEdit(group);
        edit->setObjectName(QStringLiteral("edTr%1").arg(i + 1));
        // Pasted text arrives as plain text, so toPlainText returns exactly what the track will
        // store.
        edit->setAcceptRichText(false);
        edit->setFixedHeight(48);
        // With this policy a right click emits customContextMenuRequested instead of opening
        // QTextEdit's standard menu, so popupFor's menu replaces it.
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        auto *insert = new QToolButton(group);
        insert->setObjectName(QStringLiteral("SpeedButton%1").arg(i + 1));
        insert->setText(QStringLiteral("..."));
        insert->setProperty("Tag", i + 1);
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1);
        grid->addWidget(insert, i, 2);
        m_tracks[i] = edit;
        // Each lambda captures its own row's edit, so every button inserts into its own track, not
        // the focused one.
        connect(insert, &QToolButton::clicked, this,
                [this, edit] { database::InsertFieldToken(m_map.GetFieldNameList(), edit); });
        connect(edit, &QWidget::customContextMenuRequested, this,
                [this, edit](const QPoint &pos) { popupFor(edit, pos); });
    }
    layout->addWidget(group);
    layout->addWidget(OkCancelButtons(this));
    TranslateForm(this, QString(), true);
    // The texts are put in only after the form is built and translated; each edit starts empty.
    for (int i = 0; i < 3; ++i) {
        // selectAll followed by insertPlainText replaces the whole content through the text
        // cursor, so the insertion lands on the edit's undo stack, where setPlainText would have
        // cleared it.
        m_tracks[i]->selectAll();
        m_tracks[i]->insertPlainText(tracks[i]);
        // Runs after the text is in place, because the tokens to colour are found in the edit's
        // current content.
        database::HighlightFieldTokens(m_tracks[i]);
    }
}

QString TdlgMag::trackText(int index) const
{
    // index must be 0, 1 or 2, the size of m_tracks.
    return m_tracks[index]->toPlainText();
}

void TdlgMag::popupFor(QTextEdit *edit, const QPoint &pos)
{
    // The single menu is rebuilt on every popup; clearing deletes the actions the menu owns along
    // with their connections, so each new action is bound to the edit that asked this time.
    m_pmInsertField->clear();
    // A non-empty token at the caret means the caret is inside a data field, which decides the
    // enabled states of the three field items below.
    const bool inToken = !database::GetFieldTokenAtCaret(edit).isEmpty();
    // Gives each action an object name and connects it with this dialog as context, so the
    // connection ends when the dialog is destroyed.
    const auto item = [this](const char *name, const QString &caption, auto action) {
        QAction *a = m_pmInsertField->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    item("Undo1", TranslateText(QStringLiteral("&Undo"), QStringLiteral("&Ångra")), [edit] { edit->undo(); });
    item("Cut1", TranslateText(QStringLiteral("Cu&t"), QStringLiteral("&Klipp ut")), [edit] { edit->cut(); });
    item("Copy1", TranslateText(QStringLiteral("&Copy"), QStringLiteral("K&opiera")), [edit] { edit->copy(); });
    item("Paste1", TranslateText(QStringLiteral("&Paste"), QStringLiteral("K&listra in")), [edit] { edit->paste(); });
    item("Delete1", TranslateText(QStringLiteral("&Delete"), QStringLiteral("&Ta bort")),
         [edit] { edit->textCursor().removeSelectedText(); });
    item("SelectAll1", TranslateText(QStringLiteral("Select &all"), QStringLiteral("&Markera alla")),
         [edit] { edit->selectAll(); });
    m_pmInsertField->addSeparator();
    // Insert and Change run the same call; only one of the two is enabled, depending on whether
    // the caret is inside a token.
    const auto insert = [this, edit] { database::InsertFieldToken(m_map.GetFieldNameList(), edit); };
    item("miInsertField", TranslateText(QStringLiteral("&Insert data field..."), QStringLiteral("&Infoga datafält...")),
         insert)
        ->setEnabled(!inToken);
    item("miEditField", TranslateText(QStringLiteral("&Change data field..."), QStringLiteral("&Ändra datafält...")),
         insert)
        ->setEnabled(inToken);
    // Removing replaces the token at the caret with an empty string.
    item("miRemoveField", TranslateText(QStringLiteral("Remove data field"), QStringLiteral("Ta bort datafält")),
         [edit] { database::ReplaceFieldTokenAtCaret(QString(), edit); })
        ->setEnabled(inToken);
    // pos arrives in the edit's own coordinates, so it is mapped to screen coordinates for popup.
    m_pmInsertField->popup(edit->mapToGlobal(pos));
}

// Empty tracks are skipped, and the first text that ToCompositeText reports as not ok gives the
// result. For example, with {"", "A!B", "x\"y"}, track 0 is skipped and track 1 fails, so the
// result is 1.
int FirstUnstorableTrack(const QString (&tracks)[3], const layout::FieldNameMap &map)
{
    for (int i = 0; i < 3; ++i) {
        if (tracks[i].isEmpty())
            continue;
        bool ok = true;
        // The converted text is thrown away; only the ok flag is used.
        layout::ToCompositeText(tracks[i], map, &ok);
        if (!ok)
            return i;
    }
    return -1;
}

void TdlgMag::accept()
{
    const QString texts[3] = {trackText(0), trackText(1), trackText(2)};
    const int bad = FirstUnstorableTrack(texts, m_map);
    // The message names the same characters the composite form refuses, and the user's focus goes
    // to the first failing track.
    if (bad >= 0) {
        ShowMessageBoxFlags(TranslateText(QStringLiteral("A track text cannot hold \" or ! outside a data field."),
                                          QStringLiteral("En spårtext kan inte innehålla \" eller ! utanför ett datafält.")),
                            MbIconError);
        m_tracks[bad]->setFocus();
        // Returning before QDialog::accept keeps the dialog open with its edits unchanged.
        return;
    }
    QDialog::accept();
}

bool EditTrackTexts(QString (&tracks)[3], const layout::FieldNameMap &map, QWidget *parent)
{
    TdlgMag dialog(tracks, map, parent);
    // On Cancel or close, tracks keeps its old values.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < 3; ++i)
        tracks[i] = dialog.trackText(i);
    return true;
}

} // namespace vantix::editor

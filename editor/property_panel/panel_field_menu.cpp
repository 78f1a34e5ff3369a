/*
 * Shares one context menu among several line edits. attach connects an edit's right click to
 * prepare and popup, stores the edit's changed handler keyed by the edit, drops that handler when
 * the edit is destroyed, and on request makes this object the edit's event filter. prepare
 * rebuilds the menu for one edit each time it opens, so every action captures the edit that opened
 * it; the field actions then run that edit's handler. eventFilter turns focus entry into a
 * deferred select-all.
 */
#include "editor/property_panel/panel_field_menu.h"

#include "database/field_tokens/field_token_caret.h"
#include "database/field_tokens/token_dialog.h"
#include "foundation/language/language.h"

#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace vantix::editor {

// Both this object and the menu are children of owner, so they are deleted with it.
PanelFieldMenu::PanelFieldMenu(QWidget *owner, std::function<QString()> fieldList)
    : QObject(owner)
    , m_menu(new QMenu(owner))
    , m_fieldList(std::move(fieldList))
{
    m_menu->setObjectName(QStringLiteral("pmInsertField"));
}

void PanelFieldMenu::attach(QLineEdit *edit, std::function<void()> changed, bool selectAllOnEntry)
{
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QLineEdit::customContextMenuRequested, this, [this, edit](const QPoint &pos) {
        prepare(edit);
        m_menu->popup(edit->mapToGlobal(pos));
    });
    // Attaching the same edit again replaces its handler, because QHash::insert overwrites.
    m_changed.insert(edit, std::move(changed));
    // Removing the entry on destruction keeps a dangling key out of m_changed.
    connect(edit, &QObject::destroyed, this, [this, edit] { m_changed.remove(edit); });
    if (selectAllOnEntry)
        edit->installEventFilter(this);
}

void PanelFieldMenu::prepare(QLineEdit *edit)
{
    m_edit = edit;
    m_menu->clear();
    // Only the caret's place inside or outside a token decides which field items are enabled.
    const bool inToken = !database::GetFieldTokenAtCaret(edit).isEmpty();
    const auto item = [this](const char *name, const QString &caption, auto action) {
        QAction *a = m_menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    // The handler is looked up when the action fires; an edit with no entry gets an empty
    // std::function, which tests false, so nothing runs.
    const auto changed = [this, edit] {
        if (const auto handler = m_changed.value(edit))
            handler();
    };
    item("Undo1", TranslateText(QStringLiteral("&Undo"), QStringLiteral("&Ångra")), [edit] { edit->undo(); });
    item("Cut1", TranslateText(QStringLiteral("Cu&t"), QStringLiteral("&Klipp ut")), [edit] { edit->cut(); });
    item("Copy1", TranslateText(QStringLiteral("&Copy"), QStringLiteral("K&opiera")), [edit] { edit->copy(); });
    item("Paste1", TranslateText(QStringLiteral("&Paste"), QStringLiteral("K&listra in")), [edit] { edit->paste(); });
    item("Delete1", TranslateText(QStringLiteral("&Delete"), QStringLiteral("&Ta bort")), [edit] { edit->del(); });
    item("SelectAll1", TranslateText(QStringLiteral("Select &all"), QStringLiteral("&Markera alla")),
         [edit] { edit->selectAll(); });
    m_menu->addSeparator();
    // Insert and Change share this lambda; the text changes through InsertFieldToken, and the
    // edit's handler then runs so the change is applied.
    const auto insert = [this, edit, changed] {
        database::InsertFieldToken(m_fieldList(), edit);
        changed();
    };
    item("miInsertField", TranslateText(QStringLiteral("&Insert data field..."), QStringLiteral("&Infoga datafält...")),
         insert)
        ->setEnabled(!inToken);
    item("miEditField", TranslateText(QStringLiteral("&Change data field..."), QStringLiteral("&Ändra datafält...")),
         insert)
        ->setEnabled(inToken);
    item("miRemoveField", TranslateText(QStringLiteral("Remove data field"), QStringLiteral("Ta bort datafält")),
         [edit, changed] {
             database::ReplaceFieldTokenAtCaret(QString(), edit);
             changed();
         })
        ->setEnabled(inToken);
}

bool PanelFieldMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Only edits attached with selectAllOnEntry have this filter installed.
    if (event->type() == QEvent::FocusIn)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    // The event is never consumed, so the edit still gets its focus.
    return QObject::eventFilter(watched, event);
}

} // namespace vantix::editor

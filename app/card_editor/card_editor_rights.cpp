/*
 * Maps the card editor's buttons and menu items, by object name, to the rights they need, and
 * either hands each found item with its right to a caller's registrar or enables it at once from a
 * rights check. Both paths go through RegisterCardEditorItems, so an item name the dialog lacks is
 * skipped without notice.
 */
#include "app/card_editor/card_editor_rights.h"

#include "app/card_editor/card_editor_dialog.h"

#include <QAction>
#include <QToolButton>
#include <QWidget>

namespace vantix::app {

const std::vector<EditorItemRight> &CardEditorItemRights()
{
    // Built on the first call and shared afterwards; one right can guard several items, as both
    // field-layout menu items show.
    static const std::vector<EditorItemRight> rights{
        {"btCapture", "Nytt, ändra kort"},
        {"btAdjustImage", "Nytt, ändra kort"},
        {"miCaptureSettings", "Foto & signatur"},
        {"miFieldLayout", "Datafält"},
        {"miClientFieldLayout", "Datafält"},
    };
    return rights;
}

void RegisterCardEditorItems(TdlgEditCard &dialog, const std::function<void(QObject *, const QString &)> &add)
{
    for (const EditorItemRight &r : CardEditorItemRights())
        if (QObject *item = dialog.findChild<QObject *>(QLatin1String(r.item)))
            add(item, QString::fromUtf8(r.right));
}

void ApplyCardEditorRights(TdlgEditCard &dialog, const std::function<bool(const QString &)> &hasRight)
{
    RegisterCardEditorItems(dialog, [&](QObject *item, const QString &right) {
        const bool allowed = hasRight(right);
        // Actions and widgets are told apart because only widgets get the extra photo condition
        // below.
        if (auto *action = qobject_cast<QAction *>(item))
            action->setEnabled(allowed);
        else if (auto *widget = qobject_cast<QWidget *>(item))
            // "Justera" also needs a photo to adjust.
            widget->setEnabled(allowed && (item != dialog.btAdjustImage || dialog.hasPhoto()));
    });
}

} // namespace vantix::app

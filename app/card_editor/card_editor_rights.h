#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// The rights the card editor's own commands need, by the commands' object
// names, and how they are put on the editor's items.
namespace vantix::app {

class TdlgEditCard;

struct EditorItemRight
{
    const char *item;  // object name of the button or menu item
    const char *right; // the right asked for (HasRight)
};
const std::vector<EditorItemRight> &CardEditorItemRights();

// Hands every item of the editor with its right to add (the window's
// item-to-right table registers them there).
void RegisterCardEditorItems(TdlgEditCard &dialog, const std::function<void(QObject *, const QString &)> &add);
// Until the window's table registers them: enables each item by the right.
void ApplyCardEditorRights(TdlgEditCard &dialog, const std::function<bool(const QString &)> &hasRight);

} // namespace vantix::app

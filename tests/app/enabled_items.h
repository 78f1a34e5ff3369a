#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QWidget>

#include <map>
#include <set>
#include <string>

// The names of the commands that are enabled: a sub-menu by its menu item,
// an action or a widget by its own state.
namespace vantix::test {

inline std::set<std::string> EnabledItems(const std::map<std::string, QObject *> &items)
{
    std::set<std::string> on;
    for (const auto &[name, item] : items) {
        bool isOn = false;
        if (auto *menu = qobject_cast<QMenu *>(item))
            isOn = menu->menuAction()->isEnabled();
        else if (auto *action = qobject_cast<QAction *>(item))
            isOn = action->isEnabled();
        else
            isOn = qobject_cast<QWidget *>(item)->isEnabled();
        if (isOn)
            on.insert(name);
    }
    return on;
}

} // namespace vantix::test

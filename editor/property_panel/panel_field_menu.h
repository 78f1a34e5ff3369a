#pragma once

#include <QHash>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;

// The context menu "pmInsertField" of the panel's text and data edits: the
// edit commands, and inserting, changing or removing the field token at
// the caret.
namespace vantix::editor {

class PanelFieldMenu : public QObject
{
    Q_OBJECT
public:
    PanelFieldMenu(QWidget *owner, std::function<QString()> fieldList);

    // The edit opens the menu on a right click; changed runs after a field
    // command changed its text. selectAllOnEntry: entering the edit selects
    // all of its text.
    void attach(QLineEdit *edit, std::function<void()> changed, bool selectAllOnEntry);
    // Fills the menu for the edit: field items enabled by the caret's place.
    void prepare(QLineEdit *edit);
    QMenu *menu() const { return m_menu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *m_menu;
    std::function<QString()> m_fieldList;
    QPointer<QLineEdit> m_edit;
    QHash<QLineEdit *, std::function<void()>> m_changed;
};

} // namespace vantix::editor

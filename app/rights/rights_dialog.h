#pragma once

#include "app/rights/rights_session.h"

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;

// The rights dialog: the user types (new, rename, delete), the rights each
// holds and its advanced settings.
namespace vantix::app {

class RightsDialog : public QDialog
{
    Q_OBJECT
public:
    // userTypes: the types users hold (the user file and an open list).
    RightsDialog(const RightsEditSession &session, QWidget *parent = nullptr);

    RightsEditSession &session() { return m_session; }
    // Asked at OK (also an accept() from code): the dialog closes only when
    // it returns true.
    void setConfirm(std::function<bool()> confirm) { m_confirm = std::move(confirm); }
    void accept() override;
    // Shows another session (the rights stored meanwhile), the type of the
    // same name as the one shown, else the same number, selected.
    void showSession(const RightsEditSession &session);
    // Stores the shown type's ticks, then shows the list's selected type.
    void showSelectedType();
    // The shown type (1 = the first), 0 for none.
    int shownType() const { return m_shown + 1; }
    void selectType(int type);

    void addType(const QString &name);
    void renameType(const QString &name);
    // Asks first; refuses a type a user holds.
    void deleteType();
    void editAdvanced();
    // The ticks of the shown type into the session.
    void storeTicks();

    QListWidget *typeList() const { return m_types; }
    QTreeWidget *rightsView() const { return m_rights; }
    QLabel *summary() const { return m_summary; }
    QPushButton *advancedButton() const { return m_advanced; }

private:
    void fillRights();
    // Opens tall enough for every right's row (rows drawn taller than the
    // font by the program's style too), never shorter than its design nor
    // beyond its screen.
    void fitRightsRows();
    void updateButtons();

    RightsEditSession m_session;
    std::function<bool()> m_confirm;
    int m_shown = -1;
    QListWidget *m_types;
    QTreeWidget *m_rights;
    QToolButton *m_new;
    QToolButton *m_edit;
    QToolButton *m_delete;
    QLabel *m_summary;
    QPushButton *m_advanced;
};

// The rights dialog on the rights stored when it opens, showing type
// typeIndex first. On OK the types and rights are saved; when types were
// deleted, the users of the user file and of openUsers (the user list being
// edited, if any, and openUsersAsRead, what its file held when it was read)
// are renumbered so that each keeps the rights it had. A save that fails is
// reported and the dialog stays open. Nothing is saved over rights another
// workstation stored after the dialog opened: the OK says which types
// changed and the dialog shows the stored rights, to do the change again.
bool EditRights(int typeIndex, UserRecords *openUsers = nullptr, UserRecords *openUsersAsRead = nullptr);

// What the OK says when the stored rights changed after the dialog opened:
// the types' names, or none when no type's rights differ.
QString RightsStoredMeanwhileText(const QStringList &changedTypes);
// The rights file is there but cannot be read: the dialog does not open on
// it (opening) or its OK saves nothing.
QString RightsFileUnreadableText(bool opening);

} // namespace vantix::app

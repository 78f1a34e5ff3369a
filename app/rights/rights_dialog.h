#pragma once

#include "app/rights/rights_session.h"

#include <QDialog>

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
    void updateButtons();

    RightsEditSession m_session;
    int m_shown = -1;
    QListWidget *m_types;
    QTreeWidget *m_rights;
    QToolButton *m_new;
    QToolButton *m_edit;
    QToolButton *m_delete;
    QLabel *m_summary;
    QPushButton *m_advanced;
};

// The rights dialog showing type typeIndex first. On OK the types and
// rights are saved; when types were deleted, the users of the user file and
// of openUsers (the user list being edited, if any) are renumbered so that
// each keeps the rights it had. A save that fails is reported and the
// dialog stays open.
bool EditRights(int typeIndex, UserRecords *openUsers = nullptr);

} // namespace vantix::app

#pragma once

#include "app/rights/rights.h"
#include "app/users/user_file.h"

#include <QString>
#include <QStringList>

#include <vector>

// The working copy the rights dialog edits: type names, right lines and
// type settings, with the users whose types must keep their rights when a
// type is deleted. Nothing reaches the table or the files before Apply.
namespace vantix::app {

class RightsEditSession
{
public:
    // userTypes: the type of every user (the user file and an open user
    // list), numbered as before the session.
    RightsEditSession(const QString &typeNames, const QStringList &lines, std::vector<int> userTypes);

    const QStringList &typeNames() const { return m_names; }
    // Each name followed by TAB, as line 0 of the file holds them.
    QString typeNamesText() const;
    const QStringList &lines() const { return m_lines; }
    int typeCount() const { return int(m_names.size()); }

    // Types are numbered from 1 as users hold them.
    bool granted(int type, const QString &rightName) const;
    // Only rights that have a line; missing fields before it become empty.
    void setGranted(int type, const QString &rightName, bool on);
    QString settings(int type) const;
    void setSettings(int type, const QString &settings);

    void addType(const QString &name);
    // The type keeps its settings under the new name.
    void renameType(int type, const QString &name);
    // Whether a user holds the type now.
    bool typeHeld(int type) const;
    // Removes the type and its field of every right line; refused (false)
    // while a user holds it. Later types move down by one.
    bool deleteType(int type);

    // A type as numbered before the session, numbered now (-1 when deleted).
    int currentType(int originalType) const;
    bool typesDeleted() const { return !m_deleted.empty(); }
    // The deleted types in order, each numbered as at its deletion.
    const std::vector<int> &deletedTypes() const { return m_deleted; }

private:
    QStringList m_names;
    QStringList m_lines;
    std::vector<int> m_userTypes;
    std::vector<int> m_deleted;
};

// Moves users onto the type numbering after the session's deletions;
// true when a type changed.
bool RenumberOpenUsers(const RightsEditSession &session, UserRecords &users);
int RenumberedType(const std::vector<int> &deletedTypes, int type);

// Stores the session: the rights table in memory and "UserRights.enc",
// then, when types were deleted, the users of the user file and of the
// open list and the logged-in user's type. openUsersAsRead, the users the
// open list's file held when the list was read, is renumbered with them,
// so that the list's save still tells its own file from another's. When a
// file cannot be written everything is left as it was and its path is
// returned in *failedFile.
bool ApplyRightsEdit(const RightsEditSession &session, UserRecords *openUsers, QString *failedFile,
                     UserRecords *openUsersAsRead = nullptr);

// The user types whose stored rights differ between two readings of the
// rights file, by name, in the later reading's order and then those it
// lost: a type added, removed, renamed or moved to another number (users
// hold types by number), a right's value or its settings. A difference no
// type holds (a right line without values added) names none.
QStringList ChangedUserTypes(const StoredRights &before, const StoredRights &after);

} // namespace vantix::app

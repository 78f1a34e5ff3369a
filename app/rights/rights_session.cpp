/*
 * Keeps the rights dialog's working copy of the type names and tab-separated right lines, edits
 * ticks and settings by type number from 1, and records each deleted type so numbers from before
 * the session can be mapped onto the current ones. ApplyRightsEdit stores that copy: it renumbers
 * the user file first, then sets and saves the rights table, and only after both succeed does it
 * renumber the open user lists and the logged-in type. A failed rights save puts back the table
 * and the user file. ChangedUserTypes compares two readings of the stored rights by type name.
 */
#include "app/rights/rights_session.h"

#include "app/users/login_state.h"
#include "app/rights/rights.h"
#include "foundation/text/property_string.h"

#include <optional>

namespace vantix::app {

RightsEditSession::RightsEditSession(const QString &typeNames, const QStringList &lines,
                                     std::vector<int> userTypes)
    : m_names(SplitItems(typeNames))
    , m_lines(lines)
    , m_userTypes(std::move(userTypes))
{}

QString RightsEditSession::typeNamesText() const
{
    QString text;
    // Every name gets a trailing tab, so {"A","B"} gives "A\tB\t".
    for (const QString &name : m_names)
        text += name + QLatin1Char('\t');
    return text;
}

bool RightsEditSession::granted(int type, const QString &rightName) const
{
    const int index = FindRightLine(rightName, m_lines);
    // Field 0 holds the right's name, so type n is field n. value() gives an empty string past the
    // end, so a short line reads as not granted.
    return type >= 1 && index >= 0 && m_lines[index].split(QLatin1Char('\t')).value(type) == QLatin1String("1");
}

void RightsEditSession::setGranted(int type, const QString &rightName, bool on)
{
    const int index = FindRightLine(rightName, m_lines);
    if (type < 1 || index < 0)
        return;
    QStringList fields = m_lines[index].split(QLatin1Char('\t'));
    // Pads with empty fields, so "Print\t1" set on for type 3 becomes "Print\t1\t\t1".
    while (fields.size() <= type)
        fields << QString();
    fields[type] = on ? QStringLiteral("1") : QStringLiteral("0");
    m_lines[index] = fields.join(QLatin1Char('\t'));
}

QString RightsEditSession::settings(int type) const
{
    if (type < 1 || type > typeCount())
        return {};
    return GetTypeSettingsByName(m_names[type - 1], &m_lines);
}

void RightsEditSession::setSettings(int type, const QString &settings)
{
    if (type >= 1 && type <= typeCount())
        SetTypeSettings(m_names[type - 1], settings, m_lines);
}

void RightsEditSession::addType(const QString &name)
{
    m_names << name;
}

void RightsEditSession::renameType(int type, const QString &name)
{
    if (type < 1 || type > typeCount())
        return;
    // Settings are looked up by the type's name, so they are read, set to empty under the old name
    // and written again under the new one.
    const QString settings = this->settings(type);
    SetTypeSettings(m_names[type - 1], {}, m_lines);
    m_names[type - 1] = name;
    SetTypeSettings(name, settings, m_lines);
}

bool RightsEditSession::typeHeld(int type) const
{
    // m_userTypes keeps the numbers from before the session, so each is mapped through the
    // deletions before it is compared.
    for (const int original : m_userTypes)
        if (currentType(original) == type)
            return true;
    return false;
}

bool RightsEditSession::deleteType(int type)
{
    if (type < 1 || type > typeCount() || typeHeld(type))
        return false;
    m_names.removeAt(type - 1);
    for (QString &line : m_lines) {
        // Settings lines are keyed by type name, not by field position, so no field is removed
        // from them.
        if (IsTypeSettingsLine(line))
            continue;
        QStringList fields = line.split(QLatin1Char('\t'));
        // Lines too short to have a value for this type have nothing to drop.
        if (fields.size() > type) {
            fields.removeAt(type);
            line = fields.join(QLatin1Char('\t'));
        }
    }
    // Recorded as numbered at the moment of deletion, after any earlier deletions.
    m_deleted.push_back(type);
    return true;
}

int RightsEditSession::currentType(int originalType) const
{
    return RenumberedType(m_deleted, originalType);
}

int RenumberedType(const std::vector<int> &deletedTypes, int type)
{
    // Trace with deletions {2, 2} (types 2 and 3 of 4): original 4 becomes 3, then 2; original 3
    // becomes 2, then matches and gives -1.
    for (const int deleted : deletedTypes) {
        if (type == deleted)
            return -1;
        if (type > deleted)
            --type;
    }
    return type;
}

bool RenumberOpenUsers(const RightsEditSession &session, UserRecords &users)
{
    bool changed = false;
    for (UserRecord &user : users) {
        // Types of 0 or below are kept as they are.
        const int type = user.type > 0 ? session.currentType(user.type) : user.type;
        changed = changed || type != user.type;
        user.type = type;
    }
    return changed;
}

bool ApplyRightsEdit(const RightsEditSession &session, UserRecords *openUsers, QString *failedFile,
                     UserRecords *openUsersAsRead)
{
    const auto fail = [failedFile](const QString &path) {
        if (failedFile)
            *failedFile = path;
        return false;
    };
    // The users first: while their file cannot follow, the types stay.
    std::optional<UserRecords> before;
    // When the user file cannot be read, nothing is written to it and the rights are still saved.
    if (session.typesDeleted()) {
        before = ReadUserFile(UserFilePath());
        if (before) {
            UserRecords after = *before;
            // The file is written only when some user's number moved.
            if (RenumberOpenUsers(session, after) && !WriteUserFile(UserFilePath(), after))
                return fail(UserFilePath());
        }
    }
    // The names, load state and lines are kept so that a failed save can restore the table, or
    // free it if it was not loaded.
    const QString oldNames = UserTypeNames();
    const bool wasLoaded = RightsTableLoaded();
    const QStringList oldLines = RightsLines();
    SetRightsTable(session.typeNamesText(), session.lines());
    if (!SaveRightsTable()) {
        UserTypeNames() = oldNames;
        if (wasLoaded)
            SetRightsTable(oldNames, oldLines);
        else
            FreeRightsTable();
        if (before)
            WriteUserFile(UserFilePath(), *before);
        return fail(RightsFilePath());
    }
    // The in-memory lists and the login are renumbered only after both files are written, so a
    // failure leaves them on the old numbering.
    if (session.typesDeleted()) {
        if (openUsers)
            RenumberOpenUsers(session, *openUsers);
        if (openUsersAsRead)
            RenumberOpenUsers(session, *openUsersAsRead);
        LoginState &login = CurrentLogin();
        if (login.userType > 0)
            login.userType = session.currentType(login.userType);
    }
    return true;
}

namespace {

QStringList RightNamesOf(const QStringList &lines)
{
    QStringList names;
    for (const QString &line : lines)
        if (!IsTypeSettingsLine(line))
            names << line.section(QLatin1Char('\t'), 0, 0);
    return names;
}

QString RightValue(const QStringList &lines, const QString &rightName, int type)
{
    const int index = FindRightLine(rightName, lines);
    // A missing line and a missing field both give an empty string, so they compare equal.
    return index < 0 ? QString() : lines[index].split(QLatin1Char('\t')).value(type);
}

} // namespace

QStringList ChangedUserTypes(const StoredRights &before, const StoredRights &after)
{
    const QStringList was = SplitItems(before.typeNames);
    const QStringList now = SplitItems(after.typeNames);
    // Rights from both readings, so a right present in only one is compared against an empty
    // value.
    const QStringList rights = RightNamesOf(before.lines) + RightNamesOf(after.lines);
    const auto changed = [&](const QString &name) {
        const int type = int(was.indexOf(name)) + 1;
        // was {"A","B"} and now {"B","A"}: A is 1 before and 2 after, so it is changed. A name
        // absent before gives 0 and is changed too.
        if (type == 0 || type != int(now.indexOf(name)) + 1)
            return true;
        if (GetTypeSettingsByName(name, &before.lines) != GetTypeSettingsByName(name, &after.lines))
            return true;
        for (const QString &right : rights)
            if (RightValue(before.lines, right, type) != RightValue(after.lines, right, type))
                return true;
        return false;
    };
    QStringList names;
    for (const QString &name : now)
        if (changed(name) && !names.contains(name))
            names << name;
    // Names that the later reading dropped come last.
    for (const QString &name : was)
        if (!now.contains(name) && !names.contains(name))
            names << name;
    return names;
}

} // namespace vantix::app

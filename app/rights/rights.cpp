#include "app/rights/rights.h"

#include "app/users/login_state.h"
#include "app/users/user_file.h"
#include "foundation/system/app_folders.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"

#include <QFileInfo>

#include <optional>

namespace vantix::app {

namespace {

// An empty optional in lines means "not loaded"; an engaged but empty list counts as loaded.
struct RightsState
{
    std::optional<QStringList> lines;
    QStringList registrations; // as the table was loaded with them
    QString userTypeNames;
    QString rightNames;
    QString rightCaptions;
    QString advancedDefaults;
};

// A function-local static, so the state is built on first use and shared by every function here.
RightsState &State()
{
    static RightsState state;
    return state;
}

QString DefaultUserTypeNames()
{
    const QString user = TranslateText(QStringLiteral("User"), QStringLiteral("Användare"));
    return user + QStringLiteral(" 1\t") + user + QStringLiteral(" 2");
}

// The text up to the first TAB, or the whole line: "Databas<TAB>1<TAB>0" gives "Databas".
QString FirstField(const QString &line)
{
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    return tab < 0 ? line : line.left(tab);
}

QString SettingsName(const QString &typeName)
{
    return QLatin1String(kTypeSettingsPrefix) + typeName;
}

// A registration is appended whole, with its default, only when no line has its name
// (case-insensitive). A line the file already has keeps its values, so stored grants win over
// defaults.
void AddMissingRights(const QStringList &registrations, QStringList &lines)
{
    for (const QString &registration : registrations)
        if (FindRightLine(FirstField(registration), lines) < 0)
            lines << registration;
}

// Compares the text before the first '=' with "AdvRight_<type name>", ignoring case, and returns
// the first matching index. Lines without '=' are skipped.
int FindSettingsLine(const QString &typeName, const QStringList &lines)
{
    const QString name = SettingsName(typeName);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && SameTextCI(lines[i].left(eq), name))
            return int(i);
    }
    return -1;
}

} // namespace

QString RightsFilePath()
{
    return GetAppFolder() + QLatin1String(kRightsFileName);
}

bool RightsTableLoaded()
{
    return State().lines.has_value();
}

// While not loaded, the shared empty list is cleared on every call, so anything written through
// the returned reference is dropped by the next call.
QStringList &RightsLines()
{
    static QStringList none;
    if (!State().lines) {
        none.clear();
        return none;
    }
    return *State().lines;
}

void FreeRightsTable()
{
    State().lines.reset();
}

void SetRightsTable(const QString &typeNames, const QStringList &lines)
{
    State().userTypeNames = typeNames;
    State().lines = lines;
}

QString &UserTypeNames()
{
    return State().userTypeNames;
}

const QString &RightNames()
{
    return State().rightNames;
}

const QString &RightCaptions()
{
    return State().rightCaptions;
}

QString &AdvancedDefaults()
{
    return State().advancedDefaults;
}

// This also drops the kept registrations, the right lists and the advanced defaults.
void ResetRightsState()
{
    State() = RightsState{};
}

// A line's field number equals the type number. For "Databas<TAB>1<TAB>0", type 1 reads "1"
// (granted), type 2 reads "0", and type 3 reads an empty value() (not granted). A negative type
// holds nothing.
bool HasRight(const QString &rightName, bool loadIfNeeded)
{
    const int type = LoggedInUserType();
    if (type == 0)
        return true;
    if (SameTextCI(rightName, QLatin1String(kAdministratorRight)) || type < 0)
        return false;
    if (!RightsTableLoaded() && !loadIfNeeded)
        return false;
    // While the table is not loaded it is read for this question only.
    const QStringList lines = RightsTableLoaded() ? RightsLines() : ReadRightsFile().value_or(QStringList());
    const int index = FindRightLine(rightName, lines);
    return index >= 0 && lines[index].split(QLatin1Char('\t')).value(type) == QLatin1String("1");
}

void ClearRightRegistrations()
{
    State().rightNames.clear();
    State().rightCaptions.clear();
}

// Each entry adds a trailing TAB to both lists. An empty caption shows the name, and a heading's
// caption gets a "-" in front, so "-" with "Data" stores "-Data".
void RegisterRight(const QString &name, const QString &caption, const QString &defaultValue,
                   QStringList &registrations)
{
    const bool heading = name == QLatin1String("-");
    State().rightNames += name + QLatin1Char('\t');
    const QString shown = caption.isEmpty() ? name : caption;
    State().rightCaptions += (heading ? QLatin1String("-") : QLatin1String()) + shown + QLatin1Char('\t');
    if (!heading)
        registrations << (defaultValue.isEmpty() ? name : name + QLatin1Char('\t') + defaultValue);
}

// The first member of an entry is the stored right name; the next two are the English and Swedish
// captions for TranslateText. Earlier registrations are cleared first, so calling this again does
// not duplicate the lists.
QStringList RegisterMainWindowRights(bool exportDatabaseVisible, bool canonEosPluginFound)
{
    struct Entry
    {
        const char *name;
        const char *key;
        const char *swedish;
        const char *defaultValue;
    };
    static const Entry table[] = {
        {"-", "Create permits", "Skapa tillstånd", ""},
        {"Importera ansökningar", "Import applications", "Importera ansökningar", "1"},
        {"Nytt, ändra kort", "New, edit permit", "Nytt, ändra tillstånd", "1"},
        {"Ta bort kort", "Delete permit", "Ta bort tillstånd", "1"},
        {"Skriva ut kort", "Print permit", "Skriva ut tillstånd", "1"},
        {"-", "Alternative", "Alternativ", ""},
        {"Inställningar", "Settings", "Inställningar", ""},
        {"Utskriftsinställningar", "Print settings", "Utskriftsinställningar", "1"},
        {"Användare", "Users", "Användare", ""},
        {"Tillval", "Add-ons", "Tillval", ""},
        {"-", "Data", "Data", ""},
        {"Datafält", "Datafields", "Datafält", ""},
        {"Databas", "Database", "Databas", ""},
        {"-", "Tools", "Verktyg", ""},
        {"Layouteditor", "Layout editor", "Layouteditor", "1"},
        {"Rapporteditor", "Report editor", "Rapporteditor", "1"},
        {"Visa logg", "Show log", "Visa logg", ""},
        {"Importera data", "Import data", "Importera data", ""},
        {"Packa & reparera", "Pack & repair", "Packa & reparera", ""},
        {"Exportera databas", "Export database", "Exportera databas", ""},
        {"Synkronisera personer", "Synchronize persons", "Synkronisera kunder", ""},
        {"Ta bort kortdubletter", "Delete doubles", "Ta bort dubletter", ""},
        {"Ersätt", "Replace", "Ersätt", ""},
        {"-", "Other", "Övrigt", ""},
        {"Uppdatera online", "Online update", "Uppdatera online", "1"},
    };
    ClearRightRegistrations();
    QStringList registrations;
    for (const Entry &entry : table) {
        const QString name = QString::fromUtf8(entry.name);
        // When hidden, the right is neither shown nor added to the registrations.
        if (name == QLatin1String("Exportera databas") && !exportDatabaseVisible)
            continue;
        RegisterRight(name, TranslateText(QString::fromUtf8(entry.key), QString::fromUtf8(entry.swedish)),
                      QString::fromLatin1(entry.defaultValue), registrations);
    }
    // The plugin heading's caption is the same in every language.
    if (canonEosPluginFound) {
        RegisterRight(QStringLiteral("-"), QStringLiteral("Plugin - Canon EOS"), {}, registrations);
        RegisterRight(QStringLiteral("Canon EOS - Inställningar"),
                      TranslateText(QStringLiteral("Canon EOS - Settings"), QStringLiteral("Canon EOS - Inställningar")),
                      {}, registrations);
    }
    return registrations;
}

QString FallbackUserTypeNames()
{
    return TranslateText(QStringLiteral("Normal"), QStringLiteral("Normal")) + QLatin1Char('\t') +
           TranslateText(QStringLiteral("Low"), QStringLiteral("Låg"));
}

// Returns nullopt both for a missing file and for failed decryption. An empty text gives an empty
// list and leaves typeNames as the caller set it.
std::optional<QStringList> ReadRightsFile(QString *typeNames)
{
    const QString path = RightsFilePath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    bool ok = false;
    const QString text = DecryptFileToText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, path, &ok);
    if (!ok)
        return std::nullopt;
    QStringList lines = SplitTextLines(text);
    if (!lines.isEmpty()) {
        const QString names = lines.takeFirst();
        if (typeNames)
            *typeNames = names;
    }
    return lines;
}

bool LoadRightsTable()
{
    State().userTypeNames = DefaultUserTypeNames();
    if (!State().lines)
        State().lines.emplace();
    std::optional<QStringList> lines = ReadRightsFile(&State().userTypeNames);
    if (!lines)
        return false;
    *State().lines = std::move(*lines);
    return true;
}

// On failure the registrations become the table; this relies on LoadRightsTable having engaged the
// optional.
bool LoadRightsWithDefaults(const QStringList &registrations)
{
    State().registrations = registrations;
    if (!LoadRightsTable()) {
        *State().lines = registrations;
        return false;
    }
    AddMissingRights(registrations, *State().lines);
    return true;
}

// Starting from the default names makes an empty file give them. After a failed read, a file that
// still exists means it is unreadable (nullopt), as opposed to missing.
std::optional<StoredRights> ReadStoredRights()
{
    StoredRights stored{DefaultUserTypeNames(), {}};
    std::optional<QStringList> lines = ReadRightsFile(&stored.typeNames);
    if (!lines) {
        if (QFileInfo::exists(RightsFilePath()))
            return std::nullopt;
        return StoredRights{FallbackUserTypeNames(), State().registrations};
    }
    stored.lines = std::move(*lines);
    AddMissingRights(State().registrations, stored.lines);
    return stored;
}

// A table that is not loaded stays unloaded, so HasRight keeps reading the file on demand.
void HoldStoredRights(const StoredRights &stored)
{
    if (RightsTableLoaded())
        SetRightsTable(stored.typeNames, stored.lines);
}

// Type i is item i-1 of the stored names, and its settings line is then looked up by that name.
QString TypeSettingsIn(const StoredRights &stored, int typeIndex)
{
    if (typeIndex <= 0)
        return {};
    return GetTypeSettingsByName(GetItem(typeIndex - 1, stored.typeNames), &stored.lines);
}

// Works on a copy, so the held lines never get the names line. While not loaded, only the type
// names line is written.
bool SaveRightsTable()
{
    QStringList lines = RightsLines();
    lines.prepend(State().userTypeNames);
    return SaveEncryptedText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, RightsFilePath(),
                             JoinTextLines(lines));
}

int FindRightLine(const QString &rightName, const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (SameTextCI(FirstField(lines[i]), rightName))
            return int(i);
    return -1;
}

// Only the part before the first '=' is checked, so a value that itself holds the prefix does not
// count.
bool IsTypeSettingsLine(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq >= 0 && line.left(eq).startsWith(QLatin1String(kTypeSettingsPrefix), Qt::CaseInsensitive);
}

QString GetUserTypeSettings(int typeIndex)
{
    // The type's name comes from the file too: a name held since the start
    // may now be another type's, or a restricted user would start
    // unrestricted.
    const std::optional<StoredRights> stored = typeIndex <= 0 ? std::nullopt : ReadStoredRights();
    return stored ? TypeSettingsIn(*stored, typeIndex) : QString();
}

// The text after the first '=' is returned, so '=' signs inside the settings survive.
QString GetTypeSettingsByName(const QString &typeName, const QStringList *lines)
{
    // While the table is not loaded it is read for this call only.
    const QStringList source =
        lines ? *lines : RightsTableLoaded() ? RightsLines() : ReadRightsFile().value_or(QStringList());
    const int index = FindSettingsLine(typeName, source);
    return index < 0 ? QString() : source[index].mid(source[index].indexOf(QLatin1Char('=')) + 1);
}

// An existing line is replaced in place, keeping its position; a new one is appended.
void SetTypeSettings(const QString &typeName, const QString &settings, QStringList &lines)
{
    const int index = FindSettingsLine(typeName, lines);
    if (settings.isEmpty()) {
        if (index >= 0)
            lines.removeAt(index);
        return;
    }
    const QString line = SettingsName(typeName) + QLatin1Char('=') + settings;
    if (index >= 0)
        lines[index] = line;
    else
        lines << line;
}

// Once a table is loaded or names are held, the names decide, and a negative index gives "". The
// built-in names serve only with neither.
QString UserTypeName(int typeIndex)
{
    if (typeIndex == 0)
        return TranslateText(QStringLiteral("Administrator"), QStringLiteral("Systemansvarig"));
    if (RightsTableLoaded() || !UserTypeNames().isEmpty())
        return typeIndex > 0 ? GetItem(typeIndex - 1, UserTypeNames()) : QString();
    if (typeIndex == 1)
        return TranslateText(QStringLiteral("Normal"), QStringLiteral("Normal"));
    if (typeIndex == 2)
        return TranslateText(QStringLiteral("Low"), QStringLiteral("Låg"));
    return {};
}

} // namespace vantix::app

/*
 * Reads and writes INI files line by line, keeping every line it does not change, and adds a
 * procedural layer with one current file. Each IniFile read re-reads the whole file through
 * readLines and finds section and key with locate. Each write edits that line list and rewrites
 * the whole file through writeLines. The procedural functions share one IniState, which maps
 * absolute paths to the IniFile objects it owns and points at the current one. Reads record their
 * defaults in that object, so a later write of a remembered default deletes the key instead.
 */
#include "foundation/system/ini_file.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/system/app_folders.h"
#include "foundation/files/file_names.h"
#include "foundation/files/stored_path.h"
#include "foundation/files/whole_file.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>

namespace vantix {

namespace {

// Shared by every IniFile. Each writeLines stores what WriteWholeFile left in a fresh empty
// string, so this reflects the latest write of any file.
QString &lastWriteProblem()
{
    static QString problem;
    return problem;
}

// Any line whose trimmed text starts with '[' is a header. The name runs to the first ']', or to
// the end when there is none, and is trimmed: "  [ Logon ] ;x" gives "Logon".
bool IsSectionLine(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith('['))
        return false;
    if (name) {
        const qsizetype close = t.indexOf(']');
        *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    }
    return true;
}

// Splits "key=value"; false for lines without "=".
bool SplitKeyLine(const QString &line, QString *key, QString *value)
{
    const qsizetype eq = line.indexOf('=');
    // A header such as "[a=b]" is never a key line. The split is at the first '=', so "a = b=c"
    // gives key "a" and value "b=c", while "=x" yields an empty key and false.
    if (eq < 0 || IsSectionLine(line))
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

QString Unquoted(const QString &value)
{
    // Strips one pair only when both ends hold the same quote character: "a" in double quotes
    // gives a, while 'a" and a lone quote stay as they are.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString DefaultsKey(const QString &section, const QString &key)
{
    // Section and key kept apart, so "AB"+"C" and "A"+"BC" never meet.
    return section.toLower() + QChar(0) + key.toLower();
}

} // namespace

IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{}

QStringList IniFile::readLines() const
{
    QFile file(m_fileName);
    // A missing or unreadable file reads as no lines, so reads fall back to their defaults and
    // writeString starts a new file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = FromAnsi(file.readAll()).split('\n');
    // A file that ends in a line break splits into a trailing empty element. Dropping it keeps
    // each rewrite from adding another blank line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

bool IniFile::writeLines(const QStringList &lines) const
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ToAnsi(line) + "\r\n";
    QString problem;
    const bool written = WriteWholeFile(m_fileName, bytes, &problem);
    lastWriteProblem() = problem;
    return written;
}

IniFile::Located IniFile::locate(const QStringList &lines, const QString &section, const QString &key)
{
    Located found;
    // Only the first header with a matching name counts, and the next header of any name ends its
    // section, so a repeated section further down is never searched. Example: lines "[A]", "x=1",
    // "", "[B]" with section a and key X give section 0, sectionEnd 3 and key 1.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (!IsSectionLine(lines[i], &name))
            continue;
        if (found.section >= 0) {
            found.sectionEnd = i;
            break;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0)
            found.section = i;
    }
    if (found.section < 0)
        return found;
    if (found.sectionEnd < 0)
        found.sectionEnd = lines.size();
    for (qsizetype i = found.section + 1; i < found.sectionEnd; ++i) {
        QString name;
        if (SplitKeyLine(lines[i], &name, nullptr) && name.compare(key, Qt::CaseInsensitive) == 0) {
            found.key = i;
            break;
        }
    }
    return found;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    // There is no cache: every call re-reads the file.
    const QStringList lines = readLines();
    const Located at = locate(lines, section, key);
    if (at.key < 0)
        return std::nullopt;
    QString name, value;
    SplitKeyLine(lines[at.key], &name, &value);
    return Unquoted(value);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const std::optional<QString> text = value(section, key);
    if (!text)
        return defaultValue;
    bool ok = false;
    // Example: "2" and "-1" read as true and "0" as false, while "yes", "1.0" and an empty value
    // give the default.
    const qlonglong number = text->toLongLong(&ok);
    return ok ? number != 0 : defaultValue;
}

bool IniFile::sectionExists(const QString &section) const
{
    return locate(readLines(), section, QString()).section >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return value(section, key).has_value();
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (section.isEmpty() || key.isEmpty())
        return false;
    QStringList lines = readLines();
    const Located at = locate(lines, section, key);
    if (at.key >= 0) {
        QString name;
        SplitKeyLine(lines[at.key], &name, nullptr);
        // The key keeps the spelling it has in the file, and the value is written unquoted.
        lines[at.key] = name + '=' + value;
    } else if (at.section >= 0) {
        // After the section's last entry, before the blank lines that part
        // it from the next section.
        qsizetype insertAt = at.sectionEnd;
        // Example: for "[A]", "x=1", "", "[B]" and a new key y, insertAt starts at 3, steps back
        // over the blank line to 2, and y lands right after x=1. The lower bound puts an empty
        // section's entry directly under its header.
        while (insertAt > at.section + 1 && lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        lines.insert(insertAt, key + '=' + value);
    } else {
        // A missing section is appended at the end of the file, header first and then the entry.
        lines << '[' + section + ']' << key + '=' + value;
    }
    return writeLines(lines);
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    QStringList lines = readLines();
    const Located at = locate(lines, section, key);
    // When there is nothing to delete, this counts as success and leaves the file untouched. Only
    // the first matching line is removed.
    if (at.key < 0)
        return true;
    lines.removeAt(at.key);
    return writeLines(lines);
}

void IniFile::rememberDefault(const QString &section, const QString &key, const QString &defaultValue)
{
    // Each distinct default, compared without case, is stored once, so reads of one key with
    // different defaults all count.
    QStringList &defaults = m_defaults[DefaultsKey(section, key)];
    for (const QString &known : defaults)
        if (known.compare(defaultValue, Qt::CaseInsensitive) == 0)
            return;
    defaults << defaultValue;
}

bool IniFile::isRememberedDefault(const QString &section, const QString &key, const QString &value) const
{
    const auto it = m_defaults.constFind(DefaultsKey(section, key));
    if (it == m_defaults.constEnd())
        return false;
    for (const QString &known : *it)
        if (known.compare(value, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---- the procedural access ----

namespace {

// Files stay in the map after CloseIniFile, so their remembered defaults survive closing and
// reopening. ResetIniState clears current before dropping them.
struct IniState
{
    // Every file used so far, with its remembered defaults, by absolute name.
    std::map<QString, std::unique_ptr<IniFile>> files;
    IniFile *current = nullptr;
};

IniState &State()
{
    static IniState state;
    return state;
}

IniFile *FileFor(const QString &fileName)
{
    // Files copied from Windows may differ in case from the name asked for.
    const QString found = FindPathIgnoringCase(fileName);
    // An empty search result falls back to StoredToNative. The absolute path is the map key, so
    // every spelling that resolves to one path shares one IniFile.
    const QString path = QFileInfo(found.isEmpty() ? StoredToNative(fileName) : found).absoluteFilePath();
    auto &slot = State().files[path];
    if (!slot)
        slot = std::make_unique<IniFile>(path);
    return slot.get();
}

// The current file for one operation; opens the program INI file for that
// operation alone when none is current, and closes it again afterwards.
class CallScope
{
public:
    // Records whether this scope opened the file, so the destructor closes only what the scope
    // opened and leaves a file opened by OpenIniFile current. Copying is deleted so the close
    // happens only once.
    CallScope()
        : m_ownsOpen(State().current == nullptr)
    {
        if (m_ownsOpen)
            State().current = FileFor(GetDefaultIniFileName());
    }
    ~CallScope()
    {
        if (m_ownsOpen)
            CloseIniFile();
    }
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;
    IniFile &file() const { return *State().current; }

private:
    bool m_ownsOpen;
};

QString BoolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void EnsureIniOpen()
{
    if (!State().current)
        State().current = FileFor(GetDefaultIniFileName());
}

void OpenIniFile(const QString &fileName)
{
    State().current = FileFor(fileName);
}

void CloseIniFile()
{
    State().current = nullptr;
}

bool IsIniOpen()
{
    return State().current != nullptr;
}

QString LastIniWriteProblem()
{
    return lastWriteProblem();
}

QString CurrentIniFileName()
{
    return State().current ? State().current->fileName() : QString();
}

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &oldText, const QString &newText)
{
    const CallScope scope;
    // The default is recorded before reading, so a later WriteIniString of the same value removes
    // the key. The oldText replacement applies to the returned text, default included.
    scope.file().rememberDefault(section, key, defaultValue);
    QString value = scope.file().readString(section, key, defaultValue);
    if (!oldText.isEmpty())
        value.replace(oldText, newText, Qt::CaseSensitive);
    return value;
}

bool ReadIniBool(const QString &section, const QString &key, bool defaultValue)
{
    const CallScope scope;
    scope.file().rememberDefault(section, key, BoolText(defaultValue));
    return scope.file().readBool(section, key, defaultValue);
}

QString ReadIniPath(const QString &section, const QString &key, const QString &defaultValue,
                    const QString &baseFolder)
{
    return ExpandStoredPath(ReadIniString(section, key, defaultValue), baseFolder);
}

bool WriteIniString(const QString &section, const QString &key, const QString &value,
                    const QString &defaultValue, const QString &oldText, const QString &newText)
{
    Q_UNUSED(defaultValue); // the defaults remembered by reads decide
    const CallScope scope;
    IniFile &file = scope.file();
    // The check uses the value before the oldText replacement and ignores case. Example: once
    // ReadIniBool(s, k, true) has remembered "1", WriteIniBool(s, k, true) deletes the key rather
    // than writing "1".
    if (file.isRememberedDefault(section, key, value))
        return file.deleteKey(section, key);
    QString written = value;
    if (!oldText.isEmpty())
        written.replace(oldText, newText, Qt::CaseSensitive);
    return file.writeString(section, key, written);
}

bool WriteIniBool(const QString &section, const QString &key, bool value, bool defaultValue)
{
    Q_UNUSED(defaultValue);
    const CallScope scope;
    IniFile &file = scope.file();
    if (file.isRememberedDefault(section, key, BoolText(value)))
        return file.deleteKey(section, key);
    return file.writeString(section, key, BoolText(value));
}

bool DeleteIniKey(const QString &section, const QString &key)
{
    // There is no CallScope here, so without a current file nothing is deleted and the result is
    // false.
    if (!State().current)
        return false;
    return State().current->deleteKey(section, key);
}

void ResetIniState()
{
    State().current = nullptr;
    State().files.clear();
}

} // namespace vantix

/*
 * Keeps the loaded language file as a list of lines in process-wide state, answers translation
 * lookups from it, and in learning mode writes missing texts back into it. LoadLanguageFile reads
 * the lines and sets LanguageName. The lookups read LanguageStrings only while LanguageLoaded is
 * set. LearnLanguageEntry edits the lines and sets LanguageChanged, which lets SaveLanguageFile
 * write them. The _total and _old companion lists are read on the first learned entry that needs
 * them, and FreeLanguageLists drops them with the main list. A separate list of built-in texts
 * survives file loads, so forms can be put back to their own captions before another language is
 * applied.
 */
#include "foundation/language/language.h"

#include "foundation/messages/message_boxes.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/messages/message_sink.h"
#include "foundation/numbers/number_format.h"
#include "foundation/language/section_list.h"
#include "foundation/files/stored_path.h"
#include "foundation/files/whole_file.h"
#include "foundation/text/text_case.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace vantix {

bool LanguageLoaded = false;
bool LanguageLearnMode = false;
QString LanguageName;
QString LanguageFilePath;
QStringList LanguageStrings;
bool LanguageChanged = false;
std::optional<QStringList> LanguageTotalList;
std::optional<QStringList> LanguageOldList;

namespace {

// A function-local static, so the list exists before its first use. Only ResetLanguageState
// empties it; loading another file leaves it as it is.
QStringList &originalTexts()
{
    static QStringList texts;
    return texts;
}

// Set once the companions have been looked for, whether or not they were found. FreeLanguageLists
// clears it, so the companions of the next loaded file are looked for.
bool companionsLoaded = false;

// Index of the first name=value line whose name is key (case ignored), or -1.
int indexOfName(const QString &key, const QStringList &list)
{
    // Searches every line regardless of section. Lines without "=" never match, and the first
    // match wins.
    for (int i = 0; i < list.size(); ++i) {
        const QString &line = list[i];
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && SameTextCI(line.left(eq), key))
            return i;
    }
    return -1;
}

void loadCompanions()
{
    if (companionsLoaded)
        return;
    companionsLoaded = true;
    // Companions sit beside the loaded file and are named after it: for Deutsch.txt they are
    // "Deutsch_total.txt" and "Deutsch_old.txt".
    const QString folder = QFileInfo(LanguageFilePath).absolutePath() + '/';
    const QString total = FindPathIgnoringCase(folder + LanguageName + QStringLiteral("_total.txt"));
    const QString old = FindPathIgnoringCase(folder + LanguageName + QStringLiteral("_old.txt"));
    // An empty path leaves the list absent. An unreadable file also leaves it absent, because
    // ReadAnsiLines gives nullopt.
    if (!total.isEmpty())
        LanguageTotalList = ReadAnsiLines(total);
    if (!old.isEmpty())
        LanguageOldList = ReadAnsiLines(old);
}

void notify(const QString &text)
{
    // Learning-mode notices are system-modal information boxes titled "String".
    ShowMessage({QStringLiteral("String"), text, MbOk | MbIconInformation | MbSystemModal});
}

} // namespace

std::optional<QStringList> ReadAnsiLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = FromAnsi(file.readAll());
    // A read error after readAll counts as an unreadable file, even when some bytes came back.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList lines;
    qsizetype start = 0;
    // Splits on each terminator and treats CR LF as one. "a\r\nb\rc\n" gives "a", "b", "c", and
    // "a\n\nb" keeps the empty middle line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last terminator becomes a line. A file that ends in a terminator gets no
    // empty last line, and an empty file gives an empty list.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool WriteAnsiLines(const QString &path, const QStringList &lines, QString *problem)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        // Every line, the last included, ends in CR LF, so ReadAnsiLines gives the same lines
        // back.
        bytes += ToAnsi(line);
        bytes += "\r\n";
    }
    return WriteWholeFile(path, bytes, problem);
}

void FreeLanguageLists()
{
    LanguageStrings.clear();
    LanguageTotalList.reset();
    LanguageOldList.reset();
    companionsLoaded = false;
}

QString LanguageFilePathFor(const QString &programFolder, const QString &languageName)
{
    return ResolvePathIgnoringCase(JoinStoredPath(programFolder, "Language\\" + languageName + ".txt"));
}

bool LoadLanguageFile(const QString &path)
{
    // State is cleared first, so any failure below leaves no language loaded and lookups fall back
    // to their defaults.
    LanguageLoaded = false;
    LanguageName.clear();
    LanguageFilePath.clear();
    if (path.isEmpty())
        return false;
    if (!QFileInfo(path).isFile()) {
        ShowMessage(
            {ApplicationTitle(), "The languagefile " + path + " does not exist.", MbOk | MbIconInformation});
        return false;
    }
    // Drops the previous file's lines and companions before the new file is read.
    FreeLanguageLists();
    std::optional<QStringList> lines = ReadAnsiLines(path);
    if (!lines)
        return false;
    LanguageStrings = std::move(*lines);
    LanguageFilePath = path;
    const QString fileName = QFileInfo(path).fileName();
    // The name stops at the first dot: "Deutsch.txt" gives "Deutsch". A name without a dot is used
    // whole.
    LanguageName = fileName.left(fileName.indexOf('.') < 0 ? fileName.size() : fileName.indexOf('.'));
    LanguageLoaded = true;
    return true;
}

bool SaveLanguageFile(const QString &path, QString *problem)
{
    if (!LanguageLoaded || !LanguageChanged)
        return true;
    return WriteAnsiLines(path.isEmpty() ? LanguageFilePath : path, LanguageStrings, problem);
}

QString GetLanguageValue(const QString &key)
{
    if (!LanguageLoaded)
        return {};
    return GetListValue(key, LanguageStrings);
}

QString TranslateText(const QString &key, const QString &defaultText)
{
    const QString value = GetLanguageValue(key);
    // A key that is present with an empty value, such as "Open=", counts as untranslated.
    if (!value.isEmpty())
        return value;
    return defaultText.isEmpty() ? key : defaultText;
}

QString TranslateFmt(const QString &key, const QString &defaultText, const QVariantList &args)
{
    return FormatChecked(TranslateText(key, defaultText), args);
}

QString GetLanguageSection(const QString &section)
{
    if (!LanguageLoaded)
        return {};
    const QString header = '[' + section + ']';
    int start = -1;
    for (int i = 0; i < LanguageStrings.size() && start < 0; ++i)
        if (SameTextCI(LanguageStrings[i], header))
            start = i;
    if (start < 0)
        return {};
    QStringList lines;
    for (int i = start + 1; i < LanguageStrings.size(); ++i) {
        const QString &line = LanguageStrings[i];
        // The section ends at the next line that starts with "[", or at the end of the list.
        if (line.startsWith('['))
            break;
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(QLatin1String("\r\n"));
}

bool HasBuiltInText(const QString &key)
{
    return indexOfName(key, originalTexts()) >= 0;
}

QString GetBuiltInText(const QString &key)
{
    return GetListValue(key, originalTexts());
}

void SetBuiltInText(const QString &key, const QString &text)
{
    QStringList &texts = originalTexts();
    const int i = indexOfName(key, texts);
    // An existing key is updated in place and keeps its position; a new key goes at the end.
    if (text.isEmpty()) {
        if (i >= 0)
            texts.removeAt(i);
    } else if (i >= 0) {
        texts[i] = key + '=' + text;
    } else {
        texts.append(key + '=' + text);
    }
}

void LearnLanguageEntry(const QString &key, const QString &text, bool isForm)
{
    if (!LanguageLoaded || text.isEmpty())
        return;
    // A key found anywhere in the file only has its value replaced. The name keeps its spelling in
    // the file, and only a different value marks the file changed.
    const int present = indexOfName(key, LanguageStrings);
    if (present >= 0) {
        QString &line = LanguageStrings[present];
        const qsizetype eq = line.indexOf('=');
        if (line.mid(eq + 1) != text) {
            line = line.left(eq + 1) + text;
            LanguageChanged = true;
        }
        return;
    }
    loadCompanions();
    QString value = text;
    // The value comes from the _total companion if it has the key, else from _old, else from the
    // text itself.
    if (LanguageTotalList && HasListName(key, *LanguageTotalList))
        value = GetListValue(key, *LanguageTotalList);
    else if (LanguageOldList && HasListName(key, *LanguageOldList))
        value = GetListValue(key, *LanguageOldList);

    // For a form, the key is both the section name and the name of its caption line.
    if (isForm) {
        if (!HasSection(key, LanguageStrings)) {
            notify("add sec: " + key);
            LanguageChanged = true;
            // If the _total companion has the section, it is copied whole (header and empty lines
            // included) after a blank separator line, and the section is shown to the user.
            if (LanguageTotalList && HasSection(key, *LanguageTotalList)) {
                const QString section = GetSectionText(key, *LanguageTotalList, true, true);
                notify(section);
                if (!section.isEmpty()) {
                    if (!LanguageStrings.isEmpty() && !LanguageStrings.last().isEmpty())
                        LanguageStrings.append(QString());
                    LanguageStrings.append(section.split(QLatin1String("\r\n")));
                }
            } else {
                SetSectionValue(key, key, value, LanguageStrings);
            }
            return;
        }
        SetSectionValue(key, key, value, LanguageStrings);
        LanguageChanged = true;
        return;
    }
    // Other entries go into the section named by the text before the first dot: "Main.OkButton"
    // goes into [Main]. A key with no dot, or one that starts with a dot, goes into [New items].
    const qsizetype dot = key.indexOf('.');
    QString section = dot < 0 ? QString() : key.left(dot);
    if (section.isEmpty())
        section = QStringLiteral("New items");
    SetSectionValue(section, key, value, LanguageStrings);
    LanguageChanged = true;
}

void ResetLanguageState()
{
    FreeLanguageLists();
    LanguageLoaded = false;
    LanguageLearnMode = false;
    LanguageName.clear();
    LanguageFilePath.clear();
    LanguageChanged = false;
    // Built-in texts are cleared here too, unlike in FreeLanguageLists.
    originalTexts().clear();
}

} // namespace vantix

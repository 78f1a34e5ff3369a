#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// Texts the user sees: built in as Swedish, replaced at run time from a
// language file (Windows-1252, key=value lines, "[Form]" sections) whose
// keys are the English texts and the form/component names.
namespace vantix {

// State read and set by the rest of the program.
extern bool LanguageLoaded;
extern bool LanguageLearnMode;
extern QString LanguageName;     // file name before its first "."
extern QString LanguageFilePath; // full path of the loaded file
extern QStringList LanguageStrings;
extern bool LanguageChanged; // learning mode added or changed lines; never reset
// Companions of learning mode: absent until needed, and when their file is missing.
extern std::optional<QStringList> LanguageTotalList;
extern std::optional<QStringList> LanguageOldList;

// The language file of a language name: "Language/<name>.txt" in the
// program folder, the names matched ignoring case as Windows would.
QString LanguageFilePathFor(const QString &programFolder, const QString &languageName);

// An empty path switches translation off. A missing file is reported to the
// user. Returns whether a file is loaded now (false also when it cannot be read).
bool LoadLanguageFile(const QString &path);
// Writes the strings when learning mode changed them; an empty path writes
// back to the loaded file. Returns false only when a write failed.
bool SaveLanguageFile(const QString &path = {}, QString *problem = nullptr);
void FreeLanguageLists();

// The value of key in the loaded file, else defaultText, else key.
QString TranslateText(const QString &key, const QString &defaultText);
// TranslateText with args inserted; a translation whose placeholders do not
// fit the args comes back unformatted.
QString TranslateFmt(const QString &key, const QString &defaultText, const QVariantList &args);
// The value of key, "" when there is none (no default).
QString GetLanguageValue(const QString &key);
// The non-empty lines of [section] joined by CR LF.
QString GetLanguageSection(const QString &section);

// The built-in texts remembered by TranslateForm (key=text).
bool HasBuiltInText(const QString &key);
QString GetBuiltInText(const QString &key);
void SetBuiltInText(const QString &key, const QString &text); // "" removes the key

// Learning mode: records text under key in the loaded file when it has no
// translation yet (values from the _total and _old companions first).
void LearnLanguageEntry(const QString &key, const QString &text, bool isForm);

// Lines of a Windows-1252 text file as a string list reads them (CR LF, LF
// or CR end a line). nullopt when the file cannot be read.
std::optional<QStringList> ReadAnsiLines(const QString &path);
bool WriteAnsiLines(const QString &path, const QStringList &lines, QString *problem = nullptr);

// Back to the start state (nothing loaded, no learning, no built-in texts);
// for tests.
void ResetLanguageState();

} // namespace vantix

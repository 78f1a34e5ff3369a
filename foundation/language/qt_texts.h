#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// Qt's own texts (the file dialog, edit menus, the print dialog) in the
// program's language: Qt's translation catalogue of that language, and the
// program's own texts for what the catalogue lacks.
namespace vantix {

// The language the program speaks: Swedish without a language file (the
// built-in texts), else the language the file's name names in English or in
// itself ("Svenska", "English", "Deutsch"); nullopt when it names none.
std::optional<QLocale::Language> ProgramLanguage();

// Qt's text in the program's language; "" keeps Qt's English.
QString QtText(const char *context, const char *sourceText, const char *disambiguation, int n);

} // namespace vantix

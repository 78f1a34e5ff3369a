/*
 * Gives Qt's built-in texts in the program's language. ProgramLanguage turns the language file's
 * name into a QLocale language. QtText asks Qt's installed catalogue for that language first. If
 * that gives nothing, it falls back to ownText, which covers a fixed set of texts: the language
 * file's value for Qt's English text, or the built-in Swedish. Both the name-to-language lookups
 * and the loaded catalogues are cached for the life of the process.
 */
#include "foundation/language/qt_texts.h"

#include "foundation/language/language.h"

#include <QLibraryInfo>
#include <QTranslator>

#include <map>
#include <memory>

namespace vantix {

namespace {

// One text the catalogue does not supply, matched by Qt's context and source text.
struct OwnText
{
    const char *context;
    const char *qt;      // Qt's English text, which is the language file's key too
    const char *swedish; // the built-in Swedish text
};

// What Debian's Swedish Qt catalogue leaves in English.
constexpr OwnText kOwnTexts[] = {
    {"QFileDialog", "Look in:", "Leta i:"},
    {"QFileDialog", "Go back", "Gå tillbaka"},
    {"QFileDialog", "Go forward", "Gå framåt"},
    {"QFileDialog", "Go to the parent directory", "Gå till överordnad mapp"},
    {"QFileDialog", "Create a New Folder", "Skapa en ny mapp"},
    {"QFileDialog", "Change to list view mode", "Visa som lista"},
    {"QFileDialog", "Change to detail view mode", "Visa med detaljer"},
    {"QFileDialog", "&Choose", "&Välj"},
    {"QFileDialog", "&New Folder", "&Ny mapp"},
    {"QFileDialog", "All files (*)", "Alla filer (*)"},
    {"QFileDialog", "Recent Places", "Senaste platser"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Vill du ta bort '%1'?"},
    {"QFileDialog", "Directory not found.\nPlease verify the correct directory name was given.",
     "Mappen hittades inte.\nKontrollera att mappens namn är rätt."},
    {"QFileDialog", "File not found.\nPlease verify the correct file name was given.",
     "Filen hittades inte.\nKontrollera att filens namn är rätt."},
    {"QFileSystemModel", "Computer", "Dator"},
    // The file dialog's Type column.
    {"QAbstractFileIconProvider", "Folder", "Mapp"},
    {"QAbstractFileIconProvider", "Drive", "Enhet"},
};

std::optional<QLocale::Language> languageOfName(const QString &name)
{
    // The cache is keyed by the lowercased name. Unmatched names are cached as nullopt too, so the
    // locale scan runs once per name.
    static std::map<QString, std::optional<QLocale::Language>> known;
    const QString key = name.toLower();
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    std::optional<QLocale::Language> language;
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // The first locale whose language's English name or native name equals the name (case ignored)
    // wins; "Deutsch" matches German by its native name. The C locale is skipped.
    for (const QLocale &locale : locales) {
        if (locale.language() == QLocale::C)
            continue;
        if (QLocale::languageToString(locale.language()).compare(key, Qt::CaseInsensitive) == 0 ||
            locale.nativeLanguageName().compare(key, Qt::CaseInsensitive) == 0) {
            language = locale.language();
            break;
        }
    }
    known.emplace(key, language);
    return language;
}

// Qt's catalogue of a language, loaded once; null when none is installed.
const QTranslator *catalogue(QLocale::Language language)
{
    // A failed load is cached as a null pointer, so a missing catalogue is not looked for again.
    // Loaded translators live until the program exits.
    static std::map<QLocale::Language, std::unique_ptr<QTranslator>> loaded;
    auto found = loaded.find(language);
    if (found == loaded.end()) {
        auto translator = std::make_unique<QTranslator>();
        // Looks in Qt's translations folder for files named "qt_" plus the locale's name.
        if (!translator->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            translator.reset();
        found = loaded.emplace(language, std::move(translator)).first;
    }
    return found->second.get();
}

QString ownText(const char *context, const char *sourceText, std::optional<QLocale::Language> language)
{
    for (const OwnText &text : kOwnTexts) {
        if (qstrcmp(context, text.context) != 0 || qstrcmp(sourceText, text.qt) != 0)
            continue;
        // The language file's value under Qt's English text wins over the built-in Swedish.
        if (LanguageLoaded) {
            const QString value = GetLanguageValue(QString::fromUtf8(text.qt));
            if (!value.isEmpty())
                return value;
        }
        // Only Swedish has built-in texts. Any other language, or none, gets "", so Qt keeps its
        // English.
        return language == QLocale::Swedish ? QString::fromUtf8(text.swedish) : QString();
    }
    return {};
}

} // namespace

std::optional<QLocale::Language> ProgramLanguage()
{
    // With no file loaded, the program shows its built-in texts, which are Swedish.
    if (!LanguageLoaded)
        return QLocale::Swedish;
    return languageOfName(LanguageName);
}

QString QtText(const char *context, const char *sourceText, const char *disambiguation, int n)
{
    if (!context || !sourceText)
        return {};
    const std::optional<QLocale::Language> language = ProgramLanguage();
    // English needs no catalogue and an unknown language has none, so both go straight to ownText.
    if (language && *language != QLocale::English) {
        if (const QTranslator *qt = catalogue(*language)) {
            const QString text = qt->translate(context, sourceText, disambiguation, n);
            if (!text.isEmpty())
                return text;
        }
    }
    return ownText(context, sourceText, language);
}

} // namespace vantix

/*
 * Installs one translator on the application that supplies captions for Qt's standard buttons and
 * routes Qt's other texts through QtText. The translator answers the "QPlatformTheme" context from
 * kButtons via StandardButtonText, and everything else from QtText. An empty answer leaves Qt's
 * English text.
 */
#include "foundation/language/standard_button_texts.h"

#include "foundation/language/language.h"
#include "foundation/language/qt_texts.h"

#include <QCoreApplication>
#include <QTranslator>

namespace vantix {

namespace {

struct ButtonText
{
    const char *qt;      // Qt's text, mnemonic included
    const char *key;     // the language file's key
    const char *swedish; // the Swedish caption
};

// Keys drop the mnemonic "&", so the language file is keyed by the plain caption: "&Yes" is looked
// up as "Yes".
constexpr ButtonText kButtons[] = {
    {"OK", "OK", "OK"},
    {"Save", "Save", "Spara"},
    {"Save All", "Save All", "Spara alla"},
    {"Open", "Open", "Öppna"},
    {"&Yes", "Yes", "&Ja"},
    {"Yes to &All", "Yes to All", "Ja till &alla"},
    {"&No", "No", "&Nej"},
    {"N&o to All", "No to All", "N&ej till alla"},
    {"Abort", "Abort", "Avbryt"},
    {"Retry", "Retry", "Försök igen"},
    {"Ignore", "Ignore", "Ignorera"},
    {"Close", "Close", "Stäng"},
    {"Cancel", "Cancel", "Avbryt"},
    {"Discard", "Discard", "Ignorera ändringar"},
    {"Help", "Help", "Hjälp"},
    {"Apply", "Apply", "Verkställ"},
    {"Reset", "Reset", "Återställ"},
    {"Restore Defaults", "Restore Defaults", "Återställ standardvärden"},
};

// Qt asks for the standard buttons' texts in the context "QPlatformTheme";
// its other texts come from its catalogue of the program's language.
class StandardButtonTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;
    // Reports itself as non-empty, because it loads no file and answers from code.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        if (!context || !sourceText)
            return {};
        if (qstrcmp(context, "QPlatformTheme") == 0) {
            // An empty result falls through to QtText, which may still find the button in Qt's
            // catalogue.
            if (const QString text = StandardButtonText(QString::fromUtf8(sourceText)); !text.isEmpty())
                return text;
        }
        return QtText(context, sourceText, disambiguation, n);
    }
};

} // namespace

QString StandardButtonText(const QString &qtText)
{
    for (const ButtonText &button : kButtons) {
        if (qtText != QLatin1String(button.qt))
            continue;
        // Without a language file the Swedish caption is used; with one, the file's value, which
        // may be "".
        if (!LanguageLoaded)
            return QString::fromUtf8(button.swedish);
        return GetLanguageValue(QLatin1String(button.key));
    }
    return {};
}

void InstallStandardButtonTexts()
{
    QCoreApplication *app = QCoreApplication::instance();
    // The translator is a child of the application, which owns it, so finding it there makes
    // repeated calls do nothing. Without an application nothing is installed.
    if (!app || app->findChild<StandardButtonTranslator *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    QCoreApplication::installTranslator(new StandardButtonTranslator(app));
}

} // namespace vantix

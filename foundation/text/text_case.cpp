/*
 * Case mapping and comparison for the text helpers. LowerAZ and UpperAZ touch only A–Z, the Nordic
 * variants also Å Ä Ö, and the Locale variants use Qt's full Unicode mapping. The AZ and Nordic
 * mappers work code unit by code unit on a copy through mapChars.
 */
#include "foundation/text/text_case.h"

#include "foundation/format_settings.h"

#include <QCollator>
#include <QLocale>

namespace vantix {

namespace {

template <typename Map> QString mapChars(const QString &text, Map map)
{
    QString out = text;
    for (QChar &ch : out)
        ch = QChar(map(ch.unicode()));
    return out;
}

} // namespace

QString LowerAZ(const QString &text)
{
    // Letters outside A–Z stay as they are, so "É" is unchanged.
    return mapChars(text, [](char16_t c) -> char16_t { return (c >= 'A' && c <= 'Z') ? c + 32 : c; });
}

QString UpperAZ(const QString &text)
{
    return mapChars(text, [](char16_t c) -> char16_t { return (c >= 'a' && c <= 'z') ? c - 32 : c; });
}

QString LowerCaseNordic(const QString &text)
{
    return mapChars(text, [](char16_t c) -> char16_t {
        if (c >= 'A' && c <= 'Z')
            return c + 32;
        if (c == 0xC5 || c == 0xC4 || c == 0xD6) // Å Ä Ö
            return c + 32;
        return c;
    });
}

QString UpperCaseNordic(const QString &text)
{
    return mapChars(text, [](char16_t c) -> char16_t {
        if (c >= 'a' && c <= 'z')
            return c - 32;
        if (c == 0xE5 || c == 0xE4 || c == 0xF6) // å ä ö
            return c - 32;
        return c;
    });
}

QString LowerLocale(const QString &text)
{
    return text.toLower();
}

QString UpperLocale(const QString &text)
{
    return text.toUpper();
}

bool SameTextCI(const QString &a, const QString &b)
{
    // Folds all Unicode letters, unlike LowerAZ, so "É" and "é" compare equal.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int CompareTextCollated(const QString &a, const QString &b)
{
    // Each thread keeps its own collator and the locale name it was built for, and rebuilds it as
    // case-insensitive only when CurrentFormat() names another locale.
    thread_local QString localeName;
    thread_local QCollator collator;
    const QString &wanted = CurrentFormat().localeName;
    if (localeName != wanted) {
        collator = QCollator(QLocale(wanted));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        localeName = wanted;
    }
    return collator.compare(a, b);
}

} // namespace vantix

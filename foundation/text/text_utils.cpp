/*
 * Case-insensitive search, cutting, replacing and counting on QString. Two kinds of case folding
 * are mixed here. ContainsText and CountOccurrences compare LowerAZ copies, so they fold only A-Z.
 * TextBefore, TextAfter and ReplaceAllCI use Qt::CaseInsensitive, which folds every letter.
 * TextBetween is built from TextAfter followed by TextBefore.
 */
#include "foundation/text/text_utils.h"

#include "foundation/text/text_case.h"

namespace vantix {

bool ContainsText(const QString &sub, const QString &text)
{
    // An empty sub is never reported as contained, although QString::contains would find it.
    if (sub.isEmpty())
        return false;
    return LowerAZ(text).contains(LowerAZ(sub));
}

QString TextBefore(const QString &separator, const QString &text)
{
    if (separator.isEmpty())
        return {};
    // Searched in the text itself: a lower-cased copy can be longer ("İ")
    // and its positions would not fit the original.
    const qsizetype pos = text.indexOf(separator, 0, Qt::CaseInsensitive);
    return pos < 0 ? QString() : text.left(pos);
}

QString TextAfter(const QString &separator, const QString &text)
{
    if (separator.isEmpty())
        return {};
    const qsizetype pos = text.indexOf(separator, 0, Qt::CaseInsensitive);
    return pos < 0 ? QString() : text.mid(pos + separator.size());
}

QString TextBetween(const QString &startSeparator, const QString &endSeparator, const QString &text)
{
    // The end separator is searched only after the start one: "[" and "]" in "x]a[b]c" give "b".
    // If either separator is missing, the result is an empty text.
    return TextBefore(endSeparator, TextAfter(startSeparator, text));
}

QString ReplaceAll(const QString &oldText, const QString &newText, const QString &text)
{
    if (oldText.isEmpty())
        return text;
    QString out = text;
    return out.replace(oldText, newText, Qt::CaseSensitive);
}

QString ReplaceAllCI(const QString &oldText, const QString &newText, const QString &text)
{
    if (oldText.isEmpty())
        return text;
    QString out = text;
    return out.replace(oldText, newText, Qt::CaseInsensitive);
}

QString ReplaceFirst(const QString &oldText, const QString &newText, const QString &text)
{
    // An empty text gives a null QString, not the text itself.
    if (text.isEmpty())
        return {};
    if (oldText.isEmpty())
        return text;
    // Unlike ReplaceAllCI, the search is case-sensitive, and only the first match is replaced.
    const qsizetype pos = text.indexOf(oldText);
    if (pos < 0)
        return text;
    return text.left(pos) + newText + text.mid(pos + oldText.size());
}

QString ReplaceChar(QChar fromChar, QChar toChar, const QString &text)
{
    QString out = text;
    return out.replace(fromChar, toChar);
}

int CountOccurrences(const QString &sub, const QString &text)
{
    if (sub.isEmpty())
        return 0;
    const QString needle = LowerAZ(sub);
    QString hay = LowerAZ(text);
    int count = 0;
    // The search restarts from the beginning after each match is removed, so a removal can join
    // new matches. For example, "ab" is counted twice in "aabb".
    for (qsizetype pos = hay.indexOf(needle); pos >= 0; pos = hay.indexOf(needle)) {
        hay.remove(pos, needle.size());
        ++count;
    }
    return count;
}

QString TabToSemicolon(const QString &text)
{
    return ReplaceChar(kTab, ';', text);
}

QString SemicolonToTab(const QString &text)
{
    return ReplaceChar(';', kTab, text);
}

QString AppendIfNotEmpty(const QString &suffix, const QString &text)
{
    // An empty text stays empty rather than becoming the suffix alone.
    return text.isEmpty() ? QString() : text + suffix;
}

bool IsInteger(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= '0' && c <= '9')
            continue;
        // A sign is accepted only as the first character. No digit is required after it, so a lone
        // "-" passes, and any number of digits passes.
        if (i == 0 && (c == '+' || c == '-'))
            continue;
        return false;
    }
    return true;
}

} // namespace vantix

#include "database/card_list/search_terms.h"

#include <QChar>
#include <QStringList>

#include <unordered_map>

namespace vantix::database {

namespace {

// Every character whose case folding is another, by what it folds to.
// Built once; case pairs exist only in the first two planes.
const std::unordered_multimap<char32_t, char32_t> &foldedFrom()
{
    static const std::unordered_multimap<char32_t, char32_t> map = [] {
        std::unordered_multimap<char32_t, char32_t> m;
        for (char32_t c = 0; c < 0x20000; ++c) {
            const char32_t f = QChar::toCaseFolded(c);
            if (f != c)
                m.emplace(f, c);
        }
        return m;
    }();
    return map;
}

bool isLetter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

// SQLite's unicode61 tables are of Unicode 6.1: a letter of a later
// version is a separator there, and a later case pair folds differently.
bool knownToUnicode61(char32_t c)
{
    const QChar::UnicodeVersion v = QChar::unicodeVersion(c);
    return v != QChar::Unicode_Unassigned && v <= QChar::Unicode_6_1;
}

// The check matches a row's character to the term's when both fold alike:
// every such character must be a letter the index knows.
bool foldsAlikeEverywhere(char32_t c)
{
    const char32_t folded = QChar::toCaseFolded(c);
    if (!knownToUnicode61(folded) || !isLetter(folded))
        return false;
    const auto [begin, end] = foldedFrom().equal_range(folded);
    for (auto it = begin; it != end; ++it)
        if (!knownToUnicode61(it->second) || !isLetter(it->second))
            return false;
    return true;
}

struct Run
{
    qsizetype end = 0; // UTF-16 position after the run
    int length = 0;
};

} // namespace

bool IsIndexableSearchChar(char32_t c)
{
    if (c < 0x80 && !isLetter(c))
        return true; // ASCII digits, blanks and punctuation mean the same everywhere
    if (c < 0x80 || (c >= 0xA0 && c <= 0x4FF)) {
        // Latin, Greek and Cyrillic: letters every UTF-8 ctype knows, and
        // separators; other digits and marks are read differently.
        if (isLetter(c))
            return foldsAlikeEverywhere(c);
        switch (QChar::category(c)) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
        case QChar::Separator_Space:
            return true;
        default:
            return false;
        }
    }
    return false;
}

std::vector<IndexedTerm> IndexedSearchTerms(const QString &searchText)
{
    // Split as the search splits: every blank (and TAB) ends a term.
    QString text = searchText;
    text.replace(QLatin1Char(' '), QLatin1Char('\t'));
    const QStringList items = text.split(QLatin1Char('\t'));
    std::vector<IndexedTerm> terms;
    for (const QString &item : items) {
        if (item.isEmpty() || item.startsWith(QLatin1Char('<')) || item.startsWith(QLatin1Char('>')))
            continue;
        if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
            continue; // compared whole, not by its start
        if (item.contains(QLatin1Char('%')) || item.contains(QLatin1Char('_')) ||
            item.contains(QLatin1Char('\\')))
            continue;
        std::vector<Run> runs;
        bool indexable = true;
        bool inRun = false;
        for (qsizetype i = 0; i < item.size() && indexable; ++i) {
            const char16_t u = item.at(i).unicode();
            indexable = !QChar::isSurrogate(u) && IsIndexableSearchChar(u);
            const bool word = QChar::isLetterOrNumber(char32_t(u));
            if (word && !inRun)
                runs.push_back({});
            if (word) {
                runs.back().end = i + 1;
                ++runs.back().length;
            }
            inRun = word;
        }
        if (!indexable || runs.empty())
            continue;
        if (runs.back().length >= kMinPrefixLength)
            terms.push_back({item.left(runs.back().end), true});
        else if (runs.size() >= 2)
            terms.push_back({item.left(runs[runs.size() - 2].end), false});
    }
    return terms;
}

} // namespace vantix::database

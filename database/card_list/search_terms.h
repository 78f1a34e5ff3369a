#pragma once

#include <QString>

#include <vector>

// What the card search's index may be asked for one search text. The
// search's own condition stays the check of every row the index returns,
// so a term may ask for more rows than it matches, never for fewer: a term
// the index cannot answer exactly for adds nothing.
namespace vantix::database {

// One term as the index looks it up: the words of `text` (its runs of
// letters and digits) in a row, the last one as a prefix when `prefix`.
struct IndexedTerm
{
    QString text;
    bool prefix = true;
};

// The terms of a search text that narrow the index lookup, in order. A
// term is left out when it holds an operator, quotes, a wildcard ("%",
// "_") or the escape character, no letter or digit, or a character whose
// letters both engines' word tables may not split and fold as the search
// does; a last word shorter than kMinPrefixLength is dropped (it would
// return most of the table), and with it a term of one word.
std::vector<IndexedTerm> IndexedSearchTerms(const QString &searchText);

// Prefix words shorter than this are cheaper to find by the scan.
inline constexpr int kMinPrefixLength = 2;

// Whether the character may stand in a term the index looks up: its
// letter-or-digit nature and its case folding are the same in Qt (the
// check), in SQLite's unicode61 tables and in PostgreSQL's UTF-8 ctype.
bool IsIndexableSearchChar(char32_t c);

} // namespace vantix::database

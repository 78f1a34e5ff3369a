/*
 * Declares the case-insensitive search and replace helpers of text_utils.cpp and the tab they swap
 * with semicolons. ContainsText and CountOccurrences fold only A-Z, while TextBefore, TextAfter
 * and ReplaceAllCI fold every letter.
 */
#pragma once

#include <QString>

namespace vantix {

// The field separator that TabToSemicolon and SemicolonToTab exchange with ';'.
inline constexpr QChar kTab{'\t'};

bool ContainsText(const QString &sub, const QString &text);
QString TextBefore(const QString &separator, const QString &text);
QString TextAfter(const QString &separator, const QString &text);
QString TextBetween(const QString &startSeparator, const QString &endSeparator, const QString &text);
QString ReplaceAll(const QString &oldText, const QString &newText, const QString &text);
QString ReplaceAllCI(const QString &oldText, const QString &newText, const QString &text);
QString ReplaceFirst(const QString &oldText, const QString &newText, const QString &text);
QString ReplaceChar(QChar fromChar, QChar toChar, const QString &text);
int CountOccurrences(const QString &sub, const QString &text);
QString TabToSemicolon(const QString &text);
QString SemicolonToTab(const QString &text);
QString AppendIfNotEmpty(const QString &suffix, const QString &text);
bool IsInteger(const QString &text);

} // namespace vantix

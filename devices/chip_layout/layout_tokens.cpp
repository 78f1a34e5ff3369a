/*
 * Replaces delimited spans in text through a callback: brace tokens "{name}" and function calls
 * such as "raw(x)". If the callback returns nothing, the whole replacement is abandoned.
 * BraceTokenNames reuses the same scan only to collect the names.
 */
#include "devices/chip_layout/layout_tokens.h"

namespace vantix::devices {

namespace {

// Every span from opening to the next closing replaced.
std::optional<QString> replaceSpans(const QString &text, const QString &opening, QChar closing,
                                    Qt::CaseSensitivity cs, const TokenReplacer &replace)
{
    QString out = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = out.indexOf(opening, from, cs);
        // The closing char is searched only after the opening, so "{a{b}c}" yields the name "a{b"
        // and leaves "c}". An opening without a closing ends the scan and leaves the rest
        // unchanged.
        const qsizetype end = start < 0 ? -1 : out.indexOf(closing, start + opening.size());
        if (end < 0)
            return out;
        const auto replacement = replace(out.mid(start + opening.size(), end - start - opening.size()));
        if (!replacement)
            return std::nullopt;
        out.replace(start, end + 1 - start, *replacement);
        // Scanning resumes after the inserted text, so a replacement is never scanned again.
        from = start + replacement->size();
    }
}

} // namespace

std::optional<QString> ReplaceBraceTokens(const QString &text, const TokenReplacer &replace)
{
    return replaceSpans(text, QStringLiteral("{"), QLatin1Char('}'), Qt::CaseSensitive, replace);
}

QStringList BraceTokenNames(const QString &text)
{
    QStringList names;
    ReplaceBraceTokens(text, [&names](const QString &name) {
        names.append(name);
        return std::optional<QString>(QString());
    });
    return names;
}

std::optional<QString> ReplaceFunctionCalls(const QString &text, const QString &name,
                                            const TokenReplacer &replace)
{
    return replaceSpans(text, name, QLatin1Char(')'), Qt::CaseInsensitive, replace);
}

} // namespace vantix::devices

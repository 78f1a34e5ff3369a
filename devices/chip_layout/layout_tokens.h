#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The two kinds of markup in chip layout texts: "{name}" placeholders and
// value functions "name(argument)". Neither nests; a replacement is never
// scanned again.
namespace vantix::devices {

// Gives the replacement of a token or argument, or nothing to fail.
using TokenReplacer = std::function<std::optional<QString>(const QString &inside)>;

// Every "{...}" of text replaced by replace(the text between the braces).
std::optional<QString> ReplaceBraceTokens(const QString &text, const TokenReplacer &replace);
// The texts between the braces, in order.
QStringList BraceTokenNames(const QString &text);
// Every "name(argument)" (name ignoring case, the argument up to the next
// ")") replaced by replace(argument).
std::optional<QString> ReplaceFunctionCalls(const QString &text, const QString &name,
                                            const TokenReplacer &replace);

} // namespace vantix::devices

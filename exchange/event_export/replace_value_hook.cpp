/*
 * Keeps one installed asker in a function-local static and hands each question to it.
 */
#include "exchange/event_export/replace_value_hook.h"

namespace vantix::exchange {

namespace {

ReplaceValueAsker &asker()
{
    static ReplaceValueAsker installed;
    return installed;
}

} // namespace

void SetReplaceValueAsker(ReplaceValueAsker replacement)
{
    asker() = std::move(replacement);
}

bool AskReplaceValue(ReplaceValueQuestion &question)
{
    if (!asker())
        return false;
    // The asker answers a copy, so a Cancel leaves the caller's question as it was.
    ReplaceValueQuestion answer = question;
    if (!asker()(answer))
        return false;
    question = answer;
    return true;
}

} // namespace vantix::exchange

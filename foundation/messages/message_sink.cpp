/*
 * Holds one process-wide message handler and routes every ShowMessage through it. When no handler
 * is set, the message goes to standard error and gets CautiousAnswer. CollectedNotices and
 * ScriptedMessages each install their own handler on construction and restore the saved one on
 * destruction. They must therefore be destroyed in the reverse order of creation.
 */
#include "foundation/messages/message_sink.h"

#include <cstdio>

namespace vantix {

namespace {

MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

// Without a handler: written to standard error, the most cautious answer.
int AnswerUnhandledMessage(const MessageRequest &request)
{
    std::fprintf(stderr, "[%s] %s\n", qPrintable(request.title), qPrintable(request.text));
    return CautiousAnswer(request.flags);
}

} // namespace

int CautiousAnswer(int flags)
{
    // Only the low four bits, the button set, decide; e.g. flags 35 (question icon with
    // MbYesNoCancel) give IdCancel.
    switch (flags & 0x0F) {
    case MbOkCancel:
    case MbYesNoCancel:
        return IdCancel;
    case MbYesNo:
        return IdNo;
    default:
        return IdOk;
    }
}

int ShowMessage(const MessageRequest &request)
{
    if (const auto &h = handler())
        return h(request);
    return AnswerUnhandledMessage(request);
}

void SetMessageHandler(MessageHandler h)
{
    handler() = std::move(h);
}

CollectedNotices::CollectedNotices()
    : m_previous(handler())
{
    handler() = [this](const MessageRequest &request) {
        // An OK-alone box is collected whatever icon it carries.
        if (request.buttons() == MbOk) {
            m_texts << request.text;
            return int(IdOk);
        }
        // Questions go to the handler saved at construction, or to the standard-error fallback if
        // there was none.
        return m_previous ? m_previous(request) : AnswerUnhandledMessage(request);
    };
}

CollectedNotices::~CollectedNotices()
{
    handler() = std::move(m_previous);
}

ScriptedMessages::ScriptedMessages(std::vector<int> answers)
    : m_answers(std::move(answers))
    , m_previous(handler())
{
    handler() = [this](const MessageRequest &request) {
        m_shown.push_back(request);
        // Scripted answers are used in order; once they run out, each further message gets the
        // cautious answer but is still recorded.
        if (m_next < m_answers.size())
            return m_answers[m_next++];
        return CautiousAnswer(request.flags);
    };
}

ScriptedMessages::~ScriptedMessages()
{
    handler() = std::move(m_previous);
}

} // namespace vantix

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Every message box of the program goes through here, so that a headless
// run never blocks and tests can answer the questions.
namespace vantix {

// Icon flags and button sets as stored and passed around (added together).
enum MessageFlags : int {
    MbOk = 0,
    MbOkCancel = 1,
    MbYesNoCancel = 3,
    MbYesNo = 4,
    MbIconError = 16,
    MbIconQuestion = 32,
    MbIconWarning = 48,
    MbIconInformation = 64,
};

// Results.
enum MessageResult : int {
    IdOk = 1,
    IdCancel = 2,
    IdYes = 6,
    IdNo = 7,
};

struct MessageRequest
{
    QString title;
    QString text;
    int flags = 0;
    int buttons() const { return flags & 0x0F; }
    int icon() const { return flags & 0xF0; }
};

using MessageHandler = std::function<int(const MessageRequest &)>;

// Shows a message through the installed handler. Without one the message is
// written to standard error and the most cautious answer comes back (OK for
// a notice, Cancel or No for a question).
int ShowMessage(const MessageRequest &request);
void SetMessageHandler(MessageHandler handler);
int CautiousAnswer(int flags);

// For the life of the object, notices (boxes with OK alone) are kept as
// texts instead of shown, for a caller that tells them together at the
// end; questions still go to the handler before it.
class CollectedNotices
{
public:
    CollectedNotices();
    ~CollectedNotices();
    CollectedNotices(const CollectedNotices &) = delete;
    CollectedNotices &operator=(const CollectedNotices &) = delete;

    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
    MessageHandler m_previous;
};

// Records every message and answers from a script, for the life of the object.
class ScriptedMessages
{
public:
    explicit ScriptedMessages(std::vector<int> answers = {});
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages &) = delete;
    ScriptedMessages &operator=(const ScriptedMessages &) = delete;

    void answer(int result) { m_answers.push_back(result); }
    const std::vector<MessageRequest> &shown() const { return m_shown; }
    QString lastText() const { return m_shown.empty() ? QString() : m_shown.back().text; }

private:
    std::vector<int> m_answers;
    std::size_t m_next = 0;
    std::vector<MessageRequest> m_shown;
    MessageHandler m_previous;
};

} // namespace vantix

/*
 * Chooses how a reader's chunks become messages and does the cutting. feed strips the ignored
 * characters, then routes each chunk by form: passed straight through, cut as text, buffered for a
 * timer, or framed into tracks. Partial input is kept in m_buffer between calls. The timed form
 * also records when the last chunk arrived, and dueAt and expire use that time to decide when the
 * buffer is cut.
 */
#include "devices/card_reader/message_assembler.h"

#include "devices/serial/track_cutting.h"

#include "foundation/text/text_utils.h"

namespace vantix::devices {

namespace {

QString withoutChars(QString text, const QString &chars)
{
    for (const QChar c : chars)
        text.remove(c);
    return text;
}

} // namespace

MessageForm ReaderMessageForm(const IfcDefinition &d)
{
    // The first matching rule wins: the device name is checked before any type, and "Generic"
    // before the timer interval. So, for example, a "Mag" definition that has a timer interval is
    // Timed, not FlaggedTracks.
    if (d.isNamed("Skankod Mag"))
        return MessageForm::PositionalTracks;
    if (d.isType("Generic"))
        return MessageForm::AllTracks;
    if (d.timerInterval())
        return MessageForm::Timed;
    if (d.isType("Generic Mag") || d.isType("Mag"))
        return MessageForm::FlaggedTracks;
    if (d.isType("Bar"))
        return MessageForm::BarText;
    if (d.isType("EM"))
        return MessageForm::EmText;
    return MessageForm::EveryChunk;
}

MessageAssembler::MessageAssembler(const IfcDefinition &definition, MessageForm form, MessageRules rules)
    : m_definition(definition)
    , m_form(form)
    , m_rules(rules)
{
}

void MessageAssembler::clear()
{
    m_buffer.clear();
    m_lastChunk.reset();
}

QStringList MessageAssembler::feed(const QString &received, qint64 now)
{
    // Each ignored character is removed wherever it occurs in the chunk.
    const QString chunk = m_rules.removeIgnored ? withoutChars(received, m_definition.ignore) : received;
    switch (m_form) {
    case MessageForm::EveryChunk:
        return {chunk};
    case MessageForm::BarText:
    case MessageForm::EmText:
        return feedText(chunk);
    case MessageForm::Timed:
        // The timed form never completes a message here; only expire cuts it.
        m_buffer = AppendChunk(m_buffer, chunk, m_definition.start);
        m_lastChunk = now;
        return {};
    default:
        return feedFramed(chunk);
    }
}

QStringList MessageAssembler::feedFramed(const QString &chunk)
{
    m_buffer = AppendChunk(m_buffer, chunk, m_definition.start);
    // Nothing is returned until the stop marker is in the buffer.
    if (!HasMarker(m_buffer, m_definition.stop))
        return {};
    // This device's buffer lasts until its next start marker.
    if (m_form == MessageForm::PositionalTracks)
        return {JoinTracks(CutPositionalTracks(m_buffer, m_definition))};
    const Tracks tracks = CutMarkedTracks(m_buffer, m_definition, m_form == MessageForm::FlaggedTracks);
    m_buffer.clear();
    return {JoinTracks(tracks)};
}

QStringList MessageAssembler::feedText(const QString &chunk)
{
    const QString &start = m_definition.start;
    const QString &stop = m_definition.stop;
    const auto withoutStart = [&](const QString &text) {
        return m_rules.removeBarStart && !start.isEmpty() ? QString(text).remove(start) : text;
    };
    if (stop.isEmpty())
        return {withoutStart(chunk)};
    // The message is the text before the first stop marker. The whole buffer is then cleared, so
    // any text after that marker in the same chunk is dropped.
    m_buffer = withoutStart(AppendChunk(m_buffer, chunk, start));
    const qsizetype end = m_buffer.indexOf(stop);
    if (end < 0)
        return {};
    const QString text = m_buffer.left(end);
    m_buffer.clear();
    if (m_form == MessageForm::EmText)
        return {text + kTab + HexToDecimalText(text)};
    return {text};
}

std::optional<qint64> MessageAssembler::dueAt() const
{
    if (m_form != MessageForm::Timed || !m_lastChunk)
        return std::nullopt;
    // A definition without an interval gives a due time equal to the last chunk's time.
    return *m_lastChunk + m_definition.timerInterval().value_or(0);
}

std::optional<QString> MessageAssembler::expire(qint64 now)
{
    const auto due = dueAt();
    if (!due || now < *due)
        return std::nullopt;
    const QString message = CutTimedMessage(m_buffer, m_definition);
    // clear also forgets the last chunk's time, so dueAt gives nothing until the next chunk
    // arrives.
    clear();
    return message;
}

} // namespace vantix::devices

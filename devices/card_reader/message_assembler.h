#pragma once

#include "devices/serial/ifc_definition.h"

#include <QString>
#include <QStringList>

#include <optional>

// Turns the chunks a card reader sends into the texts handed to its data
// callback, by the definition's type: framed tracks, barcode and EM texts,
// timed messages, or every chunk as it arrives.
namespace vantix::devices {

enum class MessageForm {
    FlaggedTracks,    // "Generic Mag", "Mag": the tracks the device delivers
    AllTracks,        // "Generic": all three tracks
    PositionalTracks, // the device named "Skankod Mag"
    BarText,          // "Bar": the text before "Stop"
    EmText,           // "EM": the text and its hexadecimal value in decimal
    Timed,            // a "Timer:" stop: a message ends when the device pauses
    EveryChunk,       // any other type
};

// How a card reader of this definition cuts its messages.
MessageForm ReaderMessageForm(const IfcDefinition &definition);

struct MessageRules
{
    bool removeIgnored = true;  // drop the "Ignore" characters first
    bool removeBarStart = true; // a barcode text loses its "Start" markers
};

class MessageAssembler
{
public:
    MessageAssembler() = default;
    MessageAssembler(const IfcDefinition &definition, MessageForm form, MessageRules rules = {});

    MessageForm form() const { return m_form; }
    // Adds a chunk received at now (milliseconds of the wait clock) and
    // returns the messages it completes.
    QStringList feed(const QString &chunk, qint64 now);
    // Timed form: the message once its interval passed since the last
    // chunk; nothing before that or without a pending message.
    std::optional<QString> expire(qint64 now);
    // Timed form: when the pending message is due; nothing without one.
    std::optional<qint64> dueAt() const;
    const QString &buffer() const { return m_buffer; }
    void clear();

private:
    QStringList feedFramed(const QString &chunk);
    QStringList feedText(const QString &chunk);

    IfcDefinition m_definition;
    MessageForm m_form = MessageForm::EveryChunk;
    MessageRules m_rules;
    QString m_buffer;
    std::optional<qint64> m_lastChunk;
};

} // namespace vantix::devices

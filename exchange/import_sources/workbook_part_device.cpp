/*
 * Reads one .xlsx archive part through libzip as it inflates. Before the reader gets any bytes,
 * they are checked against three bounds: the part's own limit, a count shared by all parts of the
 * workbook, and the length of any XML run the reader would hold whole. readData passes its running
 * total to WorkbookInflation::inflated, which keeps the most each part has inflated. It then
 * passes the new bytes to MarkupRuns::scan, a state machine whose mode, run length and last two
 * bytes carry over between reads. The first bound crossed is kept as the refusal.
 */
#include "exchange/import_sources/workbook_part_device.h"

#include <algorithm>
#include <cstring>

namespace vantix::exchange {

namespace {

// m_last holds the two latest bytes, the older one in the high byte.
bool endsWith(quint16 last, char a, char b)
{
    return last == quint16((uchar(a) << 8) | uchar(b));
}

} // namespace

// Called for each byte after a "<" until the run's kind is known. m_opening grows to at most the
// length of "![CDATA[", because a longer opening cannot be a prefix of it and becomes a
// declaration.
void MarkupRuns::opened(char c)
{
    if (m_opening.isEmpty() && c != '!' && c != '?') {
        // A tag: the run goes on from its "<".
        m_mode = Mode::Markup;
        return;
    }
    m_opening += c;
    static const QByteArray comment = "!--";
    static const QByteArray cdata = "![CDATA[";
    if (m_opening.front() == '?') {
        m_mode = Mode::Instruction;
    } else if (m_opening.front() != '!') {
        // A tag: the run goes on from its "<".
        m_mode = Mode::Markup;
    } else if (m_opening == comment) {
        m_mode = Mode::Comment;
    } else if (m_opening == cdata) {
        m_mode = Mode::CData;
    } else if (!comment.startsWith(m_opening) && !cdata.startsWith(m_opening)) {
        m_mode = Mode::Declaration;
        // Brackets already in the opening count, so "![X" starts at depth 1 and needs a "]" before
        // a ">" ends it.
        m_depth = int(m_opening.count('[')) - int(m_opening.count(']'));
        m_quote = 0;
    }
    // The opening's bytes never reach m_last, and m_last is cleared, so the "--" of "<!--" cannot
    // close the comment at a ">" right after it.
    if (m_mode != Mode::Opening)
        m_last = 0;
}

bool MarkupRuns::scan(const char *data, qint64 size)
{
    qint64 i = 0;
    while (i < size) {
        if (m_mode == Mode::Markup) {
            const void *found = std::memchr(data + i, '<', std::size_t(size - i));
            const qint64 end = found ? static_cast<const char *>(found) - data : size;
            m_run += end - i;
            if (m_run > m_limit)
                return false;
            if (!found)
                return true;
            // The run counts from the "<" itself. A comment or CDATA run keeps counting through
            // the text after it, up to the next "<".
            m_run = 1;
            m_mode = Mode::Opening;
            m_opening.clear();
            i = end + 1;
            continue;
        }
        const char c = data[i++];
        if (++m_run > m_limit)
            return false;
        switch (m_mode) {
        case Mode::Markup:
            break;
        case Mode::Opening:
            opened(c);
            continue;
        case Mode::Comment:
            if (c == '>' && endsWith(m_last, '-', '-'))
                m_mode = Mode::Markup;
            break;
        case Mode::CData:
            if (c == '>' && endsWith(m_last, ']', ']'))
                m_mode = Mode::Markup;
            break;
        case Mode::Instruction:
            if (c == '>' && char(m_last & 0xFF) == '?')
                m_mode = Mode::Markup;
            break;
        case Mode::Declaration:
            if (m_quote) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '[') {
                ++m_depth;
            } else if (c == ']') {
                --m_depth;
            } else if (c == '>' && m_depth <= 0) {
                // A ">" inside quotes or inside an unclosed "[" does not end the declaration.
                m_mode = Mode::Markup;
            }
            break;
        }
        m_last = quint16((m_last << 8) | uchar(c));
    }
    return true;
}

// A 1 MB file may inflate to 100 MB in all. A 100 KB file gets the 32 MiB floor, and a negative
// size counts as 0.
WorkbookInflation::WorkbookInflation(qint64 fileBytes)
    : m_limit(std::max(kWorkbookInflationFloor, kWorkbookInflationRatio * std::max<qint64>(fileBytes, 0)))
{}

bool WorkbookInflation::take(qint64 bytes)
{
    m_taken += bytes;
    return m_taken <= m_limit;
}

// bytes is the total of the reading under way, so only what passes the part's earlier best is new.
// Take a part read to 5 MB and then read again: nothing counts until the second reading passes 5
// MB, and at 7 MB the count grows by 2 MB.
bool WorkbookInflation::inflated(zip_int64_t part, qint64 bytes)
{
    qint64 &counted = m_parts[part];
    if (bytes <= counted)
        return m_taken <= m_limit;
    const qint64 more = bytes - counted;
    counted = bytes;
    return take(more);
}

// If zip_fopen_index fails, the device is still opened but is Unreadable from the start.
WorkbookPartDevice::WorkbookPartDevice(zip_t *archive, zip_int64_t index, qint64 packedBytes,
                                       WorkbookInflation &workbook)
    : m_file(zip_fopen_index(archive, zip_uint64_t(index), 0))
    , m_index(index)
    , m_workbook(workbook)
    , m_limit(std::max(kPartInflationFloor, kPartInflationRatio * std::max<qint64>(packedBytes, 0)))
{
    if (!m_file)
        m_refusal = Refusal::Unreadable;
    // The reader asks for what it needs; a buffer of our own would copy each piece once more.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

WorkbookPartDevice::~WorkbookPartDevice()
{
    if (m_file)
        zip_fclose(m_file);
}

// After a refusal every read returns -1, so refusal() names the first bound crossed. A second
// device on the same index starts m_inflated at 0, and the workbook count absorbs the repeat.
qint64 WorkbookPartDevice::readData(char *data, qint64 maxSize)
{
    if (m_refusal != Refusal::None || !m_file)
        return -1;
    const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
    if (n < 0) {
        m_refusal = Refusal::Unreadable;
        return -1;
    }
    // What is really inflated counts, not the size the archive states.
    m_inflated += n;
    if (m_inflated > m_limit) {
        m_refusal = Refusal::TooLarge;
        return -1;
    }
    if (!m_workbook.inflated(m_index, m_inflated)) {
        m_refusal = Refusal::WorkbookTooLarge;
        return -1;
    }
    if (!m_runs.scan(data, n)) {
        m_refusal = Refusal::RunTooLong;
        return -1;
    }
    return n;
}

} // namespace vantix::exchange

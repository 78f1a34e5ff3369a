/*
 * Collects QIODevice writes in one buffer, allocated at the first small write, and passes them to
 * the descriptor with write(), retrying interrupted calls. After the first failed write every
 * later byte is dropped while writeData still reports it written, so the caller learns of the
 * failure only through failed() and error().
 */
#include "printing/printers/pdf_file_sink.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace vantix::printing {

PdfFileSink::PdfFileSink(int fd, qint64 bufferSize)
    : m_fd(fd)
    , m_capacity(qMax<qint64>(1, bufferSize))
    , m_failed(fd < 0)
    , m_error(fd < 0 ? EBADF : 0)
{
    // Unbuffered, so QIODevice keeps no second buffer in front of this one.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

PdfFileSink::~PdfFileSink() = default;

qint64 PdfFileSink::writeData(const char *data, qint64 length)
{
    if (m_failed)
        return length;
    // A piece that would overflow the buffer empties it first, keeping the bytes in order in the
    // file.
    if (m_used + length > m_capacity && !flushToFile())
        return length;
    // A piece larger than the buffer goes straight to the file.
    if (length >= m_capacity) {
        writeOut(data, length);
        return length;
    }
    if (!m_buffer)
        m_buffer = std::make_unique<char[]>(size_t(m_capacity));
    std::memcpy(m_buffer.get() + m_used, data, size_t(length));
    m_used += length;
    return length;
}

bool PdfFileSink::flushToFile()
{
    if (!m_failed && m_used > 0)
        writeOut(m_buffer.get(), m_used);
    m_used = 0;
    return !m_failed;
}

bool PdfFileSink::writeOut(const char *data, qint64 length)
{
    while (length > 0 && !m_failed) {
        const ssize_t n = ::write(m_fd, data, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 is counted a failure with ENOSPC.
        if (n <= 0) {
            m_failed = true;
            m_error = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        length -= n;
        m_written += n;
    }
    return !m_failed;
}

} // namespace vantix::printing

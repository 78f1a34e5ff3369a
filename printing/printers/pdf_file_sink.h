#pragma once

#include <QIODevice>

#include <memory>

// Where a PDF document goes while it is drawn: a file descriptor, written in
// large blocks from one buffer of fixed size. A thousand cards make a few
// hundred writes instead of tens of thousands, and the buffer's pages are
// touched once however long the document grows. A failed write is kept,
// not reported: what follows it is dropped, failed() tells the one who
// draws (a run of cards, a list or a label sheet draws no further page)
// and the one who finishes the document (it ends with one message).
namespace vantix::printing {

inline constexpr qint64 kPdfWriteBuffer = 4 * 1024 * 1024;

class PdfFileSink final : public QIODevice
{
public:
    // fd < 0: every write fails (the file could not be made).
    explicit PdfFileSink(int fd, qint64 bufferSize = kPdfWriteBuffer);
    ~PdfFileSink() override;

    bool isSequential() const override { return true; }
    // Writes out what the buffer holds; false when any write has failed.
    bool flushToFile();
    bool failed() const { return m_failed; }
    // errno of the failed write (ENOSPC for one that wrote nothing), 0
    // when none failed.
    int error() const { return m_error; }
    // The bytes written to the file so far (the buffer's not included).
    qint64 written() const { return m_written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool writeOut(const char *data, qint64 length);

    int m_fd;
    qint64 m_capacity;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_used = 0;
    qint64 m_written = 0;
    bool m_failed = false;
    int m_error = 0;
};

} // namespace vantix::printing

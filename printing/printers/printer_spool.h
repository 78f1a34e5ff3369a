#pragma once

#include "foundation/files/private_temporary_file.h"

#include <QString>

#include <memory>

class QPainter;
class QPrinter;

// A document on the current printer that reaches the printer's queue only
// when it is finished. Qt's CUPS engine cannot take back a begun document,
// so the pages go into a spool file of ours (the PDF the engine would have
// sent) and the whole file is queued at the end: a job that is aborted or
// fails on the way sends nothing. The file has no name in the temporary
// folder (the engine writes it through this process's descriptor), so that
// nothing of a card is left there, whatever ends the program.
namespace vantix::printing {

// The steps of a document's hand-over to its queue.
enum class HandOverStep {
    PrinterChosen,    // the printer chosen by name, no printer object made for it yet (job 0)
    DocumentEnded,    // the engine ended the document's file; no job yet (job 0)
    JobCreated,       // the queue holds the job, no document yet
    DocumentSent,     // every byte written, the document not yet ended
    DocumentFinished, // the scheduler answered the document's end, or broke off
};
// The seam of the hand-overs: a test installs one to change the file, stop
// the scheduler, take the queue away or cancel the job at a step. The
// program installs none, and a hand-over then steps into nothing.
class HandOverSeam
{
public:
    virtual ~HandOverSeam() = default;
    // At DocumentFinished, setting answerLost drops the scheduler's answer,
    // as a connection that breaks just after the scheduler took the document.
    virtual void at(HandOverStep step, int job, bool &answerLost) = 0;
};
// Installs the seam while the object lives; the one before comes back after.
class ScopedHandOverSeam
{
public:
    explicit ScopedHandOverSeam(HandOverSeam &seam);
    ~ScopedHandOverSeam();
    ScopedHandOverSeam(const ScopedHandOverSeam &) = delete;
    ScopedHandOverSeam &operator=(const ScopedHandOverSeam &) = delete;

private:
    HandOverSeam *m_previous = nullptr;
};

class SpooledPrinter
{
public:
    SpooledPrinter();
    // A document on a queue's printer the caller opened; open is not called.
    explicit SpooledPrinter(std::unique_ptr<QPrinter> printer);
    ~SpooledPrinter();
    SpooledPrinter(const SpooledPrinter &) = delete;
    SpooledPrinter &operator=(const SpooledPrinter &) = delete;

    // The current printer, the one chosen by its name; false after a
    // message when none is installed or the one chosen is not found.
    bool open();
    // A printer chosen by name that is not found (when the document is
    // made, or when its queue takes or holds the job) is the caller's to
    // ask about: open and finish then say nothing of it, and printerMissing
    // is true.
    void leaveMissingPrinterToCaller() { m_callerAsksMissing = true; }
    bool printerMissing() const { return m_missing; }
    // Valid after open; set its orientation before begin.
    QPrinter &printer() { return *m_printer; }
    // Begins the document in the spool file; false after a message (the
    // temporary folder's problem, or the printer's).
    bool begin(QPainter &painter);
    // Ends the painter and queues the document with the printer's medium,
    // orientation and sides; false after a message. Without it (the
    // painter ended, or not begun) nothing is queued. A document the
    // scheduler answered with an error, or did not answer, counts as
    // queued when the scheduler shows its job holding it whole (else the
    // job is cancelled); when it cannot be asked, the result is false and
    // the message says that the print may still come.
    bool finish(QPainter &painter);

private:
    // The document as the engine left it is whole: a write the temporary
    // folder had no room for leaves it cut short. readError: the errno of
    // a failed read of it, else 0.
    bool documentWhole(int &readError) const;
    // Why a document that is not whole is not sent: the temporary folder
    // when it is the cause, else that its end is not one the spool knows.
    QString unsentDocumentText();
    // Streams the document to the queue; false with the program's text.
    bool submit(QString &text);

    // True when the queue is missing and the caller asks about it.
    bool missingLeftToCaller(const QByteArray &queue);

    std::unique_ptr<QPrinter> m_printer;
    // The name the document is made for and sent to, as it was chosen.
    QString m_queue;
    PrivateTemporaryFile m_file;
    bool m_callerAsksMissing = false;
    bool m_missing = false;
};

} // namespace vantix::printing

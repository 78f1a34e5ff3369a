#include "printing/printers/printer_spool.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "printing/printers/printer_selection.h"

#include <QByteArray>
#include <QPainter>
#include <QPrinter>

#include <cups/cups.h>

#include <cctype>
#include <cerrno>
#include <initializer_list>
#include <utility>
#include <vector>

#include <unistd.h>

namespace vantix::printing {

namespace {

// Enough of the document's end to hold its cross-reference's offset.
constexpr qint64 kTailBytes = 1024;

QString FolderProblemText(const QString &problem)
{
    return TranslateText(QStringLiteral("The print could not be prepared: %1."),
                         QStringLiteral("Utskriften kunde inte förberedas: %1."))
        .arg(problem);
}

QString FinishFailureText(const QString &printer, const QString &answer)
{
    QString text = TranslateText(QStringLiteral("The printer %1 could not finish the document."),
                                 QStringLiteral("Skrivaren %1 kunde inte avsluta dokumentet."))
                       .arg(printer);
    if (!answer.isEmpty())
        text += QStringLiteral("\n") + answer;
    return text;
}

QString UnknownEndText(const QString &printer)
{
    return TranslateText(QStringLiteral("The document for the printer %1 does not end as the program expects, "
                                        "so it was not sent."),
                         QStringLiteral("Dokumentet till skrivaren %1 slutar inte som programmet väntar sig, "
                                        "så det skickades inte."))
        .arg(printer);
}

QString UnknownFateText(const QString &printer)
{
    return TranslateText(QStringLiteral("The printer %1 cannot be reached: the print service stopped answering "
                                        "once the document was sent, so it is not known whether it will be "
                                        "printed. Look in the printer's queue before printing it again."),
                         QStringLiteral("Skrivaren %1 kan inte nås: utskriftstjänsten slutade svara när "
                                        "dokumentet var skickat, så det går inte att veta om det skrivs ut. "
                                        "Se efter i skrivarens kö innan det skrivs ut igen."))
        .arg(printer);
}

// The queue's answer in the program's words where it has them; any other
// answer is added as the scheduler gave it.
QString RefusalText(const QString &printer, ipp_status_t status, const QString &answer)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return TranslateText(QStringLiteral("The printer %1 is not accepting jobs."),
                             QStringLiteral("Skrivaren %1 tar inte emot utskrifter."))
            .arg(printer);
    case IPP_STATUS_ERROR_NOT_FOUND:
        return TranslateText(QStringLiteral("The printer %1 does not exist."),
                             QStringLiteral("Skrivaren %1 finns inte."))
            .arg(printer);
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return SchedulerNotAnsweringText(printer);
    default:
        return FinishFailureText(printer, answer);
    }
}

HandOverSeam *&InstalledSeam()
{
    static HandOverSeam *seam = nullptr;
    return seam;
}

void WatchHandOver(HandOverStep step, int job, bool &answerLost)
{
    if (HandOverSeam *seam = InstalledSeam())
        seam->at(step, job, answerLost);
}

QByteArray SchedulerUri(const char *path, const QByteArray &name)
{
    char uri[HTTP_MAX_URI];
    // The scheduler's own name, "localhost" for a local socket (as libcups
    // names it then).
    const char *server = cupsServer();
    const char *host = !server || server[0] == '/' || server[0] == '\0' ? "localhost" : server;
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, host, ippPort(), "/%s/%s", path,
                     name.constData());
    return QByteArray(uri);
}

// The scheduler's answer to a request; nullptr when none came (the
// scheduler could not be reached, or broke off). cupsLastError() tells.
ipp_t *AskScheduler(ipp_t *request, const std::initializer_list<const char *> &wanted)
{
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    const std::vector<const char *> names(wanted);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(names.size()), nullptr,
                  names.data());
    return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
}

enum class QueueAnswer { Exists, Missing, Unreachable };

// Asked of the scheduler itself: libcups's lookup of a destination takes a
// scheduler that does not answer for a missing queue.
QueueAnswer AskQueue(const QByteArray &queue)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 SchedulerUri("printers", queue).constData());
    ipp_t *response = AskScheduler(request, {"printer-state"});
    if (!response)
        return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ? QueueAnswer::Unreachable
                                                                       : QueueAnswer::Exists;
    const bool missing = ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND;
    ippDelete(response);
    return missing ? QueueAnswer::Missing : QueueAnswer::Exists;
}

enum class JobDocument { Whole, NotWhole, Unknown };

// Whether the scheduler holds the job with its one document of the given
// size whole, and has not aborted or cancelled it.
JobDocument AskJobDocument(int job, qint64 bytes)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 SchedulerUri("jobs", QByteArray::number(job)).constData());
    ipp_t *response = AskScheduler(request, {"job-state", "job-k-octets", "number-of-documents"});
    if (!response)
        return JobDocument::Unknown;
    const ipp_status_t status = ippGetStatusCode(response);
    const auto integer = [response](const char *name) {
        ipp_attribute_t *attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
        return attribute ? ippGetInteger(attribute, 0) : -1;
    };
    const int state = integer("job-state");
    const bool whole = integer("number-of-documents") >= 1 && integer("job-k-octets") == (bytes + 1023) / 1024;
    ippDelete(response);
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return JobDocument::NotWhole;
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE)
        return JobDocument::Unknown;
    const bool live = state != IPP_JSTATE_CANCELED && state != IPP_JSTATE_ABORTED && state >= IPP_JSTATE_PENDING;
    return live && whole ? JobDocument::Whole : JobDocument::NotWhole;
}

// How a document's hand-over to its queue ended.
struct SentDocument
{
    bool queued = false;   // the scheduler said it took it
    bool allBytes = false; // every byte went, the end too
    bool brokeOff = false; // the scheduler's answer to the end never came
    int readError = 0;     // the spool file could not be read (errno)
    ipp_status_t status = IPP_STATUS_OK;
    QString answer;
};

SentDocument SendDocument(const PrivateTemporaryFile &file, const QByteArray &queue, const QByteArray &title,
                          int job, qint64 size, bool &answerLost)
{
    SentDocument sent;
    // The document goes as a stream from the descriptor, as libcups sends
    // a file of its own.
    http_status_t http =
        cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(), CUPS_FORMAT_AUTO, 1);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 offset = 0;
    while (http == HTTP_STATUS_CONTINUE && offset < size) {
        const qint64 chunk = qMin<qint64>(buffer.size(), size - offset);
        if (!file.readAt(offset, buffer.data(), chunk)) {
            sent.readError = errno;
            return sent;
        }
        http = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer.constData(), std::size_t(chunk));
        offset += chunk;
    }
    if (http != HTTP_STATUS_CONTINUE) {
        sent.status = cupsLastError();
        sent.answer = QString::fromLocal8Bit(cupsLastErrorString());
        return sent;
    }
    sent.allBytes = true;
    WatchHandOver(HandOverStep::DocumentSent, job, answerLost);
    // What cupsFinishDocument does, with the answer itself: it reports the
    // last error, which a connection that broke before the answer leaves
    // as it was (success).
    const QByteArray resource = "/printers/" + queue;
    ipp_t *response = cupsGetResponse(CUPS_HTTP_DEFAULT, resource.constData());
    const bool answered = response != nullptr;
    sent.status = answered ? ippGetStatusCode(response) : cupsLastError();
    sent.answer = QString::fromLocal8Bit(cupsLastErrorString());
    ippDelete(response);
    WatchHandOver(HandOverStep::DocumentFinished, job, answerLost);
    sent.brokeOff = answerLost || (!answered && sent.status <= IPP_STATUS_OK_EVENTS_COMPLETE);
    sent.queued = !sent.brokeOff && sent.status <= IPP_STATUS_OK_EVENTS_COMPLETE;
    return sent;
}

} // namespace

ScopedHandOverSeam::ScopedHandOverSeam(HandOverSeam &seam)
    : m_previous(std::exchange(InstalledSeam(), &seam))
{}

ScopedHandOverSeam::~ScopedHandOverSeam()
{
    InstalledSeam() = m_previous;
}

SpooledPrinter::SpooledPrinter() = default;

SpooledPrinter::SpooledPrinter(std::unique_ptr<QPrinter> printer)
    : m_printer(std::move(printer))
    , m_queue(m_printer ? m_printer->printerName() : QString())
{}

SpooledPrinter::~SpooledPrinter() = default;

bool SpooledPrinter::open()
{
    bool unused = false;
    WatchHandOver(HandOverStep::PrinterChosen, 0, unused);
    m_queue = GetCurrentPrinterName();
    m_printer = CreateCurrentPrinter();
    if (m_printer)
        return true;
    if (m_queue.isEmpty()) {
        ShowMessageBox(TranslateText("No printer is installed.", "Ingen skrivare är installerad."),
                       MbIconError, MbOk);
        return false;
    }
    m_missing = true;
    if (!m_callerAsksMissing)
        ShowMessageBox(PrinterNotFoundText(m_queue), MbIconError, MbOk);
    return false;
}

bool SpooledPrinter::missingLeftToCaller(const QByteArray &queue)
{
    m_missing = m_callerAsksMissing && AskQueue(queue) == QueueAnswer::Missing;
    return m_missing;
}

bool SpooledPrinter::begin(QPainter &painter)
{
    QString problem;
    if (!m_file.create(&problem)) {
        ShowMessageBox(FolderProblemText(problem), MbIconWarning, MbOk);
        return false;
    }
    // A name not ending ".pdf" keeps Qt's CUPS engine, which then writes
    // its document here instead of queuing it.
    m_printer->setOutputFileName(m_file.path());
    if (m_printer->outputFormat() == QPrinter::NativeFormat && painter.begin(m_printer.get()))
        return true;
    ShowMessageBox(PrinterStartFailureText(), MbIconWarning, MbOk);
    return false;
}

bool SpooledPrinter::finish(QPainter &painter)
{
    QString text;
    if (!painter.end()) {
        text = FinishFailureText(m_queue, QString());
    } else {
        bool unused = false;
        WatchHandOver(HandOverStep::DocumentEnded, 0, unused);
        int readError = 0;
        if (!documentWhole(readError))
            text = readError != 0 ? FolderProblemText(TemporaryFolderProblem(readError)) : unsentDocumentText();
        else if (submit(text))
            return true;
    }
    if (!m_missing)
        ShowMessageBox(text, MbIconWarning, MbOk);
    return false;
}

QString SpooledPrinter::unsentDocumentText()
{
    // A write the folder had no room for (or could not take) cut the
    // document short: then the folder cannot take a block at its end
    // either. The block is taken off again at once; the file is never sent.
    const qint64 size = m_file.size();
    if (size < 0)
        return FolderProblemText(TemporaryFolderProblem(EBADF));
    const QByteArray block(4096, '\0');
    ssize_t written = -1;
    do {
        written = ::pwrite(m_file.descriptor(), block.constData(), std::size_t(block.size()), off_t(size));
    } while (written < 0 && errno == EINTR);
    const int why = written < 0 ? errno : written < block.size() ? ENOSPC : 0;
    if (::ftruncate(m_file.descriptor(), off_t(size)) != 0 && why == 0)
        return FolderProblemText(TemporaryFolderProblem(errno));
    if (why != 0)
        return FolderProblemText(TemporaryFolderProblem(why));
    return UnknownEndText(m_queue);
}

bool SpooledPrinter::documentWhole(int &readError) const
{
    // The engine ends its document with "startxref", the offset of its
    // cross-reference table and "%%EOF": a document cut short lacks the
    // end, one that lost a block in between has no table at the offset.
    readError = 0;
    const qint64 size = m_file.size();
    if (size <= 0)
        return false;
    const qint64 tailSize = qMin(size, kTailBytes);
    QByteArray tail(tailSize, Qt::Uninitialized);
    if (!m_file.readAt(size - tailSize, tail.data(), tailSize)) {
        readError = errno;
        return false;
    }
    while (!tail.isEmpty() && std::isspace(static_cast<unsigned char>(tail.back())))
        tail.chop(1);
    const qsizetype mark = tail.lastIndexOf("startxref");
    if (!tail.endsWith("%%EOF") || mark < 0)
        return false;
    bool number = false;
    const qsizetype digits = mark + qsizetype(sizeof "startxref") - 1;
    const qint64 table = tail.mid(digits, tail.size() - 5 - digits).trimmed().toLongLong(&number);
    char word[4] = {};
    if (!number || table < 0 || table + 4 > size - tailSize + mark)
        return false;
    if (!m_file.readAt(table, word, 4)) {
        readError = errno;
        return false;
    }
    return QByteArray(word, 4) == "xref";
}

bool SpooledPrinter::submit(QString &text)
{
    // The options Qt's CUPS engine gives a job of its own.
    std::vector<std::pair<QByteArray, QByteArray>> options;
    const QPageLayout layout = m_printer->pageLayout();
    options.emplace_back("media", layout.pageSize().key().toLocal8Bit());
    switch (m_printer->duplex()) {
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                                    : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    default:
        options.emplace_back("sides", "one-sided");
        break;
    }
    if (layout.orientation() == QPageLayout::Landscape)
        options.emplace_back("landscape", "");
    std::vector<cups_option_t> cupsOptions;
    for (auto &[name, value] : options)
        cupsOptions.push_back({name.data(), value.data()});

    // A name may carry an instance ("queue/instance"); the document goes to
    // the queue chosen, whatever the printer object came to name.
    const QString &printer = m_queue;
    const QByteArray queue = printer.section('/', 0, 0).toLocal8Bit();
    const QByteArray title = m_printer->docName().toLocal8Bit();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(),
                                  int(cupsOptions.size()), cupsOptions.data());
    if (job == 0) {
        ipp_status_t status = cupsLastError();
        const QString answer = QString::fromLocal8Bit(cupsLastErrorString());
        // libcups tells a destination it could not find, and a scheduler
        // it could not reach, as an error of its own: the scheduler says
        // which.
        if (status == IPP_STATUS_ERROR_INTERNAL) {
            const QueueAnswer queueAnswer = AskQueue(queue);
            if (queueAnswer == QueueAnswer::Missing)
                status = IPP_STATUS_ERROR_NOT_FOUND;
            else if (queueAnswer == QueueAnswer::Unreachable)
                status = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        }
        if (status == IPP_STATUS_ERROR_NOT_FOUND && missingLeftToCaller(queue))
            return false;
        text = RefusalText(printer, status, answer);
        return false;
    }
    bool answerLost = false;
    WatchHandOver(HandOverStep::JobCreated, job, answerLost);
    const qint64 size = m_file.size();
    const SentDocument sent = SendDocument(m_file, queue, title, job, size, answerLost);
    if (sent.queued)
        return true;
    // The scheduler may hold the whole document though its answer was an
    // error or never came: a fast printer may have printed it already.
    if (sent.allBytes) {
        switch (AskJobDocument(job, size)) {
        case JobDocument::Whole:
            return true;
        case JobDocument::Unknown:
            // Nothing to cancel through a scheduler that does not answer.
            text = UnknownFateText(printer);
            return false;
        case JobDocument::NotWhole:
            break;
        }
    }
    if (sent.readError != 0)
        text = FolderProblemText(TemporaryFolderProblem(sent.readError));
    else if (sent.brokeOff)
        text = FinishFailureText(printer, QString());
    else
        text = RefusalText(printer, sent.status, sent.answer);
    // A queue that went away under its job is the caller's to ask about.
    if (sent.readError == 0)
        missingLeftToCaller(queue);
    // Nothing of a job that did not arrive whole is printed.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
    return false;
}

} // namespace vantix::printing

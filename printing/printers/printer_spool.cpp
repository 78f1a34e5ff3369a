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
#include <vector>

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
    default:
        return FinishFailureText(printer, answer);
    }
}

} // namespace

SpooledPrinter::SpooledPrinter() = default;

SpooledPrinter::SpooledPrinter(std::unique_ptr<QPrinter> printer)
    : m_printer(std::move(printer))
{}

SpooledPrinter::~SpooledPrinter() = default;

bool SpooledPrinter::open()
{
    m_printer = CreateCurrentPrinter();
    if (m_printer)
        return true;
    ShowMessageBox(TranslateText("No printer is installed.", "Ingen skrivare är installerad."), MbIconError,
                   MbOk);
    return false;
}

bool SpooledPrinter::begin(QPainter &painter)
{
    QString problem;
    if (!m_file.create(&problem)) {
        ShowMessageBox(FolderProblemText(problem), MbIconError, MbOk);
        return false;
    }
    // A name not ending ".pdf" keeps Qt's CUPS engine, which then writes
    // its document here instead of queuing it.
    m_printer->setOutputFileName(m_file.path());
    if (m_printer->outputFormat() == QPrinter::NativeFormat && painter.begin(m_printer.get()))
        return true;
    ShowMessageBox(PrinterStartFailureText(), MbIconError, MbOk);
    return false;
}

bool SpooledPrinter::finish(QPainter &painter)
{
    QString text;
    if (!painter.end()) {
        text = FinishFailureText(m_printer->printerName(), QString());
    } else if (!documentWhole()) {
        text = FolderProblemText(TemporaryFolderProblem(ENOSPC));
    } else if (submit(text)) {
        return true;
    }
    ShowMessageBox(text, MbIconError, MbOk);
    return false;
}

bool SpooledPrinter::documentWhole() const
{
    // The engine ends its document with "startxref", the offset of its
    // cross-reference table and "%%EOF": a document cut short lacks the
    // end, one that lost a block in between has no table at the offset.
    const qint64 size = m_file.size();
    if (size <= 0)
        return false;
    const qint64 tailSize = qMin(size, kTailBytes);
    QByteArray tail(tailSize, Qt::Uninitialized);
    if (!m_file.readAt(size - tailSize, tail.data(), tailSize))
        return false;
    while (!tail.isEmpty() && std::isspace(static_cast<unsigned char>(tail.back())))
        tail.chop(1);
    const qsizetype mark = tail.lastIndexOf("startxref");
    if (!tail.endsWith("%%EOF") || mark < 0)
        return false;
    bool number = false;
    const qsizetype digits = mark + qsizetype(sizeof "startxref") - 1;
    const qint64 table = tail.mid(digits, tail.size() - 5 - digits).trimmed().toLongLong(&number);
    char word[4] = {};
    return number && table >= 0 && table + 4 <= size - tailSize + mark && m_file.readAt(table, word, 4) &&
           QByteArray(word, 4) == "xref";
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

    // A name may carry an instance ("queue/instance"); the document goes to the queue.
    const QString printer = m_printer->printerName();
    const QByteArray queue = printer.section('/', 0, 0).toLocal8Bit();
    const QByteArray title = m_printer->docName().toLocal8Bit();
    const auto refused = [&] {
        text = RefusalText(printer, cupsLastError(), QString::fromLocal8Bit(cupsLastErrorString()));
        return false;
    };
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(),
                                  int(cupsOptions.size()), cupsOptions.data());
    if (job == 0) {
        // libcups tells a destination it could not find as an error of its
        // own; its lookup says the queue is not found.
        if (cupsLastError() == IPP_STATUS_ERROR_INTERNAL) {
            const QString answer = QString::fromLocal8Bit(cupsLastErrorString());
            cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
            const bool notFound = !dest && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
            cupsFreeDests(dest ? 1 : 0, dest);
            text = RefusalText(printer, notFound ? IPP_STATUS_ERROR_NOT_FOUND : IPP_STATUS_ERROR_INTERNAL,
                               answer);
            return false;
        }
        return refused();
    }

    // The document goes as a stream from the descriptor, as libcups sends
    // a file of its own.
    http_status_t sent =
        cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(), CUPS_FORMAT_AUTO, 1);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    const qint64 size = m_file.size();
    int readError = 0;
    for (qint64 offset = 0; sent == HTTP_STATUS_CONTINUE && offset < size;) {
        const qint64 chunk = qMin<qint64>(buffer.size(), size - offset);
        if (!m_file.readAt(offset, buffer.data(), chunk)) {
            readError = errno;
            break;
        }
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer.constData(), std::size_t(chunk));
        offset += chunk;
    }
    const ipp_status_t finished = sent == HTTP_STATUS_CONTINUE
                                      ? cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData())
                                      : IPP_STATUS_ERROR_INTERNAL;
    if (readError == 0 && finished <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return true;
    if (readError == 0)
        refused();
    else
        text = FolderProblemText(TemporaryFolderProblem(readError));
    // Nothing of a job that did not arrive whole is printed.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
    return false;
}

} // namespace vantix::printing

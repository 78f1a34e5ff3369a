#include "printing/printers/printer_spool.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "printing/printers/printer_selection.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>

#include <cups/cups.h>

#include <vector>

namespace vantix::printing {

SpooledPrinter::SpooledPrinter()
    // Not ".pdf": that name would switch the printer to Qt's plain PDF
    // engine; any other keeps the CUPS engine, which then writes here.
    : m_file(QDir::temp().filePath(QStringLiteral("vantix-XXXXXX.spool")))
{}

SpooledPrinter::SpooledPrinter(std::unique_ptr<QPrinter> printer)
    : SpooledPrinter()
{
    m_printer = std::move(printer);
}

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
    if (m_file.open()) {
        m_file.close();
        m_printer->setOutputFileName(m_file.fileName());
        if (m_printer->outputFormat() == QPrinter::NativeFormat && painter.begin(m_printer.get()))
            return true;
    }
    ShowMessageBox(PrinterStartFailureText(), MbIconError, MbOk);
    return false;
}

bool SpooledPrinter::finish(QPainter &painter)
{
    QString error;
    if (painter.end() && submit(error))
        return true;
    QString text = TranslateText("The printer %1 could not finish the document.",
                                 "Skrivaren %1 kunde inte avsluta dokumentet.")
                       .arg(m_printer->printerName());
    if (!error.isEmpty())
        text += QStringLiteral("\n") + error;
    ShowMessageBox(text, MbIconError, MbOk);
    return false;
}

bool SpooledPrinter::submit(QString &error)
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

    // A name may carry an instance ("queue/instance"); the file goes to the queue.
    const QByteArray queue = m_printer->printerName().section('/', 0, 0).toLocal8Bit();
    const QByteArray file = QFile::encodeName(m_file.fileName());
    const int jobId =
        cupsPrintFile(queue.constData(), file.constData(), m_printer->docName().toLocal8Bit().constData(),
                      int(cupsOptions.size()), cupsOptions.data());
    if (jobId == 0) {
        error = QString::fromLocal8Bit(cupsLastErrorString());
        return false;
    }
    return true;
}

} // namespace vantix::printing

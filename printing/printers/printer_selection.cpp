/*
 * Answers which printer the program prints on, using CUPS queues through Qt plus the program's own
 * PDF entry. The engine's state holds two names. The selected name is what was last asked for. The
 * current name is set only when a listed printer matched, and it is kept even after that queue is
 * gone. Printer objects are made from the current name and refused when Qt cannot find that exact
 * queue. The message helpers ask the scheduler directly whether it answers, to tell a missing
 * queue from a silent service.
 */
#include "printing/printers/printer_selection.h"

#include "foundation/language/language.h"
#include "foundation/text/text_case.h"
#include "foundation/text/property_string.h"
#include "printing/printers/pdf_output.h"
#include "printing/engine/print_engine.h"

#include <QPrinterInfo>

#include <cups/cups.h>

namespace vantix::printing {

bool IsPdfPrinterName(const QString &name)
{
    return name.compare(QLatin1String(kPdfPrinterName), Qt::CaseInsensitive) == 0;
}

QStringList InstalledPrinterNames()
{
    // The list always ends up with at least one entry: the PDF name is appended unless a queue
    // already has that name, in any case.
    QStringList names = QPrinterInfo::availablePrinterNames();
    bool queueNamedPdf = false;
    for (const QString &name : names)
        queueNamedPdf = queueNamedPdf || IsPdfPrinterName(name);
    if (!queueNamedPdf)
        names << QLatin1String(kPdfPrinterName);
    return names;
}

QString SelectedPrinterName()
{
    return Engine().selectedPrinterName;
}

bool SelectPrinterByName(const QString &name)
{
    PrintEngine &engine = Engine();
    // The asked-for name is stored even when no printer matches. An empty name clears the current
    // printer so that GetCurrentPrinterName falls back to the system default.
    engine.selectedPrinterName = name;
    if (name.isEmpty()) {
        engine.currentPrinterName.clear();
        return true;
    }
    for (const QString &listed : InstalledPrinterNames()) {
        if (listed.compare(name, Qt::CaseInsensitive) == 0) {
            // The listed spelling replaces the caller's, so "pdf" is stored as "PDF".
            engine.selectedPrinterName = listed;
            engine.currentPrinterName = listed;
            RefreshPrinterDeviceMode();
            return true;
        }
    }
    return false;
}

bool PrinterInstalled(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QString &listed : InstalledPrinterNames())
        if (listed.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString GetCurrentPrinterName()
{
    // A chosen printer that has gone since stays the current one, so that a
    // job on it fails rather than going to whichever printer is listed now.
    const QString &chosen = Engine().currentPrinterName;
    if (!chosen.isEmpty())
        return chosen;
    const QString system = QPrinterInfo::defaultPrinterName();
    // Because the installed list is never empty, this fallback gives the first queue or the PDF
    // entry.
    return system.isEmpty() ? InstalledPrinterNames().value(0) : system;
}

QString OfferedPrinterFor(const QStringList &notThese)
{
    const auto other = [&notThese](const QString &name) {
        return !name.isEmpty() && !notThese.contains(name, Qt::CaseInsensitive);
    };
    const QString system = QPrinterInfo::defaultPrinterName();
    // The default queue is checked against the installed list before it is offered; the result is
    // empty only when every listed name is excluded.
    if (other(system) && PrinterInstalled(system))
        return system;
    for (const QString &listed : InstalledPrinterNames())
        if (other(listed))
            return listed;
    return {};
}

bool PrinterIsPdf(const QString &name)
{
    // A real queue named "PDF" makes Qt's lookup non-null, and then that queue is used instead of
    // the PDF writer.
    return IsPdfPrinterName(name) && QPrinterInfo::printerInfo(name).isNull();
}

bool CurrentPrinterIsPdf()
{
    return PrinterIsPdf(GetCurrentPrinterName());
}

bool PdfPrinterChosen()
{
    // A selected name of "PDF" counts even when it matched nothing, or when a queue of that name
    // is current.
    return IsPdfPrinterName(SelectedPrinterName()) || CurrentPrinterIsPdf();
}

QString PrinterStartFailureText()
{
    return TranslateText("The printer %1 could not start the document.", "Skrivaren %1 kunde inte starta dokumentet.")
        .arg(GetCurrentPrinterName());
}

bool PrintSchedulerAnswers()
{
    // A local scheduler's socket answers at once; a remote one may take a
    // while to refuse.
    constexpr int kConnectMilliseconds = 3000;
    // This is a blocking connect with a 3000 ms timeout; the connection is closed at once, since
    // only reachability is tested.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectMilliseconds, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

QString SchedulerNotAnsweringText(const QString &printer)
{
    return TranslateText(
               QStringLiteral("The print service (CUPS) does not answer, so the printer %1 cannot be reached."),
               QStringLiteral("Utskriftstjänsten (CUPS) svarar inte, så skrivaren %1 kan inte nås."))
        .arg(printer);
}

QString PrinterNotFoundText(const QString &printer)
{
    // Each call asks the scheduler, so it can wait up to the connect timeout.
    return PrintSchedulerAnswers() ? QStringLiteral("Skrivaren %1 finns inte.").arg(printer)
                                   : SchedulerNotAnsweringText(printer);
}

void RefreshPrinterDeviceMode() {}

void FillPrinterNames(QStringList &names)
{
    names = InstalledPrinterNames();
}

QString GetPrinterManufacturer(const QString &name)
{
    QString queue = name;
    // A name starting with two backslashes loses them before the CUPS lookup.
    if (queue.startsWith(QLatin1String("\\\\")))
        queue = queue.mid(2);
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
    return info.isNull() ? QString() : info.makeAndModel();
}

void ListNetworkPrinters()
{
    Engine().networkPrinterList.clear();
}

bool IsNetworkPrinter(const QString &name)
{
    if (name.startsWith(QLatin1String("\\\\")))
        return true;
    // The network list is tab-separated; a name matches when it starts with any entry, ignoring
    // case.
    const QStringList entries = Engine().networkPrinterList.split('\t', Qt::SkipEmptyParts);
    for (const QString &entry : entries)
        if (name.startsWith(entry, Qt::CaseInsensitive))
            return true;
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    return !info.isNull() && info.isRemote();
}

std::unique_ptr<QPrinter> CreateCurrentPrinter()
{
    return CreatePrinterNamed(GetCurrentPrinterName());
}

std::unique_ptr<QPrinter> CreatePrinterNamed(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    if (PrinterIsPdf(name)) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(GetPropValue(QStringLiteral("Filename"), PdfSettings()));
        return printer;
    }
    // Made for the printer chosen by its name or for none: Qt makes a
    // printer object of a queue it no longer knows the default printer.
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setPrinterName(info.printerName());
    // Qt may return a printer object for a different queue than the one asked for; that object is
    // dropped so a job never goes elsewhere. The comparison ignores case.
    if (printer->printerName().compare(name, Qt::CaseInsensitive) != 0)
        return nullptr;
    // The queue's own default medium (a card), not the locale's paper.
    if (info.defaultPageSize().isValid())
        printer->setPageSize(info.defaultPageSize());
    return printer;
}

} // namespace vantix::printing

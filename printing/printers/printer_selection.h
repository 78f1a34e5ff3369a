#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>

#include <memory>

// The system's printers (CUPS queues through Qt): the selected printer of
// the engine, the printer list and what a queue tells about itself.
namespace vantix::printing {

// The program's own PDF printer, listed with the installed printers as the
// platform the print buttons were made for lists its built-in one: a job
// on it writes a PDF file (named by PdfSettings "Filename", else asked
// for). A queue of the same name, when one exists, stands in its place.
inline constexpr char kPdfPrinterName[] = "PDF";
bool IsPdfPrinterName(const QString &name);
// The installed printers: the system's queues, then the PDF printer.
QStringList InstalledPrinterNames();

// The name last selected (as listed when found).
QString SelectedPrinterName();
// True when the printer is current afterwards; "" selects the default
// printer; an unknown name leaves the current printer unchanged.
bool SelectPrinterByName(const QString &name);
// True when the printer is installed now (names compared without case).
bool PrinterInstalled(const QString &name);
// The printer last selected by name, also when it has gone since; without
// one, the system's default queue, else the first installed printer.
QString GetCurrentPrinterName();
// The printer offered in place of one not found: the system's default
// printer, else the first installed; never one of notThese (the missing
// one, and any the caller would not offer).
QString OfferedPrinterFor(const QStringList &notThese);
// True when the current printer is the program's PDF printer.
bool CurrentPrinterIsPdf();
// True when the printer of that name is the program's PDF printer (no queue
// of that name stands in its place).
bool PrinterIsPdf(const QString &name);
// True when a list or label job on the printer writes a PDF file instead:
// the program's PDF printer is current, or the printer selected is named
// "PDF" (a queue of that name included).
bool PdfPrinterChosen();
// The message of a print job that could not start its document on the
// current printer, naming it as it is listed (a PDF-format printer object
// has no name of its own). A job without a current printer stops before,
// with "Ingen skrivare är installerad.".
QString PrinterStartFailureText();
// True when the print scheduler (CUPS) takes a connection. A printer not
// found while it does not is no missing queue: nothing can be printed on
// any of its queues, so there is no other printer to offer.
bool PrintSchedulerAnswers();
// The message for a printer that could not be reached for that cause.
QString SchedulerNotAnsweringText(const QString &printer);
// The message for a printer not found by its name: the scheduler's
// silence when that is the cause.
QString PrinterNotFoundText(const QString &printer);
// Nothing to re-read on CUPS: every job opens the queue anew.
void RefreshPrinterDeviceMode();
void FillPrinterNames(QStringList &names);
// The queue's make and model as CUPS reports it, "" when none.
QString GetPrinterManufacturer(const QString &name);
void ListNetworkPrinters();
// A name beginning with "\\" or an entry of the network list, or a remote CUPS queue.
bool IsNetworkPrinter(const QString &name);

// A printer object for the current printer at its own resolution; for the
// PDF printer a PDF writer to the "Filename" of the PDF settings. None when
// no printer is installed, or when the one chosen by name is no longer
// known (never another printer in its place).
std::unique_ptr<QPrinter> CreateCurrentPrinter();
// The same for the printer of that name (none for "").
std::unique_ptr<QPrinter> CreatePrinterNamed(const QString &name);

} // namespace vantix::printing

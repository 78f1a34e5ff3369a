#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>

#include <memory>

// The system's printers (CUPS queues through Qt): the selected printer of
// the engine, the printer list and what a queue tells about itself.
namespace vantix::printing {

// The name last selected (as listed when found).
QString SelectedPrinterName();
// True when the printer is current afterwards; "" selects the default
// printer; an unknown name leaves the current printer unchanged.
bool SelectPrinterByName(const QString &name);
// "" when there is no printer.
QString GetCurrentPrinterName();
// Nothing to re-read on CUPS: every job opens the queue anew.
void RefreshPrinterDeviceMode();
void FillPrinterNames(QStringList &names);
// The queue's make and model as CUPS reports it, "" when none.
QString GetPrinterManufacturer(const QString &name);
void ListNetworkPrinters();
// A name beginning with "\\" or an entry of the network list, or a remote CUPS queue.
bool IsNetworkPrinter(const QString &name);

// A printer object for the current printer at its own resolution.
std::unique_ptr<QPrinter> CreateCurrentPrinter();

} // namespace vantix::printing

#pragma once

#include <QImage>
#include <QString>

namespace vantix::database {
class RowBuffer;
}

// The single-card print job: one record printed or previewed through one
// print button, its chip read (and encoded) in the card printer, the print
// written back into the record, then the copy printer's card.
namespace vantix::printing {

// What the job reads of the project; the main window sets it.
struct CardPrintOptions
{
    bool checkIfReady = true; // ask about missing photo and signature
    QString programFolder;    // where "printercaps.txt" goes; "" the program's
};
CardPrintOptions &CardPrintSettings();

// Why a card's job stops a run: its next card would fare the same. Each
// is told (or asked) once, by the job.
enum class RunStop {
    None,
    NoDocument,       // a printer took no document (its queue refused it, or the spool could not hold it)
    PrinterDeclined,  // a printer could not be found and the user would not print on another
    PrinterMissing,   // the printer chosen instead of a missing one cannot be found either
    NoOtherPrinter,   // a printer could not be found and none is left to offer but the copy printer
    HttpPrinter,      // the printer takes cards over HTTP, which nothing here serves
    SchedulerSilent,  // the print scheduler does not answer
    ChipUnread,       // the chip station of a Fargo printer could not read the card
    LayoutUnloadable, // the card's (or its copy's) layout front could not be loaded
    SideRefused,      // a back or page layout cannot be loaded and the user would not print without it
    OffPage,          // the button's offsets put the card off its page
    NotRecorded,      // the print could not be recorded
};

struct CardPrintResult
{
    // Printed or previewed: the caller raises the print event on it.
    bool printed = false;
    // Printed, but the chip number, the print date or the status could not
    // be written into the record (the user has been told).
    bool notRecorded = false;
    // The button has a copy printer and its card was not printed (told).
    bool copyFailed = false;
    // Drawn on the open PDF run's document: the card is printed only once
    // that file is written, so its print date and status wait (the chip's
    // number, which the chip holds, is written at once). The one who ends
    // the run records it then with RunPrintRecords (card_print_run.h).
    bool waitsForRun = false;
    // With waitsForRun: the button changes the status 2 -> 1.
    bool changeStatus = false;
    // A run stops here, and why. Without printed nothing of the card is
    // printed or recorded; with it, the card is, and its copy or its record
    // is not.
    RunStop stop = RunStop::None;
    bool stopsRun() const { return stop != RunStop::None; }
};

// printMode 1 preview, 11 preview of the back, 2 print; copyMode 0 the
// card then the copy, 1 the card only, 2 the copy only. The record is the
// card's row in the card table, open; it is edited and posted for the
// chip number, "Printed" and "Status".
CardPrintResult RunCardPrintJob(int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                                const QImage &signature, const QImage &photo);
// True when the card was printed or previewed.
bool PrintCardRecord(int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                     const QImage &signature, const QImage &photo);

} // namespace vantix::printing

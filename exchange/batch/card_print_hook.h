#pragma once

#include "printing/card_printing/card_record_job.h"

#include <QImage>

#include <functional>

// The single-card print job (print one record through a print button),
// reached through a hook that app/ installs at start with the printing
// subsystem's job. While nothing is installed printing is not available:
// the batch print says so and prints nothing.
namespace vantix::exchange {

inline constexpr int kPrintModePrint = 2;
// The card on the main printer, then on the button's copy printer.
inline constexpr int kCopyModeCardThenCopy = 0;

// (print mode, print button index, the card's row, copy mode, signature,
// photo) -> what the job did: printed or not and, on a PDF run's document,
// whether the card waits for the run's file. The job writes what it
// records of the print (Printed, Status) into the card's row itself, unless
// the card waits, and reports its own problems to the user.
using CardRecordPrinter =
    std::function<printing::CardPrintResult(int printMode, int buttonIndex, database::RowBuffer &record,
                                            int copyMode, const QImage &signature, const QImage &photo)>;

void SetCardRecordPrinter(CardRecordPrinter printer);
bool CardRecordPrinterInstalled();
// Nothing printed without an installed job.
printing::CardPrintResult PrintCardRecord(int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                                          const QImage &signature, const QImage &photo);

} // namespace vantix::exchange

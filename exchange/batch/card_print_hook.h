#pragma once

#include <QImage>

#include <functional>

namespace vantix::database {
class RowBuffer;
}

// The single-card print job (print one record through a print button),
// reached through a hook that app/ installs at start with the printing
// subsystem's job. While nothing is installed printing is not available:
// the batch print says so and prints nothing.
namespace vantix::exchange {

inline constexpr int kPrintModePrint = 2;
// The card on the main printer, then on the button's copy printer.
inline constexpr int kCopyModeCardThenCopy = 0;

// (print mode, print button index, the card's row, copy mode, signature,
// photo) -> true when the card was printed. The job writes what it records
// of the print (Printed, Status) into the card's row itself and reports
// its own problems to the user.
using CardRecordPrinter = std::function<bool(int printMode, int buttonIndex, database::RowBuffer &record,
                                             int copyMode, const QImage &signature, const QImage &photo)>;

void SetCardRecordPrinter(CardRecordPrinter printer);
bool CardRecordPrinterInstalled();
// False without an installed job.
bool PrintCardRecord(int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                     const QImage &signature, const QImage &photo);

} // namespace vantix::exchange

#pragma once

#include <QString>

namespace vantix::database {
class DbConnection;
class RowBuffer;
} // namespace vantix::database

// The card's values for the print engine and what a print writes back into
// the card's row.
namespace vantix::printing {

// Empties the field and memo tables and fills the field table from the
// record: its editable fields, the delivery address completed from the
// postal address when all of it is empty, then the built-in names
// (customer details, dates, notes, user), which win over record fields of
// the same name.
void FillFieldTable(const database::RowBuffer &record);

// Status 2 (ready for production) becomes 1 through a query of its own;
// other values stay. True when posted; false without a row or on error.
bool SetCardStatusProduced(database::DbConnection &connection, qint64 cardId);

// Why the last write-back into the record's row failed, as the user is told
// it (the lock wait's or the lost connection's text where they were the cause).
QString WriteBackFailureReason(const database::RowBuffer &record);

// What writing a print back into the row did.
struct PrintWriteBack
{
    bool chipIdFailed = false;
    bool printedDateFailed = false;
    bool statusFailed = false;
    QString error; // why the first failure happened, as the user is told it
    // Another workstation's lock (past the wait) or a lost server refused a
    // write: any further write would meet the same.
    bool lockedOrLost = false;
    bool failed() const { return chipIdFailed || printedDateFailed || statusFailed; }
};

// After a print: the chip identifier into chipField (only when it differs
// from the row's value), "Printed" = now (when the row has it), and with
// changeStatus Status 2 -> 1 (falling back to SetCardStatusProduced). Logs
// the chip write as the print log expects; shows nothing. A write refused
// for another workstation's lock or a lost server ends it: what was still
// to be written counts as not written, untried (one lock wait per card).
PrintWriteBack WriteBackPrint(database::RowBuffer &record, const QString &chipField, const QString &chipId,
                              bool changeStatus);
// Its two halves: what the chip holds, and that the card is printed.
PrintWriteBack WriteBackChipId(database::RowBuffer &record, const QString &chipField, const QString &chipId);
PrintWriteBack WriteBackPrinted(database::RowBuffer &record, bool changeStatus);
// What WriteBackPrinted would have written, counted as not written: for a
// card whose write-back is not tried.
PrintWriteBack WriteBackNotTried(const database::RowBuffer &record, bool changeStatus);

} // namespace vantix::printing

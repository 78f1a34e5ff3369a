#pragma once

#include "printing/card_printing/card_job.h"
#include "printing/card_printing/card_record_fields.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace vantix::database {
class RowBuffer;
}

// A run of cards printed one after another through the single-card print
// job (both print-all commands). A run has no cancel and its cards go to the
// same printers and the same database, so what its next card would meet as
// well is asked or told once: a printer the run wants that cannot be found
// is asked about once, and the answer holds for the rest of the run; so is
// a back or page layout that cannot be loaded ("Nej" stops the run); a
// card whose print could not be recorded is told by its name and stops the
// run; the cards that waited for the run's PDF file are recorded together,
// and those that could not be are told in one message.
namespace vantix::printing {

class CardPrintRun
{
public:
    // An inner run joins the outer one.
    CardPrintRun();
    ~CardPrintRun();
    CardPrintRun(const CardPrintRun &) = delete;
    CardPrintRun &operator=(const CardPrintRun &) = delete;

private:
    bool m_outer = false;
    // A back or page layout the user would print the run without.
    LeftOutSides m_leftOutSides;
};

// True while a run is open.
bool CardPrintRunOpen();
// The printer the open run's user chose to print on when the wanted one
// could not be found; none when the run has not asked (or no run is open).
std::optional<QString> RunPrinterFor(const QString &wanted);
// Keeps the answer for the rest of the open run; nothing outside a run.
void KeepRunPrinter(const QString &wanted, const QString &chosen);
// What the offsets check asked about a printer for a card of the open run
// (the current printer's name, whether a name is the PDF printer, a
// queue's or a chip station's page as the card is drawn on it), kept for
// the run's next cards, which go to the same printers: the scheduler is
// asked once a run, not once a card. None outside a run.
std::optional<QVariant> RunPrinterAnswer(const QString &key);
void KeepRunPrinterAnswer(const QString &key, const QVariant &answer);

// A card as a message names it: by its card number, else by its CardID.
struct CardName
{
    QString number;
    qint64 id = -1;
};
CardName CardNameOf(const database::RowBuffer &record, qint64 cardId = -1);
// "kortnummer 12, 13, CardID 40": numbers first, then ids, and past fifty
// cards the count of the others.
QString CardNamesText(const QList<CardName> &cards);
// What of a card could not be written ("MifareID, utskriftsdatum, ...").
QString NotWrittenText(const PrintWriteBack &written);

// The cards that waited for a run's PDF file, recorded once the file is
// written: each card read into its row (empty when it could not be read),
// then "Printed" = now and, with changeStatus, Status 2 -> 1. Once a write
// has met another workstation's lock or a lost server, the later cards are
// not tried, as each would wait as long and fail the same: the run waits
// one lock time. Nothing is told until tell().
class RunPrintRecords
{
public:
    // False when the card is not recorded. A card found gone (the row read,
    // open and empty) is not told here: the caller says it is gone.
    bool record(database::RowBuffer &row, qint64 cardId, bool changeStatus);
    // True once a lock or a lost server ended the recording.
    bool lockedOrLost() const { return m_lockedOrLost; }
    // Tells once the cards not recorded, by name, what of them and why;
    // nothing when every card was recorded.
    void tell() const;

private:
    QList<CardName> m_notRecorded;
    PrintWriteBack m_failed; // what failed of any card, and the first reason
    bool m_lockedOrLost = false;
};

} // namespace vantix::printing

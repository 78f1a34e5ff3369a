#pragma once

#include "exchange/batch/card_recording.h"
#include "exchange/reports/report_query.h"

#include <QDate>
#include <QList>
#include <QSqlError>
#include <QString>

#include <functional>
#include <optional>

namespace vantix::database {
class CardDatabase;
class DbConnection;
} // namespace vantix::database

// Work on many cards at once without a window: the cards waiting for
// delivery, the cards ready for production, marking them delivered or
// produced, printing the marked ones through the single-card print job,
// the archive group's statistics and the status picture of the grids.
// Cards are named by CardID throughout, so a re-sorted grid acts on the
// cards the user marked.
namespace vantix::exchange {

// What the main window hands over when a project opens.
struct CardBatchContext
{
    database::CardDatabase *cards = nullptr;
    bool deliveryEnabled = false; // project setting "Delivery"
    bool invoiceEnabled = false;  // project setting "Invoice"
    // The CardID of the current card of the person's card list, -1 when
    // that list is closed or empty.
    std::function<qint64()> currentPersonCard;
};
CardBatchContext &CardBatch();

enum class CardBatchKind {
    Delivery,           // active, neither invoiced nor delivered
    ReadyForProduction, // Status 2
};

// The kind's cards: every column of "Data" under the condition, within the
// user type's restriction; nullopt with the reason in *error.
struct CardBatchQuery
{
    QString table; // quoted "Data"
    database::SqlFragment where;
    QString key;      // quoted CardID
    QString keyField; // "CardID" as the result names it
};
std::optional<CardBatchQuery> CardBatchQueryOf(database::CardDatabase &cards, CardBatchKind kind,
                                               QString *error = nullptr);
// The kind's cards that could not be read from the database: what and
// where, then why in the program's words (the lock, the lost server), else
// the reason given. Never "no cards": an empty list is read, not failed.
QString CardBatchReadFailureText(database::DbConnection &connection, CardBatchKind kind, const QSqlError &error,
                                 const QString &reason);
// Its first sentence alone: what could not be read, and where.
QString CardBatchNotReadSentence(database::DbConnection &connection, CardBatchKind kind);

// The batch updates go through RecordCards (card_recording.h): short
// transactions, a savepoint a card, the progress window with Cancel once a
// run takes more than a moment.
// "Delivered" = date, from the last card to the first.
CardWriteResult MarkCardsDelivered(database::DbConnection &connection, const QList<qint64> &cardIds,
                                   const QDate &date);
// Status 1 and "Printed" = day (no time), with the progress window
// "Markerar som tillverkade..." from the first card. With oneTry, the first
// card that cannot be written ends the writing: the cards after it count as
// failed, untried (each would wait the same lock).
CardWriteResult MarkCardsProduced(database::DbConnection &connection, const QList<qint64> &cardIds,
                                  const QDate &day, bool oneTry = false);
// The warning of a batch update with failures or a cancel ("" when neither):
// what a cancel left, then the cards that could not be saved.
QString CardWriteFailureText(const CardWriteResult &result);
// The single card's delivery that failed: what failed, then why.
QString CardDeliveryFailureText(const CardWriteResult &result);

// Prints the cards in the given order through the print button, each with
// the person's photo and signature, and raises the print event for each
// printed card (an export error is ignored). On the PDF printer the cards
// make one file, and a card counts as printed (its date, its status, its
// event) only once that file is written; a cancelled file dialog ends the
// run. The cards are one run of the print job (printing::CardPrintRun): a
// missing printer is asked about once, and a card whose printer failed or
// whose print could not be recorded ends the run, as the next would fare
// the same. Both print-all commands of the main window run through it.
struct PrintAllResult
{
    bool available = true;  // false: no print job is installed, nothing printed
    QList<qint64> printed;  // in print order
    // Of the printed cards, those whose print could not be recorded (told):
    // another workstation's lock or a lost server stopped the run there.
    QList<qint64> notRecorded;
    // Cards skipped: those gone (another workstation deleted them), and
    // without PrintRunSteps::stopAtUnreadCard those that could not be read
    // (the card or its person's pictures: none is printed without them).
    QList<qint64> notFound;
    // With PrintRunSteps::stopAtUnreadCard, the card that could not be read
    // (its row or its person's pictures: another workstation's lock, a lost
    // server), which ended the run, and why in the program's words; -1 when
    // none.
    qint64 notRead = -1;
    QString notReadReason;
    QStringList pdfFiles;   // on the PDF printer: the one file of the run, when written
    // On the PDF printer, cards drawn into the run's file that another
    // workstation deleted before the file was written: not printed, not
    // recorded, no event.
    QList<qint64> goneFromFile;
};
// What a caller adds to the run.
struct PrintRunSteps
{
    // A progress window "Skriver ut..." stepped once per card.
    bool progress = true;
    // Called with the card's place in the list before it prints.
    std::function<void(int index)> beforeCard;
    // A card that cannot be read (its row or its pictures), unlike one that
    // is gone, ends the run: the next would wait out the same lock. Without
    // it such a card is skipped as a gone one is.
    bool stopAtUnreadCard = false;
    // True when the caller knows another workstation's lock (its list could
    // not read what it shows): the card is then read under the short wait.
    std::function<bool()> lockKnown;
};
PrintAllResult PrintCards(database::DbConnection &connection, const QList<qint64> &cardIds, int buttonIndex,
                          const PrintRunSteps &steps = {});
// The message shown when no print job is installed.
QString PrintingNotAvailableText();
// A run's closing words on the cards it passed over as gone (another
// workstation deleted them meanwhile): "" when none was.
QString CardsGoneFromRunText(int gone, int asked);
// Tells, in one message, where the run's file went and the cards found
// gone, in their number, whether passed over or gone from the file once it
// was written; nothing when there is neither. Both print-all commands end
// their run with it.
void TellPrintRunEnd(const PrintAllResult &result, int asked);

// The archive group's figures; counts are -1 when they could not be read.
struct ArchiveStatistics
{
    qint64 cards = -1;
    qint64 persons = -1;
    QString validToMin;
    QString validToMax;
};
ArchiveStatistics ReadArchiveStatistics(database::CardDatabase &cards, const QString &archiveGroup);

// The status column's picture: the status icon, the frames drawn over it
// (1 not yet done, 3 expired) and the "delivered, not invoiced" mark.
struct StatusPicture
{
    int icon = 0;
    QList<int> frames;
    bool deliveredNotInvoiced = false;
};
struct StatusFacts
{
    int status = 0;
    QDate validTo;
    bool delivered = false;
    bool invoiced = false;
};
StatusPicture StatusPictureFor(const StatusFacts &card, bool deliveryEnabled, bool invoiceEnabled,
                               const QDate &today);

} // namespace vantix::exchange

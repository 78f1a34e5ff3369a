/*
 * Runs batch operations on cards. It builds the query for cards awaiting production or delivery,
 * writes produced and delivered marks back through RecordCards, prints a list of cards while
 * raising a print event for each, reads archive group statistics and picks a card's status
 * picture. PrintCards reads each card and its person's pictures, then prints it. A card printed at
 * once gets its event right away; one that waits for the PDF run's file is recorded and gets its
 * event only after the run ends. Separate helpers build the translated failure and summary texts,
 * and one shared CardBatch context holds state across calls.
 */
#include "exchange/batch/card_batch.h"

#include "exchange/event_log/card_event_hook.h"
#include "exchange/batch/card_print_hook.h"

#include "database/card_database.h"
#include "database/card_list/card_filters.h"
#include "database/connection/db_connection.h"
#include "database/images/person_images.h"
#include "database/cards/person_matching.h"
#include "database/sql/query_runner.h"
#include "database/cards/record_operations.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/progress_dialog.h"
#include "printing/card_printing/card_print_run.h"
#include "printing/printers/pdf_output.h"

#include <QDateTime>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <optional>

namespace vantix::exchange {

using database::SqlFragment;

namespace {

// Callers use only the error text of the failed fragment.
SqlFragment missingColumn(const QString &name)
{
    return SqlFragment::Failed(TranslateText(QStringLiteral("The field %1 does not exist in the database."),
                                             QStringLiteral("Fältet %1 finns inte i databasen."))
                                   .arg(name));
}

QString dateText(const QVariant &value)
{
    // Null gives empty text. A date-time is cut to its date, a value with no valid date is shown
    // as its own string, and any other value is shown in the current short date format.
    if (value.isNull())
        return {};
    const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    if (!date.isValid())
        return value.toString();
    return FormatDateTime(CurrentFormat().shortDateFormat, QDateTime(date, QTime()));
}

} // namespace

CardBatchContext &CardBatch()
{
    // Created on the first call and shared afterwards; callers read and change it through the
    // returned reference.
    static CardBatchContext context;
    return context;
}

std::optional<CardBatchQuery> CardBatchQueryOf(database::CardDatabase &cards, CardBatchKind kind, QString *error)
{
    // Stores the reason only when the caller passed an error pointer; each failure returns
    // nullopt.
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!cards.connection())
        return fail(TranslateText(QStringLiteral("No database is open."), QStringLiteral("Ingen databas är öppen.")));
    database::DbConnection &c = *cards.connection();
    const database::SqlDialect &d = c.dialect();
    const database::SqlNames names = cards.dataNames();
    const auto table = c.quotedTable(QStringLiteral("Data"));
    if (!table)
        return fail(missingColumn(QStringLiteral("Data")).error);
    // The order fixes the indexes used below: 0 is CardID, 1 is Status and, for delivery, 2 is
    // Invoiced and 3 is Delivered.
    QStringList needed{QStringLiteral("CardID"), QStringLiteral("Status")};
    if (kind == CardBatchKind::Delivery)
        needed << QStringLiteral("Invoiced") << QStringLiteral("Delivered");
    QStringList quoted;
    for (const QString &name : needed) {
        const auto column = names.column(name);
        // Any column not found in the data names ends the query build with that column's name in
        // the message.
        if (!column)
            return fail(missingColumn(name).error);
        quoted << *column;
    }
    const auto keyField = names.storedColumn(QStringLiteral("CardID"));
    // The status is a bound value: 1 for delivery and 2 otherwise. For delivery the text becomes
    // "Status = ? AND" followed by the empty-date tests for Invoiced and Delivered, in that order.
    SqlFragment where{QStringLiteral("%1 = ?").arg(quoted[1]), {kind == CardBatchKind::Delivery ? 1 : 2}, {}};
    if (kind == CardBatchKind::Delivery)
        where.text += QStringLiteral(" AND %1 AND %2").arg(d.dateIsEmptyExpr(quoted[2]), d.dateIsEmptyExpr(quoted[3]));
    where = database::AddUserRuleFilter(where, cards.userDbRules);
    // The user rule filter can fail on its own, and its error is passed on as it is.
    if (!where.ok())
        return fail(where.error);
    // The key field falls back to the plain name CardID when no stored column is known for it.
    return CardBatchQuery{*table, where, quoted[0], keyField.value_or(QStringLiteral("CardID"))};
}

QString CardBatchReadFailureText(database::DbConnection &connection, CardBatchKind kind, const QSqlError &error,
                                 const QString &reason)
{
    return database::ReadFailureText(connection, CardBatchNotReadSentence(connection, kind), error, reason);
}

QString CardBatchNotReadSentence(database::DbConnection &connection, CardBatchKind kind)
{
    const QString what =
        kind == CardBatchKind::Delivery
            ? TranslateText(QStringLiteral("The cards to mark as delivered could not be read from the database %1."),
                            QStringLiteral("Korten att markera som levererade kunde inte läsas från databasen %1."))
            : TranslateText(QStringLiteral("The cards ready for production could not be read from the database %1."),
                            QStringLiteral("Korten som är klara för tillverkning kunde inte läsas från databasen %1."));
    // The database name fills the %1 of the chosen sentence.
    return what.arg(connection.details().databaseName);
}

CardWriteResult MarkCardsDelivered(database::DbConnection &connection, const QList<qint64> &cardIds,
                                   const QDate &date)
{
    // The cards are handed to RecordCards in reverse of the given order.
    QList<qint64> lastFirst(cardIds.crbegin(), cardIds.crend());
    // The dialect turns the date into the value its database stores.
    const QVariant value = connection.dialect().dateValue(date);
    return RecordCards(
        connection, lastFirst,
        [&](database::RowBuffer &card) { return card.setValue(QStringLiteral("Delivered"), value); },
        {TranslateText(QStringLiteral("Marking as delivered..."), QStringLiteral("Markerar som levererade...")), false,
         false});
}

CardWriteResult MarkCardsProduced(database::DbConnection &connection, const QList<qint64> &cardIds,
                                  const QDate &day, bool oneTry)
{
    const QVariant value = connection.dialect().dateValue(day);
    return RecordCards(
        connection, cardIds,
        [&](database::RowBuffer &card) {
            // Status becomes 1 and Printed the day; when the first set fails, the second is not
            // tried.
            return card.setValue(QStringLiteral("Status"), 1) && card.setValue(QStringLiteral("Printed"), value);
        },
        {QStringLiteral("Markerar som tillverkade..."), true, oneTry});
}

QString CardWriteFailureText(const CardWriteResult &result)
{
    QStringList parts;
    // For example, with 3 written, 1 failed and 6 not tried, this reads "3 of 10 cards were
    // saved", and the failure part below reads "1 of 4".
    if (result.cancelled)
        parts << TranslateText(QStringLiteral("Cancelled: %1 of %2 cards were saved, the others were left as they "
                                              "were."),
                               QStringLiteral("Avbrutet: %1 av %2 kort sparades, de övriga lämnades som de var."))
                     .arg(result.written)
                     .arg(result.written + result.failed + result.notTried);
    if (result.failed > 0)
        parts << TranslateText(QStringLiteral("%1 of %2 cards could not be saved."),
                               QStringLiteral("%1 av %2 kort kunde inte sparas."))
                     .arg(result.failed)
                     .arg(result.failed + result.written);
    // Empty when nothing was cancelled and nothing failed.
    if (parts.isEmpty())
        return {};
    // The last database error is appended only when some card failed.
    if (result.failed > 0 && !result.lastError.isEmpty())
        parts << result.lastError;
    return parts.join(QStringLiteral("\r\n\r\n"));
}

QString CardDeliveryFailureText(const CardWriteResult &result)
{
    const QString what = TranslateText(QStringLiteral("The card could not be marked as delivered."),
                                       QStringLiteral("Kortet kunde inte anges som levererat."));
    // The last error follows after a blank line, when there is one.
    return result.lastError.isEmpty() ? what : what + QStringLiteral("\r\n\r\n") + result.lastError;
}

QString PrintingNotAvailableText()
{
    return TranslateText(QStringLiteral("Printing is not available. No cards have been printed."),
                         QStringLiteral("Utskrift är inte tillgänglig. Inga kort har skrivits ut."));
}

QString CardsGoneFromRunText(int gone, int asked)
{
    // Zero or negative gives empty text, so callers can skip the message.
    if (gone <= 0)
        return {};
    return TranslateText(QStringLiteral("%1 of the %2 cards no longer existed and were not printed."),
                         QStringLiteral("%1 av de %2 korten fanns inte längre och skrevs inte ut."))
        .arg(gone)
        .arg(asked);
}

void TellPrintRunEnd(const PrintAllResult &result, int asked)
{
    QStringList parts;
    // Each PDF file goes on its own line, in native separators.
    if (!result.pdfFiles.isEmpty()) {
        QStringList shown;
        for (const QString &file : result.pdfFiles)
            shown << QDir::toNativeSeparators(file);
        parts << TranslateText(QStringLiteral("The cards were written to %1"), QStringLiteral("Korten skrevs till %1"))
                     .arg(shown.join(QLatin1Char('\n')));
    }
    if (const QString gone = CardsGoneFromRunText(int(result.notFound.size()), asked); !gone.isEmpty())
        parts << gone;
    // Their pages are in the file: they were there when drawn.
    if (!result.goneFromFile.isEmpty())
        parts << TranslateText(QStringLiteral("%1 of the %2 cards in the file no longer existed once it was written; "
                                              "their print was not saved."),
                               QStringLiteral("%1 av de %2 korten i filen fanns inte längre när den var skriven; "
                                              "deras utskrift sparades inte."))
                     .arg(result.goneFromFile.size())
                     .arg(result.printed.size() + result.goneFromFile.size());
    // Nothing is shown when the run has nothing to report.
    if (!parts.isEmpty())
        ShowInfo(parts.join(QStringLiteral("\r\n\r\n")));
}

namespace {

// How long the log row of a card's print event may wait for another
// workstation's lock.
enum class LogRowWait {
    Usual,
    // The card's write-back failed, and has had its lock time: the row waits
    // only briefly and is lost unsaid when it cannot be written.
    Brief,
    // The run has met the lock already: the row does not wait again.
    None,
};

// The print event of a printed card, with its row as the print left it and
// the pictures it was printed with; without them (a card that waited for
// its run's file, of which the run kept only the id) they are read anew.
void RaisePrintedEvent(const database::RowBuffer &printed, LogRowWait wait, const QImage *signature = nullptr,
                       const QImage *photo = nullptr)
{
    // Silently skipped without an installed event raiser, a connection or a row.
    if (!CardEventRaiserInstalled() || !printed.connection() || printed.isEmpty())
        return;
    QImage readPhoto;
    QImage readSignature;
    // When either picture is missing, both are read again for the row's person and replace both
    // pointers.
    if (!signature || !photo) {
        database::LoadPersonImages(*printed.connection(), database::GetPersonID(printed), &readPhoto,
                                   &readSignature);
        signature = &readSignature;
        photo = &readPhoto;
    }
    // The wait object lives until the function returns, so it covers the RaiseCardEvent call;
    // Usual leaves the connection's own wait as it is.
    std::optional<database::ShortLockWait> brief;
    if (wait == LogRowWait::Brief)
        brief.emplace(*printed.connection());
    else if (wait == LogRowWait::None)
        brief.emplace(*printed.connection(), 1); // not 0: PostgreSQL takes a lock_timeout of 0 as no limit
    RaiseCardEvent(CardEventPrinted, printed, false, signature, photo);
}

} // namespace

PrintAllResult PrintCards(database::DbConnection &connection, const QList<qint64> &cardIds, int buttonIndex,
                          const PrintRunSteps &steps)
{
    PrintAllResult result;
    // With no printer installed, nothing is tried and the result says printing is unavailable.
    if (!CardRecordPrinterInstalled()) {
        result.available = false;
        return result;
    }
    // An empty list returns the default result.
    if (cardIds.isEmpty())
        return result;
    if (steps.progress)
        StartProgress(QStringLiteral("Skriver ut..."), int(cardIds.size()));
    // The result of this call is dropped; the files reported for this run come from the call after
    // run.end().
    printing::TakeWrittenPdfFiles();
    // On the PDF printer the cards go into one file; a card in it is
    // printed, and its event raised, once that file is written. Until then
    // the run keeps its id, nothing of its pictures.
    struct Waiting
    {
        qint64 id;
        bool changeStatus;
    };
    QList<Waiting> waiting;
    printing::CardPrintRun cardRun;
    printing::PdfRun run;
    // The loop also stops as soon as the PDF run reports itself stopped.
    for (qsizetype i = 0; i < cardIds.size() && !printing::PdfRunStopped(); ++i) {
        const qint64 id = cardIds[i];
        if (steps.progress)
            AdvanceProgress();
        if (steps.beforeCard)
            steps.beforeCard(int(i));
        database::RowBuffer card(connection);
        QImage photo;
        QImage signature;
        // Cleared so that LastDbErrorReason below describes this card's read only.
        database::ClearLastDbError();
        bool read = false;
        {
            std::optional<database::ShortLockWait> brief;
            // Once a lock has been met, each later read waits only briefly; the wait ends with
            // this block.
            if (steps.lockKnown && steps.lockKnown())
                brief.emplace(connection);
            read = database::OpenCardQuery(connection, id, card);
            // A card is printed only with the pictures its person has: one
            // whose pictures cannot be read is one that cannot be read.
            if (read && !card.isEmpty())
                read = database::ReadPersonImages(connection, database::GetPersonID(card), &photo, &signature) !=
                       database::PersonPictures::Failed;
            // In words while the wait it made is known.
            if (!read && steps.stopAtUnreadCard) {
                result.notRead = id;
                result.notReadReason = database::LastDbErrorReason(connection);
                break;
            }
        }
        // A card that could not be read, or no longer exists, is listed as not found, and the run
        // goes on.
        if (!read || card.isEmpty()) {
            result.notFound << id;
            continue;
        }
        const printing::CardPrintResult printed =
            PrintCardRecord(kPrintModePrint, buttonIndex, card, kCopyModeCardThenCopy, signature, photo);
        // An unprinted card is skipped without any record or event, unless its result stops the
        // run.
        if (!printed.printed) {
            if (printed.stopsRun())
                break;
            continue;
        }
        // A card printed while its copy, or its record, failed (told) ends
        // the run once the card is recorded as far as it could be.
        if (printed.waitsForRun) {
            waiting << Waiting{id, printed.changeStatus};
            if (printed.stopsRun())
                break;
            continue;
        }
        // Printed at once: listed as printed, and also as not recorded when its write-back failed.
        result.printed << id;
        if (printed.notRecorded)
            result.notRecorded << id;
        // The event carries the row as the print job left it.
        database::RowBuffer printedRow(connection);
        // The row is read again for the event; if that read fails, no event is raised.
        if (database::OpenCardQuery(connection, id, printedRow))
            RaisePrintedEvent(printedRow, printed.notRecorded ? LogRowWait::Brief : LogRowWait::Usual, &signature,
                              &photo);
        if (printed.stopsRun())
            break;
    }
    // Waiting cards are recorded and get their events only when run.end() returns true.
    if (run.end()) {
        result.pdfFiles = printing::TakeWrittenPdfFiles();
        // The lock that stopped the run was waited for once: the cards
        // drawn before it are recorded under the short wait.
        std::optional<database::ShortLockWait> brief;
        if (result.notRead >= 0)
            brief.emplace(connection);
        printing::RunPrintRecords records;
        for (const Waiting &card : waiting) {
            database::RowBuffer printedRow(connection);
            // Read before record, so None is chosen only when an earlier card had already met the
            // lock; a card whose own record meets it first gets Brief.
            const bool lockedBefore = records.lockedOrLost();
            const bool recorded = records.record(printedRow, card.id, card.changeStatus);
            // Deleted by another workstation after it was drawn.
            if (!recorded && printedRow.isOpen() && printedRow.isEmpty()) {
                result.goneFromFile << card.id;
                continue;
            }
            result.printed << card.id;
            if (!recorded)
                result.notRecorded << card.id;
            RaisePrintedEvent(printedRow,
                              recorded ? LogRowWait::Usual : (lockedBefore ? LogRowWait::None : LogRowWait::Brief));
        }
        // Called once, after every waiting card has been tried.
        records.tell();
    }
    // Reached after a break too, so the progress started above is always closed.
    if (steps.progress)
        CloseProgress();
    return result;
}

ArchiveStatistics ReadArchiveStatistics(database::CardDatabase &cards, const QString &archiveGroup)
{
    ArchiveStatistics s;
    // Without a connection, or with any column or filter missing below, the default statistics are
    // returned.
    if (!cards.connection())
        return s;
    database::DbConnection &c = *cards.connection();
    const database::SqlNames names = cards.dataNames();
    const auto table = c.quotedTable(QStringLiteral("Data"));
    const auto person = names.column(QStringLiteral("PersonID"));
    const auto validTo = names.column(QStringLiteral("ValidTo"));
    // The group name is a bound value compared ignoring case, never a pattern.
    const SqlFragment where = database::AddUserRuleFilter(
        database::BuildGroupCondition(names, 1, archiveGroup, archiveGroup), cards.userDbRules);
    if (!table || !person || !validTo || !where.ok())
        return s;
    // Counts the rows that match the same group and user filter.
    s.cards = database::CountTableRows(c, where, QStringLiteral("Data"));
    // The distinct persons are counted through a derived table with a quoted alias, which some SQL
    // dialects require; the bound values are reused because the filter text is the same.
    const SqlFragment persons{
        QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT %1 FROM %2 WHERE %3) %4")
            .arg(*person, *table, where.text, c.dialect().quoteIdentifier(QStringLiteral("p"))),
        where.values,
        {}};
    std::unique_ptr<QSqlQuery> query;
    if (database::OpenQuery(c, persons, query) && query->next())
        s.persons = query->value(0).toLongLong();
    const SqlFragment range{
        QStringLiteral("SELECT MIN(%1), MAX(%1) FROM %2 WHERE %3").arg(*validTo, *table, where.text), where.values, {}};
    // Frees the first query before the same pointer opens the range query.
    query.reset();
    if (database::OpenQuery(c, range, query) && query->next()) {
        // Each end of the range is formatted through dateText, so a null stays empty.
        s.validToMin = dateText(query->value(0));
        s.validToMax = dateText(query->value(1));
    }
    return s;
}

StatusPicture StatusPictureFor(const StatusFacts &card, bool deliveryEnabled, bool invoiceEnabled, const QDate &today)
{
    StatusPicture p;
    // Status 0 takes icon 2, and every other status is its own icon.
    p.icon = card.status == 0 ? 2 : card.status;
    // For example, status 0 gives icon 2 with frame 1 and nothing more; status 3 gives icon 3 with
    // no frames.
    if (card.status == 0) {
        p.frames << 1;
        return p;
    }
    if (card.status != 1)
        return p;
    // For status 1, a valid ValidTo before today adds frame 3. With delivery enabled and the card
    // not delivered, frame 1 follows, so the frames are 3 then 1.
    if (card.validTo.isValid() && card.validTo < today)
        p.frames << 3;
    // The else-if adds frame 1 at most once: the invoice check runs only when the delivery check
    // did not add it.
    if (deliveryEnabled && !card.delivered)
        p.frames << 1;
    else if (invoiceEnabled && !card.invoiced)
        p.frames << 1;
    // Set only for status 1 cards, and only when both delivery and invoicing are enabled.
    p.deliveredNotInvoiced = deliveryEnabled && invoiceEnabled && card.delivered && !card.invoiced;
    return p;
}

} // namespace vantix::exchange

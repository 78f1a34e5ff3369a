/*
 * Allocates the card numbers and per-field counters that several connections share, and fills in
 * the defaults of a new record. Each allocation goes through allocate and RunAllocation: inside a
 * transaction, a read locks the counter row where the dialect can lock rows, then a write step
 * computes the new value and stores it with a compare-and-set UPDATE or INSERT. RunAllocation
 * retries when that set is lost or a lock wait runs out. Card numbers live in the System row named
 * CardNumber and field counters in Fields.propData keyed by field name. RemoveDuplicateCardNumbers
 * counts, confirms and deletes surplus cards within the user's rules, and ApplyNewRecordDefaults
 * fills required empty fields from counters and date rules.
 */
#include "database/cards/card_numbers.h"

#include "database/card_list/card_filters.h"
#include "database/connection/db_connection.h"
#include "database/cards/notes.h"
#include "database/sql/query_runner.h"
#include "database/cards/record_operations.h"
#include "database/sql/sql_conditions.h"
#include "database/connection/transaction_scope.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "foundation/numbers/number_format.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>

namespace vantix::database {

namespace {

// The System row name of the card number counter, and also the Data column that holds the numbers.
const QString kCardNumber = QStringLiteral("CardNumber");

// One counter value as read: nullopt when the row is missing; failed
// with the reason in LastDbError (LastDbErrorBusy when it was the lock wait).
struct KeyedRead
{
    // A null QString when the row exists but its column is NULL.
    std::optional<QString> value;
    bool failed = false;
};

// Reads one text column of the row keyed case-insensitively by name. With
// lock, inside a transaction, the row stays locked until the transaction
// ends, so another writer waits to read it until this one has written.
KeyedRead readKeyed(DbConnection &c, const QString &table, const QString &keyColumn,
                    const QString &valueColumn, const QString &key, bool lock = false)
{
    // Starts as failed so that every early return reports a failure.
    KeyedRead read;
    read.failed = true;
    const auto t = c.quotedTable(table);
    const auto k = c.quotedColumn(table, keyColumn);
    const auto v = c.quotedColumn(table, valueColumn);
    // A table or column missing from the catalogue gives no quoted name; the catalogue's own error
    // is preferred as the reason.
    if (!t || !k || !v) {
        SetLastDbError(-1, c.catalogueError().isEmpty()
                               ? QStringLiteral("The card database lacks the table %1.").arg(table)
                               : c.catalogueError());
        return read;
    }
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(*v, *t, c.dialect().equalsIgnoringCase(*k));
    if (lock && InTransaction(c))
        sql += c.dialect().lockRowsSuffix();
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        q.addBindValue(key);
        ok = q.exec();
    }
    // Prepare and exec errors are recorded together with the statement text.
    if (!ok) {
        SetLastDbError(q.lastError(), sql);
        return read;
    }
    read.failed = false;
    // Only the first row is read; no row leaves the value as nullopt.
    if (q.next())
        read.value = q.value(0).isNull() ? QString() : q.value(0).toString();
    return read;
}

// A System value read for writing, its row locked as readKeyed locks it.
// Where rows are locked, a missing row is first made (empty): otherwise
// two first writers would both find nothing to lock and both insert.
KeyedRead readSystemForUpdate(DbConnection &c, const QString &name)
{
    KeyedRead read =
        readKeyed(c, QStringLiteral("System"), QStringLiteral("Name"), QStringLiteral("Value"), name, true);
    const SqlDialect &d = c.dialect();
    // The read is returned as it is when it failed, when the row exists, when the dialect has no
    // row lock, or when no transaction is open; in these cases only the later compare-and-set
    // guards against a competing writer.
    if (read.failed || read.value || d.lockRowsSuffix().isEmpty() || !InTransaction(c))
        return read;
    const auto t = c.quotedTable(QStringLiteral("System"));
    const auto k = c.quotedColumn(QStringLiteral("System"), QStringLiteral("Name"));
    const auto v = c.quotedColumn(QStringLiteral("System"), QStringLiteral("Value"));
    // The unique key of System is its name ignoring case.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, NULL)").arg(*t, *k, *v) +
                        d.insertOrIgnoreSuffix(QLatin1Char('(') + d.lowerExpr(*k) + QLatin1Char(')'));
    // The insert ignores a conflict on the lowercased name, so if another writer inserted first it
    // still succeeds without a second row, and the re-read then locks whichever row exists.
    if (!ExecRecorded(c, sql, {name})) {
        read.failed = true;
        return read;
    }
    return readKeyed(c, QStringLiteral("System"), QStringLiteral("Name"), QStringLiteral("Value"), name,
                     true);
}

// Compare-and-set of one keyed text column; a null expected value matches
// NULL, nullopt matches a missing row (which is then inserted). Lost when
// the row held something else.
AllocationStep compareAndSet(DbConnection &c, const QString &table, const QString &keyColumn,
                             const QString &valueColumn, const QString &key,
                             const std::optional<QString> &expected, const QString &value, bool insertMissing)
{
    const auto t = c.quotedTable(table);
    const auto k = c.quotedColumn(table, keyColumn);
    const auto v = c.quotedColumn(table, valueColumn);
    if (!t || !k || !v)
        return AllocationStep::Failed;
    // Busy when the failure was the lock wait, so that RunAllocation can retry.
    auto failed = [&c] { return LastDbErrorBusy(c) ? AllocationStep::Busy : AllocationStep::Failed; };
    // For an expected missing row the step either inserts it or, when inserting is not allowed, is
    // lost.
    if (!expected) {
        if (!insertMissing)
            return AllocationStep::Lost;
        // A failed insert gives Failed, or Busy after a lock wait.
        return ExecRecorded(c, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)").arg(*t, *k, *v),
                            {key, value})
                   ? AllocationStep::Taken
                   : failed();
    }
    int affected = 0;
    // The UPDATE matches only while the column still holds the expected value, so one affected row
    // means nobody changed it since the read.
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 AND ").arg(*t, *v, c.dialect().equalsIgnoringCase(*k)) +
        (expected->isNull() ? *v + QStringLiteral(" IS NULL") : *v + QStringLiteral(" = ?"));
    // Binding follows the placeholder order: the new value, the key, then the expected value when
    // there is one.
    QVariantList values{value, key};
    if (!expected->isNull())
        values << *expected;
    if (!ExecRecorded(c, sql, values, &affected))
        return failed();
    // Zero affected rows means the value changed or the row vanished: Lost, which RunAllocation
    // retries.
    return affected == 1 ? AllocationStep::Taken : AllocationStep::Lost;
}

// Accepts only ASCII 0 to 9, because QChar::isDigit also accepts digits of other scripts. Empty
// text, signs and spaces are not whole numbers.
bool isWholeNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar ch : text)
        if (!ch.isDigit() || ch.unicode() > '9')
            return false;
    return true;
}

// Pads with zeros on the left to width and never cuts a longer number; for example, 10000 at width
// 4 stays 10000.
QString padded(qint64 number, int width)
{
    return QString::number(number).rightJustified(width, QLatin1Char('0'));
}

// Tries of one allocation that lose to another writer, and of those that
// meet another connection's lock past the wait.
constexpr int kAllocationTries = 20;
// The busy allowance is shared by failed transaction starts and busy steps across all the tries of
// one allocation.
constexpr int kBusyRetries = 3;

// Runs read -> write(current) inside a write transaction, the read
// locking the counter where the engine locks rows; a compare-and-set
// where it does not.
template <typename Read, typename Write> bool allocate(DbConnection &c, Read read, Write write)
{
    // A failed read stops the allocation, or counts as Busy when it was the lock wait; otherwise
    // the write step gets the value read (nullopt for a missing row). Only Taken counts as
    // success.
    return RunAllocation(c, [&] {
               const KeyedRead current = read();
               if (current.failed)
                   return LastDbErrorBusy(c) ? AllocationStep::Busy : AllocationStep::Failed;
               return write(current.value);
           }) == AllocationStep::Taken;
}

KeyedRead cardNumberForUpdate(DbConnection &c)
{
    return readSystemForUpdate(c, kCardNumber);
}

// Field counters are never pre-inserted: a missing Fields row makes the write steps return Lost.
KeyedRead fieldCounterForUpdate(DbConnection &c, const QString &fieldName)
{
    return readKeyed(c, QStringLiteral("Fields"), QStringLiteral("Name"), QStringLiteral("propData"),
                     fieldName, true);
}

// An invalid date gives empty text.
QString shortDate(const QDate &date)
{
    return date.isValid() ? FormatDateTime(CurrentFormat().shortDateFormat, QDateTime(date, QTime()))
                          : QString();
}

} // namespace

// Each try opens a TransactionScope, which may join a transaction the caller already has open
// (tx.joined()). At most 20 tries run the step, and busy starts and busy steps are retried up to
// three times in all.
AllocationStep RunAllocation(DbConnection &connection, const std::function<AllocationStep()> &step)
{
    int busyTries = 0;
    for (int attempt = 0; attempt < kAllocationTries;) {
        TransactionScope tx(connection);
        // A start that failed on a busy database is retried without using up a try.
        if (!tx.ok()) {
            if (tx.busy() && ++busyTries <= kBusyRetries)
                continue;
            SetLastDbError(-1, tx.error());
            return AllocationStep::Failed;
        }
        ++attempt;
        const AllocationStep result = step();
        switch (result) {
        case AllocationStep::Taken:
            // When its own transaction fails to commit, a new try reads the counter again.
            if (tx.commit())
                return result;
            if (tx.joined())
                return AllocationStep::Failed; // the caller's transaction had failed
            continue;
        case AllocationStep::Failed:
            return result;
        case AllocationStep::Busy:
            // A transaction of its own waits its turn again; inside a
            // caller's the wait was the caller's, who tells it.
            if (!tx.joined() && ++busyTries <= kBusyRetries)
                continue;
            return result;
        case AllocationStep::Lost:
            // Inside the caller's transaction a lost step is not retried; it is reported at once.
            if (tx.joined()) {
                tx.commit(); // nothing written: the caller's transaction goes on
                SetLastDbError(-1, CounterChangedText());
                return result;
            }
            // In a transaction of its own, the next try reads the counter again.
            continue;
        }
    }
    // Every try was lost to another writer.
    SetLastDbError(-1, CounterChangedText());
    return AllocationStep::Lost;
}

// The message for a counter that another writer changed, in the program's language.
QString CounterChangedText()
{
    return TranslateText(
        QStringLiteral("The counter changed meanwhile"),
        QStringLiteral("Räknaren ändrades samtidigt av en annan arbetsstation. Försök igen."));
}

// Keeps the width of the current text with leading zeros, and text that is not a whole number
// counts from 0000. For example, 0041 gives 0042, 0999 gives 1000, and empty text or A12 gives
// 0001.
QString NextNumberText(const QString &current)
{
    const QString base = isWholeNumber(current) ? current : QStringLiteral("0000");
    const qint64 next = base.toLongLong() + 1;
    return padded(next, base.size());
}

bool CompareAndSetSystemValue(DbConnection &connection, const QString &name,
                              const std::optional<QString> &expected, const QString &value)
{
    // True only when the value was set; a missing row is inserted.
    return compareAndSet(connection, QStringLiteral("System"), QStringLiteral("Name"),
                         QStringLiteral("Value"), name, expected, value, true) == AllocationStep::Taken;
}

// failed is written unconditionally, so it must point to a bool; the row stays locked as
// readSystemForUpdate locks it.
std::optional<QString> ReadSystemValueForUpdate(DbConnection &connection, const QString &name, bool *failed)
{
    const KeyedRead read = readSystemForUpdate(connection, name);
    *failed = read.failed;
    return read.value;
}

QString NextCardNumber(DbConnection &connection, bool store)
{
    // A preview only: an unlocked read with nothing stored, so two previews can show the same
    // number.
    if (!store)
        return NextNumberText(readKeyed(connection, QStringLiteral("System"), QStringLiteral("Name"),
                                        QStringLiteral("Value"), kCardNumber)
                                  .value.value_or(QString()));
    // Reserves one number; empty text when the reservation failed.
    return ReserveCardNumbers(connection, 1).value(0);
}

// Computes count consecutive numbers from the counter and stores the last one as the new counter;
// for example, counter 0041 and count 3 give 0042, 0043 and 0044 and leave 0044. An empty list
// means the reservation failed.
QStringList ReserveCardNumbers(DbConnection &connection, int count)
{
    QStringList taken;
    const bool ok = allocate(
        connection, [&] { return cardNumberForUpdate(connection); },
        [&](const std::optional<QString> &current) {
            // Cleared on each try so that a retry does not keep the numbers of a lost try.
            taken.clear();
            QString number = current.value_or(QString());
            for (int i = 0; i < count; ++i)
                taken << (number = NextNumberText(number));
            return compareAndSet(connection, QStringLiteral("System"), QStringLiteral("Name"),
                                 QStringLiteral("Value"), kCardNumber, current, number, true);
        });
    return ok ? taken : QStringList();
}

// Stores number only when it is exactly the successor of the counter, that is, when nobody took a
// number since it was shown; otherwise the try is lost and the call ends false.
bool SaveCardNumberCounter(DbConnection &connection, const QString &number)
{
    return allocate(
        connection, [&] { return cardNumberForUpdate(connection); },
        [&](const std::optional<QString> &current) {
            if (NextNumberText(current.value_or(QString())) != number)
                return AllocationStep::Lost;
            return compareAndSet(connection, QStringLiteral("System"), QStringLiteral("Name"),
                                 QStringLiteral("Value"), kCardNumber, current, number, true);
        });
}

// Overwrites the counter with any text, still through the row lock and the compare-and-set.
bool SetCardNumberCounter(DbConnection &connection, const QString &number)
{
    return allocate(
        connection, [&] { return cardNumberForUpdate(connection); },
        [&](const std::optional<QString> &current) {
            return compareAndSet(connection, QStringLiteral("System"), QStringLiteral("Name"),
                                 QStringLiteral("Value"), kCardNumber, current, number, true);
        });
}

// The field's propData holds the next value to hand out. A whole number is taken as it is and its
// successor is stored, so 0007 is taken and 0008 stored; other text is replaced, so empty text
// takes 0001 and stores 0002. Empty text on failure.
QString TakeFieldCounter(DbConnection &connection, const QString &fieldName)
{
    QString taken;
    const bool ok = allocate(
        connection, [&] { return fieldCounterForUpdate(connection, fieldName); },
        [&](const std::optional<QString> &current) {
            if (!current)
                return AllocationStep::Lost; // a counter needs its field row
            taken = isWholeNumber(*current) ? *current : NextNumberText(*current);
            return compareAndSet(connection, QStringLiteral("Fields"), QStringLiteral("Name"),
                                 QStringLiteral("propData"), fieldName, current, NextNumberText(taken),
                                 false);
        });
    return ok ? taken : QString();
}

bool AdvanceFieldCounter(DbConnection &connection, const QString &fieldName, const QString &usedValue)
{
    // After a value was entered by hand the counter moves past it; a value that is not a whole
    // number needs no change and counts as success.
    if (!isWholeNumber(usedValue))
        return true;
    return allocate(
        connection, [&] { return fieldCounterForUpdate(connection, fieldName); },
        [&](const std::optional<QString> &current) {
            if (!current)
                return AllocationStep::Lost;
            const QString next = NextNumberText(usedValue);
            // For example, a used 0010 gives 0011 as the next value, and a counter already at 0011
            // or above stays where it is.
            if (isWholeNumber(*current) && current->toLongLong() >= next.toLongLong())
                return AllocationStep::Taken; // never moves back
            return compareAndSet(connection, QStringLiteral("Fields"), QStringLiteral("Name"),
                                 QStringLiteral("propData"), fieldName, current, next, false);
        });
}

namespace {

// Runs a read of the duplicates; false with the reason, in the program's
// words, when it failed (a row the driver could not fetch included).
bool ReadDuplicates(DbConnection &connection, const SqlFragment &sql, const std::function<void(QSqlQuery &)> &each,
                    QString &reason)
{
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    // The values are bound even when the prepare failed; the ok chain then skips exec.
    bool ok = q.prepare(sql.text);
    for (const QVariant &value : sql.values)
        q.addBindValue(value);
    ok = ok && q.exec();
    // Calls each for every row; a fetch error ends the loop and shows in lastError.
    while (ok && q.next())
        each(q);
    if (ok && !q.lastError().isValid())
        return true;
    SetLastDbError(q.lastError(), sql.text);
    reason = DbFailureReason(connection, q.lastError(), q.lastError().text());
    return false;
}

// What could not be done, then why.
QString DuplicatesFailureText(const QString &what, const QString &reason)
{
    // The two parts are separated by a blank line in CRLF form.
    return reason.isEmpty() ? what : what + QStringLiteral("\r\n\r\n") + reason;
}

} // namespace

// Counts the numbers held by more than one of the user's cards and asks whether to remove the
// surplus. It then keeps the highest CardID of each number and deletes the rest in one
// transaction. Every outcome is told in a message, and the result is the number of cards deleted.
int RemoveDuplicateCardNumbers(DbConnection &connection, const SqlFragment &userDbRules)
{
    const QString title = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Vantix")
                                                                        : QCoreApplication::applicationName();
    const auto table = connection.quotedTable(QStringLiteral("Data"));
    const auto number = connection.quotedColumn(QStringLiteral("Data"), kCardNumber);
    const auto cardId = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("CardID"));
    const QString notRead = TranslateText(QStringLiteral("The card numbers could not be read."),
                                          QStringLiteral("Kortnumren kunde inte läsas."));
    if (!table || !number || !cardId) {
        ShowMessage({title, DuplicatesFailureText(notRead, connection.catalogueError()), MbOk | MbIconWarning});
        return 0;
    }
    // Numbers "0" and empty texts are never duplicates. Both reads keep to
    // the cards the user's rules list, as the card list does: a card outside
    // them neither makes a number a duplicate nor is deleted as one.
    SqlFragment numbered = AddUserRuleFilter({*number + QStringLiteral(" > ?"), {QStringLiteral("0")}, {}},
                                             userDbRules);
    // A rule filter that could not be built makes the condition match nothing, rather than
    // dropping the user's rules.
    if (!numbered.ok())
        numbered = {QStringLiteral("1 = 2"), {}, {}};
    // The same grouping as the count below, used later as an IN subquery that selects the numbers
    // to clean.
    const SqlFragment groups{QStringLiteral("SELECT %1 FROM %2 WHERE %3 GROUP BY %1 HAVING COUNT(%4) > 1")
                                 .arg(*number, *table, numbered.text, *cardId),
                             numbered.values,
                             {}};
    // A read that fails is told as such, never as no doubles or none removed.
    QString reason;
    int numbers = 0, cards = 0;
    if (!ReadDuplicates(
            connection,
            {QStringLiteral("SELECT %1, COUNT(%2) FROM %3 WHERE %4 GROUP BY %1 HAVING COUNT(%2) > 1")
                 .arg(*number, *cardId, *table, numbered.text),
             numbered.values,
             {}},
            [&](QSqlQuery &q) {
                ++numbers;
                // Cards in the duplicated groups; for example, number 5 on 3 cards and number 9 on
                // 2 cards give 2 numbers and 5 cards.
                cards += q.value(1).toInt();
            },
            reason)) {
        ShowMessage({title, DuplicatesFailureText(notRead, reason), MbOk | MbIconWarning});
        return 0;
    }
    if (numbers == 0) {
        ShowMessage({title,
                     TranslateText(QStringLiteral("No doubles found."),
                                   QStringLiteral("Inga kortnummerdubletter funna.")),
                     MbOk | MbIconInformation});
        return 0;
    }
    // The cards beyond one per number, 3 in that example.
    const int surplus = cards - numbers;
    const QString question =
        FormatChecked(TranslateText(QStringLiteral("%d cards with %d cardnumbers found."),
                                    QStringLiteral("%d kort med %d kortnummer funna.")),
                      {cards, numbers}) +
        QStringLiteral("\r\n\r\n") +
        (surplus == 1 ? TranslateText(QStringLiteral("Do you want to remove the double now?"),
                                      QStringLiteral("Vill du ta bort dubletten nu?"))
                      : FormatChecked(TranslateText(QStringLiteral("Do you want to remove the %d doubles now?"),
                                                    QStringLiteral("Vill du ta bort de %d dubletterna nu?")),
                                      {surplus}));
    if (ShowMessage({title, question, MbYesNo | MbIconQuestion}) != IdYes)
        return 0;

    const QString notRemoved = TranslateText(QStringLiteral("The card doubles could not be removed."),
                                             QStringLiteral("Kortdubletterna kunde inte tas bort."));
    std::vector<qint64> doomed;
    QString kept;
    bool first = true;
    // The user's rules are applied again to the outer rows, so only listed cards are read for
    // deletion.
    SqlFragment doubles = AddUserRuleFilter({*number + QStringLiteral(" IN (") + groups.text + QLatin1Char(')'),
                                             groups.values,
                                             {}},
                                            userDbRules);
    if (!doubles.ok())
        doubles = {QStringLiteral("1 = 2"), {}, {}};
    // Sorted by number and then by CardID descending, so the first row of each number is the one
    // that stays.
    if (!ReadDuplicates(connection,
                        {QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %1, %2 DESC")
                             .arg(*number, *cardId, *table, doubles.text),
                         doubles.values,
                         {}},
                        [&](QSqlQuery &q) {
                            // Never collects more cards than the surplus named in the question.
                            if (int(doomed.size()) >= surplus)
                                return;
                            const QString n = q.value(0).toString();
                            if (first || n != kept) {
                                kept = n; // the newest card of each number stays
                                first = false;
                            } else
                                doomed.push_back(q.value(1).toLongLong());
                        },
                        reason)) {
        ShowMessage({title, DuplicatesFailureText(notRemoved, reason), MbOk | MbIconWarning});
        return 0;
    }
    StartProgress(
        TranslateText(QStringLiteral("Removing card doubles"), QStringLiteral("Rensa bort dubletter")),
        int(doomed.size()));
    int deleted = 0;
    {
        ClearLastDbError();
        TransactionScope tx(connection);
        bool ok = tx.ok();
        // Stops at the first failed deletion; the transaction is then not committed.
        for (const qint64 id : doomed) {
            if (!ok)
                break;
            ok = DeleteCard(connection, id);
            AdvanceProgress();
        }
        // The count is set only after a successful commit, so it is either every doomed card or
        // none.
        if (ok && tx.commit())
            deleted = int(doomed.size());
        else
            reason = ScopeFailureReason(connection, tx);
    }
    CloseProgress();
    // All of them went, or none: a failure is told, not "0 removed".
    if (deleted == 0 && !doomed.empty()) {
        ShowMessage({title, DuplicatesFailureText(notRemoved, reason), MbOk | MbIconWarning});
        return 0;
    }
    ShowMessage({title,
                 // The stored keys are kept, so that a translation of them
                 // still holds; the full stop is the Swedish text's own.
                 FormatChecked(deleted == 1 ? TranslateText(QStringLiteral("%d double removed"),
                                                            QStringLiteral("%d dublett borttagen."))
                                            : TranslateText(QStringLiteral("%d doubles removed"),
                                                            QStringLiteral("%d dubletter borttagna.")),
                               {deleted}),
                 MbOk | MbIconInformation});
    return deleted;
}

QDate AddMonthsToDate(int months, const QDate &date)
{
    // An invalid date means today.
    const QDate base = date.isValid() ? date : Today();
    return base.addMonths(months); // clamps to the month's last day
}

QDate ComputeDefaultValidTo(const ValidityRules &rules, const QDate &date)
{
    // validToType 2 gives the fixed last date, 3 gives the date plus the rule's months (from today
    // when the date is invalid), and any other type has no default.
    if (rules.validToType == 2)
        return rules.validToLast;
    if (rules.validToType == 3)
        return AddMonthsToDate(rules.validToPlusMonths, date);
    return {};
}

QString GetDefaultValidFrom(const ValidityRules &rules)
{
    // validFromType 1 is today and 2 is the stored last date; any other type gives empty text.
    if (rules.validFromType == 1)
        return shortDate(Today());
    if (rules.validFromType == 2)
        return shortDate(rules.validFromLast);
    return {};
}

QString GetDefaultValidTo(const ValidityRules &rules, const QString &validFrom)
{
    // Blank text is no date, and a parsed 1899-12-30 also counts as none, so the plus-months rule
    // then counts from today.
    QDate from = validFrom.trimmed().isEmpty() ? QDate() : ParseTypedDate(validFrom);
    if (from == QDate(1899, 12, 30))
        from = QDate();
    return shortDate(ComputeDefaultValidTo(rules, from));
}

// For each column of the dataset, builds a property string: a fixed one for CardNumber, ValidFrom
// and ValidTo from the options and rules, and otherwise one taken from fieldProperties. When the
// field is required and still empty, it is filled from a counter (Type 4) or a date rule (Type 3).
// Returns the columns that stay empty, separated by tabs.
QString ApplyNewRecordDefaults(RowBuffer &dataset, const QStringList &fieldProperties,
                               const CardNumberOptions &options, const ValidityRules &rules)
{
    QString missing;
    DbConnection *connection = dataset.connection();
    // Takes the first "column=properties" line whose name matches ignoring case; empty text when
    // there is none.
    auto propsOf = [&](const QString &column) {
        for (const QString &line : fieldProperties) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && line.left(eq).compare(column, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1);
        }
        return QString();
    };
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    for (const QString &column : dataset.columns()) {
        QString props;
        if (column.compare(kCardNumber, Qt::CaseInsensitive) == 0) {
            props = SetPropValue(QStringLiteral("Type"), QStringLiteral("4"), props);
            props = SetPropValue(QStringLiteral("CounterDisabled"), flag(options.counterDisabled), props);
            props = SetPropValue(QStringLiteral("CounterCheck"), flag(options.check), props);
            props = SetPropValue(QStringLiteral("Required"), flag(options.required), props);
        } else if (column.compare(QLatin1String("ValidFrom"), Qt::CaseInsensitive) == 0) {
            static const QStringList kinds{QStringLiteral("None"), QStringLiteral("Today"),
                                           QStringLiteral("Last")};
            props = SetPropValue(QStringLiteral("Type"), QStringLiteral("3"), props);
            // validFromType 0, 1 and 2 map to None, Today and Last; any other value is None.
            props =
                SetPropValue(QStringLiteral("DateType"),
                             rules.validFromType >= 0 && rules.validFromType <= 2 ? kinds[rules.validFromType]
                                                                                  : QStringLiteral("None"),
                             props);
            props = SetPropValue(QStringLiteral("Required"), flag(rules.validFromRequired), props);
        } else if (column.compare(QLatin1String("ValidTo"), Qt::CaseInsensitive) == 0) {
            props = SetPropValue(QStringLiteral("Type"), QStringLiteral("3"), props);
            if (rules.validToType == 3) {
                props = SetPropValue(QStringLiteral("DateType"), QStringLiteral("Plus"), props);
                props =
                    SetPropValue(QStringLiteral("DatePlus"), QString::number(rules.validToPlusMonths), props);
            } else if (rules.validToType == 2)
                props = SetPropValue(QStringLiteral("DateType"), QStringLiteral("Last"), props);
            props = SetPropValue(QStringLiteral("Required"), flag(rules.validToRequired), props);
        } else
            props = propsOf(column);
        // Only required fields that are still empty are filled; a filled or optional field is
        // skipped and never reported as missing.
        if (GetPropValue(QStringLiteral("Required"), props) != QLatin1String("1") ||
            !GetFieldText(column, dataset).isEmpty())
            continue;
        const QString type = GetPropValue(QStringLiteral("Type"), props);
        // Counters are skipped when disabled or without a connection. CardNumber reserves a card
        // number, and any other column takes its own field counter.
        if (type == QLatin1String("4") &&
            GetPropValue(QStringLiteral("CounterDisabled"), props) != QLatin1String("1") && connection) {
            const QString value = column.compare(kCardNumber, Qt::CaseInsensitive) == 0
                                      ? NextCardNumber(*connection, true)
                                      : TakeFieldCounter(*connection, column);
            // A failed allocation leaves the field empty, so it is reported as missing.
            if (!value.isEmpty())
                dataset.setValue(column, value);
        } else if (type == QLatin1String("3")) {
            const QString kind = GetPropValue(QStringLiteral("DateType"), props);
            QDate value;
            if (kind.compare(QLatin1String("Today"), Qt::CaseInsensitive) == 0)
                value = Today();
            else if (kind.compare(QLatin1String("Plus"), Qt::CaseInsensitive) == 0)
                value = AddMonthsToDate(GetPropValue(QStringLiteral("DatePlus"), props).toInt(), Today());
            else if (kind.compare(QLatin1String("Last"), Qt::CaseInsensitive) == 0) {
                // For any other column, the last date is the field's propData parsed as a date.
                if (column.compare(QLatin1String("ValidFrom"), Qt::CaseInsensitive) == 0)
                    value = rules.validFromLast;
                else if (column.compare(QLatin1String("ValidTo"), Qt::CaseInsensitive) == 0)
                    value = rules.validToLast;
                else if (connection) {
                    const QString data = readKeyed(*connection, QStringLiteral("Fields"),
                                                   QStringLiteral("Name"), QStringLiteral("propData"), column)
                                             .value.value_or(QString());
                    if (!data.trimmed().isEmpty())
                        value = ParseTypedDate(data);
                }
            }
            // An invalid date or 1899-12-30 is not written.
            if (value.isValid() && value != QDate(1899, 12, 30))
                dataset.setValue(column, value);
        }
        // The check comes after the filling, so a field that a counter or rule did fill is not
        // listed.
        if (GetFieldText(column, dataset).isEmpty())
            missing = AppendItem(column, missing, QStringLiteral("\t"));
    }
    return missing;
}

} // namespace vantix::database

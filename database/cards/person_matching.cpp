/*
 * Allocates person numbers and finds, merges and synchronises persons in the Data table, where the
 * cards that share a PersonID belong to one person and the Images table keeps a person's photo and
 * signature. ReservePersonIds hands out numbers from a counter in System by a compare-and-set
 * inside RunAllocation. ResolvePersonForNewCard matches a new card's key fields against existing
 * persons and then adopts one, asks the chooser, or reserves a new number. MergePersons repoints
 * cards to one PersonID and carries images over in one transaction. SyncUniquePersons sorts the
 * cards by their key fields, groups the persons whose keys match ignoring case, and merges each
 * group through MergePersons.
 */
#include "database/cards/person_matching.h"

#include "database/fields/card_fields.h"
#include "database/cards/card_numbers.h"
#include "database/connection/db_connection.h"
#include "database/sql/query_runner.h"
#include "database/cards/record_operations.h"
#include "database/connection/transaction_scope.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_sink.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"

#include <QCoreApplication>

#include <QSqlQuery>

#include <optional>

namespace vantix::database {

namespace {

// A NULL value, such as MAX over an empty table, reads as 0; a failed statement or a missing row
// gives nullopt with the error recorded.
std::optional<qint64> scalar(DbConnection &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(c.database());
    if (!q.prepare(sql)) {
        SetLastDbError(q.lastError(), sql);
        return std::nullopt;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        SetLastDbError(q.lastError(), sql);
        return std::nullopt;
    }
    return q.value(0).isNull() ? 0 : q.value(0).toLongLong();
}

// Non-numeric items and repeats are dropped, and the first-seen order is kept.
QList<qint64> idsOf(const QString &tabList)
{
    QList<qint64> ids;
    for (const QString &item : SplitItems(tabList)) {
        bool ok = false;
        const qint64 id = item.trimmed().toLongLong(&ok);
        if (ok && !ids.contains(id))
            ids << id;
    }
    return ids;
}

// For example, 3 gives "?, ?, ?", and 0 gives an empty string.
QString marks(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

} // namespace

qint64 NextPersonID(DbConnection &connection)
{
    return ReservePersonIds(connection, 1);
}

// Returns the first of count consecutive numbers, or -1.
qint64 ReservePersonIds(DbConnection &connection, int count)
{
    const auto table = connection.quotedTable(QStringLiteral("Data"));
    const auto person = connection.quotedColumn(QStringLiteral("Data"), GetPersonKeyFieldName());
    const auto system = connection.quotedTable(QStringLiteral("System"));
    const auto name = connection.quotedColumn(QStringLiteral("System"), QStringLiteral("Name"));
    const auto value = connection.quotedColumn(QStringLiteral("System"), QStringLiteral("Value"));
    if (!table || !person || !system || !name || !value) {
        // A schema that could not be read is told as what it is.
        SetLastDbError(-1, connection.catalogueError().isEmpty()
                               ? QStringLiteral("The card database lacks the tables of person numbers.")
                               : connection.catalogueError());
        return -1;
    }
    const QString counterName = QString::fromLatin1(kPersonIdCounter);
    qint64 next = -1;
    // The lambda reports its outcome to RunAllocation as an AllocationStep, and next is kept only
    // when it reports Taken.
    const AllocationStep result = RunAllocation(connection, [&] {
        // The counter's row first: a second writer waits here until the
        // first has written, and then reads the table as the first left it.
        bool failed = false;
        const std::optional<QString> current = ReadSystemValueForUpdate(connection, counterName, &failed);
        if (failed)
            return LastDbErrorBusy(connection) ? AllocationStep::Busy : AllocationStep::Failed;
        const auto highest =
            scalar(connection, QStringLiteral("SELECT MAX(%1) FROM %2").arg(*person, *table));
        if (!highest)
            return LastDbErrorBusy(connection) ? AllocationStep::Busy : AllocationStep::Failed;
        // For example, counter 120, highest PersonID 130 and count 3 give next 131, and the
        // counter becomes 133, so 131 to 133 are reserved.
        const qint64 counter = current ? current->toLongLong() : 0;
        next = std::max(counter, *highest) + 1;
        // Cleared, so that an empty error after a refused compare-and-set marks a lost race rather
        // than a failure.
        ClearLastDbError();
        if (CompareAndSetSystemValue(connection, counterName, current, QString::number(next + count - 1)))
            return AllocationStep::Taken;
        if (LastDbError().isEmpty())
            return AllocationStep::Lost;
        return LastDbErrorBusy(connection) ? AllocationStep::Busy : AllocationStep::Failed;
    });
    return result == AllocationStep::Taken ? next : -1;
}

qint64 GetPersonID(const RowBuffer &dataset)
{
    return GetFieldInteger(GetPersonKeyFieldName(), dataset);
}

// Gives a property string of the person key, the client fields and the visible address columns;
// empty values are skipped, and only the first occurrence of a name is kept.
QString GetPersonValues(DbConnection &connection, CardFields &fields, const RowBuffer &dataset)
{
    if (!dataset.isOpen() || dataset.isEmpty())
        return {};
    QStringList names{GetPersonKeyFieldName()};
    names += SplitItems(fields.ListClientFields(connection, true, false, true));
    for (const char *column :
         {"AddressRef", "CoAddress", "StreetAddress", "PostalAddress", "Country", "DelAddressRef",
          "DelCoAddress", "DelStreetAddress", "DelPostalAddress", "DelCountry"})
        if (fields.IsVisibleField(QString::fromLatin1(column)))
            names << QString::fromLatin1(column);
    QString result;
    for (const QString &name : names)
        if (dataset.hasField(name)) {
            const QString value = GetFieldText(name, dataset);
            if (!value.isEmpty() && IndexOfPropName(name, result) < 0)
                result = SetPropValue(name, value, result);
        }
    return result;
}

// Items look like "Column=value"; an item without '=' or starting with it is skipped, and any
// unknown column makes the whole search give an empty result.
QString FindMatchingPersons(DbConnection &connection, const QString &pairs, qint64 excludePersonId)
{
    const auto table = connection.quotedTable(QStringLiteral("Data"));
    const auto person = connection.quotedColumn(QStringLiteral("Data"), GetPersonKeyFieldName());
    if (!table || !person)
        return {};
    QStringList conditions;
    QVariantList values;
    for (const QString &item : SplitItems(pairs)) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const auto column = connection.quotedColumn(QStringLiteral("Data"), item.left(eq).trimmed());
        if (!column)
            return {};
        // Each key is compared ignoring case; the value is the text after the first '='.
        conditions << connection.dialect().equalsIgnoringCase(*column);
        values << item.mid(eq + 1);
    }
    if (conditions.isEmpty())
        return {};
    if (excludePersonId >= 0) {
        conditions.prepend(*person + QStringLiteral(" <> ?"));
        values.prepend(excludePersonId);
    }
    std::unique_ptr<QSqlQuery> q;
    if (!OpenQuery(connection,
                   {QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3")
                        .arg(*person, *table, conditions.join(QStringLiteral(" AND "))),
                    values,
                    {}},
                   q, true))
        return {};
    QStringList ids;
    while (q->next())
        ids << q->value(0).toString();
    // Distinct PersonIDs joined by tabs, or empty when none matched.
    return ids.join(QLatin1Char('\t'));
}

// Returns the number of cards moved, 0 when nothing is left to merge, and -1 on failure; the
// target is removed from the list first, so it is never merged into itself.
int MergePersons(DbConnection &connection, qint64 targetPersonId, const QString &personIds)
{
    QList<qint64> merged = idsOf(personIds);
    merged.removeAll(targetPersonId);
    const auto data = connection.quotedTable(QStringLiteral("Data"));
    const auto person = connection.quotedColumn(QStringLiteral("Data"), GetPersonKeyFieldName());
    const auto images = connection.quotedTable(QStringLiteral("Images"));
    const auto imagePerson = connection.quotedColumn(QStringLiteral("Images"), GetPersonKeyFieldName());
    if (!data || !person || !images || !imagePerson)
        return -1;
    if (merged.isEmpty())
        return 0;
    QVariantList ids;
    for (const qint64 id : merged)
        ids << id;
    TransactionScope tx(connection);
    if (!tx.ok())
        return -1;
    int moved = 0;
    // Values follow the placeholders: the target for SET, then each merged PersonID for IN.
    QVariantList updateValues{targetPersonId};
    updateValues += ids;
    if (!ExecRecorded(connection,
              QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 IN (%3)").arg(*data, *person, marks(ids.size())),
              updateValues, &moved))
        return -1;
    // Images are touched only when some card moved.
    if (moved > 0) {
        // Photo and signature each: the target's own, else the first merged
        // person's that has one.
        const auto col = [&](const char *name) {
            return *connection.quotedColumn(QStringLiteral("Images"), QString::fromLatin1(name));
        };
        const auto has = [&](qint64 id, const QString &column) {
            const auto n = scalar(connection,
                                  QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND %3 IS NOT NULL")
                                      .arg(*images, *imagePerson, column),
                                  {id});
            return n && *n > 0;
        };
        const auto exists = scalar(
            connection, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(*images, *imagePerson),
            {targetPersonId});
        if (!exists)
            return -1;
        // Tracks whether the target has an Images row, so that at most one is inserted.
        bool targetRow = *exists > 0;
        const QList<QStringList> parts{{col("Photo"), col("PhotoMini"), col("PhotoDate")},
                                       {col("Signature"), col("SignatureMini"), col("SignatureDate")}};
        // Photo and signature are handled separately; each is taken from the target if it has one,
        // otherwise from the first merged person, in list order, whose first column is not NULL.
        for (const QStringList &part : parts) {
            if (targetRow && has(targetPersonId, part[0]))
                continue;
            for (const qint64 source : merged) {
                if (!has(source, part[0]))
                    continue;
                // An empty row is created for the target, so that the UPDATE below has a row to
                // fill.
                if (!targetRow) {
                    if (!ExecRecorded(connection,
                              QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(*images, *imagePerson),
                              {targetPersonId}))
                        return -1;
                    targetRow = true;
                }
                // Each of the three subselects takes one placeholder, so the values are the source
                // three times and then the target.
                QStringList sets;
                for (const QString &c : part)
                    sets << QStringLiteral("%1 = (SELECT s.%1 FROM %2 s WHERE s.%3 = ?)")
                                .arg(c, *images, *imagePerson);
                if (!ExecRecorded(connection,
                          QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                              .arg(*images, sets.join(QStringLiteral(", ")), *imagePerson),
                          QVariantList{source, source, source, targetPersonId}))
                    return -1;
                break;
            }
        }
        // The merged persons' image rows are removed once their content has been copied.
        if (!ExecRecorded(connection,
                  QStringLiteral("DELETE FROM %1 WHERE %2 IN (%3)")
                      .arg(*images, *imagePerson, marks(ids.size())),
                  ids))
            return -1;
    }
    return tx.commit() ? moved : -1;
}

qint64 ResolvePersonForNewCard(DbConnection &connection, const QString &values, const PersonCheck &check,
                               const PersonChooser &choose)
{
    qint64 result = -1;
    // check.fields names the key columns, and values is the new card's property string.
    const QStringList columns = SplitItems(check.fields);
    if (!columns.isEmpty()) {
        QString pairs;
        bool anyValue = false;
        for (const QString &column : columns) {
            const QString value = GetPropValue(column, values);
            anyValue = anyValue || !value.isEmpty();
            pairs += column + QLatin1Char('=') + value + QLatin1Char('\t');
        }
        // A card whose key fields are all empty is not searched, and the person gets a new number.
        if (anyValue) {
            const QString found = FindMatchingPersons(connection, pairs, -1);
            if (!found.isEmpty()) {
                bool single = false;
                // single is true only for exactly one match that parses as a number.
                const qint64 only = CountItems(found) == 1 ? GetItem(0, found).toLongLong(&single) : 0;
                // Type 1 with a single match adopts it without asking; otherwise the chooser
                // decides, and a missing or cancelled chooser gives -1 without reserving a number.
                if (check.type == 1 && single)
                    result = only;
                else {
                    qint64 choice = -1;
                    if (!choose || !choose(found, choice))
                        return -1;
                    result = choice;
                }
            }
        }
    }
    // A chosen -1, as with "New client", reserves a new number.
    return result >= 0 ? result : NextPersonID(connection);
}

int SyncUniquePersons(DbConnection &connection, const QString &keyFields, int mode,
                      const SamePersonConfirm &confirm, QStringList *failures)
{
    const auto data = connection.quotedTable(QStringLiteral("Data"));
    const auto cardId = connection.quotedColumn(QStringLiteral("Data"), QStringLiteral("CardID"));
    const auto person = connection.quotedColumn(QStringLiteral("Data"), GetPersonKeyFieldName());
    QStringList keys, lowered, nonEmpty;
    QVariantList empties;
    for (const QString &field : SplitItems(keyFields)) {
        const auto column = connection.quotedColumn(QStringLiteral("Data"), field);
        if (!column)
            return 0;
        keys << *column;
        lowered << connection.dialect().lowerExpr(*column); // equal keys ignoring case stay together
        // Each key field must differ from the empty string bound from empties.
        nonEmpty << *column + QStringLiteral(" <> ?");
        empties << QString(QLatin1String(""));
    }
    if (!data || !cardId || !person || keys.isEmpty())
        return 0;
    const QString title = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Vantix")
                                                                        : QCoreApplication::applicationName();
    // A read that fails is told, never as no client synchronised.
    const auto notRead = [&](const QSqlError &error) {
        ShowMessage({title,
                     ReadFailureText(connection,
                                     TranslateText(QStringLiteral("The clients could not be read from the database %1."),
                                                   QStringLiteral("Kunderna kunde inte läsas från databasen %1."))
                                         .arg(connection.details().databaseName),
                                     error, LastQueryError()),
                     MbOk | MbIconWarning});
        return 0;
    };
    std::unique_ptr<QSqlQuery> q;
    // Sorting by the lowered keys keeps equal keys adjacent, and CardID descending puts each
    // group's newest card first, whose person becomes the default target.
    if (!OpenQuery(connection,
                   {QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 ORDER BY %6, %1 DESC")
                        .arg(*cardId, *person, keys.join(QStringLiteral(", ")), *data,
                             nonEmpty.join(QStringLiteral(" AND ")), lowered.join(QStringLiteral(", "))),
                    empties,
                    {}},
                   q, true))
        return notRead(LastQuerySqlError());
    struct Row
    {
        qint64 person;
        QString key;
    };
    std::vector<Row> rows;
    while (q->next()) {
        QStringList parts;
        for (int i = 0; i < keys.size(); ++i)
            parts << q->value(2 + i).toString();
        // Column 0 is CardID and column 1 the PersonID; the keys begin at column 2.
        rows.push_back({q->value(1).toLongLong(), parts.join(QLatin1Char('\t'))});
    }
    if (q->lastError().isValid())
        return notRead(q->lastError());
    // The read is released before any merge begins.
    q.reset();
    ProgressCancelCaption = QStringLiteral("Avbryt");
    StartProgressWithCancel(QStringLiteral("Synkroniserar unika kunder"), int(rows.size()), ProgressCancelCaption);
    int merged = 0;
    qint64 groupPerson = 0;
    QString groupKey;
    QString others;
    QStringList failed;
    bool stop = false;
    // After a merge refused (another workstation's lock), the rest of the
    // run waits such a lock only briefly.
    std::optional<ShortLockWait> brief;
    // Mode 1 merges into the group's first person without asking; otherwise the confirmation
    // chooses the target, a refusal stops the whole run, and a choice of -1 leaves the group
    // unmerged.
    auto closeGroup = [&]() {
        if (others.isEmpty())
            return;
        const QString candidates = QString::number(groupPerson) + QLatin1Char('\t') + others;
        qint64 target = groupPerson;
        if (mode != 1) {
            qint64 choice = -1;
            if (!confirm || !confirm(candidates, choice)) {
                stop = true;
                return;
            }
            if (choice < 0)
                return;
            target = choice;
        }
        const LockWaitsMade waitsBefore = connection.lockWaitsMade();
        if (MergePersons(connection, target, candidates) > 0) {
            ++merged;
        } else { // one line per failed merge: its PersonIDs
            failed << QString(candidates).replace(QLatin1Char('\t'), QStringLiteral(", "));
            // Only a lock refusal: a merge that failed for another cause
            // says nothing of the next one's wait.
            const LockWaitsMade waitsAfter = connection.lockWaitsMade();
            // A lock refusal shows as a rise in the connection's lock-wait counts during this
            // merge.
            const bool lockRefused =
                waitsAfter.whole + waitsAfter.brief > waitsBefore.whole + waitsBefore.brief;
            // Emplaced at most once, so the short wait then lasts for the rest of the run.
            if (lockRefused && !brief)
                brief.emplace(connection);
        }
    };
    for (const Row &row : rows) {
        StepProgress(QString(row.key).replace(QLatin1Char('\t'), QLatin1Char(' ')));
        if (ProgressAborted) {
            stop = true;
            break;
        }
        // Further cards of the group's first person add nothing.
        if (row.person == groupPerson)
            continue;
        // For example, persons 5 and 9 with keys "Ann Smith" and "ann smith" form one group, with
        // 5 as groupPerson and others holding "9".
        if (row.key.compare(groupKey, Qt::CaseInsensitive) == 0 && !groupKey.isEmpty()) {
            if (IndexOfItem(QString::number(row.person), others) < 0)
                others = AppendItem(QString::number(row.person), others, QStringLiteral("\t"));
            continue;
        }
        // A new key closes the previous group before this one starts.
        closeGroup();
        if (stop)
            break;
        groupPerson = row.person;
        groupKey = row.key;
        others.clear();
    }
    // The last group is closed only when nothing stopped the run.
    if (!stop)
        closeGroup();
    const bool cancelled = stop; // "Avbryt" in the progress window or in a question
    CloseProgress();
    // A cancel is told as one, with what was done before it.
    QString text = cancelled ? TranslateText(QStringLiteral("Cancelled: %1 clients have been synchronised, the others "
                                                            "were left as they were."),
                                             QStringLiteral("Avbrutet: %1 kunder har synkroniserats, de övriga "
                                                            "lämnades som de var."))
                                   .arg(merged)
                             : QString::number(merged) + QStringLiteral(" kunder har synkroniserats.");
    // One line per failed merge follows the count.
    if (!failed.isEmpty())
        text += QStringLiteral("\r\n\r\nDessa ") + QString::number(failed.size()) +
                QStringLiteral(" kunder gick inte att synkronisera.\r\n\r\n") + failed.join(QStringLiteral("\r\n"));
    ShowMessage({title, text, MbOk | MbIconInformation});
    if (failures)
        *failures = failed;
    return merged;
}

} // namespace vantix::database

#include "database/bulk_changes/row_import.h"

#include "database/bulk_changes/bulk_changes.h"
#include "database/bulk_changes/value_replace.h"
#include "database/cards/card_numbers.h"
#include "database/cards/counter_blocks.h"
#include "database/cards/notes.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "database/images/image_export.h"
#include "database/images/person_images.h"
#include "database/sql/field_types.h"
#include "database/sql/query_runner.h"
#include "database/sql/source_gate.h"
#include "database/sql/text_value_rules.h"
#include "database/tables/card_schema.h"
#include "database/tables/table_copy.h"
#include "foundation/files/stored_path.h"
#include "foundation/format_settings.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/conversion.h"
#include "foundation/numbers/number_text.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"
#include "layout/images/image_load.h"
#include "layout/images/image_save.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace vantix::database {

namespace {

QString importTrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

QString columnText(const QSqlRecord &record, const QString &name)
{
    const int index = record.indexOf(name.trimmed());
    if (index < 0)
        return {};
    const QSqlField field = record.field(index);
    if (field.metaType().id() == QMetaType::Bool)
        return field.value().isNull() ? QString()
                                      : (field.value().toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    return importTrimRight(field.value().toString());
}

// Why one row failed, as its line in the list of failed rows tells it.
struct RowFailure
{
    QString reason;
    bool lockWait = false; // another workstation held what the row needed past the wait
};

// A failure of another cause in the database's own words: its message
// without the SQL state the driver adds, the driver's name or the statement.
QString databaseReason(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        return error.driverText();
    const QString state = QLatin1Char('(') + error.nativeErrorCode() + QLatin1Char(')');
    if (!error.nativeErrorCode().isEmpty() && text.endsWith(state))
        text.chop(state.size());
    return text.trimmed();
}

bool exec(DbConnection &target, QSqlQuery &q, const QString &sql, const QVariantList &values,
          RowFailure &failure)
{
    bool ok = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    ok = ok && q.exec();
    if (!ok) {
        failure.lockWait = target.dialect().isBusyError(q.lastError().nativeErrorCode());
        failure.reason = DbFailureReason(target, failure.lockWait, databaseReason(q.lastError()));
    }
    return ok;
}

// A step of the card database's own (pictures, notes) failed: a lock or a
// lost connection as its last error tells them, else the reason given.
RowFailure stepFailure(DbConnection &target, const QString &reason)
{
    RowFailure failure;
    failure.lockWait = LastDbErrorBusy(target);
    failure.reason = DbFailureReason(target, failure.lockWait, reason);
    return failure;
}

// The last error's description, without its number or statement.
QString lastErrorDescription()
{
    return LastDbError().section(QLatin1Char('\t'), 1, 1);
}

// The picture's JPEG bytes: JPEG files as they are, other pictures encoded.
QByteArray pictureBytes(const QString &file)
{
    if (layout::GetFileImageType(file) == QLatin1String("jpg")) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (layout::EncodeImageFileAsJpeg(file, 90, buffer) <= 0)
        return {};
    return bytes;
}

// The next row token of text at or after `from`: the text between a "{"
// and the next "}" after it. With ":" in it the name is the part before the
// first ":" and the format the rest; else with "]" the format is the part
// after the first "]" and the name the part before the first "["; else the
// whole token is the name.
struct RowToken
{
    qsizetype open = -1;
    qsizetype close = -1;
    QString name;
    QString format;
};

bool nextRowToken(const QString &text, qsizetype from, RowToken &token)
{
    token.open = text.indexOf(QLatin1Char('{'), from);
    token.close = token.open < 0 ? -1 : text.indexOf(QLatin1Char('}'), token.open + 1);
    if (token.open < 0 || token.close < 0)
        return false;
    const QString inner = text.mid(token.open + 1, token.close - token.open - 1);
    token.name = inner;
    token.format.clear();
    if (const qsizetype colon = inner.indexOf(QLatin1Char(':')); colon >= 0) {
        token.name = inner.left(colon);
        token.format = inner.mid(colon + 1);
    } else if (const qsizetype end = inner.indexOf(QLatin1Char(']')); end >= 0) {
        token.format = inner.mid(end + 1);
        const qsizetype bracket = inner.indexOf(QLatin1Char('['));
        token.name = inner.left(bracket >= 0 ? bracket : end);
    }
    return true;
}

// A Photo or Signature formula read as the name of a source column: braces
// and the marker "[DB]" do not count.
QString pictureColumnName(const QString &formula)
{
    QString bare = formula;
    bare.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QStringLiteral("[DB]"));
    return bare.trimmed();
}

// The source's fields, each taking a value: a field the driver marks
// read-only would ignore the values of every row after the first.
QSqlRecord fieldsOf(const QSqlQuery &source)
{
    QSqlRecord record = source.record();
    for (int i = 0; i < record.count(); ++i) {
        QSqlField field = record.field(i);
        if (field.isReadOnly()) {
            field.setReadOnly(false);
            record.replace(i, field);
        }
    }
    return record;
}

bool isPictureTarget(const QString &target)
{
    return target.compare(QLatin1String("Photo"), Qt::CaseInsensitive) == 0 ||
           target.compare(QLatin1String("Signature"), Qt::CaseInsensitive) == 0;
}

// One source row mapped onto the targets.
struct MappedRow
{
    QStringList columns; // stored names of Data
    QVariantList values;
    QByteArray photo;
    QByteArray signature;
    QString personNote;
    QString cardNote;
    bool hasPersonNote = false;
    bool hasCardNote = false;
    QString cardNumber;
    bool cardNumberMapped = false;
    // Values the row's columns or notes cannot take as they are: the row is
    // refused rather than stored cut or altered.
    QStringList problems;
};

struct MappingItem
{
    QString target;
    QString formula;
};

// The "Target=formula" items of a mapping; an item without a target is none.
std::vector<MappingItem> mappingItems(const QString &mapping)
{
    std::vector<MappingItem> items;
    const int count = CountItems(mapping);
    for (int i = 0; i < count; ++i) {
        const QString item = GetItem(i, mapping);
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            items.push_back({item.left(eq).trimmed(), item.mid(eq + 1)});
    }
    return items;
}

MappedRow mapRow(const QString &mapping, const QSqlRecord &record, const QString &restrict,
                 DbConnection &target)
{
    MappedRow row;
    const TableInfo *data = target.catalogue().table(QStringLiteral("Data"));
    for (const auto &[targetName, formula] : mappingItems(mapping)) {
        if (!restrict.isEmpty() && !SplitItems(restrict).contains(targetName, Qt::CaseInsensitive))
            continue;
        const bool signature = targetName.compare(QLatin1String("Signature"), Qt::CaseInsensitive) == 0;
        if (isPictureTarget(targetName)) {
            const int index = record.indexOf(pictureColumnName(formula));
            QByteArray bytes;
            if (index >= 0 && record.field(index).metaType().id() == QMetaType::QByteArray) {
                bytes = record.value(index).toByteArray();
            } else {
                const QString path = ExpandRowTokens(formula, record);
                const QString file = path.isEmpty() ? QString() : ResolvePictureFile(path, signature);
                if (!file.isEmpty())
                    bytes = pictureBytes(file);
            }
            (signature ? row.signature : row.photo) = bytes;
            continue;
        }
        const bool personNote = targetName.compare(QLatin1String("NotesPerson"), Qt::CaseInsensitive) == 0;
        if (personNote || targetName.compare(QLatin1String("NotesCard"), Qt::CaseInsensitive) == 0) {
            const QString note = ExpandRowTokens(formula, record);
            QString problem = UndecodedTextProblem(targetName, note);
            if (const QString fault = TextFault(note, target.dialect()); problem.isEmpty() && !fault.isEmpty())
                problem = CannotStoreValue(targetName, note, fault);
            if (!problem.isEmpty())
                row.problems << problem;
            (personNote ? row.personNote : row.cardNote) = note;
            (personNote ? row.hasPersonNote : row.hasCardNote) = true;
            continue;
        }
        // Only columns of "Data"; the counter and the person are the import's own.
        const ColumnInfo *column = data ? data->column(targetName) : nullptr;
        if (!column || column->autoIncrement ||
            column->name.compare(QLatin1String("PersonID"), Qt::CaseInsensitive) == 0)
            continue;
        const QString value = ExpandRowTokens(formula, record);
        QString problem = UndecodedTextProblem(column->name, value);
        if (problem.isEmpty())
            problem = ColumnTextProblem(*column, value, target.dialect());
        if (!problem.isEmpty()) {
            row.problems << problem;
            continue;
        }
        if (column->name.compare(QLatin1String("CardNumber"), Qt::CaseInsensitive) == 0) {
            row.cardNumber = value;
            row.cardNumberMapped = true;
        }
        // A value of the wrong kind leaves the column out.
        QString error;
        const QVariant bound = QuoteForCardField(value, column->name, target, &error);
        if (!error.isEmpty())
            continue;
        row.columns << column->name;
        row.values << bound;
    }
    return row;
}

} // namespace

QString ExpandRowTokens(const QString &text, const QSqlRecord &record)
{
    QString done;
    qsizetype at = 0;
    RowToken token;
    while (nextRowToken(text, at, token)) {
        QString value = ApplyImportValueFormat(token.format, columnText(record, token.name));
        value.replace(QLatin1Char('{'), QLatin1Char('[')).replace(QLatin1Char('}'), QLatin1Char(']'));
        done += text.mid(at, token.open - at) + value;
        at = token.close + 1;
    }
    return done + text.mid(at);
}

QStringList NamedSourceColumns(const QString &mapping, const QSqlRecord &record)
{
    std::vector<bool> named(std::size_t(std::max(record.count(), 0)), false);
    const auto name = [&](const QString &column) {
        if (const int index = record.indexOf(column.trimmed()); index >= 0)
            named[std::size_t(index)] = true;
    };
    for (const auto &[targetName, formula] : mappingItems(mapping)) {
        if (isPictureTarget(targetName))
            name(pictureColumnName(formula));
        RowToken token;
        for (qsizetype at = 0; nextRowToken(formula, at, token); at = token.close + 1)
            name(token.name);
    }
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        if (named[std::size_t(i)])
            columns << record.fieldName(i);
    return columns;
}

QString ResolvePictureFile(const QString &path, bool signature)
{
    QString p = StoredToNative(path);
    if (QFileInfo::exists(p) && QFileInfo(p).isFile())
        return p;
    QFileInfo info(p);
    if (info.suffix().isEmpty()) {
        p += QStringLiteral(".jpg");
        if (QFileInfo::exists(p))
            return p;
        info = QFileInfo(p);
    }
    QString base = info.completeBaseName();
    QString prefix;
    if (signature && base.startsWith(QLatin1Char('s'), Qt::CaseInsensitive)) {
        prefix = base.left(1);
        base = base.mid(1);
    }
    if (base.isEmpty() || !IsDigitsOnly(base))
        return {};
    base = base.rightJustified(2, QLatin1Char('0'));
    const QString candidate =
        QDir(info.path())
            .filePath(QString(base.back()) + QLatin1Char('/') + base[base.size() - 2] + QLatin1Char('/') +
                      prefix + base + QLatin1Char('.') + info.suffix());
    return QFileInfo::exists(candidate) ? candidate : QString();
}

ImportServices DirectImportServices(DbConnection &connection, bool cardNumberCounter)
{
    ImportServices s;
    DbConnection *c = &connection;
    if (!connection.dialect().lockRowsSuffix().isEmpty()) {
        // Where rows are locked, the import's transaction holds no counter:
        // numbers come in blocks reserved on a connection of their own.
        auto blocks = std::make_shared<CounterBlocks>(connection);
        s.allocatePersonId = [blocks] { return blocks->nextPersonId(); };
        if (cardNumberCounter)
            s.nextCardNumber = [blocks] { return blocks->nextCardNumber(); };
    } else {
        s.allocatePersonId = [c] { return NextPersonID(*c); };
        if (cardNumberCounter)
            s.nextCardNumber = [c] { return NextCardNumber(*c, true); };
    }
    s.storeImages = [c](qint64 personId, const QByteArray &photo, const QByteArray &signature) {
        return CopyPersonImageBlobs(*c, personId, photo.isEmpty() ? QByteArray() : photo,
                                    signature.isEmpty() ? QByteArray() : signature);
    };
    s.setPersonNote = [c](qint64 personId, const QString &text) { return SetPersonNote(*c, personId, text); };
    s.setCardNote = [c](qint64 cardId, const QString &text) { return SetCardNote(*c, cardId, text); };
    return s;
}

bool LockKeyedImports(DbConnection &connection, QString *reason)
{
    // One lock for every key, not one per key (thousands of keys would fill
    // the server's lock table) nor the table's (it would hold every save).
    QSqlError error;
    if (TakeTransactionLock(connection, QStringLiteral("vantix.KeyedImport"), &error))
        return true;
    if (reason)
        *reason = DbFailureReason(connection, error, databaseReason(error));
    return false;
}

QString ImportKeyColumnProblem(DbConnection &target, const QString &keyColumn)
{
    const auto dataName = target.tableName(QStringLiteral("Data"));
    if (keyColumn.isEmpty() || !dataName || target.catalogue().column(*dataName, keyColumn))
        return {};
    return QStringLiteral("Nyckelkolumnen %1 finns inte.").arg(keyColumn);
}

namespace {

// What every row of one import needs of the target.
struct ImportRun
{
    const QString &mapping;
    const QString &updateColumns;
    DbConnection &target;
    const ImportServices &services;
    const ColumnInfo *key = nullptr;
    bool keyIsText = false;
    QString keyFormula;
    QString data; // the quoted names of Data and its columns
    QString cardId;
    QString person;
    std::optional<QString> cardNumberColumn;
};

// The key value of an update run's row; false with the failure when the row
// has none that the key column takes.
bool rowKeyValue(const ImportRun &t, const QSqlRecord &record, QVariant &value, RowFailure &failure)
{
    const QString keyText = ExpandRowTokens(t.keyFormula, record);
    if (keyText.isEmpty()) {
        failure.reason = QStringLiteral("tomt nyckelvärde");
        return false;
    }
    if (t.keyIsText) {
        value = keyText;
        return true;
    }
    if (IsInteger(keyText.trimmed()) && ToInt64(keyText.trimmed()).ok) {
        value = QVariant::fromValue<qint64>(ToInt64(keyText.trimmed()).value);
        return true;
    }
    // A numeric key column takes only a number.
    failure.reason = QStringLiteral("nyckelvärdet \"%1\" är inget tal").arg(keyText);
    return false;
}

// A card the key found: its counter and its person as they stood then.
struct KeyCard
{
    qint64 cardId = -1;
    QVariant personId; // null where the card has none
};

// Lookups of one row's key that may find a card gone before the row fails:
// each time another workstation deleted or moved the card the write waited for.
constexpr int kKeyCardLookups = 3;

// The first card whose key column holds the value, read by a statement of
// its own: it sees what other workstations have stored until now.
bool findKeyCard(const ImportRun &t, QSqlQuery &q, const QVariant &key, std::optional<KeyCard> &card,
                 RowFailure &failure)
{
    card.reset();
    if (!exec(t.target, q,
              QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %1")
                  .arg(t.cardId, t.person, t.data, t.target.dialect().quoteIdentifier(t.key->name)),
              {key}, failure))
        return false;
    if (q.next())
        card = KeyCard{q.value(0).toLongLong(), q.value(1)};
    return true;
}

// Writes the row's columns into the card found, or, with no column to
// write, locks the card as the write would. Either waits for another
// workstation holding the card; `stands` is false when that one deleted it
// or gave it to another person meanwhile, and nothing was written.
bool writeKeyCard(const ImportRun &t, QSqlQuery &q, const KeyCard &card, const MappedRow &row, bool &stands,
                  RowFailure &failure)
{
    const SqlDialect &d = t.target.dialect();
    QString where = t.cardId + QStringLiteral(" = ? AND ") + t.person;
    QVariantList values{card.cardId};
    if (card.personId.isNull()) {
        where += QStringLiteral(" IS NULL");
    } else {
        where += QStringLiteral(" = ?");
        values << card.personId;
    }
    if (row.columns.isEmpty()) {
        if (!exec(t.target, q,
                  QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(t.cardId, t.data, where) +
                      d.lockRowsSuffix(),
                  values, failure))
            return false;
        stands = q.next();
        return true;
    }
    QStringList sets;
    for (const QString &c : row.columns)
        sets << d.quoteIdentifier(c) + QStringLiteral(" = ?");
    if (!exec(t.target, q,
              QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(t.data, sets.join(QStringLiteral(", ")), where),
              row.values + values, failure))
        return false;
    stands = q.numRowsAffected() > 0;
    return true;
}

// Adds the row as a new card of a new person; its counter and person.
bool appendCard(const ImportRun &t, QSqlQuery &q, const MappedRow &row, qint64 &cardId, qint64 &personId,
                RowFailure &failure)
{
    const SqlDialect &d = t.target.dialect();
    personId = t.services.allocatePersonId();
    if (personId <= 0) {
        failure.reason = QStringLiteral("inget PersonID");
        return false;
    }
    QStringList columns = row.columns;
    QVariantList values = row.values;
    if (t.cardNumberColumn && row.cardNumber.isEmpty() && t.services.nextCardNumber) {
        const QString number = t.services.nextCardNumber();
        if (!number.isEmpty()) {
            const qsizetype at = columns.indexOf(*t.cardNumberColumn);
            if (at >= 0)
                values[at] = number;
            else {
                columns << *t.cardNumberColumn;
                values << number;
            }
        }
    }
    QStringList names{t.person};
    QStringList marks{QStringLiteral("?")};
    for (const QString &c : columns) {
        names << d.quoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    if (!exec(t.target, q,
              QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(t.data, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
              QVariantList{personId} + values, failure) ||
        !exec(t.target, q,
              QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3 = ?").arg(t.cardId, t.data, t.person),
              {personId}, failure))
        return false;
    if (!q.next()) {
        failure.reason = databaseReason(q.lastError());
        return false;
    }
    cardId = q.value(0).toLongLong();
    return true;
}

// The row's pictures and notes, for the card and person it was written to.
bool storePicturesAndNotes(const ImportRun &t, const MappedRow &row, qint64 cardId, qint64 personId,
                           RowFailure &failure)
{
    if ((!row.photo.isEmpty() || !row.signature.isEmpty()) && t.services.storeImages &&
        !t.services.storeImages(personId, row.photo, row.signature)) {
        failure = stepFailure(t.target, QStringLiteral("bilderna kunde inte sparas"));
        return false;
    }
    const auto noteFailed = [&] {
        const QString own = lastErrorDescription();
        failure =
            stepFailure(t.target, own.isEmpty() ? QStringLiteral("anteckningen kunde inte sparas") : own);
        return false;
    };
    if (row.hasPersonNote && t.services.setPersonNote && !t.services.setPersonNote(personId, row.personNote))
        return noteFailed();
    if (row.hasCardNote && t.services.setCardNote && !t.services.setCardNote(cardId, row.cardNote))
        return noteFailed();
    return true;
}

// The row mapped (restricted to the update's targets when given); false
// with the failure when a value cannot be stored as it is.
bool mapImportRow(const ImportRun &t, const QSqlRecord &record, const QString &restrict, MappedRow &row,
                  RowFailure &failure)
{
    row = mapRow(t.mapping, record, restrict, t.target);
    if (row.problems.isEmpty())
        return true;
    failure.reason = row.problems.join(QStringLiteral(" "));
    return false;
}

// Writes one source row through q: the card updated or added, then its
// pictures and notes. False with the failure; the caller undoes what the row
// wrote (and only then lets q go: a failed statement cannot be freed before).
bool importRow(const ImportRun &t, const QSqlRecord &record, QSqlQuery &q, RowFailure &failure)
{
    ClearLastDbError();
    qint64 cardId = -1;
    qint64 personId = -1;
    MappedRow row;
    bool written = false;
    if (t.key) {
        QVariant keyValue;
        if (!rowKeyValue(t, record, keyValue, failure))
            return false;
        // The card as it stands when written: one that another workstation
        // deleted or moved while the write waited for it is looked up again,
        // and the key's card found then (another workstation may have stored
        // one meanwhile) is updated, or, without one, the row is added.
        for (int lookup = 1; !written; ++lookup) {
            std::optional<KeyCard> card;
            if (!findKeyCard(t, q, keyValue, card, failure))
                return false;
            if (!card)
                break;
            if (lookup > kKeyCardLookups) {
                failure.reason =
                    QStringLiteral("kortet ändrades av en annan arbetsstation medan importen väntade");
                return false;
            }
            // Mapped once for an update, whichever card it goes to.
            if (lookup == 1 && !mapImportRow(t, record, t.updateColumns, row, failure))
                return false;
            if (!writeKeyCard(t, q, *card, row, written, failure))
                return false;
            cardId = card->cardId;
            personId = card->personId.toLongLong();
        }
    }
    if (!written && (!mapImportRow(t, record, QString(), row, failure) ||
                     !appendCard(t, q, row, cardId, personId, failure)))
        return false;
    return storePicturesAndNotes(t, row, cardId, personId, failure);
}

// The report of a run that stored its rows: the counts, a cancel, the first
// failed rows.
QString importReport(const ImportResult &result)
{
    if (result.failed == 0 && !result.cancelled)
        return {};
    QString text = QStringLiteral("%1 av %2 rader importerades, %3 misslyckades.")
                       .arg(result.imported)
                       .arg(result.processed)
                       .arg(result.failed);
    if (result.cancelled)
        text += QStringLiteral("\r\nImporten avbröts.");
    if (!result.errors.isEmpty())
        text += QStringLiteral("\r\n\r\n") + result.errors.mid(0, 20).join(QStringLiteral("\r\n"));
    return text;
}

QString nothingImported()
{
    return TranslateText(QStringLiteral("Nothing was imported."), QStringLiteral("Inget importerades."));
}

} // namespace

ImportResult ImportRowsIntoData(const QString &mapping, QSqlQuery &source, const QString &keyColumn,
                                const QString &updateColumns, DbConnection &target,
                                const ImportServices &services, qint64 sourceRows, const QString &sourceName)
{
    ImportResult result;
    const SqlDialect &d = target.dialect();
    const auto dataName = target.tableName(QStringLiteral("Data"));
    const auto cardIdColumn = target.columnName(QStringLiteral("Data"), QStringLiteral("CardID"));
    const auto personColumn = target.columnName(QStringLiteral("Data"), QStringLiteral("PersonID"));
    if (!dataName || !cardIdColumn || !personColumn || !services.allocatePersonId) {
        result.notStarted = true;
        result.errors << QStringLiteral("Tabellen Data saknas.");
        return result;
    }
    // In the caller's transaction the rows are stored only by the caller's
    // commit, which then tells the report. Its transaction may hold locks
    // (the keyed imports' among them): a refusal is then left to the caller
    // to tell once they are let go, so that no message waits holding them.
    const bool joined = InTransaction(target);
    const auto refuse = [&](const QString &reason, const QString &told, int icon = MbIconWarning) {
        result.notStarted = true;
        result.errors << reason;
        if (!joined)
            ShowMessageBox(told, icon, MbOk);
        return result;
    };
    const ColumnInfo *key = nullptr;
    if (!keyColumn.isEmpty()) {
        key = target.catalogue().column(*dataName, keyColumn);
        if (!key) {
            const QString problem = ImportKeyColumnProblem(target, keyColumn);
            return refuse(problem, problem, MbIconInformation);
        }
    }
    const bool keyIsText = key && (FieldTypeSimpleNameEng(key->fieldType) == QLatin1String("String") ||
                                   FieldTypeSimpleNameEng(key->fieldType) == QLatin1String("Text"));
    const ImportRun t{mapping,
                      updateColumns,
                      target,
                      services,
                      key,
                      keyIsText,
                      key ? GetPropValue(keyColumn, mapping) : QString(),
                      d.quoteIdentifier(*dataName),
                      d.quoteIdentifier(*cardIdColumn),
                      d.quoteIdentifier(*personColumn),
                      target.columnName(QStringLiteral("Data"), QStringLiteral("CardNumber"))};

    BulkChange change(target);
    if (!change.began()) {
        const QString reason = change.failureText();
        return refuse(reason, nothingImported() + QStringLiteral("\r\n") + reason);
    }
    if (QString reason; t.key && !LockKeyedImports(target, &reason)) {
        change.rollback();
        return refuse(reason, nothingImported() + QStringLiteral("\r\n") + reason);
    }
    const qint64 total = sourceRows >= 0 ? sourceRows : source.size();
    StartProgressWithCancel(t.key ? QStringLiteral("Uppdatera data") : QStringLiteral("Importera data"),
                            int(std::clamp<qint64>(total, 0, std::numeric_limits<int>::max())),
                            TranslateText(QStringLiteral("Cancel"), QStringLiteral("Avbryt")));
    // After the first row that waited the whole lock time for another
    // workstation, the rest wait only briefly: rows held meanwhile fail one
    // by one instead of freezing the run for the lock time each.
    std::optional<ShortLockWait> shortWait;
    // The record's fields are read once; each row only sets their values.
    QSqlRecord record;
    while (source.next()) {
        AdvanceProgress();
        if (ProgressAborted) {
            result.cancelled = true;
            break;
        }
        ++result.processed;
        if (record.isEmpty())
            record = fieldsOf(source);
        for (int i = 0; i < record.count(); ++i)
            record.setValue(i, source.value(i));
        change.beginRow();
        QSqlQuery q(target.database());
        RowFailure failure;
        const bool ok = importRow(t, record, q, failure);
        change.endRow(ok);
        if (ok) {
            ++result.imported;
            continue;
        }
        ++result.failed;
        result.errors << QStringLiteral("Rad %1: %2").arg(result.processed).arg(failure.reason);
        // Made outside the row's savepoint, whose rollback would undo it.
        if (failure.lockWait && !shortWait)
            shortWait.emplace(target);
    }
    CloseProgress();
    shortWait.reset();
    // The rows ended by a failed step, not by their end: what was read is
    // not the source, and nothing of it is kept.
    if (const QSqlError read = source.lastError(); read.type() != QSqlError::NoError) {
        change.rollback();
        result.unread = true;
        result.failed += result.imported;
        result.imported = 0;
        const bool sqlite = source.driver() && source.driver()->dbmsType() == QSqlDriver::SQLite;
        result.errors << SourceReadFailureText(sourceName, ReadFailureCause(read, sqlite));
        if (!joined)
            ShowMessageBox(nothingImported() + QStringLiteral("\r\n") + result.errors.back(), MbIconWarning,
                           MbOk);
        return result;
    }
    if (result.imported > 0)
        InvalidateRowCountCache();
    if (!change.commit()) {
        result.errors << change.failureText();
        result.failed += result.imported;
        result.imported = 0;
        // Nothing of the run is kept: that alone is told, by the caller when
        // the transaction is its own.
        if (!joined)
            ShowMessageBox(nothingImported() + QStringLiteral("\r\n") + result.errors.back(), MbIconWarning,
                           MbOk);
        return result;
    }
    result.report = importReport(result);
    if (!joined && !result.report.isEmpty()) {
        ShowMessageBox(result.report, result.failed > 0 ? MbIconWarning : MbIconInformation, MbOk);
        result.report.clear();
    }
    return result;
}

} // namespace vantix::database

/*
 * Keeps a workbook's shared texts, which are addressed by index, for later lookup. The first texts
 * stay in one in-memory run, up to kHeldSharedTextBytes. Once one text does not fit, it and every
 * text after it are grouped into runs of consecutive texts. Each run is written as one BLOB row to
 * a table created in the store inside its own transaction. add must be called for every text, then
 * finishAdding once to store the last run and commit. text finds a stored text's run by binary
 * search and reads it back through a cache of the four most recently used runs.
 */
#include "exchange/import_sources/xlsx_shared_strings.h"

#include "database/connection/db_connection.h"
#include "exchange/import_sources/source_names.h"
#include "exchange/import_sources/source_table.h"
#include "foundation/language/language.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstring>

namespace vantix::exchange {

namespace {

// Runs read back and kept: the one a sheet reads on and a few it turns back to.
constexpr std::size_t kReadRuns = 4;

QString shortRun()
{
    return TranslateText(QStringLiteral("a stored run of them is short."),
                         QStringLiteral("en sparad följd av dem är kort."));
}

} // namespace

// ends holds each text's cumulative end offset: adding "ab" then "c" gives ends {2, 3} and texts
// "abc".
void XlsxSharedStrings::Run::add(const QByteArray &text)
{
    texts += text;
    ends.push_back(quint32(texts.size()));
}

// Text i runs from the previous end to its own, so with ends {2, 3}, i = 1 is the single byte at
// offset 2; fromRawData does not copy, so the result is only valid while this run lives.
QByteArray XlsxSharedStrings::Run::at(qsizetype i, qint64 *bytes) const
{
    const quint32 begin = i > 0 ? ends[std::size_t(i - 1)] : 0;
    *bytes = ends[std::size_t(i)] - begin;
    return QByteArray::fromRawData(texts.constData() + begin, qsizetype(*bytes));
}

XlsxSharedStrings::XlsxSharedStrings(database::DbConnection &store, const QStringList &avoid)
    : m_store(store)
{
    for (const QString &name : avoid)
        m_avoid << name.toCaseFolded();
}

XlsxSharedStrings::~XlsxSharedStrings()
{
    clear();
}

bool XlsxSharedStrings::fail(const QString &why, QString *error)
{
    if (error)
        *error = TranslateText(QStringLiteral("its shared texts could not be kept: %1"),
                               QStringLiteral("dess delade texter kunde inte sparas: %1"))
                     .arg(why);
    return false;
}

bool XlsxSharedStrings::add(const QString &text, QString *error)
{
    const QByteArray utf8 = text.toUtf8();
    // Texts are held in memory only while none have gone to the store, so held indices always form
    // a prefix; the bound counts 4 bytes for each end, including the new one.
    if (m_stored == 0 &&
        m_held.texts.size() + utf8.size() + 4 * qint64(m_held.ends.size() + 1) <= kHeldSharedTextBytes) {
        m_held.add(utf8);
        return true;
    }
    // The pending run is stored before it would exceed the count or byte bound; because an empty
    // run is never stored first, a single text larger than the byte bound gets a run to itself.
    if (m_pending.size() > 0 &&
        (m_pending.size() >= kStoredSharedTextRun ||
         m_pending.texts.size() + utf8.size() > kStoredSharedTextRunBytes) &&
        !storeRun(error))
        return false;
    m_pending.add(utf8);
    // m_stored counts pending texts as well, so size() includes them before they are written.
    ++m_stored;
    return true;
}

bool XlsxSharedStrings::storeRun(QString *error)
{
    if (m_pending.size() == 0)
        return true;
    // The table is created with the first stored run; the name gets '~' appended until it matches
    // no avoided sheet name. m_adding is set once the transaction opens, so a later failure is
    // rolled back by dropTable.
    if (!m_insert) {
        QSqlDatabase db = m_store.database();
        QString name = UnusedTableName(m_store, QStringLiteral("shared texts"));
        while (m_avoid.contains(name.toCaseFolded()))
            name = UnusedTableName(m_store, name + QLatin1Char('~'));
        if (!db.transaction())
            return fail(db.lastError().text(), error);
        m_adding = true;
        m_table = name;
        const QString table = m_store.dialect().quoteIdentifier(name);
        m_insert = std::make_unique<QSqlQuery>(db);
        // A run's row number is its place among the runs, from 1.
        if (!m_insert->exec(QStringLiteral("CREATE TABLE %1 (run BLOB)").arg(table)) ||
            !m_insert->prepare(QStringLiteral("INSERT INTO %1 (run) VALUES (?)").arg(table)))
            return fail(m_insert->lastError().text(), error);
    }
    // The count, where each text ends, then the texts.
    const quint32 count = quint32(m_pending.size());
    // Row layout is the count as a native quint32, then the count ends, then the texts: "ab", "c"
    // gives 2, 2, 3, "abc".
    QByteArray row;
    row.reserve(qsizetype(sizeof count + count * sizeof(quint32)) + m_pending.texts.size());
    row.append(reinterpret_cast<const char *>(&count), sizeof count);
    row.append(reinterpret_cast<const char *>(m_pending.ends.data()), qsizetype(count * sizeof(quint32)));
    row += m_pending.texts;
    m_insert->bindValue(0, row);
    if (!m_insert->exec())
        return fail(m_insert->lastError().text(), error);
    // m_stored already includes this run, so subtracting count gives its first stored index: with
    // m_stored 300 and 44 pending, that is 256.
    m_runFirst.push_back(m_stored - count);
    m_pending = Run();
    return true;
}

bool XlsxSharedStrings::finishAdding(QString *error)
{
    if (!storeRun(error))
        return false;
    m_insert.reset();
    // A transaction was opened only if some text reached the store, so only then is there anything
    // to commit.
    if (!m_adding)
        return true;
    m_adding = false;
    QSqlDatabase db = m_store.database();
    return db.commit() || fail(db.lastError().text(), error);
}

void XlsxSharedStrings::dropTable()
{
    m_select.reset();
    m_insert.reset();
    m_read.clear();
    if (m_table.isEmpty())
        return;
    // While adding, the open transaction is rolled back rather than the table dropped.
    if (m_adding) {
        // Nothing else was stored since the transaction began.
        m_store.database().rollback();
        m_adding = false;
    } else {
        QSqlQuery q(m_store.database());
        q.exec(QStringLiteral("DROP TABLE %1").arg(m_store.dialect().quoteIdentifier(m_table)));
    }
    m_table.clear();
    m_store.refreshCatalogue();
}

void XlsxSharedStrings::clear()
{
    dropTable();
    m_held = Run();
    m_pending = Run();
    m_runFirst.clear();
    m_stored = 0;
}

const XlsxSharedStrings::Run *XlsxSharedStrings::storedRun(qsizetype row, QString *error)
{
    const auto found =
        std::find_if(m_read.begin(), m_read.end(), [row](const ReadRun &read) { return read.row == row; });
    if (found != m_read.end()) {
        // A cache hit moves the run to the front, so the least recently used run is the one
        // evicted.
        std::rotate(m_read.begin(), found, found + 1);
        return &m_read.front().run;
    }
    if (!m_select) {
        m_select = std::make_unique<QSqlQuery>(m_store.database());
        m_select->setForwardOnly(true);
        if (!m_select->prepare(QStringLiteral("SELECT run FROM %1 WHERE rowid = ?")
                                   .arg(m_store.dialect().quoteIdentifier(m_table)))) {
            fail(m_select->lastError().text(), error);
            m_select.reset();
            return nullptr;
        }
    }
    // Runs were inserted in order into a new table, so the run at row r is read by rowid r + 1.
    m_select->bindValue(0, qint64(row) + 1);
    if (!m_select->exec() || !m_select->next()) {
        fail(m_select->lastError().text(), error);
        return nullptr;
    }
    const QByteArray bytes = m_select->value(0).toByteArray();
    // Finishing the statement lets the prepared query be bound again on the next miss.
    m_select->finish();
    ReadRun read;
    read.row = row;
    quint32 count = 0;
    if (bytes.size() >= qsizetype(sizeof count))
        std::memcpy(&count, bytes.constData(), sizeof count);
    const qsizetype textsAt = qsizetype(sizeof count + qsizetype(count) * sizeof(quint32));
    // A row with no texts, or too short for its stated ends or texts, is refused rather than read
    // past.
    if (count == 0 || bytes.size() < textsAt) {
        fail(shortRun(), error);
        return nullptr;
    }
    read.run.ends.resize(count);
    std::memcpy(read.run.ends.data(), bytes.constData() + sizeof count, count * sizeof(quint32));
    read.run.texts = bytes.mid(textsAt);
    if (read.run.ends.back() > quint32(read.run.texts.size())) {
        fail(shortRun(), error);
        return nullptr;
    }
    if (m_read.size() >= kReadRuns)
        m_read.pop_back();
    m_read.insert(m_read.begin(), std::move(read));
    // The returned pointer is only valid until the next storedRun call reorders m_read.
    return &m_read.front().run;
}

bool XlsxSharedStrings::text(qint64 index, QString *text, qint64 *bytes, QString *error)
{
    const qint64 held = qint64(m_held.ends.size());
    if (index < held) {
        *text = QString::fromUtf8(m_held.at(qsizetype(index), bytes));
        return true;
    }
    const qint64 stored = index - held;
    // The last run that begins at or before the text.
    const auto after = std::upper_bound(m_runFirst.begin(), m_runFirst.end(), stored);
    if (after == m_runFirst.begin())
        return fail(shortRun(), error);
    const qsizetype row = qsizetype(after - m_runFirst.begin()) - 1;
    const Run *run = storedRun(row, error);
    if (!run)
        return false;
    const qint64 at = stored - m_runFirst[std::size_t(row)];
    // An index that is still pending, because finishAdding has not run, falls past the last stored
    // run and fails here.
    if (at >= run->size())
        return fail(shortRun(), error);
    *text = QString::fromUtf8(run->at(qsizetype(at), bytes));
    return true;
}

} // namespace vantix::exchange

#include "database/grid_pages/paged_table_model.h"

#include "database/connection/db_connection.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"

#include <QTimer>

#include <algorithm>
#include <optional>

namespace vantix::database {

PagedTableModel::PagedTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    m_retry->setTimerType(Qt::PreciseTimer);
    connect(m_retry, &QTimer::timeout, this, &PagedTableModel::retryUnread);
    setRetryWait(kLockWaitMilliseconds);
}

void PagedTableModel::setRetryWait(int milliseconds)
{
    m_cache.setRetryWait(milliseconds);
    m_retry->setInterval(std::max(0, milliseconds));
}

QString PagedTableModel::NotReadText()
{
    return TranslateText(QStringLiteral("(not read)"), QStringLiteral("(ej läst)"));
}

void PagedTableModel::resetRows(DbConnection *connection, int rowCount)
{
    m_cache.clear();
    m_connection = connection;
    m_rowCount = rowCount;
    m_error = QSqlError();
    m_pageError = QSqlError();
    m_pageReason.clear();
    m_told = false;
    m_unreadable = false;
    m_viewFirstPage = -1;
    m_viewLastPage = -1;
    m_viewKnown = false;
    m_retry->stop();
}

void PagedTableModel::removeHeldRows(int count)
{
    m_rowCount = std::max(0, m_rowCount - count);
    m_cache.clear();
}

void PagedTableModel::forEachHeldRow(const std::function<void(int, const GridRow &)> &each) const
{
    const int size = m_cache.pageSize();
    m_cache.forEachHeld([&](int number, const QVector<GridRow> &rows) {
        for (int i = 0; i < rows.size(); ++i)
            each(number * size + i, rows[i]);
    });
}

void PagedTableModel::readHeldRowsAgain(int keepRow)
{
    letGoOfKeptRows();
    // Pages held as not read stay so: the retry reads them.
    m_cache.dropRead(keepRow >= 0 && keepRow < m_rowCount ? keepRow / m_cache.pageSize() : -1);
    if (m_rowCount > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
}

void PagedTableModel::setRowsInView(int first, int last)
{
    const int size = m_cache.pageSize();
    const int firstPage = first >= 0 && first < m_rowCount ? first / size : -1;
    const int lastPage = firstPage < 0 ? -1 : std::clamp(last, first, m_rowCount - 1) / size;
    // A page held that was not in view was read before the view came to it
    // (the view reads the pages it lacks only as it paints them); the first
    // rows shown after new ones are those read with them.
    for (int page = firstPage; m_viewKnown && page >= 0 && page <= lastPage && !readsRefused(); ++page)
        if ((page < m_viewFirstPage || page > m_viewLastPage) && m_cache.held(page))
            pageShownAgain(page);
    m_viewFirstPage = firstPage;
    m_viewLastPage = lastPage;
    m_viewKnown = true;
}

void PagedTableModel::pageShownAgain(int number)
{
    m_cache.dropHeld(number);
}

void PagedTableModel::heldRowsRefused(const QSqlError &error)
{
    m_unreadable = true;
    m_cache.restartUnreadWaits();
    m_retry->start();
    ++m_reads.failedWholeWait;
    tell(error, m_connection ? DbFailureReason(*m_connection, error, QString()) : QString());
}

void PagedTableModel::setColumns(QSqlRecord names)
{
    names.clearValues();
    bool sameColumns = names.count() == m_record.count();
    for (int i = 0; sameColumns && i < names.count(); ++i)
        sameColumns = names.fieldName(i) == m_record.fieldName(i);
    m_record = names;
    if (!sameColumns)
        m_headers.clear();
    m_headers.resize(m_record.count());
}

int PagedTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int PagedTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant PagedTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const GridRow *row = rowAt(index.row());
    if (!row)
        return isRowRead(index.row()) ? QVariant() : QVariant(NotReadText());
    if (index.column() < 0 || index.column() >= row->size())
        return {};
    return row->at(index.column());
}

QVariant PagedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_record.count())
        return QAbstractTableModel::headerData(section, orientation, role);
    // A title set for editing shows too, as in Qt's SQL models.
    const QHash<int, QVariant> &titles = m_headers.at(section);
    if (const auto stored = titles.constFind(role); stored != titles.constEnd())
        return *stored;
    if (const auto edit = titles.constFind(Qt::EditRole);
        role == Qt::DisplayRole && edit != titles.constEnd())
        return *edit;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_record.fieldName(section);
    return {};
}

bool PagedTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return false;
    m_headers[section].insert(role, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

int PagedTableModel::fieldColumn(const QString &field) const
{
    for (int i = 0; i < m_record.count(); ++i)
        if (m_record.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList PagedTableModel::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_record.count(); ++i)
        names << m_record.fieldName(i);
    return names;
}

QSqlRecord PagedTableModel::record(int row) const
{
    QSqlRecord result = m_record;
    if (const GridRow *values = rowAt(row))
        for (int i = 0; i < values->size() && i < result.count(); ++i)
            result.setValue(i, values->at(i));
    return result;
}

void PagedTableModel::setPaging(int pageSize, int maxPages)
{
    m_cache.setPaging(pageSize, maxPages);
}

bool PagedTableModel::readsRefused() const
{
    return m_unreadable || m_refusedBeside;
}

void PagedTableModel::setRefusedBeside(bool refused)
{
    m_refusedBeside = refused;
    // Read in full beside the rows: the lock is gone.
    if (!refused)
        m_unreadable = false;
    if (refused && !m_retry->isActive())
        m_retry->start();
}

bool PagedTableModel::isRowRead(int row) const
{
    return row < 0 || row >= m_rowCount || !m_cache.isUnread(row / m_cache.pageSize());
}

QString PagedTableModel::unreadText() const
{
    const QString reason = m_pageReason.isEmpty() ? reasonOf(m_pageError) : m_pageReason;
    return m_unreadSubject.isEmpty() ? reason : m_unreadSubject + QStringLiteral("\r\n\r\n") + reason;
}

QString PagedTableModel::reasonOf(const QSqlError &error) const
{
    if (!m_connection)
        return error.text();
    return DbFailureReason(*m_connection, error, error.text());
}

bool PagedTableModel::refuseUnreadRow(int row) const
{
    if (isRowRead(row))
        return false;
    ShowMessage({ApplicationTitle(), unreadText(), MbOk | MbIconInformation});
    return true;
}

const GridRow *PagedTableModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rowCount || !m_connection)
        return nullptr;
    const int size = m_cache.pageSize();
    bool tried = false;
    bool recovered = false;
    QSqlError failed;
    QString reason;
    const QVector<GridRow> *page = m_cache.page(
        row / size,
        [&](int number, QVector<GridRow> &rows) {
            tried = true;
            return readPage(number, rows, failed, reason);
        },
        &recovered);
    if (!page) {
        if (tried) {
            m_unreadable = true;
            // The other pages not read wait for the next retry, so that a
            // lock still held costs one short wait a retry; the retry comes
            // whether or not the grid is scrolled.
            m_cache.restartUnreadWaits();
            m_retry->start();
            // A page that cannot be read is an error, not a shorter list;
            // told when a read failed, not each time the grid asks for the
            // page.
            tell(failed.isValid() ? failed
                                  : QSqlError(QStringLiteral("The rows could not be read"), QString(),
                                              QSqlError::UnknownError),
                 reason);
        }
        return nullptr;
    }
    if (tried)
        m_unreadable = false;
    // A page read after it failed: the next failure is told again.
    if (recovered) {
        m_told = false;
        emit unreadRowsRead();
    }
    const int at = row % size;
    return at < page->size() ? &page->at(at) : nullptr;
}

bool PagedTableModel::readPage(int number, QVector<GridRow> &rows, QSqlError &failed, QString &reason) const
{
    if (m_cache.isUnread(number))
        ++m_reads.retries;
    // Beside a page known unreadable (another workstation's lock) the next
    // page waits the short wait, not the whole lock wait again: scrolling
    // over pages not read costs a short wait each.
    std::optional<ShortLockWait> brief;
    if (m_unreadable || m_refusedBeside) {
        brief.emplace(*m_connection);
        ++m_reads.shortWait;
    }
    const int size = m_cache.pageSize();
    const qint64 first = qint64(number) * size;
    const int count = int(std::min<qint64>(size, m_rowCount - first));
    const bool ok = readRows(first, count, rows, failed);
    if (!ok && !brief)
        ++m_reads.failedWholeWait;
    // In words while the wait it made is known: the lock's text names the
    // wait of the statement refused.
    if (!ok)
        reason = DbFailureReason(*m_connection, failed, QString());
    return ok;
}

bool PagedTableModel::readPageAgain(int row)
{
    if (row < 0 || row >= m_rowCount || !m_connection)
        return true;
    const int number = row / m_cache.pageSize();
    letGoOfKeptRows();
    QVector<GridRow> rows;
    QSqlError failed;
    QString reason;
    if (!readPage(number, rows, failed, reason)) {
        // The rows held show as they were; the retry comes, telling nothing
        // more than the refusal that brought it.
        m_unreadable = true;
        m_error = failed;
        m_retry->start();
        return false;
    }
    m_unreadable = false;
    const bool recovered = m_cache.isUnread(number);
    m_cache.keep(number, std::move(rows));
    if (recovered) {
        m_told = false;
        emit unreadRowsRead();
    }
    const int first = number * m_cache.pageSize();
    const int last = std::min(m_rowCount, first + m_cache.pageSize()) - 1;
    if (columnCount() > 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    return true;
}

void PagedTableModel::tell(const QSqlError &error, const QString &reason) const
{
    m_error = error;
    m_pageError = error;
    m_pageReason = reason;
    if (m_told)
        return;
    m_told = true;
    // The grid asks for its rows while its view paints: a box opened here
    // would run its own event loop inside the paint, and the view go on
    // drawing from rows changed under it. Told once the paint is over.
    auto *model = const_cast<PagedTableModel *>(this);
    QMetaObject::invokeMethod(
        model, [model, error, reason] { model->showReadError(error, reason); }, Qt::QueuedConnection);
}

void PagedTableModel::showReadError(const QSqlError &error, const QString &reason)
{
    if (m_readErrorHandler) {
        m_readErrorHandler(error, reason);
        return;
    }
    const QString why = reason.isEmpty() ? reasonOf(error) : reason;
    if (m_unreadSubject.isEmpty()) {
        ShowMessage({ApplicationTitle(), why, MbOk | MbIconInformation});
        return;
    }
    // Rows the grid should show were not read: something not done.
    ShowMessage({ApplicationTitle(), m_unreadSubject + QStringLiteral("\r\n\r\n") + why, MbOk | MbIconWarning});
}

void PagedTableModel::retryUnread()
{
    const QList<int> pages = m_cache.unreadPages();
    const int lastColumn = columnCount() - 1;
    // Asked for again by a view that shows them; none reads anything here
    // but what the owner reads beside them.
    m_cache.makeUnreadDue();
    if (m_retryHandler && !m_retryHandler()) {
        m_cache.restartUnreadWaits();
        m_retry->start();
        return;
    }
    if (m_refusedBeside)
        m_retry->start();
    if (pages.isEmpty() || lastColumn < 0)
        return;
    const int size = m_cache.pageSize();
    for (const int page : pages) {
        const int first = page * size;
        if (first >= m_rowCount)
            continue;
        const int last = int(std::min<qint64>(qint64(first) + size, m_rowCount)) - 1;
        emit dataChanged(index(first, 0), index(last, lastColumn));
    }
}

} // namespace vantix::database

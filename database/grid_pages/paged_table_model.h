#pragma once

#include "database/grid_pages/page_cache.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlError>
#include <QSqlRecord>
#include <QVector>

#include <functional>

class QTimer;

// What every paged grid over the database shares: the columns of its
// result, the titles set on them, the rows read a page at a time into a
// bounded page cache, and a page that cannot be read. Such a page is told
// once in the program's words (the lock's or the lost connection's), its
// rows show as not read, never as empty values, and a later read that
// succeeds shows them. While a page is known unreadable the next pages wait
// the short lock wait, not the whole one each, and after the retry wait
// the rows not read are asked for again, so that a view shows them once
// they can be read without being scrolled. How a page is read (by key, by
// offset) is the deriving model's.
namespace vantix::database {

class DbConnection;

class PagedTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PagedTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // The value of the cell; the not-read text on a row of a page that
    // could not be read; nothing on an empty row (a keyed grid's row gone,
    // which that grid shows as such).
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A title set for a role, the Edit title shown for Display too, else
    // the column's name.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    // The column names, ignoring case in the look-up (-1 when none).
    QSqlRecord record() const { return m_record; }
    QString fieldName(int column) const { return m_record.fieldName(column); }
    int fieldColumn(const QString &field) const;
    QStringList fieldNames() const;
    // The row's values under the column names; the names alone for a row
    // outside the grid or not read.
    QSqlRecord record(int row) const;

    // Rows per page and pages kept (at least 1 and 2), and the rows held now.
    void setPaging(int pageSize, int maxPages);
    int pageSize() const { return m_cache.pageSize(); }
    int maxPages() const { return m_cache.maxPages(); }
    int heldRows() const { return m_cache.heldRows(); }
    // How long a page that could not be read is left before it is read
    // again (milliseconds; the lock wait unless set): then its rows are
    // told changed, and a view showing them asks for them again.
    void setRetryWait(int milliseconds);

    // The page reads made so far, for measuring: those that failed under
    // the connection's whole lock wait, those made under the short wait (a
    // page was known unreadable), and those of pages held as not read.
    struct PageReads
    {
        qint64 failedWholeWait = 0;
        qint64 shortWait = 0;
        qint64 retries = 0;
    };
    const PageReads &pageReads() const { return m_reads; }

    // False when the row's page is held as not read; reads nothing.
    bool isRowRead(int row) const;
    // The words a page that could not be read is told in: the lock's, the
    // lost connection's, else the reason the database gave.
    QString unreadText() const;
    // On a row not read: tells unreadText() and returns true (a double
    // click there is refused); false otherwise.
    bool refuseUnreadRow(int row) const;
    // The rows held are let go, but for the page of keepRow, and those a
    // view shows are read again as it asks for them (another workstation
    // may have changed or deleted them meanwhile); nothing is read here.
    void readHeldRowsAgain(int keepRow = -1);
    // Reads the row's page again now (under the short wait while the lock
    // is known). Refused, the page held stays as it was, the list knows the
    // lock and the retry comes, nothing told; false then.
    bool readPageAgain(int row);
    // The rows a view shows now (first to last; -1 for none). A page held
    // that comes into view is asked about anew (pageShownAgain), so that a
    // row deleted meanwhile is found gone however long its page was held.
    // Not while the grid knows a lock: its retry reads the rows shown again
    // once the lock goes.
    void setRowsInView(int first, int last);
    // What each cell of a row not read shows.
    static QString NotReadText();
    // True while the grid knows another workstation's lock: the last page
    // read failed, or its owner could not read what it shows beside the
    // rows (setRefusedBeside).
    bool readsRefused() const;
    // The owner's reads beside the rows (the current card beside a card
    // list) were refused, or read in full (the lock is gone: the next page
    // read waits the whole wait again). While refused, a page read waits
    // the short lock wait as after a page refused, and the retry comes after
    // the retry wait whether or not a row is held as not read.
    void setRefusedBeside(bool refused);
    // Called at each retry, before the rows held as not read are asked for
    // again: the owner reads again what it shows beside the rows and could
    // not read. False when something of it was refused again: the rows then
    // wait for the next retry with it, so that a lock still held costs one
    // short wait a retry.
    void setRetryHandler(std::function<bool()> handler) { m_retryHandler = std::move(handler); }
    // Called, instead of the notice in unreadText(), when a page cannot be
    // read, with the lock's, the lost connection's or the full disk's words
    // made as it failed (else empty); once until a page that could not be
    // read is read, or the grid gets new rows. Either is queued, never
    // called while a view paints.
    using ReadErrorHandler = std::function<void(const QSqlError &, const QString &reason)>;
    void setReadErrorHandler(ReadErrorHandler handler)
    {
        m_readErrorHandler = std::move(handler);
    }
    // The sentence that says what could not be read ("The cards ... could not
    // be read from the database X."), put before the reason when a page
    // cannot be read; kept across new sets of rows. Without it the reason
    // stands alone.
    void setUnreadSubject(const QString &sentence) { m_unreadSubject = sentence; }
    // The last error of a read: the statement that opened the grid or a page.
    const QSqlError &readError() const { return m_error; }

signals:
    // A page held as not read was read: the next failure is told again.
    void unreadRowsRead() const;

protected:
    // The row's values, its page read when not held; null for a row
    // outside the grid or not read, an empty row for a card gone.
    const GridRow *rowAt(int row) const;
    // Reads the rows [first, first + count) in the grid's order; false with
    // the reason in error.
    virtual bool readRows(qint64 first, int count, QVector<GridRow> &rows, QSqlError &error) const = 0;

    // A new set of rows: every page, error and telling let go.
    void resetRows(DbConnection *connection, int rowCount);
    // The result's columns; the titles stay when the names are the same.
    void setColumns(QSqlRecord names);
    void keepFirstPage(QVector<GridRow> rows) { m_cache.keep(0, std::move(rows)); }
    void setError(const QSqlError &error) const { m_error = error; }
    DbConnection *connection() const { return m_connection; }
    // Rows [first, first + count) taken out between the deriving model's
    // beginRemoveRows and endRemoveRows: the count goes down by them and the
    // pages held go (their rows no longer fall on them); the deriving model
    // keeps what it needs of them first (forEachHeldRow).
    void removeHeldRows(int count);
    // Calls each(row, values) for every row held as read.
    void forEachHeldRow(const std::function<void(int row, const GridRow &values)> &each) const;
    // Rows the deriving model keeps beside the pages are let go: what is
    // read next comes from the database.
    virtual void letGoOfKeptRows() {}
    // A page held as read comes into view again: let go of here, so that
    // the view reads it again; a deriving model may ask less of the database.
    virtual void pageShownAgain(int number);
    // The rows of a page held as read; null when it is not.
    const QVector<GridRow> *heldPage(int number) const { return m_cache.held(number); }
    // Rows held could not be asked about again (another workstation's lock):
    // they stay shown as they were, the grid knows the lock and its retry
    // comes; told as a page refused is, once.
    void heldRowsRefused(const QSqlError &error);

private:
    // Reads a page through readRows, counting the reads and shortening the
    // wait while the lock is known; refused, failed and reason say why.
    bool readPage(int number, QVector<GridRow> &rows, QSqlError &failed, QString &reason) const;
    void tell(const QSqlError &error, const QString &reason) const;
    void showReadError(const QSqlError &error, const QString &reason);
    QString reasonOf(const QSqlError &error) const;
    void retryUnread();

    DbConnection *m_connection = nullptr;
    int m_rowCount = 0;
    QSqlRecord m_record;
    QVector<QHash<int, QVariant>> m_headers;
    mutable GridPageCache m_cache;
    mutable QSqlError m_error;
    mutable QSqlError m_pageError; // the read of a page that failed
    mutable QString m_pageReason;  // in words, as it failed
    mutable bool m_told = false;
    mutable bool m_unreadable = false; // the last page read failed
    bool m_refusedBeside = false;
    mutable PageReads m_reads;
    int m_viewFirstPage = -1; // the pages in view, none while -1
    int m_viewLastPage = -1;
    bool m_viewKnown = false; // told the rows in view since the rows were read
    QTimer *m_retry;
    ReadErrorHandler m_readErrorHandler;
    std::function<bool()> m_retryHandler;
    QString m_unreadSubject;
};

} // namespace vantix::database

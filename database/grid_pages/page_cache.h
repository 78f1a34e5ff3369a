#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QVector>

#include <functional>

// The pages of a grid's rows that are held in memory: the most recently
// used, at most a bounded number of them and, beyond the two most recent,
// at most a bounded size of their values, so that a grid over a large
// register holds a few pages and not the register, however wide its rows. A page that could not
// be read (another workstation's lock, a lost server) is held as not read:
// the grid asking for its rows cell by cell does not wait for the lock
// again each time, and the page is read again when asked for once the
// retry wait has passed or the pages held as not read were made due.
namespace vantix::database {

using GridRow = QVector<QVariant>;

class GridPageCache
{
public:
    // Reads the rows of a page; false when it could not be read.
    using Reader = std::function<bool(int number, QVector<GridRow> &rows)>;

    // Rows per page and pages kept (at least 1 and 2); drops every page.
    void setPaging(int pageSize, int maxPages);
    // The size of the values held beyond which older pages go (the two most
    // recent stay whatever their size).
    static constexpr qint64 kHeldBytes = 4 * 1024 * 1024;
    int pageSize() const { return m_pageSize; }
    int maxPages() const { return m_maxPages; }
    // How long a page that could not be read is left before it is read
    // again, in milliseconds.
    void setRetryWait(int milliseconds) { m_retryWait = milliseconds; }
    int retryWait() const { return m_retryWait; }

    void clear();
    // The rows of the page, read when not held (or held as not read past
    // the retry wait); null while the page is held as not read. *recovered
    // says whether a page held as not read was read now.
    const QVector<GridRow> *page(int number, const Reader &read, bool *recovered = nullptr);
    // Holds rows already read as the page.
    void keep(int number, QVector<GridRow> rows);
    // True while the page is held as not read.
    bool isUnread(int number) const;
    bool anyUnread() const;
    // The numbers of the pages held as not read.
    QList<int> unreadPages() const;
    // Every page held as not read waits the whole retry wait again (a read
    // of one failed: the others are not tried at once).
    void restartUnreadWaits();
    // Every page held as not read is read on its next asking.
    void makeUnreadDue();
    // Drops the pages held as read but the one numbered keep; those held as
    // not read stay.
    void dropRead(int keep = -1);
    // Calls each(number, rows) for every page held as read.
    void forEachHeld(const std::function<void(int number, const QVector<GridRow> &rows)> &each) const;
    // The rows held in memory now, and about the size of their values.
    int heldRows() const;
    qint64 heldBytes() const { return m_heldBytes; }

    // The rows of the page held as read; null when it is not.
    const QVector<GridRow> *held(int number) const;
    // Drops the page when it is held as read.
    void dropHeld(int number);

private:
    struct Page
    {
        QVector<GridRow> rows;
        qint64 bytes = 0;
        quint64 lastUse = 0;
        bool unread = false;
        bool due = false;     // read again on the next asking
        QElapsedTimer failed; // since the read that failed
    };
    Page &hold(int number, Page page);
    void drop(QHash<int, Page>::iterator page);

    int m_pageSize = 256;
    int m_maxPages = 8;
    int m_retryWait = 5000;
    QHash<int, Page> m_pages;
    quint64 m_useClock = 0;
    qint64 m_heldBytes = 0;
};

} // namespace vantix::database

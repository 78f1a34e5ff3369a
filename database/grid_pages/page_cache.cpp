/*
 * Holds grid pages by page number, dropping the least recently used beyond a page count and beyond
 * an estimated byte total. page() returns a held page or reads one through the Reader. A failed
 * read is held as an unread entry with a timer: it is retried once m_retryWait has passed or it
 * has been made due, and returns null until then. m_heldBytes is kept equal to the sum of the held
 * pages' bytes by hold, drop and dropRead.
 */
#include "database/grid_pages/page_cache.h"

#include <algorithm>

namespace vantix::database {

namespace {

// About what a page's values take: the cells and the text and bytes they
// hold.
qint64 PageBytes(const QVector<GridRow> &rows)
{
    // An estimate only: one QVariant a cell, plus two bytes a character of text and the length of
    // byte arrays; other payloads count nothing extra.
    qint64 bytes = 0;
    for (const GridRow &row : rows)
        for (const QVariant &value : row) {
            bytes += qint64(sizeof(QVariant));
            if (value.typeId() == QMetaType::QString)
                bytes += qint64(value.toString().size()) * qint64(sizeof(QChar));
            else if (value.typeId() == QMetaType::QByteArray)
                bytes += value.toByteArray().size();
        }
    return bytes;
}

} // namespace

void GridPageCache::setPaging(int pageSize, int maxPages)
{
    // At least one row a page and two pages, so the eviction loop always has a page besides the
    // one just held.
    m_pageSize = std::max(1, pageSize);
    m_maxPages = std::max(2, maxPages);
    // The old pages are numbered for the old page size, so they all go.
    clear();
}

void GridPageCache::clear()
{
    m_pages.clear();
    m_heldBytes = 0;
}

void GridPageCache::drop(QHash<int, Page>::iterator page)
{
    m_heldBytes -= page->bytes;
    m_pages.erase(page);
}

const QVector<GridRow> *GridPageCache::page(int number, const Reader &read, bool *recovered)
{
    if (recovered)
        *recovered = false;
    auto found = m_pages.find(number);
    // A held page that was read is returned as it is. An unread one is read again only when it is
    // due or its wait is over.
    const bool retry =
        found != m_pages.end() && found->unread && (found->due || found->failed.elapsed() >= m_retryWait);
    if (found == m_pages.end() || retry) {
        Page page;
        page.unread = !read(number, page.rows);
        if (page.unread) {
            // A failed page holds no rows, so it counts no bytes.
            page.rows.clear();
            page.failed.start();
        } else if (retry && recovered) {
            *recovered = true;
        }
        found = m_pages.find(number);
        if (found != m_pages.end())
            drop(found);
        hold(number, std::move(page));
        found = m_pages.find(number);
    }
    found->lastUse = ++m_useClock;
    // Null while the page is unread, so callers show nothing for it.
    return found->unread ? nullptr : &found->rows;
}

void GridPageCache::keep(int number, QVector<GridRow> rows)
{
    Page page;
    page.rows = std::move(rows);
    hold(number, std::move(page));
}

GridPageCache::Page &GridPageCache::hold(int number, Page page)
{
    page.lastUse = ++m_useClock;
    page.bytes = PageBytes(page.rows);
    if (const auto held = m_pages.find(number); held != m_pages.end())
        drop(held);
    m_heldBytes += page.bytes;
    m_pages.insert(number, std::move(page));
    // The least recently used pages go: beyond the most pages, and beyond
    // the size held while more than two are.
    while (m_pages.size() > m_maxPages || (m_heldBytes > kHeldBytes && m_pages.size() > 2)) {
        auto oldest = m_pages.end();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (it.key() != number && (oldest == m_pages.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        drop(oldest);
    }
    return *m_pages.find(number);
}

const QVector<GridRow> *GridPageCache::held(int number) const
{
    const auto found = m_pages.constFind(number);
    // Unread entries count as not held.
    return found == m_pages.constEnd() || found->unread ? nullptr : &found->rows;
}

void GridPageCache::dropHeld(int number)
{
    const auto found = m_pages.find(number);
    // Unread entries stay, keeping their retry timers.
    if (found != m_pages.end() && !found->unread)
        drop(found);
}

bool GridPageCache::isUnread(int number) const
{
    const auto found = m_pages.constFind(number);
    return found != m_pages.constEnd() && found->unread;
}

bool GridPageCache::anyUnread() const
{
    return std::any_of(m_pages.cbegin(), m_pages.cend(), [](const Page &page) { return page.unread; });
}

QList<int> GridPageCache::unreadPages() const
{
    QList<int> numbers;
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        if (it->unread)
            numbers << it.key();
    // Hash order is arbitrary; callers get the numbers ascending.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void GridPageCache::restartUnreadWaits()
{
    for (Page &page : m_pages)
        if (page.unread) {
            // Each unread page now waits a full m_retryWait from this call before its next read.
            page.due = false;
            page.failed.start();
        }
}

void GridPageCache::makeUnreadDue()
{
    // The next page() call for each of them reads it again regardless of its timer.
    for (Page &page : m_pages)
        if (page.unread)
            page.due = true;
}

void GridPageCache::dropRead(int keep)
{
    // Keeps unread entries and the page numbered keep; every other read page goes with its bytes.
    for (auto it = m_pages.begin(); it != m_pages.end();)
        if (it->unread || it.key() == keep) {
            ++it;
        } else {
            m_heldBytes -= it->bytes;
            it = m_pages.erase(it);
        }
}

void GridPageCache::forEachHeld(const std::function<void(int, const QVector<GridRow> &)> &each) const
{
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        if (!it->unread)
            each(it.key(), it->rows);
}

int GridPageCache::heldRows() const
{
    int rows = 0;
    // Unread pages hold no rows, so only read pages add to the total.
    for (const Page &page : m_pages)
        rows += int(page.rows.size());
    return rows;
}

} // namespace vantix::database

#include "database/grid_pages/page_cache.h"

#include <gtest/gtest.h>

namespace vantix::database {
namespace {

// A grid followed down a register of wide rows (a print run following its
// cards) holds its two most recent pages and what fits beside them, not its
// most pages of such rows; narrow rows keep the most pages.
TEST(GridPageCache, WideRowsHoldFewerPagesThanNarrowOnes)
{
    struct Case
    {
        int textBytes; // in the row's text columns
        int pagesHeld;
    };
    for (const Case k : {Case{60, 8}, Case{6 * 1024, 2}, Case{1500, 5}}) {
        SCOPED_TRACE(k.textBytes);
        GridPageCache cache;
        cache.setPaging(256, 8);
        const auto read = [&k](int number, QVector<GridRow> &rows) {
            for (int i = 0; i < 256; ++i) {
                const QString text = QString(k.textBytes / 3, QChar(u'a' + (number + i) % 26));
                rows.append(GridRow{QVariant(number * 256 + i), QVariant(text), QVariant(text), QVariant(text)});
            }
            return true;
        };
        for (int number = 0; number < 40; ++number)
            ASSERT_NE(cache.page(number, read), nullptr);
        EXPECT_EQ(cache.heldRows(), k.pagesHeld * 256);
        EXPECT_NE(cache.page(39, [](int, QVector<GridRow> &) { return false; }), nullptr) << "the last page is held";
        EXPECT_NE(cache.page(38, [](int, QVector<GridRow> &) { return false; }), nullptr) << "and the one before";
    }
}

} // namespace
} // namespace vantix::database

#include "app/image_lists.h"

#include <QPixmap>
#include <gtest/gtest.h>

#include <malloc.h>

namespace vantix::app {
namespace {

// The list's status cells and the notes tab ask for their pictures again
// each time they are painted, which a print run does for every card: the
// pictures are rendered once, not once more into Qt's pixmap cache for
// each time they are asked for.
TEST(ImageLists, APictureAskedForAgainAndAgainIsHeldOnce)
{
    const auto paint = [](int times) {
        for (int i = 0; i < times; ++i) {
            const QPixmap status = ListImage(ImageList::Status, i % 7).pixmap(48, 48);
            const QPixmap notes = ListImage(ImageList::Info, 2 + i % 2).pixmap(48, 48);
            ASSERT_FALSE(status.isNull());
            ASSERT_FALSE(notes.isNull());
        }
    };
    paint(20);
    malloc_trim(0);
    const double before = double(mallinfo2().uordblks);
    paint(2000);
    const double grownMb = (double(mallinfo2().uordblks) - before) / 1048576.0;
    // Each 48 x 48 picture held again would be 9 KB: 2,000 of each, 36 MB,
    // until the pixmap cache's limit of 10 MB.
    EXPECT_LT(grownMb, 1.0);
}

} // namespace
} // namespace vantix::app

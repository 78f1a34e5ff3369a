#include "foundation/controls/window_fit.h"
#include "tests/common/glyph_pixels.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantix;

namespace row_room {

// The application's style as the program sets it at its start, put back after.
class RowRoom : public testing::Test
{
protected:
    void SetUp() override
    {
        before = QApplication::style()->name();
        InstallRoomAboveCapitalsInRows();
    }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(before)); }

    QString before;
};

// The dark pixels of the list's second row as the list shows it.
int secondRowPixels(QListWidget &list)
{
    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    list.viewport()->render(&image);
    return test::DarkPixels(image, list.visualItemRect(list.item(1)).intersected(image.rect()));
}

} // namespace row_room

using row_room::RowRoom;

// One list shown while its font changes between sizes whose capitals need
// room above the line and sizes whose do not: each time its row "Övrigt"
// has the dark pixels of the dots more than the same row reading "Ovrigt",
// so the room measured for one font is never the room given to another.
TEST_F(RowRoom, ARowKeepsTheDotsOfItsOWhenTheListsFontChanges)
{
    const auto inPoints = [](qreal points) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        return font;
    };
    QListWidget list;
    list.addItem(QStringLiteral("Namn"));
    list.addItem(QString());
    list.setFont(inPoints(12));
    list.resize(400, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (const qreal points : {12.0, 9.0, 14.0, 26.0, 12.0, 9.0}) {
        SCOPED_TRACE(testing::Message() << points << " pt");
        const QFont font = inPoints(points);
        list.setFont(font);
        int pixels[2] = {};
        const char *texts[2] = {"Övrigt", "Ovrigt"};
        for (int i = 0; i < 2; ++i) {
            list.item(1)->setText(QString::fromUtf8(texts[i]));
            // The rows laid out again in the new font.
            ASSERT_TRUE(QTest::qWaitFor(
                [&list] { return list.visualItemRect(list.item(1)).height() == list.sizeHintForRow(1); }, 5000));
            pixels[i] = row_room::secondRowPixels(list);
        }
        const int dots = test::DotPixelsOfO(font);
        ASSERT_GE(dots, 1);
        ASSERT_GT(pixels[1], 0) << "the row shown";
        EXPECT_GE(pixels[0] - pixels[1], dots) << "Ö " << pixels[0] << ", O " << pixels[1];
    }
}

#include "printing/engine/object_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantix::printing {
namespace {

// 10 pixels per millimetre keeps the expected boxes readable.
SideGeometry Side(int rotation, double offsetX = 0, double offsetY = 0)
{
    return {10.0, 10.0, rotation, 54.0, 86.0, offsetX, offsetY};
}

struct BoxCase
{
    int rotation;
    double offsetX;
    double offsetY;
    QRect expected; // left, top, width, height
};

void PrintTo(const BoxCase &c, std::ostream *os)
{
    *os << "rotation " << c.rotation << " offset " << c.offsetX << "," << c.offsetY;
}

class ObjectBoxTest : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(ObjectBoxTest, RotationAndOffsets)
{
    const BoxCase &c = GetParam();
    // An object 2 mm from the top, 3 mm from the left, 20 x 5 mm.
    const QRect box = ObjectBoxMm(Side(c.rotation, c.offsetX, c.offsetY), 2, 3, 20, 5);
    EXPECT_EQ(box, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ObjectBoxTest,
                         ::testing::Values(BoxCase{0, 0, 0, QRect(30, 20, 200, 50)},
                                         // 90: top = left, left = H - top - height, sizes swapped (H = 540).
                                         BoxCase{90, 0, 0, QRect(540 - 20 - 50, 30, 50, 200)},
                                         // 180: top = H - top - height, left = W - left - width (W = 860).
                                         BoxCase{180, 0, 0, QRect(860 - 30 - 200, 540 - 20 - 50, 200, 50)},
                                         // 270: top = W - left - width, left = top.
                                         BoxCase{270, 0, 0, QRect(20, 860 - 30 - 200, 50, 200)},
                                         BoxCase{0, 1.5, 2.25, QRect(45, 42, 200, 50)},
                                         BoxCase{90, 10, 20, QRect(470 + 100, 30 + 200, 50, 200)}));

TEST(ObjectBox, HalvesRoundToEven)
{
    // 0.25 mm at 10 px/mm = 2.5 px -> 2; 0.35 mm = 3.5 px -> 4.
    const QRect box = ObjectBoxMm(Side(0), 0.25, 0.35, 0.25, 0.35);
    EXPECT_EQ(box.top(), 2);
    EXPECT_EQ(box.left(), 4);
    EXPECT_EQ(box.width(), 2);
    EXPECT_EQ(box.height(), 4);
}

// A layout's lengths come from its file: one of 4.9e28 mm (found by
// fuzzing a list layout) was cast to an int without a defined result.
TEST(ObjectBox, LengthsBeyondAnyPageGiveABoxFarOffThePage)
{
    constexpr int kFar = 1 << 24;
    struct Case
    {
        double top, left, width, height;
        QRect expected;
    };
    const Case cases[] = {
        {0, 0, 4.94488e28, 5, QRect(0, 0, kFar, 50)},
        {1e300, 0, 20, 5, QRect(0, kFar, 200, 50)},
        {-1e300, -1e300, 20, 5, QRect(-kFar, -kFar, 200, 50)},
        {std::nan(""), 3, 20, std::nan(""), QRect(30, 0, 200, 0)},
        {0, 0, std::numeric_limits<double>::infinity(), 5, QRect(0, 0, kFar, 50)},
        {2, 3, 20, 5, QRect(30, 20, 200, 50)}, // as before
        {0, 0, 1677721.6, 5, QRect(0, 0, kFar, 50)}, // exactly at the bound
    };
    for (const Case &c : cases)
        EXPECT_EQ(ObjectBoxMm(Side(0), c.top, c.left, c.width, c.height), c.expected) << c.top << " " << c.width;
    // Turned in a mould, the far box stays within int.
    for (const int rotation : {90, 180, 270}) {
        const QRect box = ObjectBoxMm(Side(rotation, 1e300, -1e300), 1e300, 1e300, 1e300, 1e300);
        EXPECT_EQ(box.width(), kFar) << rotation;
        EXPECT_LE(std::abs(qint64(box.left())), 3LL * kFar) << rotation;
    }
}

struct FitCase
{
    QSize picture;
    QString position;
    QRect expected;
};

void PrintTo(const FitCase &c, std::ostream *os)
{
    *os << c.picture.width() << "x" << c.picture.height() << " '" << c.position.toStdString() << "'";
}

class FitTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FitTest, AspectAndAlignment)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(FitPictureRect(c.picture, QRect(10, 20, 100, 100), true, c.position), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, FitTest,
                         ::testing::Values(
                             // Wider pictures: height shrinks, lower and centre move down.
                             FitCase{{200, 100}, "", QRect(10, 20, 100, 50)},
                             FitCase{{200, 100}, "LowerLeft", QRect(10, 70, 100, 50)},
                             FitCase{{200, 100}, "lowerright", QRect(10, 70, 100, 50)},
                             FitCase{{200, 100}, "Center", QRect(10, 45, 100, 50)},
                             FitCase{{200, 100}, "UpperRight", QRect(10, 20, 100, 50)},
                             // Taller pictures: width shrinks, right and centre move right.
                             FitCase{{100, 400}, "", QRect(10, 20, 25, 100)},
                             FitCase{{100, 400}, "UpperRight", QRect(85, 20, 25, 100)},
                             FitCase{{100, 400}, "LowerRight", QRect(85, 20, 25, 100)},
                             FitCase{{100, 400}, "CENTER", QRect(48, 20, 25, 100)},
                             FitCase{{100, 400}, "LowerLeft", QRect(10, 20, 25, 100)}));

TEST(Fit, StretchFillsTheBox)
{
    EXPECT_EQ(FitPictureRect({200, 100}, QRect(0, 0, 50, 50), false, "Center"), QRect(0, 0, 50, 50));
}

TEST(Screen, MillimetresAndControls)
{
    EXPECT_EQ(MmToScreenPixels("12,5"), 50);
    EXPECT_EQ(MmToScreenPixels("0.125"), 0); // 0.5 -> 0
    EXPECT_EQ(MmToScreenPixels("0.375"), 2); // 1.5 -> 2
    const QString record = "typpho\ttop10\tlft5\twid20\thei30\tposCenter\t";
    ScreenView view{50, 8, 4};
    EXPECT_EQ(ScreenControlRect(record, view), QRect(14, 22, 40, 60));
    // A wide picture in a tall box keeps its ratio, centred.
    EXPECT_EQ(ScreenImageRect(record, QSize(100, 50), false, ScreenView{}), QRect(20, 80, 80, 40));
    // Rotated, the same picture stands upright.
    EXPECT_EQ(ScreenImageRect(record, QSize(100, 50), true, ScreenView{}), QRect(30, 40, 60, 120));
    EXPECT_EQ(ScreenImageRect(record, QSize(), false, ScreenView{}), QRect(20, 40, 80, 120));
    EXPECT_EQ(FitSizeToRatio(QSize(100, 50), QSize(40, 20), 3.0), QSize(100, 50));
    EXPECT_EQ(FitSizeToRatio(QSize(100, 50), QSize(40, 20), 1.0), QSize(100, 50));
    EXPECT_EQ(FitSizeToRatio(QSize(100, 80), QSize(40, 20), 1.0), QSize(100, 50));
    EXPECT_EQ(FitSizeToRatio(QSize(100, 80), QSize(40, 20), 2.5), QSize(160, 80));
    EXPECT_EQ(FitSizeToRatio(QSize(100, 80), QSize(), 2.5), QSize(100, 80));
}

} // namespace
} // namespace vantix::printing

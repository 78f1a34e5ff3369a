/*
 * Checks the pure helpers that fit a text box to its line thickness, its length and its wrapped
 * height at each of the four angles. It then checks the model's fitting of a built text control,
 * which moves a marker widget along with it. The helpers are tested on plain rectangles. The model
 * test builds a vertical fixed text from a tab record on the fixture's panel.
 */
#include "tests/layout/model_fixture.h"

#include "layout/model/text_sizing.h"

#include <QFontMetrics>

using namespace vantix;
using namespace vantix::layout;
using namespace vantix::layout::test;

TEST(TextSizing, ThicknessKeepsTheSideTheTextStartsAt)
{
    const QRect box(100, 50, 16, 200);
    // 90 degrees, 16 -> 21 pixels: the right edge stays.
    const QRect turned = FitLineThickness(box, NkAngle::ang90, 21);
    // The right edge is 100 + 16 - 1 = 115; the new left 95 gives 95 + 21 - 1 = 115 again.
    EXPECT_EQ(turned, QRect(95, 50, 21, 200));
    EXPECT_EQ(turned.right(), box.right());
    // Without anchoring the left edge stays.
    EXPECT_EQ(SetLineThickness(box, NkAngle::ang90, 21), QRect(100, 50, 21, 200));

    const QRect flat(10, 40, 200, 30);
    EXPECT_EQ(FitLineThickness(flat, NkAngle::ang0, 20), QRect(10, 40, 200, 20));
    // At 180 degrees the bottom edge 40 + 30 - 1 = 69 stays, so the top moves down from 40 to 50.
    const QRect upside = FitLineThickness(flat, NkAngle::ang180, 20);
    EXPECT_EQ(upside.bottom(), flat.bottom());
    EXPECT_EQ(upside.height(), 20);
    // At 270 degrees the left edge stays, as it does without anchoring.
    EXPECT_EQ(FitLineThickness(box, NkAngle::ang270, 30), QRect(100, 50, 30, 200));
}

TEST(TextSizing, LengthOnlyGrows)
{
    struct Case
    {
        NkAngle angle;
        QRect box;
        int width;
        QRect expected;
    };
    // At 180 degrees the box grows to the left: the right edge 149 stays and the left moves from
    // 100 to 70.
    const Case cases[] = {
        {NkAngle::ang0, {10, 10, 50, 20}, 80, {10, 10, 80, 20}},
        {NkAngle::ang0, {10, 10, 50, 20}, 30, {10, 10, 50, 20}},
        {NkAngle::ang90, {10, 10, 20, 50}, 80, {10, 10, 20, 80}},
        {NkAngle::ang180, {100, 10, 50, 20}, 80, {70, 10, 80, 20}},
        {NkAngle::ang270, {10, 100, 20, 50}, 80, {10, 70, 20, 80}}, // grows upward
        {NkAngle::ang270, {10, 100, 20, 50}, 40, {10, 100, 20, 50}},
    };
    for (const Case &c : cases) {
        const QRect r = FitLineLength(c.box, c.angle, c.width);
        EXPECT_EQ(r, c.expected);
        if (c.angle == NkAngle::ang270) {
            EXPECT_EQ(r.bottom(), c.box.bottom());
        }
    }
}

TEST(TextSizing, WrappedHeight)
{
    EXPECT_EQ(WrappedLineCount(""), 0);
    EXPECT_EQ(WrappedLineCount("a\r\nb\r\nc"), 3);
    // Three lines in a box four lines high stay; an empty text leaves the box.
    EXPECT_EQ(FitWrappedHeight({0, 0, 50, 60}, 3, 15), QRect(0, 0, 50, 60));
    // Three lines of 15 pixels need 45, so the 20 pixel box grows to 45 while the 60 pixel one
    // keeps its height.
    EXPECT_EQ(FitWrappedHeight({0, 0, 50, 20}, 3, 15), QRect(0, 0, 50, 45));
    EXPECT_EQ(FitWrappedHeight({0, 0, 50, 20}, 0, 15), QRect(0, 0, 50, 20));
}

TEST_F(ModelTest, FitTextOnControlsMovesTheMarker)
{
    auto *text = dynamic_cast<TextControl *>(
        build(tabs("typftx|lft25|top12,5|wid4|hei50|ang90|fnmArial|fsp20|fst0|datLong text here")).control);
    ASSERT_NE(text, nullptr);
    // The expected thickness is the font's line height plus one pixel.
    const int t = QFontMetrics(text->label().font()).height() + 1;
    const QRect before = text->geometry();
    QWidget marker;
    marker.setGeometry(before);
    model->FitTextHeight(text, &marker);
    EXPECT_EQ(text->width(), t);
    EXPECT_EQ(text->geometry().right(), before.right());
    EXPECT_EQ(marker.geometry(), text->geometry());

    text->setGeometry(before);
    editor.state().document.CurrentObject = text;
    model->FitCurrentTextSize();
    // Fitting through the current object keeps the left edge, unlike FitTextHeight above, which
    // keeps the right one.
    EXPECT_EQ(text->geometry(), QRect(before.left(), before.top(), t, before.height()));

    // The new text gets its caption's box and thickness.
    const BuildResult made = model->BuildObjects(KindFixedText);
    auto *fresh = dynamic_cast<TextControl *>(made.control);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isVisible());
    EXPECT_EQ(fresh->label().caption(), "Fixed text");
    EXPECT_EQ(fresh->height(), QFontMetrics(model->DefaultTextFont).height() + 1);
    EXPECT_EQ(fresh->kind(), KindFixedText);
}

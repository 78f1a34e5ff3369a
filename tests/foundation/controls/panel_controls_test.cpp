/*
 * Tests TuvPanel and TuvLabel. Each emits mouseEnter and mouseLeave with itself as the argument
 * when it gets enter and leave events. A panel set transparent paints no colour, bevel or caption
 * over its parent, while its children still paint themselves. PictureForm gives a striped
 * background, so a rendered image shows whether anything was drawn over it.
 */
#include "foundation/controls/panel_controls.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// A form that paints a background picture: stripes of two colours.
class PictureForm : public QWidget
{
public:
    PictureForm()
    {
        resize(120, 80);
        picture = QImage(size(), QImage::Format_RGB32);
        QPainter p(&picture);
        // Red and blue stripes, each 4 pixels wide, repeat every 8 pixels, so any colour drawn
        // over an area changes its copy.
        for (int x = 0; x < width(); x += 8) {
            p.fillRect(x, 0, 4, height(), QColor(200, 30, 30));
            p.fillRect(x + 4, 0, 4, height(), QColor(30, 30, 200));
        }
    }
    // picture is kept so tests can compare the rendered form with the background alone.
    QImage picture;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, picture);
    }
};

QImage rendered(QWidget &w)
{
    // Renders the widget and its children into a white image without showing the widget on screen.
    QImage out(w.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    w.render(&out);
    return out;
}

void sendEnterLeave(QWidget *w)
{
    // The local, scene and global positions are all (1,1). The events are sent directly, so no
    // window has to be shown.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
}

} // namespace

TEST(PanelControls, PanelReportsEnterAndLeave)
{
    TuvPanel panel;
    std::vector<std::pair<char, TuvPanel *>> seen;
    // The lambdas record which signal fired and the object passed with it, so both order and
    // argument are checked.
    QObject::connect(&panel, &TuvPanel::mouseEnter, [&](TuvPanel *s) { seen.push_back({'E', s}); });
    QObject::connect(&panel, &TuvPanel::mouseLeave, [&](TuvPanel *s) { seen.push_back({'L', s}); });
    sendEnterLeave(&panel);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair('E', &panel));
    EXPECT_EQ(seen[1], std::make_pair('L', &panel));
}

TEST(PanelControls, LabelReportsEnterAndLeave)
{
    TuvLabel label("link");
    std::vector<std::pair<char, TuvLabel *>> seen;
    QObject::connect(&label, &TuvLabel::mouseEnter, [&](TuvLabel *s) { seen.push_back({'E', s}); });
    QObject::connect(&label, &TuvLabel::mouseLeave, [&](TuvLabel *s) { seen.push_back({'L', s}); });
    sendEnterLeave(&label);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair('E', &label));
    EXPECT_EQ(seen[1], std::make_pair('L', &label));
}

TEST(PanelControls, WithoutHandlersNothingHappens)
{
    TuvPanel panel;
    TuvLabel label;
    sendEnterLeave(&panel);
    sendEnterLeave(&label);
    // Events with no connected slots change nothing, and a new panel starts out not transparent.
    EXPECT_FALSE(panel.transparent());
}

TEST(PanelControls, TransparentPanelShowsTheFormBeneath)
{
    PictureForm form;
    auto *panel = new TuvPanel(&form);
    panel->setGeometry(20, 10, 60, 40);
    panel->setColor(QColor(0, 160, 0));
    panel->setCaption("Caption");

    const QRect area = panel->geometry();
    const QImage opaque = rendered(form);
    // Ordinary painting: the panel's colour covers the picture.
    EXPECT_EQ(opaque.pixelColor(area.left() + 5, area.top() + 5), QColor(0, 160, 0));
    EXPECT_NE(opaque.copy(area), form.picture.copy(area));
    // The caption is drawn inside the bevel.
    int captionPixels = 0;
    // Counts pixels inside a 3-pixel margin that differ from the panel colour; more than 10 means
    // the caption was drawn.
    for (int y = area.top() + 3; y < area.bottom() - 2; ++y)
        for (int x = area.left() + 3; x < area.right() - 2; ++x)
            captionPixels += opaque.pixelColor(x, y) != QColor(0, 160, 0) ? 1 : 0;
    EXPECT_GT(captionPixels, 10);

    panel->setTransparent(true);
    EXPECT_TRUE(panel->transparent());
    const QImage clear = rendered(form);
    // Nothing of the panel: no colour, bevel or caption over the picture.
    EXPECT_EQ(clear.copy(area), form.picture.copy(area));

    // Children still paint themselves.
    auto *child = new TuvPanel(panel);
    // The child covers panel coordinates 5 to 15, so form point (left+10, top+10) falls inside it.
    child->setGeometry(5, 5, 10, 10);
    child->setColor(QColor(250, 250, 0));
    EXPECT_EQ(rendered(form).pixelColor(area.left() + 10, area.top() + 10), QColor(250, 250, 0));

    panel->setTransparent(false);
    // Point (30,30) inside the 60 by 40 panel lies outside the child, so the panel's green shows
    // there again.
    EXPECT_EQ(rendered(form).pixelColor(area.left() + 30, area.top() + 30), QColor(0, 160, 0));
}

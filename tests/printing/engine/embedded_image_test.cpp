/*
 * Tests loading images from the layout's embedded file store and drawing a picture fitted into a
 * box. Encoded makes 40 x 20 single-colour images in a given format. The store is reached through
 * each layout::EmbeddedFiles() call, so the fixture clears it after every test and the first test
 * also clears it before adding files.
 */
#include "foundation/messages/message_sink.h"
#include "layout/images/image_holder.h"
#include "layout/files/packed_layout_file.h"
#include "printing/engine/object_renderer.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

QByteArray Encoded(const char *format, const QColor &colour)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt usually has no GIF writer, so the GIF bytes may come out empty.
    image.save(&buffer, format);
    return bytes;
}

class EmbeddedImages : public ::testing::Test
{
protected:
    void TearDown() override { layout::EmbeddedFiles().clear(); }
};

TEST_F(EmbeddedImages, DecodedByExtension)
{
    layout::EmbeddedFiles().clear();
    layout::EmbeddedFiles().add("Logo.JPG", Encoded("JPEG", Qt::red));
    layout::EmbeddedFiles().add("mark.png", Encoded("PNG", Qt::blue));
    layout::EmbeddedFiles().add("anim.gif", Encoded("GIF", Qt::green));
    layout::EmbeddedFiles().add("broken.bmp", "not a bitmap");
    ScriptedMessages messages;

    layout::BasicImageHolder jpeg;
    // A lower-case lookup finds "Logo.JPG", so names match regardless of case.
    ASSERT_TRUE(layout::GetEmbeddedFile("logo.jpg"));
    ASSERT_TRUE(LoadEmbeddedImage(jpeg, "Logo.JPG"));
    EXPECT_EQ(jpeg.picture().size(), QSize(40, 20));

    layout::BasicImageHolder png;
    ASSERT_TRUE(layout::GetEmbeddedFile("mark.png"));
    ASSERT_TRUE(LoadEmbeddedImage(png, "mark.png"));
    EXPECT_EQ(png.picture().kind(), layout::GraphicKind::Png);

    // GIF: nothing drawn and nothing said.
    layout::BasicImageHolder gif;
    // Checked only when the GIF entry exists at all.
    if (layout::GetEmbeddedFile("anim.gif")) {
        EXPECT_FALSE(LoadEmbeddedImage(gif, "anim.gif"));
        EXPECT_TRUE(messages.shown().empty());
    }

    layout::BasicImageHolder broken;
    ASSERT_TRUE(layout::GetEmbeddedFile("broken.bmp"));
    // Undecodable bytes fail with exactly one message, ending in the file name.
    EXPECT_FALSE(LoadEmbeddedImage(broken, "broken.bmp"));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().endsWith("broken.bmp"));
}

TEST_F(EmbeddedImages, DrawGraphicFitKeepsTheRatio)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const layout::Graphic graphic = layout::Graphic::FromBitmap(picture);
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        // The 40 x 20 picture fitted to 100 wide is 50 tall; LowerLeft puts it at the bottom, so
        // rows 50 to 99 turn blue and row 40 stays white.
        ASSERT_TRUE(DrawGraphicFit(0, 0, 100, true, "LowerLeft", painter, graphic, 100));
        // An empty graphic draws nothing and returns false.
        EXPECT_FALSE(DrawGraphicFit(0, 0, 100, true, "", painter, layout::Graphic(), 100));
    }
    EXPECT_EQ(canvas.pixel(50, 40), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(50, 60), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(50, 99), qRgb(0, 0, 255));
}

} // namespace
} // namespace vantix::printing

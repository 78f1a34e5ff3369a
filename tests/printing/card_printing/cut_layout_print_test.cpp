#include "foundation/messages/message_sink.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_job.h"
#include "printing/engine/print_engine.h"
#include "tests/common/program_folder_guard.h"
#include "tests/printing/card_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;
constexpr int kCutDpi = 150;

struct CutSide
{
    const char *name;
    bool cutBack; // else the front
};

class CutLayoutPrint : public ::testing::TestWithParam<CutSide>
{
protected:
    void SetUp() override
    {
        FreeLayoutCache();
        Engine().prefixList.clear();
        card = WriteStandardCard(dir, true, "bakBack\t");
        record = StandardRecord(card);
        FillCardRecord(record);
    }
    void TearDown() override
    {
        FreeLayoutCache();
        FreePhotoImages();
        layout::ClearFieldTable();
    }
    int redPixels(const QImage &image) const
    {
        return CountColour(image, image.rect(), QColor(255, 0, 0)) +
               CountColour(image, image.rect(), QColor(0, 0, 255));
    }
    QImage canvas() const { return CanvasAt(CardPixels(86, 54 * 2, kCutDpi), kCutDpi); }

    test::TempDir dir;
    TestCard card;
    MemoryCardSource record;
};

} // namespace

// A side cut inside its last record: the job prints nothing, names the file,
// and a second try reads the file again instead of a cached empty layout.
TEST_P(CutLayoutPrint, TheJobRefusesTheLayoutNamingTheFile)
{
    const QString file = GetParam().cutBack ? card.back : card.front;
    const QString name = QFileInfo(file).fileName();
    const QByteArray whole = dir.read(name);
    ASSERT_TRUE(whole.endsWith("\r\n"));

    // Whole, the card prints and is cached.
    {
        ScriptedMessages messages;
        QImage image = canvas();
        ASSERT_TRUE(RenderToImage(card.front, image, kCutDpi, SidesFrontThenBack));
        EXPECT_GT(redPixels(image), 0);
    }

    dir.write(name, whole.left(whole.size() - 6));
    for (int attempt = 0; attempt < 2; ++attempt) {
        ScriptedMessages messages;
        QImage image = canvas();
        EXPECT_FALSE(RenderToImage(card.front, image, kCutDpi, SidesFrontThenBack)) << attempt;
        EXPECT_EQ(redPixels(image), 0) << attempt;
        EXPECT_EQ(CountDark(image, image.rect()), 0) << attempt;
        ASSERT_EQ(messages.shown().size(), 1u) << attempt;
        EXPECT_TRUE(messages.lastText().contains(file)) << messages.lastText().toStdString();
    }

    // Mended, it prints again.
    dir.write(name, whole);
    ScriptedMessages messages;
    QImage image = canvas();
    ASSERT_TRUE(RenderToImage(card.front, image, kCutDpi, SidesFrontThenBack));
    EXPECT_GT(redPixels(image), 0);
    EXPECT_TRUE(messages.shown().empty());
}

// A cut back is asked about, as any back that cannot be loaded is
// (unloadable_layout_print_test.cpp).
INSTANTIATE_TEST_SUITE_P(Sides, CutLayoutPrint, ::testing::Values(CutSide{"Front", false}),
                         [](const ::testing::TestParamInfo<CutSide> &info) {
                             return std::string(info.param.name);
                         });

} // namespace vantix::printing

#include "layout/files/packed_layout_file.h"
#include "layout/files/plain_layout_file.h"
#include "tests/layout/model_fixture.h"

#include <QDir>

using namespace vantix;
using namespace vantix::layout;
using namespace vantix::layout::test;

namespace {

class CutLayoutOpen : public ModelTest, public ::testing::WithParamInterface<const char *>
{
};

} // namespace

// A layout cut inside its third record: the editor shows the two whole
// records, says the file is damaged, and asks before a save replaces it.
TEST_P(CutLayoutOpen, ShowsTheWholeRecordsWarnsAndAsksBeforeSaving)
{
    const QString name = GetParam();
    const QStringList records{
        tabs("typcsz|ver4.20|wid85,50|hei54,00|"),
        tabs("typshp|lft0,00|top0,00|wid5,00|hei5,00|bcl-1|pcl255|psz0,25|knd0|"),
        tabs("typshp|lft10,00|top10,00|wid5,00|hei5,00|bcl-1|pcl255|psz0,25|knd0|"),
        tabs("typshp|lft20,00|top20,00|wid5,00|hei5,00|bcl-1|pcl255|psz0,25|knd0|"),
        tabs("typcrd|lft0,00|top0,00|wid85,50|hei54,00|"),
    };
    const QString path = dir.filePath(name);
    ASSERT_TRUE(SaveLayoutFile(path, records, {}));
    const QByteArray whole = dir.read(name);
    const QByteArray third = ToAnsi(records[2]);
    const qsizetype cutAt = whole.indexOf(third) + third.size() / 2;
    ASSERT_GT(cutAt, third.size() / 2);
    const QByteArray cut = whole.left(cutAt);
    dir.write(name, cut);

    ASSERT_TRUE(model->OpenLayout(path));
    EXPECT_TRUE(model->openedDamaged());
    EXPECT_EQ(controls().size(), 1); // the one whole shape; the cut one is not built
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().icon(), MbIconWarning);
    EXPECT_TRUE(messages.lastText().contains(path)) << messages.lastText().toStdString();

    // No: the damaged file stays as it is.
    const std::size_t before = messages.shown().size();
    messages.answer(IdNo);
    EXPECT_FALSE(model->SaveLayout(path));
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_TRUE(messages.lastText().contains(QFileInfo(path).fileName()));
    EXPECT_EQ(dir.read(name), cut);

    // Yes: what was read is saved as a whole file, and the next save asks no more.
    messages.answer(IdYes);
    ASSERT_TRUE(model->SaveLayout(path));
    EXPECT_FALSE(model->openedDamaged());
    QStringList saved;
    bool damaged = true;
    ASSERT_TRUE(LoadLayoutText(path, saved, &damaged));
    EXPECT_FALSE(damaged);
    EXPECT_EQ(saved.size(), 2);
    const std::size_t asked = messages.shown().size();
    EXPECT_TRUE(model->SaveLayout(path));
    EXPECT_EQ(messages.shown().size(), asked);
}

INSTANTIATE_TEST_SUITE_P(PlainAndPacked, CutLayoutOpen, ::testing::Values("front.kva", "card.kvb"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QFileInfo(info.param).suffix().toStdString();
                         });

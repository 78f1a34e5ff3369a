// With no logo folder to be had (the temporary folder missing), the editor
// still opens a packed layout: the folder is told once and the images are
// taken from their files.
#include "layout/files/packed_layout_file.h"
#include "tests/common/tmpdir_guard.h"
#include "tests/layout/model_fixture.h"

#include <QFileInfo>

using namespace vantix;
using namespace vantix::layout;
using namespace vantix::layout::test;

TEST_F(ModelTest, APackedLayoutOpensWithoutALogoFolderTakingItsImagesFromTheirFiles)
{
    const QString png = writePng("logo.png", 30, 12);
    const QStringList records{
        tabs("typcsz|ver4.20|wid85,50|hei54,00|"),
        tabs("typfim|lft0,00|top0,00|wid10,00|hei10,00|rat1|dat") + png,
        tabs("typftx|lft0|top20|wid20|hei5|fsp8|fst0|datNamn"),
    };
    const QString path = dir.filePath("kort.kvb");
    ASSERT_TRUE(SaveLayoutFile(path, records, {}));

    const QString missing = dir.filePath("saknas");
    vantix::test::TmpdirGuard tmpdir(missing);
    ASSERT_TRUE(model->OpenLayout(path)) << messages.lastText().toStdString();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(),
              QStringLiteral("Kan inte skapa mappen: den tillfälliga mappen %1 finns inte").arg(missing));
    ASSERT_EQ(controls().size(), 2);
    auto *image = dynamic_cast<ImageControl *>(controls()[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->picture().size(), QSize(30, 12));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

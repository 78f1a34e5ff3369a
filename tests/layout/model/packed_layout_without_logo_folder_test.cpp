// With no logo folder to be had (the temporary folder missing), the editor
// still opens a packed layout: the folder is told once and the images are
// shown, held in memory.
#include "foundation/files/file_names.h"
#include "layout/files/packed_layout_file.h"
#include "tests/common/full_folder.h"
#include "tests/common/tmpdir_guard.h"
#include "tests/layout/model_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>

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
              QStringLiteral("Kan inte skapa mappen: den tillfälliga mappen %1 finns inte.").arg(missing));
    ASSERT_EQ(controls().size(), 2);
    auto *image = dynamic_cast<ImageControl *>(controls()[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->picture().size(), QSize(30, 12));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

namespace {

// Where the logo folder would go when the layout is opened and saved, and
// what lies at the embedded picture's original name by then.
struct NoLogoFolderCase
{
    const char *name;
    bool full;              // the temporary folder is full, else missing
    bool otherFileAtOrigin; // a different picture now at the original's name
};

class PicturesWithoutLogoFolder : public ModelTest, public ::testing::WithParamInterface<NoLogoFolderCase>
{
};

QByteArray embeddedBytes(const QString &path, const QString &name)
{
    EmbeddedFileStore store;
    QStringList lines;
    if (!ReadLayoutContainer(path, lines, store) || !store.GetEmbeddedFile(name))
        return {};
    return store.stream();
}

} // namespace

// A packed layout's embedded picture whose original file is gone survives
// a save made while no logo folder can hold it: the editor kept it in
// memory and writes those bytes back, not nothing and not another file.
TEST_P(PicturesWithoutLogoFolder, ASaveWritesBackThePictureTheFileHeld)
{
    const NoLogoFolderCase c = GetParam();
    const QString png = writePng("logo.png", 30, 12);
    const QString stored = MakeStoredPath(png); // as the editor writes it
    const QStringList records{
        tabs("typcsz|ver4.20|wid85,50|hei54,00|"),
        tabs("typfim|lft0,00|top0,00|wid10,00|hei10,00|rat1|dat") + stored,
    };
    const QString path = dir.filePath("kort.kvb");
    ASSERT_TRUE(SaveLayoutFile(path, records, {}));
    const QByteArray picture = dir.read("logo.png");
    ASSERT_EQ(embeddedBytes(path, stored), picture);
    ASSERT_TRUE(QFile::rename(png, dir.filePath("flyttad.png")));
    if (c.otherFileAtOrigin)
        writePng("logo.png", 7, 7);

    const QString temporary = dir.filePath("tmp");
    std::optional<vantix::test::FullFolder> full;
    if (c.full) {
        full.emplace(temporary);
        if (!full->problem().isEmpty())
            GTEST_SKIP() << full->problem().toStdString();
    }
    {
        vantix::test::TmpdirGuard tmpdir(temporary);
        ASSERT_TRUE(model->OpenLayout(path)) << messages.lastText().toStdString();
        ASSERT_EQ(controls().size(), 1);
        auto *image = dynamic_cast<ImageControl *>(controls()[0]);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->picture().size(), QSize(30, 12)) << "the held picture is shown";
        ASSERT_TRUE(model->SaveLayout(path)) << messages.lastText().toStdString();
    }
    EXPECT_EQ(embeddedBytes(path, stored), picture);
    if (c.full) {
        // Nothing of a failed write is left behind to be taken for the picture.
        QDirIterator it(temporary, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.endsWith("/.filler"))
                ADD_FAILURE() << "left in the temporary folder: " << file.toStdString();
        }
    } else {
        EXPECT_FALSE(QFileInfo::exists(temporary));
    }
}

INSTANTIATE_TEST_SUITE_P(MissingOrFull, PicturesWithoutLogoFolder,
                         ::testing::Values(NoLogoFolderCase{"Missing", false, false},
                                           NoLogoFolderCase{"MissingWithAnotherFileAtTheOriginal", false, true},
                                           NoLogoFolderCase{"Full", true, false},
                                           NoLogoFolderCase{"FullWithAnotherFileAtTheOriginal", true, true}),
                         [](const ::testing::TestParamInfo<NoLogoFolderCase> &info) { return info.param.name; });

// A picture the logo folder held that someone removed from it meanwhile is
// not replaced by nothing: the save is refused naming it, the file kept.
TEST_F(ModelTest, ASaveThatWouldLoseAHeldPictureIsRefusedNamingIt)
{
    const QString png = writePng("logo.png", 30, 12);
    const QString stored = MakeStoredPath(png); // as the editor writes it
    const QStringList records{
        tabs("typcsz|ver4.20|wid85,50|hei54,00|"),
        tabs("typfim|lft0,00|top0,00|wid10,00|hei10,00|rat1|dat") + stored,
    };
    const QString path = dir.filePath("kort.kvb");
    ASSERT_TRUE(SaveLayoutFile(path, records, {}));
    ASSERT_TRUE(QFile::remove(png));
    const QByteArray before = dir.read("kort.kvb");
    ASSERT_TRUE(model->OpenLayout(path));
    const QString held = model->logoFolder().findLogoFile(stored);
    ASSERT_FALSE(held.isEmpty());
    ASSERT_TRUE(QFile::remove(held));
    const std::size_t shown = messages.shown().size();
    EXPECT_FALSE(model->SaveLayout(path));
    ASSERT_EQ(messages.shown().size(), shown + 1);
    EXPECT_TRUE(messages.lastText().contains(stored)) << messages.lastText().toStdString();
    EXPECT_EQ(dir.read("kort.kvb"), before);
}

// A picture the user gave its object anew is taken from its file, even
// under the name of one the layout held.
TEST_F(ModelTest, APictureForgottenByTheLogoFolderIsTakenFromItsFile)
{
    const QString png = writePng("logo.png", 30, 12);
    const QString stored = MakeStoredPath(png); // as the editor writes it
    const QStringList records{
        tabs("typcsz|ver4.20|wid85,50|hei54,00|"),
        tabs("typfim|lft0,00|top0,00|wid10,00|hei10,00|rat1|dat") + stored,
    };
    const QString path = dir.filePath("kort.kvb");
    ASSERT_TRUE(SaveLayoutFile(path, records, {}));
    vantix::test::TmpdirGuard tmpdir(dir.filePath("saknas"));
    ASSERT_TRUE(model->OpenLayout(path));
    writePng("logo.png", 7, 7);
    const QByteArray changed = dir.read("logo.png");
    model->logoFolder().Forget(stored);
    ASSERT_TRUE(model->SaveLayout(path)) << messages.lastText().toStdString();
    EXPECT_EQ(embeddedBytes(path, stored), changed);
}

// A picture the editor does not hold (taken from its file when the layout
// was opened, or given to its object anew) whose file is gone before the
// save is not saved empty: the save is refused naming the file, and the
// earlier file stays byte for byte.
TEST_F(ModelTest, ASaveWithAPictureWhoseFileIsGoneIsRefusedNamingIt)
{
    for (const bool givenAnew : {false, true}) {
        SCOPED_TRACE(givenAnew ? "given anew" : "from a plain layout");
        const QString png = writePng("logo.png", 30, 12);
        const QString stored = MakeStoredPath(png); // as the editor writes it
        const QStringList records{
            tabs("typcsz|ver4.20|wid85,50|hei54,00|"),
            tabs("typfim|lft0,00|top0,00|wid10,00|hei10,00|rat1|dat") + stored,
        };
        const QString path = dir.filePath("kort.kvb");
        ASSERT_TRUE(SaveLayoutFile(path, records, {}));
        const QByteArray before = dir.read("kort.kvb");
        if (givenAnew) {
            ASSERT_TRUE(model->OpenLayout(path));
            model->logoFolder().Forget(stored);
        } else {
            const QString plain = dir.filePath("kort.kva");
            ASSERT_TRUE(SaveLayoutFile(plain, records, {}));
            ASSERT_TRUE(model->OpenLayout(plain));
        }
        ASSERT_TRUE(QFile::remove(png));
        const std::size_t shown = messages.shown().size();
        EXPECT_FALSE(model->SaveLayout(path));
        ASSERT_EQ(messages.shown().size(), shown + 1);
        EXPECT_TRUE(messages.lastText().endsWith("\n" + png)) << messages.lastText().toStdString();
        EXPECT_EQ(dir.read("kort.kvb"), before);
    }
}

// A packed layout that already holds a picture empty (a file saved while
// its picture's file was gone) is saved again whatever was edited: the
// picture stays empty, even where a file of its name has come back since,
// and the layout opens and saves again as before.
TEST_F(ModelTest, APictureTheOpenedLayoutHeldEmptyStaysEmptyAndDoesNotBlockTheSave)
{
    const QString stored = MakeStoredPath(dir.filePath("logo.png")); // no such file yet
    const QStringList records{
        tabs("typcsz|ver4.20|wid85,50|hei54,00|"),
        tabs("typfim|lft0,00|top0,00|wid10,00|hei10,00|rat1|dat") + stored,
        tabs("typftx|lft0|top20|wid20|hei5|fsp8|fst0|datNamn"),
    };
    const QString path = dir.filePath("kort.kvb");
    ASSERT_TRUE(SaveLayoutFile(path, records, {}));
    const auto pictureSize = [&] {
        const SizeHeader header = ParseSizeHeader(dir.read("kort.kvb"));
        return header.present && header.sizes.size() == 2 ? header.sizes[1] : qint64(-1);
    };
    ASSERT_EQ(pictureSize(), 0);
    for (const bool fileBack : {false, true}) {
        SCOPED_TRACE(fileBack ? "a file of its name is back" : "no file of its name");
        if (fileBack)
            writePng("logo.png", 30, 12);
        ASSERT_TRUE(model->OpenLayout(path)) << messages.lastText().toStdString();
        const std::size_t shown = messages.shown().size();
        ASSERT_TRUE(model->SaveLayout(path)) << messages.lastText().toStdString();
        EXPECT_EQ(messages.shown().size(), shown) << messages.lastText().toStdString();
        EXPECT_EQ(pictureSize(), 0);
        QStringList lines;
        EmbeddedFileStore store;
        ASSERT_TRUE(ReadLayoutContainer(path, lines, store));
        EXPECT_TRUE(lines.last().contains("datNamn"));
    }
}

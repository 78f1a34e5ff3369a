/*
 * Checks the layout file writers and readers in a temporary folder that also acts as the program
 * folder, so image paths such as \logo\a.jpg in layout lines lead to the logo files written in
 * SetUp. Layouts are saved with SaveLayoutFile or PackLayoutFile. They are then read back in three
 * ways: by the print engine's ReadLayoutContainer into an EmbeddedFileStore, by the editor's
 * UnpackLayoutFile into a TempLogoFolder, and by the text-only LoadLayoutText. A packed file has a
 * tab-separated size header ending in byte 0xFE, then the plain text, then each image's bytes in
 * the order its line appears. Damaged headers, empty and missing files, logo naming and line
 * splitting are covered too.
 */
#include "tests/common/program_folder_guard.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/messages/message_sink.h"
#include "layout/records/layout_record.h"
#include "layout/files/logo_folder.h"
#include "layout/files/packed_layout_file.h"
#include "layout/files/plain_layout_file.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::layout;

namespace {

// Each test gets a fresh folder holding a.jpg of 10 bytes and c.jpg of 6 bytes; missing.jpg is
// never written, so its entry packs with size 0.
class LayoutFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath("logo");
        dir.write("logo/a.jpg", "AAAA-image");
        dir.write("logo/c.jpg", "CCCCCC");
    }

    // The first line has no image and three lines point at logo images, with the absent one in the
    // middle. The text line holds non-ASCII characters, including þ, which in the single-byte
    // encoding is the same byte, 0xFE, as the header marker.
    QStringList threeImages() const
    {
        return {QStringLiteral("typcsz\tver4.20\twid85,60\thei54,00\t"),
                QStringLiteral("typfim\tlft1,00\ttop1,00\twid10,00\thei10,00\ttrp0\trat1\tdat\\logo\\a.jpg"),
                QStringLiteral("typftx\tlft1,00\ttop1,00\twid10,00\thei4,00\tfnmArial\tdatKåre þ ÿ"),
                QStringLiteral("typfim\tlft2,00\ttop2,00\twid10,00\thei10,00\trat1\tdat\\logo\\missing.jpg"),
                QStringLiteral("typfim\tlft3,00\ttop3,00\twid10,00\thei10,00\trat1\tdat\\logo\\c.jpg")};
    }

    // dir is declared before folder so it is constructed first; folder's initialiser reads
    // dir.path(), and swapping the two members would read an unbuilt object.
    vantix::test::TempDir dir;
    vantix::test::ProgramFolderGuard folder{dir.path()};
};

} // namespace

TEST_F(LayoutFiles, PackedBytesFollowTheFormat)
{
    const QStringList lines = threeImages();
    const QString file = dir.filePath("card.kvb");
    ASSERT_TRUE(SaveLayoutFile(file, lines, {}));
    const QByteArray text = PlainLayoutBytes(lines);
    // Worked example: the header gives the text length, then one size per image line in text order
    // (a.jpg 10, missing.jpg 0, c.jpg 6), then 0xFE. The image bytes follow the text back to back.
    const QByteArray expected =
        QByteArray::number(text.size()) + "\t10\t0\t6\t" + char(0xFE) + text + "AAAA-image" + "CCCCCC";
    EXPECT_EQ(dir.read("card.kvb"), expected);
}

TEST_F(LayoutFiles, BothReadersPairImagesPastAMissingOne)
{
    const QStringList lines = threeImages();
    const QString file = dir.filePath("card.kvb");
    ASSERT_TRUE(SaveLayoutFile(file, lines, {}));

    EmbeddedFileStore store;
    QStringList read;
    ASSERT_TRUE(ReadLayoutContainer(file, read, store));
    EXPECT_EQ(read, lines);
    // Lookups ignore letter case, so the upper-case name still finds a.jpg's bytes.
    ASSERT_TRUE(store.GetEmbeddedFile("\\LOGO\\A.JPG"));
    EXPECT_EQ(store.stream(), "AAAA-image");
    ASSERT_TRUE(store.GetEmbeddedFile("\\logo\\c.jpg")); // replaces the stream
    EXPECT_EQ(store.stream(), "CCCCCC");
    EXPECT_FALSE(store.GetEmbeddedFile("\\logo\\missing.jpg")) << "an empty entry falls back to the file";
    EXPECT_EQ(store.stream(), "CCCCCC");

    // The editor path writes each embedded image into a temporary logo folder, where lookups are
    // also case-insensitive.
    TempLogoFolder folder;
    QStringList unpacked;
    ASSERT_TRUE(UnpackLayoutFile(file, unpacked, folder));
    EXPECT_EQ(unpacked, lines);
    ASSERT_TRUE(folder.LoadLogoFile("\\logo\\c.jpg"));
    EXPECT_EQ(folder.currentImage(), "CCCCCC");
    ASSERT_TRUE(folder.LoadLogoFile("\\Logo\\A.jpg"));
    EXPECT_EQ(folder.currentImage(), "AAAA-image");
    EXPECT_FALSE(folder.LoadLogoFile("\\logo\\missing.jpg"));

    QStringList textOnly;
    ASSERT_TRUE(LoadLayoutText(file, textOnly));
    EXPECT_EQ(textOnly, lines);

    // Packing again from the logo folder gives the same bytes.
    const QByteArray first = dir.read("card.kvb");
    ASSERT_TRUE(PackLayoutFile(dir.filePath("again.kvb"), unpacked, {&folder, {}}));
    EXPECT_EQ(dir.read("again.kvb"), first);
}

TEST_F(LayoutFiles, PlainKindsAndThornInText)
{
    const QStringList lines{QStringLiteral("typcsz\tver4.20\t"), QStringLiteral("typftx\tdat12þ34")};
    ASSERT_TRUE(SaveLayoutFile(dir.filePath("card.kva"), lines, {}));
    // A .kva layout is written as plain text with no size header.
    EXPECT_EQ(dir.read("card.kva"), PlainLayoutBytes(lines));
    // A plain file of a packed kind whose text holds "þ" is read as plain
    // text by every reader.
    dir.write("plain.kvb", PlainLayoutBytes(lines));
    QStringList text;
    ASSERT_TRUE(LoadLayoutText(dir.filePath("card.kva"), text));
    EXPECT_EQ(text, lines);
    ASSERT_TRUE(LoadLayoutText(dir.filePath("plain.kvb"), text));
    EXPECT_EQ(text, lines);
    EmbeddedFileStore store;
    // Both files must read the same through both paths; nothing is embedded in either, so the
    // shared store's index stays empty after both rounds.
    for (const char *name : {"card.kva", "plain.kvb"}) {
        QStringList read, unpacked;
        ASSERT_TRUE(LoadLayoutLines(dir.filePath(name), read, store));
        EXPECT_EQ(read, lines) << name;
        TempLogoFolder folder;
        ASSERT_TRUE(UnpackLayoutFile(dir.filePath(name), unpacked, folder));
        EXPECT_EQ(unpacked, lines) << name;
    }
    EXPECT_TRUE(store.index().isEmpty());
    // A header is taken from digits and tabs before 0xFE. A leading marker, letters, or a single
    // run of 600 digits are refused, which keeps plain text containing þ from passing as a header.
    EXPECT_TRUE(ParseSizeHeader("12\t3\xFE").present);
    EXPECT_FALSE(ParseSizeHeader("\xFEtyp").present);
    EXPECT_FALSE(ParseSizeHeader("typ\xFE").present);
    EXPECT_FALSE(ParseSizeHeader(QByteArray(600, '1') + '\xFE').present);
}

TEST_F(LayoutFiles, InterfaceLayoutIsPackedAndEmptyFileLeavesLines)
{
    const QStringList lines{QStringLiteral("typcsz\tver4.20\t"), QStringLiteral("typdfl\tlft1\tdatName[DB]")};
    // The upper-case .KVI extension still selects the packed form, even with no image lines.
    ASSERT_TRUE(SaveLayoutFile(dir.filePath("form.KVI"), lines, {}));
    EXPECT_TRUE(ParseSizeHeader(dir.read("form.KVI")).present);
    EmbeddedFileStore store;
    QStringList read;
    ASSERT_TRUE(LoadLayoutLines(dir.filePath("form.KVI"), read, store));
    EXPECT_EQ(read, lines);

    // An empty file counts as success and leaves the caller's lines as they were.
    dir.write("empty.kvb", {});
    QStringList kept{"old"};
    ASSERT_TRUE(ReadLayoutContainer(dir.filePath("empty.kvb"), kept, store));
    EXPECT_EQ(kept, QStringList{"old"});

    // ScriptedMessages records shown messages, so the failed open can be counted: exactly one,
    // with the expected prefix.
    ScriptedMessages messages;
    EXPECT_FALSE(LoadLayoutLines(dir.filePath("none.kvb"), kept, store));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().startsWith("Failed to open "));
    // LoadLayoutText also fails on the missing file; its message is not counted here.
    EXPECT_FALSE(LoadLayoutText(dir.filePath("none.kvb"), kept));
}

TEST_F(LayoutFiles, EditorRecoversTextLengthPrintEngineTakesHeader)
{
    const QStringList lines{QStringLiteral("typcsz\tver4.20\t"), QStringLiteral("typftx\tdatAB")};
    const QByteArray text = PlainLayoutBytes(lines);
    // The text length is off by 5 and the sizes do not add up.
    dir.write("bad.kvc", QByteArray::number(text.size() - 5) + "\t3\t" + char(0xFE) + text + "IMG");
    TempLogoFolder folder;
    QStringList unpacked;
    // The editor still recovers the whole text despite the wrong length.
    ASSERT_TRUE(UnpackLayoutFile(dir.filePath("bad.kvc"), unpacked, folder));
    EXPECT_EQ(unpacked, lines);
    EmbeddedFileStore store;
    QStringList read;
    ASSERT_TRUE(ReadLayoutContainer(dir.filePath("bad.kvc"), read, store));
    // The print engine trusts the header: dropping the last five text bytes leaves the second line
    // cut short.
    EXPECT_EQ(read.size(), 2);
    EXPECT_EQ(read[1], "typftx\tda"); // as written in the header
    // Sizes past the end are clamped, never read beyond the bytes present.
    dir.write("short.kvc", "99999\t99999\t" + QByteArray(1, char(0xFE)) + "typcsz\t");
    ASSERT_TRUE(ReadLayoutContainer(dir.filePath("short.kvc"), read, store));
    EXPECT_EQ(read, QStringList{"typcsz\t"});
    // A size entry that is not a number fails the print engine's reader.
    dir.write("gap.kvc", "7\t\t3\t" + QByteArray(1, char(0xFE)) + "typcsz\tIMG");
    // The empty field between two tabs is the size entry that is not a number.
    EXPECT_FALSE(ReadLayoutContainer(dir.filePath("gap.kvc"), read, store));
    // Sizes whose sum no number holds make a damaged file for the editor.
    dir.write("wrap.kvc", "7\t9223372036854775807\t9223372036854775807\t" + QByteArray(1, char(0xFE)) +
                              "typcsz\tIMG");
    QStringList kept{"kept"};
    // Two maximum 64-bit sizes overflow when added. The editor fails before touching the caller's
    // lines or putting anything in the logo folder.
    EXPECT_FALSE(UnpackLayoutFile(dir.filePath("wrap.kvc"), kept, folder));
    EXPECT_EQ(kept, QStringList{"kept"});
    EXPECT_FALSE(folder.holdsFiles());
}

TEST_F(LayoutFiles, LongHeaderReadWholeAndOversizeRefused)
{
    QStringList lines{QStringLiteral("typcsz\t")};
    for (int i = 0; i < 90; ++i)
        lines.append(QStringLiteral("typfim\trat1\tdat\\logo\\a.jpg"));
    const QString file = dir.filePath("many.kvm");
    ASSERT_TRUE(SaveLayoutFile(file, lines, {}));
    // Ninety image lines give ninety size entries, enough to push the 0xFE marker past byte 255,
    // and the reader still finds it.
    EXPECT_GT(ParseSizeHeader(dir.read("many.kvm")).dataStart, 255);
    EmbeddedFileStore store;
    QStringList read;
    ASSERT_TRUE(ReadLayoutContainer(file, read, store));
    EXPECT_EQ(read, lines);
    // There is one index entry per image line, even though all ninety name the same file.
    EXPECT_EQ(store.index().size(), 90);

    for (int i = 0; i < 110; ++i)
        lines.append(QStringLiteral("typfim\trat1\tdat\\logo\\a.jpg"));
    const QByteArray before = dir.read("many.kvm");
    ScriptedMessages messages;
    // With 200 image lines the header grows further, so packing is refused with one message and
    // the file keeps its earlier bytes.
    EXPECT_FALSE(PackLayoutFile(file, lines, {}));
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(dir.read("many.kvm") == before) << "the old file stays";
}

TEST_F(LayoutFiles, BackgroundFromItsSourceFile)
{
    dir.write("paper.bmp", "BMbg");
    const QStringList lines{QStringLiteral("typcsz\tbgbpaper\t"),
                            QStringLiteral("typfim\tprn1\ttrp0\trat0\tdatbgb_paper")};
    // The second option slot names the background's source file, which no logo folder holds; the
    // first slot is empty here.
    ASSERT_TRUE(PackLayoutFile(dir.filePath("bg.kvb"), lines, {nullptr, dir.filePath("paper.bmp")}));
    TempLogoFolder folder;
    QStringList read;
    ASSERT_TRUE(UnpackLayoutFile(dir.filePath("bg.kvb"), read, folder));
    // The background is stored under the name in its dat entry, bgb_paper.
    ASSERT_TRUE(folder.LoadLogoFile("bgb_paper"));
    EXPECT_EQ(folder.currentImage(), "BMbg");
}

TEST(LogoFolder, NamesStoreAndLifecycle)
{
    // Backslashes, colons and question marks become underscores. A .jpg ending is kept, while an
    // earlier dot, or the dot of a .jpeg ending, turns into an underscore.
    EXPECT_EQ(MakeLogoFileName("\\logo\\firma.jpg"), "_logo_firma.jpg");
    EXPECT_EQ(MakeLogoFileName("a.b.jpg"), "a_b.jpg");
    EXPECT_EQ(MakeLogoFileName("x.jpeg"), "x_jpeg");
    EXPECT_EQ(MakeLogoFileName("c:a?b"), "c_a_b");

    TempLogoFolder folder;
    EXPECT_FALSE(folder.exists());
    // Prepare(false) creates the folder. Prepare(true) later empties it but keeps the same path.
    ASSERT_TRUE(folder.Prepare(false));
    const QString path = folder.path();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("LayoutEdit_LogoDir_"));
    EXPECT_TRUE(folder.StoreLogoFile("\\logo\\a.jpg", "first"));
    // Names compare without regard to case, so this store is a duplicate and refused; empty bytes
    // are refused as well.
    EXPECT_FALSE(folder.StoreLogoFile("\\LOGO\\A.JPG", "second")) << "the first copy stays";
    EXPECT_FALSE(folder.StoreLogoFile("\\logo\\e.jpg", QByteArray()));
    ASSERT_TRUE(folder.LoadLogoFile("\\logo\\a.jpg"));
    EXPECT_EQ(folder.currentImage(), "first");
    ASSERT_TRUE(folder.Prepare(true));
    EXPECT_TRUE(folder.currentImage().isEmpty());
    EXPECT_FALSE(folder.holdsFiles());
    EXPECT_EQ(folder.path(), path);
    // Remove deletes the folder from disk.
    folder.Remove();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(LayoutText, LineSplitting)
{
    // CRLF, LF and a lone CR each end a line. A trailing break adds no empty line, but a blank
    // line in the middle is kept, and each byte decodes to one character.
    EXPECT_EQ(SplitLayoutText("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLayoutText("a\r\n"), QStringList{"a"});
    EXPECT_EQ(SplitLayoutText("a\r\n\r\nb"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(SplitLayoutText("\xE5\xFF"), QStringList{QStringLiteral("åÿ")});
}

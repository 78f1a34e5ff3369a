#include "foundation/messages/message_sink.h"
#include "layout/files/logo_folder.h"
#include "layout/files/packed_layout_file.h"
#include "layout/files/plain_layout_file.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::layout;

namespace {

// Five records, two of them images, as the editor writes them.
QStringList fiveRecords()
{
    return {QStringLiteral("typcsz\tver4.20\twid85,60\thei54,00\t"),
            QStringLiteral("typfim\tlft1,00\ttop1,00\twid10,00\thei10,00\ttrp0\trat1\tdat\\logo\\a.jpg"),
            QStringLiteral("typftx\tlft1,00\ttop20,00\twid40,00\thei4,00\tfnmArial\tdatKåre Andersson"),
            QStringLiteral("typshp\tlft2,00\ttop2,00\twid5,00\thei5,00\tbcl-1\tpcl255\tpsz0,25\tknd0\t"),
            QStringLiteral("typfim\tlft3,00\ttop3,00\twid10,00\thei10,00\trat1\tdat\\logo\\c.jpg")};
}

// Where a file is cut, counted in the file's bytes.
enum class Cut { None, InsideThirdRecord, AfterThirdRecord, BetweenCrAndLf, InsideLastImage };

struct CutCase
{
    const char *name;
    const char *file; // the extension chooses plain or packed
    Cut cut;
    bool damaged;
    int editorRecords; // the whole records the editor shows
};

class CutLayouts : public ::testing::TestWithParam<CutCase>
{
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath("logo");
        dir.write("logo/a.jpg", "AAAA-image");
        dir.write("logo/c.jpg", "CCCCCC");
    }

    // Writes the layout with the program's writer, then keeps only the
    // bytes before the cut.
    QString writeCut(const CutCase &c)
    {
        const QString path = dir.filePath(c.file);
        EXPECT_TRUE(SaveLayoutFile(path, fiveRecords(), {}));
        const QByteArray whole = dir.read(c.file);
        const qsizetype text = whole.indexOf(char(0xFE)) + 1; // 0 for a plain file
        const QByteArray plain = PlainLayoutBytes(fiveRecords());
        qsizetype thirdEnd = 0;
        for (int i = 0; i < 3; ++i)
            thirdEnd = plain.indexOf("\r\n", thirdEnd) + 2;
        qsizetype keep = whole.size();
        switch (c.cut) {
        case Cut::None:
            break;
        case Cut::InsideThirdRecord:
            keep = text + thirdEnd - 12;
            break;
        case Cut::AfterThirdRecord:
            keep = text + thirdEnd;
            break;
        case Cut::BetweenCrAndLf:
            keep = text + thirdEnd - 1;
            break;
        case Cut::InsideLastImage:
            keep = whole.size() - 3;
            break;
        }
        dir.write(c.file, whole.left(keep));
        return path;
    }

    vantix::test::TempDir dir;
    vantix::test::ProgramFolderGuard folder{dir.path()};
};

} // namespace

TEST_P(CutLayouts, EveryReaderSaysDamagedAndThePrintEngineRefuses)
{
    const CutCase c = GetParam();
    const QString path = writeCut(c);
    const QStringList records = fiveRecords();

    // The text reader: a damaged layout is not read at all.
    QStringList text{"kept"};
    bool damaged = !c.damaged;
    EXPECT_EQ(LoadLayoutText(path, text, &damaged), !c.damaged);
    EXPECT_EQ(damaged, c.damaged);
    if (c.damaged)
        EXPECT_EQ(text, QStringList{"kept"});
    else
        EXPECT_EQ(text, records.mid(0, c.editorRecords));

    // The print engine's loader: refused with a message naming the file,
    // and no line of it left to draw.
    {
        ScriptedMessages messages;
        EmbeddedFileStore store;
        QStringList lines{"old"};
        damaged = !c.damaged;
        EXPECT_EQ(LoadLayoutLines(path, lines, store, &damaged), !c.damaged);
        EXPECT_EQ(damaged, c.damaged);
        if (c.damaged) {
            EXPECT_TRUE(lines.isEmpty());
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_TRUE(messages.lastText().contains(path)) << messages.lastText().toStdString();
            EXPECT_EQ(messages.shown().front().icon(), MbIconError);
        } else {
            EXPECT_EQ(lines, records.mid(0, c.editorRecords));
            EXPECT_TRUE(messages.shown().empty());
        }
    }

    // The container reader itself reads what is there and says so.
    {
        EmbeddedFileStore store;
        QStringList lines;
        damaged = !c.damaged;
        EXPECT_TRUE(ReadLayoutContainer(path, lines, store, &damaged));
        EXPECT_EQ(damaged, c.damaged);
    }

    // The editor's reader: the whole records only, and the damage told.
    TempLogoFolder logos;
    QStringList unpacked;
    damaged = !c.damaged;
    ASSERT_TRUE(UnpackLayoutFile(path, unpacked, logos, &damaged));
    EXPECT_EQ(damaged, c.damaged);
    EXPECT_EQ(unpacked, records.mid(0, c.editorRecords));
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, CutLayouts,
    ::testing::Values(CutCase{"PlainWhole", "card.kva", Cut::None, false, 5},
                      CutCase{"PackedWhole", "card.kvb", Cut::None, false, 5},
                      CutCase{"PlainInsideARecord", "card.kva", Cut::InsideThirdRecord, true, 2},
                      CutCase{"PackedInsideARecord", "card.kvb", Cut::InsideThirdRecord, true, 2},
                      // A plain file cut at a record's end is a whole, shorter file;
                      // a packed one still holds fewer bytes than its header names.
                      CutCase{"PlainAtARecordEnd", "card.kva", Cut::AfterThirdRecord, false, 3},
                      CutCase{"PackedAtARecordEnd", "card.kvb", Cut::AfterThirdRecord, true, 3},
                      CutCase{"PlainBetweenCrAndLf", "card.kva", Cut::BetweenCrAndLf, false, 3},
                      CutCase{"PackedInsideAnImage", "card.kvb", Cut::InsideLastImage, true, 5}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

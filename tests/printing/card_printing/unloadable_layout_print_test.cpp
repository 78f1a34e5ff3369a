#include "foundation/messages/message_sink.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/card_job.h"
#include "printing/engine/print_engine.h"
#include "tests/common/unreadable_file.h"
#include "tests/printing/card_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

// A card layout file that is there and cannot be loaded (its read fails,
// its size header names no numbers, it holds no record) is never printed
// as an empty card: the job refuses it in the program's words, naming it.
// A back or print mould that cannot be loaded is left out only when the
// user would print the card without it.
namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;
constexpr int kUnloadableDpi = 150;

enum class Breakage { ReadFails, SizesNoNumbers, NoRecord, CutShort };

const char *BreakageName(Breakage breakage)
{
    switch (breakage) {
    case Breakage::ReadFails:
        return "a read that fails";
    case Breakage::SizesNoNumbers:
        return "a size header whose sizes are no numbers";
    case Breakage::NoRecord:
        return "no record at all";
    case Breakage::CutShort:
        return "a file cut short";
    }
    return "";
}

// Breaks the file as named; "" when done, else why it could not be.
QString Break(test::TempDir &dir, const QString &file, Breakage breakage)
{
    const QString name = QFileInfo(file).fileName();
    const QByteArray whole = dir.read(name);
    switch (breakage) {
    case Breakage::ReadFails:
        return test::MakeUnreadable(file);
    case Breakage::SizesNoNumbers:
        dir.write(name, test::LayoutWithBrokenSizeHeader(whole));
        return {};
    case Breakage::NoRecord:
        dir.write(name, QByteArray());
        return {};
    case Breakage::CutShort:
        dir.write(name, whole.chopped(6));
        return {};
    }
    return {};
}

class UnloadableLayoutPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FreeLayoutCache();
        Engine().prefixList.clear();
        Engine().brokenSidesAccepted = false;
    }
    void TearDown() override
    {
        Engine().brokenSidesAccepted = false;
        FreeLayoutCache();
        FreePhotoImages();
        layout::ClearFieldTable();
    }
    // The standard card with the header's extra keys, its record's values set.
    void writeCard(const QString &extraHeader)
    {
        // A link left by the last case goes first: a write would follow it.
        for (const char *name : {"card.kvb", "Back.kvc", "Sheet.kvm"})
            QFile::remove(dir.filePath(QLatin1String(name)));
        card = WriteStandardCard(dir, true, extraHeader);
        FillCardRecord(StandardRecord(card));
    }
    // The card job onto a bitmap: whether it printed and whether it told why not.
    std::pair<bool, bool> print(QImage &image)
    {
        QPainter painter(&image);
        SetCallerCanvas(&painter, kUnloadableDpi);
        bool told = false;
        const bool printed = PrintCardLayout(card.front, OutputPdfPage, 0, false, 100, 0, 0, &told);
        SetCallerCanvas(nullptr, 0);
        return {printed, told};
    }
    QImage canvas() const { return CanvasAt(CardPixels(86, 54, kUnloadableDpi), kUnloadableDpi); }
    static int redPixels(const QImage &image) { return CountColour(image, image.rect(), QColor(255, 0, 0)); }
    // The back's blue square (5..35 mm across, 20..40 mm down).
    static int backPixels(const QImage &image)
    {
        const QRect square(Px(6, kUnloadableDpi), Px(21, kUnloadableDpi), Px(28, kUnloadableDpi),
                           Px(18, kUnloadableDpi));
        return CountColour(image, square, QColor(0, 0, 255));
    }
    // The mould's own green bar (66..84 mm across, 44..52 mm down).
    static int mouldPixels(const QImage &image)
    {
        const QRect bar(Px(67, kUnloadableDpi), Px(45, kUnloadableDpi), Px(16, kUnloadableDpi),
                        Px(6, kUnloadableDpi));
        return CountColour(image, bar, QColor(0, 255, 0));
    }
    static QStringList said(const ScriptedMessages &messages)
    {
        QStringList texts;
        for (const MessageRequest &m : messages.shown())
            texts << m.text;
        return texts;
    }

    test::TempDir dir;
    TestCard card;
};

} // namespace

TEST_F(UnloadableLayoutPrint, AFrontThatCannotBeLoadedIsRefusedNamingItAndNothingIsDrawn)
{
    for (const Breakage breakage : {Breakage::ReadFails, Breakage::SizesNoNumbers, Breakage::NoRecord}) {
        SCOPED_TRACE(BreakageName(breakage));
        FreeLayoutCache();
        writeCard({});
        if (const QString why = Break(dir, card.front, breakage); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Twice: a load that failed is not taken from the cache the second time.
        for (int attempt = 0; attempt < 2; ++attempt) {
            ScriptedMessages messages;
            QImage image = canvas();
            const auto [printed, told] = print(image);
            EXPECT_FALSE(printed) << attempt;
            EXPECT_TRUE(told) << attempt;
            EXPECT_EQ(said(messages),
                      QStringList{QStringLiteral("Layouten card är trasig och går inte att ladda.")})
                << attempt;
            EXPECT_EQ(CountDark(image, image.rect()), 0) << attempt;
            EXPECT_EQ(redPixels(image), 0) << attempt;
        }
    }
}

// The file broken and mended again with its modification time unchanged
// (as rights taken away and given back leave it): the mended layout prints,
// not an empty one remembered from the failed read.
TEST_F(UnloadableLayoutPrint, AFrontThatFailedToLoadPrintsOnceMendedWithItsTimeUnchanged)
{
    writeCard({});
    const QString name = QFileInfo(card.front).fileName();
    const QByteArray whole = dir.read(name);
    const QDateTime time = QDateTime::currentDateTime().addSecs(-3600);
    const auto writeWithTime = [&](const QByteArray &bytes) {
        dir.write(name, bytes);
        QFile file(card.front);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
    };
    ASSERT_TRUE(writeWithTime(test::LayoutWithBrokenSizeHeader(whole)));
    const QString brokenKey = LayoutCacheKeyOf(card.front);
    {
        ScriptedMessages messages;
        QImage image = canvas();
        EXPECT_FALSE(print(image).first);
        EXPECT_EQ(redPixels(image), 0);
    }
    ASSERT_TRUE(writeWithTime(whole));
    ASSERT_EQ(LayoutCacheKeyOf(card.front), brokenKey) << "the mended file keeps its name and time";
    ScriptedMessages messages;
    QImage image = canvas();
    EXPECT_TRUE(print(image).first);
    EXPECT_GT(redPixels(image), 0);
    EXPECT_TRUE(messages.shown().empty()) << messages.lastText().toStdString();
}

// A back (printed on its own page) or a print mould that cannot be loaded:
// the job asks whether to print the card anyway. "Nej" prints nothing;
// "Ja" prints the front without it; a caller that asked already is not
// asked again.
TEST_F(UnloadableLayoutPrint, ABackOrMouldThatCannotBeLoadedIsLeftOutOnlyWhenTheUserSaysSo)
{
    const QString question = QStringLiteral(
        "Baksidan till layouten card är trasig och går inte att ladda. Vill du skriva ut kortet ändå?");
    enum class Answer { No, Yes, AskedBefore };
    for (const bool mould : {false, true}) {
        for (const Breakage breakage : {Breakage::ReadFails, Breakage::SizesNoNumbers, Breakage::CutShort}) {
            for (const Answer answer : {Answer::No, Answer::Yes, Answer::AskedBefore}) {
                SCOPED_TRACE(std::string(mould ? "mould, " : "back, ") + BreakageName(breakage) +
                             ", answer " + std::to_string(int(answer)));
                FreeLayoutCache();
                writeCard(mould ? QStringLiteral("malSheet\t")
                                : QStringLiteral("bakBack\tmalBacksideNewPage\t"));
                const QString sheet = WriteLayout(
                    dir, "Sheet.kvm",
                    {"typcsz\twid86\thei54\t", "typshp\ttop44\tlft66\twid18\thei8\tknd0\tbcl65280\tpcl-1\t",
                     "typcrd\ttop0\tlft0\twid86\thei54\t"});
                // Whole, the card prints with the side.
                {
                    ScriptedMessages messages;
                    QImage image = canvas();
                    ASSERT_TRUE(print(image).first) << messages.lastText().toStdString();
                    EXPECT_GT(mould ? mouldPixels(image) : backPixels(image), 0);
                }
                const QString broken = mould ? sheet : card.back;
                if (const QString why = Break(dir, broken, breakage); !why.isEmpty())
                    GTEST_SKIP() << why.toStdString();
                // A later time, as an editor's save gives it: two writes within
                // the clock's tick keep one time, and the cache would not see
                // the second.
                struct stat was{};
                ASSERT_EQ(::stat(QFile::encodeName(broken).constData(), &was), 0);
                const timespec later[2] = {{0, UTIME_OMIT}, {was.st_mtim.tv_sec + 2, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(broken).constData(), later, 0), 0);
                Engine().brokenSidesAccepted = answer == Answer::AskedBefore;
                ScriptedMessages messages({answer == Answer::Yes ? IdYes : IdNo});
                QImage image = canvas();
                const auto [printed, told] = print(image);
                Engine().brokenSidesAccepted = false;
                if (answer == Answer::No) {
                    EXPECT_FALSE(printed);
                    EXPECT_TRUE(told);
                    EXPECT_EQ(said(messages), QStringList{question});
                    EXPECT_EQ(CountDark(image, image.rect()), 0);
                    EXPECT_EQ(redPixels(image), 0);
                    continue;
                }
                EXPECT_TRUE(printed);
                EXPECT_EQ(said(messages), answer == Answer::Yes ? QStringList{question} : QStringList());
                EXPECT_GT(redPixels(image), 0) << "the front";
                EXPECT_EQ(backPixels(image), 0);
                EXPECT_EQ(mouldPixels(image), 0);
            }
        }
    }
}

} // namespace vantix::printing

/*
 * Tests the layout model's object clipboard through the ModelTest fixture. A save named with the
 * window's handle is the copy: it writes a text into the fixture's clipboard string, made of
 * "LayoutEdit CopyObject", the handle, a header of sizes, the kMarkFE mark, a block of records and
 * base64 image bytes. PasteObjects reads that text back into controls. The tests check how far
 * each paste is shifted, that image bytes travel in the text, that malformed texts are refused,
 * the header limit, and where pasted image files are stored. The last test clears the fixture's
 * clipboard hooks.
 */
#include "tests/layout/model_fixture.h"

#include "foundation/text/property_string.h"

#include <QFile>
#include <QFileInfo>

using namespace vantix;
using namespace vantix::layout;
using namespace vantix::layout::test;

namespace {

// Writes the control's record with ObjectToRecord and takes one tagged value from its first line,
// so results are strings as the writer states them, with comma decimals such as "12,00".
QString valueOf(QWidget *control, const char *key, LayoutModel &model)
{
    QStringList lines;
    model.ObjectToRecord(control, lines);
    return GetTaggedValueCS(QString::fromLatin1(key), lines.value(0));
}

// The same clipboard text as if another window had copied it.
QString fromWindow(const QString &text, const QString &handle)
{
    // Field 1 of the tab-separated copy text is the copying window's handle. Swapping it makes
    // PasteObjects treat the objects as another window's, which keeps them at their recorded
    // places.
    QStringList parts = text.split('\t');
    parts[1] = handle;
    return parts.join('\t');
}

} // namespace

// Each paste of one copy shifts 2 mm further than the last. a at lft 10,00 pastes at 12,00 and
// then 14,00; b at top 2,00 pastes at 4,00 and then 6,00. Pasted controls are appended in the
// order they were selected.
TEST_F(ModelTest, CopyAndPasteShiftTwoMillimetresPerPaste)
{
    QWidget *a = build(tabs("typcrd|lft10,00|top20,00|wid8,00|hei5,00|")).control;
    QWidget *b = build(tabs("typftx|lft1,00|top2,00|wid30,00|hei5,00|fnmArial|fsp8|fst0|datHej")).control;
    editor.SelectObject(a);
    editor.SelectObject(b);
    // Naming the save with this window's handle turns it into the copy. It fills the clipboard
    // instead of a file and asks the editor to list the selected objects.
    const QString handle = QString::number(model->windowHandle());
    ASSERT_TRUE(model->SaveLayout(handle));
    EXPECT_TRUE(clipboard.startsWith("LayoutEdit CopyObject\t" + handle + "\t"));
    EXPECT_TRUE(editor.calls.contains("ListSelectedObjects"));

    ASSERT_TRUE(model->PasteObjects());
    ASSERT_EQ(controls().size(), 4);
    EXPECT_EQ(valueOf(controls()[2], "lft", *model), "12,00");
    EXPECT_EQ(valueOf(controls()[2], "top", *model), "22,00");
    EXPECT_EQ(valueOf(controls()[3], "lft", *model), "3,00");
    // The pasted pair replaces the old selection.
    EXPECT_EQ(editor.selection, (QList<QWidget *>{controls()[2], controls()[3]}));

    ASSERT_TRUE(model->PasteObjects());
    EXPECT_EQ(valueOf(controls()[4], "lft", *model), "14,00");
    EXPECT_EQ(valueOf(controls()[5], "top", *model), "6,00");

    // A new copy starts again at 2 mm.
    editor.ClearSelection();
    editor.SelectObject(a);
    editor.SelectObject(b);
    // Copying again resets the shift, so this paste lands at 12,00 rather than 16,00.
    ASSERT_TRUE(model->SaveLayout(handle));
    ASSERT_TRUE(model->PasteObjects());
    EXPECT_EQ(valueOf(controls()[6], "lft", *model), "12,00");

    // Another window's objects keep their places.
    clipboard = fromWindow(clipboard, "77");
    // With handle 77 in the text, the same objects paste unshifted: the last control is b, at its
    // own lft of 1,00.
    ASSERT_TRUE(model->PasteObjects());
    EXPECT_EQ(valueOf(controls().last(), "lft", *model), "1,00");
}

// The header between the handle and kMarkFE holds one size per image record, in selection order.
// The text control adds no size.
TEST_F(ModelTest, CopiedImageComesBackFromTheClipboardBytes)
{
    const QString png = writePng("logo.png", 30, 12);
    QWidget *image = build(tabs("typfim|lft0,00|top0,00|wid10,00|hei10,00|rat1|dat") + png).control;
    QWidget *missing = build(tabs("typfim|lft0,00|top0,00|wid10,00|hei10,00|rat1|dat\\gone.png")).control;
    QWidget *text = build(tabs("typftx|lft0|top0|wid20|hei5|fsp8|fst0|datA")).control;
    for (QWidget *w : {missing, image, text})
        editor.SelectObject(w);
    ASSERT_TRUE(model->SaveLayout(QString::number(model->windowHandle())));
    QFile png0(png);
    const qint64 bytes = png0.size();
    // The missing image keeps its place with a zero-length entry.
    const QString header = clipboard.section('\t', 2).section(kMarkFE, 0, 0);
    // Field 0 of the header is skipped. Fields 1 and 2 are the missing image's 0 and the PNG's
    // byte count, in the order missing, image.
    EXPECT_EQ(header.section('\t', 1, 2), "0\t" + QString::number(bytes));
    // Deleting the file shows that the pasted picture is rebuilt from the clipboard bytes alone.
    ASSERT_TRUE(QFile::remove(png));

    // Pasted into a packed layout on "another workstation".
    delete image;
    delete missing;
    delete text;
    editor.selection.clear();
    editor.state().document.ImageSource = ImageFromLogoFolder;
    clipboard = fromWindow(clipboard, "1");
    // Sets OK as the reply to a message the paste may show; its text is not checked.
    messages.answer(IdOk);
    ASSERT_TRUE(model->PasteObjects());
    ASSERT_EQ(controls().size(), 3);
    // Index 1 is the image because the three were copied in the order missing, image, text. Its 30
    // x 12 size comes from the decoded bytes, and its stored name still ends in logo.png.
    auto *pasted = dynamic_cast<ImageControl *>(controls()[1]);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->picture().size(), QSize(30, 12));
    EXPECT_TRUE(valueOf(pasted, "dat", *model).endsWith("logo.png"));
}

TEST_F(ModelTest, MalformedClipboardTextsPasteNothing)
{
    build(tabs("typcrd|lft10,00|top20,00|wid8,00|hei5,00|"));
    editor.SelectObject(controls().first());
    ASSERT_TRUE(model->SaveLayout(QString::number(model->windowHandle())));
    const QString good = clipboard;
    const QString afterHeader = good.section(kMarkFE, 1);
    const QString record = tabs("typcrd|lft1|top1|wid8|hei5|");
    const QString threeImages = "1\r\n" + tabs("typfim|lft1|top1|wid1|hei1|datx") + "\r\n" +
                                tabs("typfim|lft1|top1|wid1|hei1|daty") + "\r\n" +
                                tabs("typfim|lft1|top1|wid1|hei1|datz") + "\r\n";
    struct Case
    {
        QString text;
        bool told;
    };
    // In the wrap case, two sizes of 2^63 − 1 plus 5 sum to 2^64 + 3. That wraps to 3, the byte
    // count "AAAA" decodes to, and the test still expects the paste refused.
    const QList<Case> cases = {
        {"plain text", false},
        {"LayoutEdit CopyObject\t1\tno end marker", false},
        {"LayoutEdit CopyObject\t1\t9999\t" + QString(kMarkFE) + afterHeader, true},
        {"LayoutEdit CopyObject\t1\tabc\t" + QString(kMarkFE) + afterHeader, true},
        {"LayoutEdit CopyObject\t1\t-5\t" + QString(kMarkFE) + afterHeader, true},
        // An image size with no image bytes behind it.
        {"LayoutEdit CopyObject\t1\t" + QString::number(record.size() + 4) + "\t100\t" + QString(kMarkFE) +
             "1\r\n" + record + "\r\n",
         true},
        // Image bytes that are not base64.
        {"LayoutEdit CopyObject\t1\t" + QString::number(record.size() + 4) + "\t3\t" + QString(kMarkFE) +
             "1\r\n" + tabs("typfim|lft1|top1|wid1|hei1|rat|dat../../evil.png") + "\r\n" + "!!!!\r\n",
         true},
        // Image sizes whose sum wraps round to the 3 bytes present.
        {"LayoutEdit CopyObject\t1\t" + QString::number(threeImages.size()) +
             "\t9223372036854775807\t9223372036854775807\t5\t" + QString(kMarkFE) + threeImages + "AAAA\r\n",
         true},
        // A broken record.
        {"LayoutEdit CopyObject\t1\t" + QString::number(20) + "\t" + QString(kMarkFE) + "1\r\n" +
             tabs("typftx|top1|fst0|") + "\r\n",
         true},
    };
    for (const Case &c : cases) {
        clipboard = c.text;
        const std::size_t before = messages.shown().size();
        EXPECT_FALSE(model->PasteObjects()) << c.text.toStdString();
        // A refusal builds no control, not even for the records before the fault.
        EXPECT_EQ(controls().size(), 1) << c.text.toStdString();
        EXPECT_EQ(messages.shown().size() > before, c.told) << c.text.toStdString();
    }
    clipboard = good;
    // The untouched good copy still pastes after all the refusals.
    EXPECT_TRUE(model->PasteObjects());
    EXPECT_EQ(controls().size(), 2);
}

TEST_F(ModelTest, HeaderPastItsLimitRefusesTheCopy)
{
    // The leading "1" line follows the block layout of the pasted texts. With 260 image records
    // the header of sizes is refused, and PackClipboardObjects returns empty text and sets the
    // error. resize(200) keeps "1" plus 199 records, which pack.
    QStringList lines{"1"};
    for (int i = 0; i < 260; ++i)
        lines << tabs("typfim|lft0|top0|wid1|hei1|rat|dat\\none.png");
    QString error;
    EXPECT_TRUE(model->PackClipboardObjects(lines, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    lines.resize(200);
    EXPECT_FALSE(model->PackClipboardObjects(lines, &error).isEmpty());
}

// Names from the clipboard become file names inside the logo folder only.
TEST_F(ModelTest, PastedImageNamesStayInTheLogoFolder)
{
    const QString png = writePng("logo.png", 8, 4);
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The stored name climbs two folders up. After the paste, findLogoFile maps it to a file
    // directly inside the logo folder, and nothing is written at the climbed path.
    const QString record = tabs("typfim|lft1|top1|wid2|hei2|rat|dat../../escape.png");
    const QString block = "1\r\n" + record + "\r\n";
    clipboard = "LayoutEdit CopyObject\t1\t" + QString::number(block.size()) + "\t" +
                QString::number(bytes.size()) + "\t" + QString(kMarkFE) + block +
                QString::fromLatin1(bytes.toBase64());
    editor.state().document.ImageSource = ImageFromLogoFolder;
    ASSERT_TRUE(model->PasteObjects());
    const QString stored = model->logoFolder().findLogoFile("../../escape.png");
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(QFileInfo(stored).absolutePath(), QFileInfo(model->logoFolder().path()).absoluteFilePath());
    EXPECT_FALSE(QFile::exists(dir.filePath("../../escape.png")));
    auto *image = dynamic_cast<ImageControl *>(controls().value(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->picture().size(), QSize(8, 4));
}

TEST_F(ModelTest, ControlsCarryTheirDescriptions)
{
    const QString png = writePng("pic.png", 40, 20);
    QWidget *image = build(tabs("typfim|lft0|top0|wid10|hei5|rat1|dat") + png).control;
    // DescribeElement names an image's path and its pixel size, 40x20 here, and a barcode's type.
    // A barcode control is an ImageControl whose picture matches the control's size.
    const QString description = DescribeElement(image, 1.0);
    EXPECT_TRUE(description.contains(png)) << description.toStdString();
    EXPECT_TRUE(description.contains("(40x20)")) << description.toStdString();
    QWidget *barcode =
        build(tabs("typbam|lft0|top0|wid30|hei10|btpcode39|ang0|tdt123|dat!!special:")).control;
    EXPECT_TRUE(DescribeElement(barcode, 1.0).contains("Type code39"));
    auto *holder = dynamic_cast<ImageControl *>(barcode);
    EXPECT_FALSE(holder->picture().isEmpty());
    EXPECT_EQ(holder->picture().size(), barcode->size());
}

// Through the application's own clipboard, bytes 0xFE and all.
TEST_F(ModelTest, CopyAndPasteThroughTheSystemClipboard)
{
    // With both hooks null the copy goes through the application clipboard, so the kMarkFE
    // characters must survive that round trip.
    model->readClipboard = nullptr;
    model->writeClipboard = nullptr;
    editor.SelectObject(build(tabs("typcrd|lft10,00|top20,00|wid8,00|hei5,00|")).control);
    ASSERT_TRUE(model->SaveLayout(QString::number(model->windowHandle())));
    ASSERT_TRUE(model->PasteObjects());
    ASSERT_EQ(controls().size(), 2);
    // 12,00 is the 2 mm first-paste shift applied to lft 10,00.
    EXPECT_EQ(valueOf(controls()[1], "lft", *model), "12,00");
}

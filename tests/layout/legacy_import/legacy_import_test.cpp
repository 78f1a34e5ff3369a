/*
 * Drives the legacy form importer with binary component streams built by hand and checks the
 * tab-separated layout records it returns. Each test writes a form header, then child components
 * with their properties, then closes the form's child list. The importer turns each known
 * component into one record, with positions divided by four (and also by the zoom in editor mode),
 * and prints numbers in the decimal style pinned by ScopedFormat. Further tests cut and scramble
 * streams, look up image files on disk, report components that cannot be converted, and check the
 * dialog that asks for a missing logo.
 */
#include "tests/common/program_folder_guard.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "layout/records/layout_record.h"
#include "layout/legacy_import/legacy_layout_import.h"
#include "layout/files/packed_layout_file.h"
#include "tests/common/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::layout;

namespace {

// Writes the binary component stream of a designer form.
class Stream
{
public:
    // Streams start with the four signature bytes; every string after them is one length byte
    // followed by its bytes, so str handles strings only up to 255 bytes.
    Stream() { m_bytes = "TPF0"; }
    Stream &str(const QByteArray &s)
    {
        m_bytes += char(s.size());
        m_bytes += s;
        return *this;
    }
    Stream &component(const QByteArray &cls, const QByteArray &name) { return str(cls).str(name); }
    Stream &integer(const QByteArray &name, qint32 value)
    {
        str(name);
        // Each integer takes the smallest type tag that fits: 2 for one byte, 3 for two, 4 for
        // four; 344, for example, gets tag 3 and the bytes 0x58 0x01.
        if (value >= -128 && value <= 127) {
            m_bytes += char(2);
            m_bytes += char(qint8(value));
        } else if (value >= -32768 && value <= 32767) {
            m_bytes += char(3);
            append(value, 2);
        } else {
            m_bytes += char(4);
            append(value, 4);
        }
        return *this;
    }
    // Tag 7 marks an identifier value such as a colour or style name, while tag 6 in text marks a
    // plain string.
    Stream &ident(const QByteArray &name, const QByteArray &value)
    {
        str(name);
        m_bytes += char(7);
        return str(value);
    }
    Stream &text(const QByteArray &name, const QByteArray &value)
    {
        str(name);
        m_bytes += char(6);
        return str(value);
    }
    Stream &set(const QByteArray &name, const QList<QByteArray> &items)
    {
        // A set value is tag 11, then its item names, then a zero byte that ends the list.
        str(name);
        m_bytes += char(11);
        for (const QByteArray &item : items)
            str(item);
        m_bytes += char(0);
        return *this;
    }
    // Raw data is tag 10 with a four-byte little-endian length, so it can exceed 65535 bytes.
    Stream &binary(const QByteArray &name, const QByteArray &data)
    {
        str(name);
        m_bytes += char(10);
        append(qint32(data.size()), 4);
        m_bytes += data;
        return *this;
    }
    Stream &box(int left, int top, int width, int height)
    {
        return integer("Left", left).integer("Top", top).integer("Width", width).integer("Height", height);
    }
    // A zero byte ends either a property list or a list of children.
    Stream &end()
    {
        m_bytes += char(0);
        return *this;
    }
    // Ends a child: its property list and its (empty) list of children.
    Stream &endChild() { return end().end(); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    // Writes the low size bytes of value, least significant first.
    void append(qint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            m_bytes += char((quint32(value) >> (8 * i)) & 0xFF);
    }
    QByteArray m_bytes;
};

Stream formWithLabel()
{
    Stream s;
    // The form's own properties end here; its children follow, and the caller must close that list
    // with end().
    s.str("TForm1").str("Form1").integer("Width", 344).integer("Height", 216).end();
    s.component("TnkRotateLabel", "Label1").box(40, 8, 200, 20).ident("Angle", "ang90");
    s.ident("Font.Color", "clRed").integer("Font.Height", -11).text("Font.Name", "Arial");
    s.set("Font.Style", {"fsBold"}).text("Caption", "Hej").endChild();
    return s;
}

} // namespace

TEST(LegacyImport, FormAndRotatedLabel)
{
    ScopedFormat pin(FormatSettings::Swedish());
    Stream s = formWithLabel();
    s.end();
    const LegacyImportResult r = ConvertLegacyStream(s.bytes(), {});
    ASSERT_EQ(r.records.size(), 2);
    // Swedish format prints commas: 344 / 4 = 86 and 216 / 4 = 54; the label's box 40, 8, 200, 20
    // becomes 10, 2, 50, 5, font height -11 becomes size 2,75, bold becomes fst1 and clRed becomes
    // col255.
    EXPECT_EQ(r.records[0], "typcsz\twid86,00\thei54,00\ttblTessaly\t");
    EXPECT_EQ(r.records[1], "typftx\tlft10,00\ttop2,00\twid50,00\thei5,00\tang90\tfnmArial\tfsz2,75\tfst1\t"
                            "col255\tdatHej\t");

    LegacyImportOptions editor;
    editor.editor = true;
    editor.zoom = 2.0;
    const LegacyImportResult e = ConvertLegacyStream(s.bytes(), editor);
    ASSERT_EQ(e.records.size(), 2);
    // Editor mode adds a version field and also divides by the zoom, so 344 / 8 = 43 and left 40 /
    // 8 = 5.
    EXPECT_EQ(e.records[0], "typcsz\tver4.20\twid43,00\thei27,00\ttblTessaly\t");
    EXPECT_TRUE(e.records[1].startsWith("typftx\tlft5,00\t"));
}

TEST(LegacyImport, DefaultsSignedValuesAndDataTexts)
{
    ScopedFormat pin(FormatSettings::EnglishUS());
    Stream s;
    s.str("TForm1").str("Form1").end();
    s.component("TnkRotateLabel", "L").box(-8, -2, 40, 12).endChild();
    s.component("TDBMemo", "M")
        .box(0, 0, 4, 4)
        .text("DataField", "memo")
        .ident("DataSource", "dsPerson")
        .integer("Font.Height", -200)
        .endChild();
    s.component("TnkRotateDBText", "D").box(0, 0, 4, 4).text("DataField", "Memo").endChild();
    s.component("TLabel", "Box").box(0, 0, 4, 4).integer("Tag", 5).endChild();
    s.component("TMyShape", "Fill").box(0, 0, 4, 4).ident("Color", "clBlue").endChild();
    s.component("Tnk2of5", "Bar").box(0, 0, 4, 4).text("Text", "1234").text("DataField", "Nr").endChild();
    s.end();
    const QStringList r = ConvertLegacyStream(s.bytes(), {}).records;
    ASSERT_EQ(r.size(), 7);
    // Negative positions stay negative; the default font keeps its comma.
    EXPECT_EQ(r[1],
              "typftx\tlft-2.00\ttop-0.50\twid10.00\thei3.00\tang0\tfnmArial\tfsz2,75\tfst0\tcol\tdat\t");
    // Height -200 needs the two-byte tag and gives 200 / 4 = 50.00.
    EXPECT_TRUE(r[2].contains("\tfsz50.00\t")) << "a 16-bit font height";
    // A data source, or a data-aware text class, adds a suffix to the field name in the dat field.
    EXPECT_TRUE(r[2].endsWith("datmemoPD\t"));
    EXPECT_TRUE(r[3].endsWith("datMemoKD\t"));
    // A TLabel and a TMyShape both become shapes, with different brush, pen and prn values; clBlue
    // shows as 16711680, which is 0xFF0000 with blue in the high byte.
    EXPECT_EQ(r[4], "typshp\tlft0.00\ttop0.00\twid1.00\thei1.00\tbcl-1\tpcl0\tpsz0,25\tknd0\tprn0\t");
    EXPECT_EQ(r[5], "typshp\tlft0.00\ttop0.00\twid1.00\thei1.00\tbcl16711680\tpcl-1\tpsz0,25\tknd0\tprn1\t");
    EXPECT_EQ(r[6], "typbam\tlft0.00\ttop0.00\twid1.00\thei1.00\tbtpInterleaved2of5\tang0\ttdt1234\tdatNr\t");
    // Known colour names map to fixed numbers, unknown names map to 0, and digits pass through
    // unchanged.
    EXPECT_EQ(LegacyColorValue("clWindowText"), "-2147483640");
    EXPECT_EQ(LegacyColorValue("clSomething"), "0");
    EXPECT_EQ(LegacyColorValue("12345"), "12345");
}

TEST(LegacyImport, LargePictureAndUnknownClassDoNotBreakTheScan)
{
    ScopedFormat pin(FormatSettings::Swedish());
    Stream s;
    s.str("TForm1").str("Form1").end();
    s.component("TnkRotateLabel", "A").box(0, 0, 4, 4).text("Caption", "one").endChild();
    QByteArray picture(70000, '\0'); // zero bytes would look like list ends
    picture[100] = 14;
    s.component("TImage", "Photo")
        .box(0, 0, 120, 160)
        .integer("Tag", 7)
        .binary("Picture.Data", picture)
        .endChild();
    // The unknown TButton yields no record, yet the label after it is still read.
    s.component("TButton", "Btn").box(0, 0, 4, 4).text("Caption", "nope").endChild();
    s.component("TnkRotateLabel", "B").box(0, 0, 4, 4).text("Caption", "two").endChild();
    s.end();
    const QStringList r = ConvertLegacyStream(s.bytes(), {}).records;
    ASSERT_EQ(r.size(), 4);
    // The 120 by 160 picture gives 30 by 40; neither Tag nor the picture data is written out.
    EXPECT_EQ(r[2], "typpho\tlft0,00\ttop0,00\twid30,00\thei40,00\t");
    EXPECT_TRUE(r[1].endsWith("datone\t"));
    EXPECT_TRUE(r[3].endsWith("dattwo\t"));
}

TEST(LegacyImport, TruncatedAndGarbageStreamsEndQuietly)
{
    Stream s = formWithLabel();
    s.component("TnkRotateLabel", "Cut").box(0, 0, 4, 4).text("Caption", "a long caption here").endChild();
    s.end();
    const QByteArray full = s.bytes();
    // Every prefix of the stream must end without a crash and give no more than the three records
    // of the whole stream.
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        const LegacyImportResult r = ConvertLegacyStream(full.left(cut), {});
        EXPECT_LE(r.records.size(), 3);
    }
    // Cut inside the last caption: the two records before it survive.
    const LegacyImportResult r = ConvertLegacyStream(full.left(full.size() - 8), {});
    ASSERT_GE(r.records.size(), 2);
    EXPECT_TRUE(r.records[1].endsWith("datHej\t"));
    // A raw-data length past the end stops the scan.
    Stream big;
    big.str("TForm1").str("Form1").end();
    big.component("TImage", "I").binary("Picture.Data", "xy");
    QByteArray bytes = big.bytes();
    // The last six bytes are the four length bytes and "xy", so these writes set the low and the
    // high length bytes, claiming 0x7F0000FF bytes of data.
    bytes[bytes.size() - 6] = char(0xFF);
    bytes[bytes.size() - 3] = char(0x7F);
    EXPECT_LE(ConvertLegacyStream(bytes, {}).records.size(), 1);
    QByteArray noise;
    for (int i = 0; i < 5000; ++i)
        noise += char((i * 7919) % 256);
    // Pseudo-random bytes after the signature only need to end without a crash; the result is not
    // checked.
    ConvertLegacyStream("TPF0" + noise, {});
}

TEST(LegacyImport, ImageFilesByConverter)
{
    ScopedFormat pin(FormatSettings::Swedish());
    vantix::test::TempDir dir;
    vantix::test::ProgramFolderGuard folder(dir.path());
    QDir(dir.path()).mkpath("layouts/old");
    QDir(dir.path()).mkpath("layouts/Logo");
    dir.write("layouts/Logo/firma.jpg", "j");
    Stream s;
    s.str("TForm1").str("Form1").end();
    // The Hint holds an old absolute path; only firma.jpg exists, under layouts/Logo in the
    // temporary folder.
    s.component("TImage", "Logo").box(0, 0, 40, 40).text("Hint", "C:\\Gamla\\firma.jpg").endChild();
    s.component("TImage", "Gone").box(0, 0, 40, 40).text("Hint", "C:\\Gamla\\borta.jpg").endChild();
    s.end();
    const QString lay = dir.write("layouts/old/card.lay", s.bytes());

    QStringList print;
    ConvertLegacyLayout(lay, print);
    ASSERT_EQ(print.size(), 1) << "the print engine drops images whose file is missing";

    QStringList asked;
    QStringList editor;
    {
        ScriptedMessages messages;
        // The callback receives each image path the importer cannot find; returning an empty
        // string drops that image.
        ASSERT_TRUE(ImportLegacyLayout(lay, editor, 1.0, [&](const QString &missing) {
            asked.append(missing);
            return QString();
        }));
        EXPECT_TRUE(messages.shown().empty());
    }
    ASSERT_EQ(editor.size(), 2);
    // The found logo is written with a path under the temporary folder, and 40 / 4 gives 10 for
    // each side.
    EXPECT_EQ(editor[1],
              "typfim\tlft0,00\ttop0,00\twid10,00\thei10,00\ttrp0\trat1\tdat\\layouts\\Logo\\firma.jpg\t");
    EXPECT_EQ(asked, QStringList{"C:\\Gamla\\borta.jpg"});

    ScriptedMessages messages;
    QStringList none;
    // A missing layout file gives false and a message that names the path.
    EXPECT_FALSE(ImportLegacyLayout(dir.filePath("missing.lay"), none, 1.0, {}));
    EXPECT_EQ(messages.lastText(), "Kan inte hitta layout " + dir.filePath("missing.lay"));
    // The print engine's loader converts ".lay" files too.
    EmbeddedFileStore store;
    QStringList loaded;
    // For a .lay file, LoadLayoutLines returns the same lines as ConvertLegacyLayout.
    ASSERT_TRUE(LoadLayoutLines(lay, loaded, store));
    EXPECT_EQ(loaded, print);
}

TEST(LegacyImport, UnconvertibleComponentsAreReported)
{
    vantix::test::TempDir dir;
    Stream s;
    s.str("TForm1").str("Form1").end();
    // Left given as text cannot be converted, so this component gives no record and its class goes
    // into failedClasses, while the form and Good still give two records.
    s.component("TnkRotateLabel", "Bad").text("Left", "abc").endChild();
    s.component("TnkRotateLabel", "Good").box(0, 0, 4, 4).endChild();
    s.end();
    const LegacyImportResult r = ConvertLegacyStream(s.bytes(), {});
    EXPECT_EQ(r.records.size(), 2);
    EXPECT_EQ(r.failedClasses, QStringList{"TnkRotateLabel"});
    ScriptedMessages messages;
    QStringList lines;
    ASSERT_TRUE(ImportLegacyLayout(dir.write("x.lay", s.bytes()), lines, 1.0, {}));
    // The failed classes are listed in a message after a CRLF, and the import still returns true.
    EXPECT_EQ(messages.lastText(), QString::fromUtf8("Vissa saker kunde inte öppnas\r\nTnkRotateLabel"));
}

#include "layout/legacy_import/legacy_logo_dialog.h"

TEST(LegacyImport, LogoPathDialogAcceptsOnlyExistingFiles)
{
    vantix::test::TempDir dir;
    LogoPathDialog dialog("C:\\Gamla\\borta.jpg");
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Felaktig sökväg"));
    EXPECT_EQ(dialog.message(), QString::fromUtf8("Kan inte hitta logo:\r\nC:\\Gamla\\borta.jpg\r\n\r\n"
                                                  "Ange annan sökväg till logon eller avbryt."));
    // acceptFile takes a path only if the file exists, and sets the dialog's result to match.
    EXPECT_FALSE(dialog.acceptFile(dir.filePath("none.jpg")));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    const QString file = dir.write("ny.jpg", "j");
    EXPECT_TRUE(dialog.acceptFile(file));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenFile(), file);
}

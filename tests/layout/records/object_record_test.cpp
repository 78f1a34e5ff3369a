/*
 * Checks reading and writing of layout object records, which are tab-separated lines of items led
 * by a typ item. Records from the writer read back and write unchanged, and some inputs are
 * normalised on the way through. Missing required values and unknown types give their own
 * statuses. Text captions convert to and from stored field names, and the box and print flag
 * behave alike across kinds. Decimal numbers follow the pinned Swedish format, with a comma.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/format_settings.h"
#include "layout/fields/field_name_map.h"
#include "layout/layout_units.h"
#include "layout/records/object_record.h"

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::layout;

namespace {

QString recordTabs(const char *text)
{
    // "|" stands for TAB in the table below; "~" for the line-break byte.
    QString s = QString::fromUtf8(text);
    s.replace('|', '\t');
    s.replace('~', kMarkFF);
    return s;
}

} // namespace

// Records as the writer produces them read back and write again unchanged.
TEST(ObjectRecords, RoundTripEveryTypeAndFlag)
{
    // The writer's decimal separator comes from the format, so the expected lines only hold with
    // Swedish pinned.
    ScopedFormat pin(FormatSettings::Swedish());
    const char *lines[] = {
        "typftx|lft1,00|top2,00|wid30,00|hei5,00|ang0|fnmArial|fsz2,75|fsp8,25|fst0|col0|fxs0|datHej",
        "typftx|lft1,00|top2,00|wid30,00|hei5,00|alicenter|ang90|fnmArial|fsz3,33|fsp10|fst1|col255|prn0|"
        "ena0|"
        "ctx1|grp3|dblNamn[DB]|afs1|fxs5|opa99|wwp1|valBottom|datRad 1~Rad 2",
        "typftx|lft1,00|top2,00|wid30,00|hei5,00|aliright|ang270|fnmTimes|fsz4|fsp12|fst3|col-1|fxs0|wwp1|"
        "valCenter|dat!!special:ft\"Nr \"!kd05\"Kortnr\"!",
        "typdtx|lft0,00|top0,00|wid10,00|hei4,00|ang180|fnmArial|fsz2,5|fsp7,5|fst2|col0|fxs0|datNamn[DB]8",
        "typfim|lft0,00|top0,00|wid20,00|hei10,00|rat1|dat\\logo\\firma.jpg",
        "typfim|lft0,00|top0,00|wid20,00|hei10,00|prn0|ena0|alpx|opa50|trp7|tpf2|tpt30|gry1|ImFx=Lines|"
        "ImFxLineSpace=3|ImFxLineThreshold=128|ImFxLineColor=FF0000|rat|ang90|dat\\logo\\a.jpg",
        "typpho|lft0,00|top0,00|wid30,00|hei40,00|rat1|knd34|",
        "typpho|lft0,00|top0,00|wid30,00|hei40,00|prn0|opa80|trp1|rat0|kndDB|prn0|ang90|posCenter|datBild[DB]"
        "|",
        "typshp|lft0,00|top0,00|wid5,00|hei5,00|bcl-1|pcl255|psz0,25|knd0|",
        "typshp|lft0,00|top0,00|wid5,00|hei5,00|bcl16777215|pcl-1|psz1,00|opa40|knd5|prn0|ena0|",
        "typbam|lft0,00|top0,00|wid30,00|hei10,00|btpcode39|ang0|tdt00000000|dat!!special:",
        "typbam|lft0,00|top0,00|wid30,00|hei10,00|prn0|btpDatamatrix|ang90|opa70|tdtabc|chk2|ena0|dxt1|dxw|"
        "dxh|"
        "dat!!special:kd\"Nr\"!",
        "typbam|lft0,00|top0,00|wid30,00|hei10,00|btpQrCode|ang|tdt|lbkCrLf|dat!!special:ft\"x\"!",
        "typbar|lft0,00|top0,00|wid30,00|hei10,00|dig8|tic0,75|tin0,25|ang0|chk1|dat12345678",
        "typbar|lft0,00|top0,00|wid30,00|hei10,00|dig8|tic0,75|tin0,25|ang90|chk0|dat",
        "typcrd|lft0,00|top0,00|wid85,60|hei54,00|bak1|ang90|prn0|",
        "typcrd|lft0,00|top0,00|wid85,60|hei54,00|",
        "typdfl|lft1,00|top1,00|wid40,00|bcl-2147483643|fnmMS Sans Serif|fsz2,75|fst0|col0|datNamn[DB]",
        "typdfl|lft1,00|top1,00|wid40,00|hei20,00|bcl255|fnmArial|fsz3,00|fst1|col0|prn0|ena0|lon1|lfxNamn:|"
        "mul1|"
        "datNotes[DB]",
        "typlob|lft20|top20|wid180,00|hei267,00|bcl16777215|pcl0|psz0,25|fnmArial|rhe|fsz3,67|fsp11|fst0|"
        "col0|"
        "ron1|con1|rco30|cco0|cfnArial|cfp11|cft1|cnmNamn[DB];Ort[DB]|cwd40;30|",
    };
    // Each line must be exactly what the writer produces, with keys in the writer's order and
    // empty items included, since whole strings are compared.
    for (const char *text : lines) {
        const QString line = recordTabs(text);
        const RecordReadResult read = ReadObjectRecord(line);
        // On failure the message shows the key the reader stopped at.
        ASSERT_EQ(read.status, RecordReadStatus::Ok) << text << " broke at " << read.badKey.toStdString();
        EXPECT_EQ(WriteObjectRecord(*read.record), line) << text;
    }
}

TEST(ObjectRecords, OneWayConversions)
{
    ScopedFormat pin(FormatSettings::Swedish());
    struct Case
    {
        const char *in, *out;
    };
    // Each input reads as Ok but writes a different line. Missing items with defaults are added,
    // such as col0 and fxs0 for texts, and items the writer does not keep are dropped.
    const Case cases[] = {
        // A combined text is written back as a fixed text.
        {"typctx|lft1|top1|wid1|hei1|ang45|fnmA|fsz4|fst0|datx",
         "typftx|lft1|top1|wid1|hei1|ang0|fnmA|fsz4|fsp12|fst0|col0|fxs0|datx"},
        // fsp wins over fsz: fsz follows it.
        {"typftx|lft1|top1|wid1|hei1|fnmA|fsp10|fst1|datx",
         "typftx|lft1|top1|wid1|hei1|ang0|fnmA|fsz3,33|fsp10|fst1|col0|fxs0|datx"},
        // val counts only with word wrap; bad numbers fall back to defaults.
        {"typftx|lft1|top1|wid1|hei1|fnmA|fsz4|fst0|valBottom|fxsx|opax|datx",
         "typftx|lft1|top1|wid1|hei1|ang0|fnmA|fsz4|fsp12|fst0|col0|fxs0|datx"},
        // An old card object's tpe "b" is written as bak1; any prn means not printed.
        {"typcrd|lft0|top0|wid8|hei5|tpeb|prn1|", "typcrd|lft0|top0|wid8|hei5|bak1|prn0|"},
        // A photo read with prn0 twice keeps the first.
        {"typpho|lft0|top0|wid3|hei4|prn0|kndDB|prn1|", "typpho|lft0|top0|wid3|hei4|prn0|kndDB|prn0|"},
        // Transparency on without a key writes trp1.
        {"typpho|lft0|top0|wid3|hei4|trp1|tpf2|", "typpho|lft0|top0|wid3|hei4|trp1|tpf2|"},
        // A zero check digit is not written; an empty barcode text is "!!special:".
        {"typbam|lft0|top0|wid3|hei4|btpcode39|chk0|dat",
         "typbam|lft0|top0|wid3|hei4|btpcode39|ang|tdt|dat!!special:"},
        // Shapes: an unknown knd draws a rectangle.
        {"typshp|lft0|top0|wid3|hei4|bcl1|pcl2|knd9|", "typshp|lft0|top0|wid3|hei4|bcl1|pcl2|psz|knd0|"},
        // A dfl without mul1 carries no hei.
        {"typdfl|lft0|top0|wid3|hei4|datN[DB]",
         "typdfl|lft0|top0|wid3|bcl-2147483643|fnm|fsz|fst0|col0|datN[DB]"},
    };
    for (const Case &c : cases) {
        const RecordReadResult read = ReadObjectRecord(recordTabs(c.in));
        ASSERT_EQ(read.status, RecordReadStatus::Ok) << c.in;
        EXPECT_EQ(WriteObjectRecord(*read.record), recordTabs(c.out)) << c.in;
    }
    const auto bar = ReadObjectRecord(recordTabs("typbar|lft0|top0|wid3|hei4|dig8|tic1|tin1|dat1"));
    EXPECT_TRUE(std::get<TwoOfFiveRecord>(*bar.record).vertical) << "no ang reads as vertical";
    ImageRecord noFile;
    noFile.box = {"1", "1", "1", "1"};
    EXPECT_EQ(WriteObjectRecord(noFile), "") << "a fixed image without a file is not written";
}

TEST(ObjectRecords, RequiredValuesAndSkippedTypes)
{
    struct Case
    {
        const char *line;
        RecordReadStatus status;
        const char *badKey;
    };
    // A missing or unreadable required value gives Broken and names its key in badKey. lft accepts
    // a comma decimal, while fstb is refused.
    const Case cases[] = {
        {"typftx|top1|wid1|hei1|fsz1|fst0|datx", RecordReadStatus::Broken, "lft"},
        {"typftx|lft1,5|top1|wid1|hei1|fsz1|fst0|datx", RecordReadStatus::Ok, ""},
        {"typftx|lftx|top1|wid1|hei1|fsz1|fst0|datx", RecordReadStatus::Broken, "lft"},
        {"typftx|lft1|top1|wid1|hei1|fsz1|fstb|datx", RecordReadStatus::Broken, "fst"},
        {"typftx|lft1|top1|wid1|hei1|fst0|datx", RecordReadStatus::Broken, "fsz"},
        {"typshp|lft1|top1|wid1|hei1|pcl0|", RecordReadStatus::Broken, "bcl"},
        {"typshp|lft1|top1|wid1|hei1|bcl0|pcl0|kndx|", RecordReadStatus::Broken, "knd"},
        {"typbar|lft1|top1|wid1|hei1|dig8|tin1|", RecordReadStatus::Broken, "tic"},
        {"typdfl|lft1|top1|wid1|mul1|", RecordReadStatus::Broken, "hei"},
        {"typcsz|wid85|", RecordReadStatus::Skipped, ""},
        {"typxyz|lft1|", RecordReadStatus::Skipped, ""},
        {"lft1|top1|", RecordReadStatus::Skipped, ""},
        {"", RecordReadStatus::Skipped, ""},
    };
    // For a dfl, hei is required only when mul1 is present; the one-way case without mul1 drops
    // it.
    for (const Case &c : cases) {
        const RecordReadResult read = ReadObjectRecord(recordTabs(c.line));
        // Header records such as typcsz, unknown types, lines without typ and empty lines come
        // back Skipped with no bad key rather than Broken.
        EXPECT_EQ(read.status, c.status) << c.line;
        EXPECT_EQ(read.badKey, QString::fromLatin1(c.badKey)) << c.line;
    }
    // Type names match without regard to case, and an unknown name gives 0.
    EXPECT_EQ(KindForRecordType("FTX"), 107);
    EXPECT_EQ(KindForRecordType("bam"), 113);
    EXPECT_EQ(KindForRecordType("none"), 0);
    // ShapeRecordKind undoes ShapeElementKind for record kinds 0 to 5, though the mapping itself
    // is not the identity: 1 gives 4 and 5 gives 2.
    for (int k = 0; k <= 5; ++k)
        EXPECT_EQ(ShapeRecordKind(ShapeElementKind(k)), k);
    EXPECT_EQ(ShapeElementKind(1), 4);
    EXPECT_EQ(ShapeElementKind(5), 2);
}

TEST(ObjectRecords, TextCaptions)
{
    ScopedFormat pin(FormatSettings::Swedish());
    FieldNameMap map;
    // The map ties the name shown in captions, Förnamn, to the stored field name, Fält 1.
    map.setLines({QString::fromUtf8("Förnamn=Fält 1")});
    TextRecord t;
    // A caption that is only one field becomes a dtx record holding the stored name, and
    // TextCaption maps it back.
    ASSERT_TRUE(SetTextCaption(t, KindText, QString::fromUtf8("{Förnamn[DB]}"), map));
    EXPECT_EQ(t.typ, "dtx");
    EXPECT_EQ(t.dat, QString::fromUtf8("Fält 1[DB]"));
    EXPECT_EQ(TextCaption(t, map), QString::fromUtf8("{Förnamn[DB]}"));

    // Literal text mixed with a field turns the record into ftx with the special form, which keeps
    // the literal and the field apart.
    ASSERT_TRUE(SetTextCaption(t, KindText, QString::fromUtf8("Hej {Förnamn[DB]}"), map));
    EXPECT_EQ(t.typ, "ftx");
    EXPECT_EQ(t.dat, QString::fromUtf8("!!special:ft\"Hej \"!kd\"Fält 1\"!"));
    EXPECT_EQ(TextCaption(t, map), QString::fromUtf8("Hej {Förnamn[DB]}"));

    // Both CRLF and a lone LF become the kMarkFF byte in dat.
    ASSERT_TRUE(SetTextCaption(t, KindFixedText, "a\r\nb\nc", map));
    EXPECT_EQ(t.dat, QString("a") + kMarkFF + "b" + kMarkFF + "c");
    EXPECT_EQ(TextCaption(t, map), t.dat) << "single-line texts keep the byte";
    t.wordWrap = true;
    EXPECT_EQ(TextCaption(t, map), "a\r\nb\r\nc");

    EXPECT_FALSE(SetTextCaption(t, KindText, "Säg \"{A[DB]}\"", map)) << "cannot be stored";
    EXPECT_FALSE(SetTextCaption(t, 105, "x", map));

    // TextFontSizes fills the missing one of the pair. fsp is 3 * fsz and fsz is fsp / 3 to two
    // places, so 2,75 gives 8,25 and 10 gives 3,33.
    EXPECT_EQ(TextFontSizes("4", "").fsp, "12");
    EXPECT_EQ(TextFontSizes("", "10").fsz, "3,33");
    EXPECT_EQ(TextFontSizes("2,75", "").fsp, "8,25");
}

// The box and the print flag read and written the same way for every kind.
TEST(ObjectRecords, BoxAndPrintFlagOfEveryKind)
{
    ScopedFormat pin(FormatSettings::Swedish());
    const struct
    {
        const char *line;
        bool printed;
        bool hasFlag;
        const char *written; // the prn item once set to not printed
    } cases[] = {
        {"typftx|lft1,00|top2,00|wid3,00|hei4,00|fnmArial|fsz2|fst0|datA", true, true, "prn0"},
        {"typfim|lft1,00|top2,00|wid3,00|hei4,00|prn0|rat1|dat\\a.jpg", false, true, "prn0"},
        {"typshp|lft1,00|top2,00|wid3,00|hei4,00|bcl-1|pcl0|knd0|", true, true, "prn0"},
        {"typshp|lft1,00|top2,00|wid3,00|hei4,00|bcl-1|pcl0|knd0|prn0|", false, true, "prn0"},
        {"typbam|lft1,00|top2,00|wid3,00|hei4,00|btpcode39|ang0|tdt1|dat!!special:", true, true, "prn0"},
        {"typcrd|lft1,00|top2,00|wid3,00|hei4,00|prn0|", false, true, "prn0"},
        {"typdfl|lft1,00|top2,00|wid3,00|hei4,00|datA[DB]", true, true, "prn0"},
        {"typbar|lft1,00|top2,00|wid3,00|hei4,00|dig8|tic0,75|tin0,25|dat1", true, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        RecordReadResult read = ReadObjectRecord(recordTabs(c.line));
        ASSERT_TRUE(read.record.has_value());
        ObjectRecord &record = *read.record;
        // BoxOf gives a reference into the record, so the change to top reaches the writer.
        EXPECT_EQ(BoxOf(record).lft, "1,00");
        EXPECT_EQ(BoxOf(record).hei, "4,00");
        BoxOf(record).top = "7,25";
        EXPECT_TRUE(WriteObjectRecord(record).contains("\ttop7,25\t"));
        EXPECT_EQ(IsRecordPrinted(record), c.printed);
        // SetRecordPrinted returns whether the kind has a print flag. The typbar record has none,
        // so it stays printed.
        EXPECT_EQ(SetRecordPrinted(record, false), c.hasFlag);
        EXPECT_EQ(IsRecordPrinted(record), !c.hasFlag);
        if (c.hasFlag) {
            EXPECT_TRUE(WriteObjectRecord(record).contains(QString('\t') + c.written));
            SetRecordPrinted(record, true);
            EXPECT_TRUE(IsRecordPrinted(record));
        }
    }
}

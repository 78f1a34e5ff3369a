#include "exchange/permit_import/format_fields_dialog.h"
#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_settings_dialog.h"
#include "foundation/text/ansi_codec.h"
#include "tests/common/temp_dir.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vantix::exchange;

namespace {

QString settings(const QString &delimiter, const QString &textDelimiter = {}, bool names = false)
{
    PermitImportSettings s;
    s.fieldDelimiter = delimiter;
    s.textDelimiter = textDelimiter;
    s.fieldNamesIncluded = names;
    return GetImportParseSettings(s, {});
}

TEST(PermitImportText, RecordsFollowTheNamesLineOrSelfDescriptionOrPosition)
{
    struct Case
    {
        const char *bytes;
        QString delimiter;
        QString textDelimiter;
        bool names;
        QStringList records;
    } cases[] = {
        // Self-describing first line.
        {"a=1;b=2\r\na=3;b=4\r\n", "Semi", {}, false, {"a=1\tb=2", "a=3\tb=4"}},
        // No names: Field1...
        {"1;2;3\r\n", "Semi", {}, false, {"Field1=1\tField2=2\tField3=3"}},
        // Names line, text delimiters stripped from names and values.
        {"\"Name\",\"Town\"\n\"Ann\",Ume\xE5\n", "Comma", "\"", true, {"Name=Ann\tTown=Umeå"}},
        // A delimiter inside text delimiters still splits.
        {"\"Smith, John\",Kiruna\n", "Comma", "\"", false, {"Field1=\"Smith\tField2= John\"\tField3=Kiruna"}},
        // "(|)" stands for the bar; TAB is the default.
        {"x|y\n", "(|)", {}, false, {"Field1=x\tField2=y"}},
        {"x\ty\n", "", {}, false, {"Field1=x\tField2=y"}},
        // A later item of the same name replaces the earlier in place;
        // an empty line is no record.
        {"a=1;b=2;A=3\r\n\r\nb=5;a=6;c=7\r\n", "Semi", {}, false, {"A=3\tb=2", "b=5\ta=6\tc=7"}},
        {"\xC4rende=1;b=2;\xE4RENDE=3\r\n", "Semi", {}, false, {"äRENDE=3\tb=2"}},
        // CrLf makes every line one field; ";" in text is kept as it is.
        {"one;two\r\n", "CrLf", {}, false, {"Field1=one;two"}},
    };
    for (const Case &c : cases) {
        const ImportFileRecords read =
            ParseImportText(QByteArray(c.bytes), settings(c.delimiter, c.textDelimiter, c.names));
        EXPECT_TRUE(read.ok());
        EXPECT_FALSE(read.xml);
        EXPECT_EQ(read.records, c.records) << c.bytes;
    }
}

// The text in UTF-16 of the byte order after its mark.
QByteArray utf16Marked(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(bigEndian ? c.unicode() >> 8 : c.unicode() & 0xFF);
        bytes += char(bigEndian ? c.unicode() & 0xFF : c.unicode() >> 8);
    }
    return bytes;
}

// Read by the data import's decoder: UTF-16 after its mark (unless a line
// break comes as a single byte), UTF-8 after its mark or when the whole
// file is valid UTF-8, else Windows-1252. The file's text, as the import
// dialog shows it, is the same text.
TEST(PermitImportText, BytesAreDecodedAsTheDataImportDecodesThem)
{
    vantix::test::TempDir dir;
    const QString two = QStringLiteral("Namn=Åsa Berg;Avd=č 1\r\nNamn=Örjan Ek;Avd=2\r\n");
    const QStringList twoRead{QStringLiteral("Namn=Åsa Berg\tAvd=č 1"), QStringLiteral("Namn=Örjan Ek\tAvd=2")};
    const struct
    {
        const char *shape;
        QByteArray bytes;
        QStringList records;
        QString text;
    } cases[] = {
        {"UTF-8", "Namn=Kim \xC3\x85s\r\n", {QStringLiteral("Namn=Kim Ås")}, QStringLiteral("Namn=Kim Ås\r\n")},
        {"UTF-8 with its mark", "\xEF\xBB\xBFNamn=Kim \xC3\x85s\r\n", {QStringLiteral("Namn=Kim Ås")},
         QStringLiteral("Namn=Kim Ås\r\n")},
        {"UTF-8 with its mark twice", "\xEF\xBB\xBF\xEF\xBB\xBFNamn=Kim\r\n", {QStringLiteral("Namn=Kim")},
         QStringLiteral("Namn=Kim\r\n")},
        {"Windows-1252", "Namn=\xC5sa \x80\r\n", {QStringLiteral("Namn=Åsa €")}, QStringLiteral("Namn=Åsa €\r\n")},
        // One byte that is no UTF-8 makes the whole file Windows-1252.
        {"Windows-1252 with UTF-8 in it", "Namn=\xC3\x85\r\nNamn=\xC5\r\n",
         {QStringLiteral("Namn=Ã…"), QStringLiteral("Namn=Å")}, QStringLiteral("Namn=Ã…\r\nNamn=Å\r\n")},
        {"UTF-16 LE", utf16Marked(two, false), twoRead, two},
        {"UTF-16 BE", utf16Marked(two, true), twoRead, two},
        // Its lines end in CR alone, and the last has no end.
        {"UTF-16 LE, CR", utf16Marked(QStringLiteral("Namn=Ann\rNamn=Bo"), false),
         {QStringLiteral("Namn=Ann"), QStringLiteral("Namn=Bo")}, QStringLiteral("Namn=Ann\rNamn=Bo")},
        // "ÿþ" beside a single byte 0x0D: Windows-1252 that begins so.
        {"Windows-1252 beginning with ÿþ", "\xFF\xFEx=1;Namn=\xC5sa\r\n", {QStringLiteral("ÿþx=1\tNamn=Åsa")},
         QStringLiteral("ÿþx=1;Namn=Åsa\r\n")},
    };
    for (const auto &one : cases) {
        const QString file = dir.write(QStringLiteral("a.txt"), one.bytes);
        const ImportFileRecords read = ParseImportFile(file, settings("Semi"));
        EXPECT_TRUE(read.ok()) << one.shape << read.error.toStdString();
        EXPECT_EQ(read.records, one.records) << one.shape;
        EXPECT_EQ(DecodeImportText(one.bytes, settings("Semi")), one.text) << one.shape;
    }
}

// A file longer than the pieces it is read in: a line end split between
// two pieces (CR the last byte of one, LF the first of the next), a line
// of a piece and more, a line ending in CR alone and a last line without
// an end are read and cut as the bytes in one piece would be.
TEST(PermitImportText, LinesAcrossThePiecesReadAreReadAndCutWhole)
{
    vantix::test::TempDir dir;
    const struct
    {
        const char *shape;
        QByteArray mark;
        QByteArray (*encode)(const QString &);
        int unit; // bytes of an ASCII character
    } kinds[] = {
        {"UTF-8", {}, [](const QString &t) { return t.toUtf8(); }, 1},
        {"UTF-8 with its mark", "\xEF\xBB\xBF", [](const QString &t) { return t.toUtf8(); }, 1},
        {"Windows-1252", {}, [](const QString &t) { return vantix::ToAnsi(t); }, 1},
        {"UTF-16 LE", "\xFF\xFE", [](const QString &t) { return utf16Marked(t, false).mid(2); }, 2},
        {"UTF-16 BE", "\xFE\xFF", [](const QString &t) { return utf16Marked(t, true).mid(2); }, 2},
    };
    for (const auto &kind : kinds) {
        // The first line's CR is the last byte of the first piece.
        const qsizetype first = (kPermitPieceBytes - kind.mark.size()) / kind.unit - 1 - 5;
        QStringList lines{QStringLiteral("Namn=") + QString(first, QLatin1Char('a'))};
        for (int i = 1; i <= 2999; ++i)
            lines << QStringLiteral("Namn=Åsa %1;Nr=%2").arg(i).arg(QString(i % 70, QLatin1Char('9')));
        lines << QStringLiteral("Namn=") + QString(kPermitPieceBytes, QLatin1Char('b'));
        QString text;
        for (qsizetype i = 0; i < lines.size(); ++i)
            text += lines[i] + (i == lines.size() - 1 ? "" : i == 7 ? "\r" : "\r\n");
        const QByteArray bytes = kind.mark + kind.encode(text);
        ASSERT_EQ(bytes.mid(kPermitPieceBytes - kind.unit, 2 * kind.unit), kind.encode(QStringLiteral("\r\n")))
            << kind.shape;
        QStringList records;
        for (const QString &line : lines)
            records << QString(line).replace(QLatin1Char(';'), QLatin1Char('\t'));
        const QString path = dir.write(QStringLiteral("a.txt"), bytes);
        const ImportFileRecords read = ParseImportFile(path, settings("Semi"));
        ASSERT_TRUE(read.ok()) << kind.shape << read.error.toStdString();
        EXPECT_EQ(read.records, records) << kind.shape;
        // Every other record taken out, the first and the last among them.
        QList<int> taken;
        QString left;
        for (int i = 0; i < lines.size(); ++i) {
            if (i % 2 == 0)
                taken << i;
            else
                left += lines[i] + (i == 7 ? "\r" : "\r\n");
        }
        QString error;
        EXPECT_TRUE(RemoveImportRecords(path, settings("Semi"), read, taken, &error)) << kind.shape << error.toStdString();
        EXPECT_EQ(dir.read(QStringLiteral("a.txt")), kind.mark + kind.encode(left)) << kind.shape;
    }
}

// Two files that each begin with a byte-order mark, joined into one, and a
// UTF-16 file with its mark twice: a mark that begins a line is no part of
// its first name or value, and the file is cut keeping its other bytes.
// The mark stayed in the name ("\ufeffClientName", no field), in a value
// ("\ufeffAnn") and made the cut of the first record refused.
TEST(PermitImportText, AMarkBeginningALineIsNoTextOfItAndTheFileIsCut)
{
    vantix::test::TempDir dir;
    const QString mark(QChar(0xFEFF));
    const QString joined = mark + QStringLiteral("ClientName=Åsa Berg;Field1=Avd 1\r\n") + mark +
                           QStringLiteral("ClientName=Bo Ek;Field1=Avd 2\r\n");
    const QString second = mark + QStringLiteral("ClientName=Bo Ek;Field1=Avd 2\r\n");
    // A later line begun by two and by three marks: the second of two stayed.
    const QString first = mark + QStringLiteral("ClientName=Åsa Berg;Field1=Avd 1\r\n");
    const QString twice = mark + second;
    const QString thrice = mark + mark + second;
    const QStringList both{QStringLiteral("ClientName=Åsa Berg\tField1=Avd 1"),
                           QStringLiteral("ClientName=Bo Ek\tField1=Avd 2")};
    const struct
    {
        const char *shape;
        QByteArray bytes;
        QString parse;
        QStringList records;
        QByteArray cut; // the file without its first record
    } cases[] = {
        {"UTF-8, two files joined", joined.toUtf8(), settings("Semi"), both, "\xEF\xBB\xBF\xEF\xBB\xBF" + second.mid(1).toUtf8()},
        {"UTF-16 LE, its mark twice", utf16Marked(joined, false), settings("Semi"), both, utf16Marked(second, false)},
        {"UTF-16 BE, its mark twice", utf16Marked(joined, true), settings("Semi"), both, utf16Marked(second, true)},
        {"UTF-8, a line begun by two marks", (first + twice).toUtf8(), settings("Semi"), both,
         "\xEF\xBB\xBF" + twice.toUtf8()},
        {"UTF-8, a line begun by three marks", (first + thrice).toUtf8(), settings("Semi"), both,
         "\xEF\xBB\xBF" + thrice.toUtf8()},
        {"UTF-16 LE, a line begun by two marks", utf16Marked(first + twice, false), settings("Semi"), both,
         utf16Marked(twice, false)},
        {"UTF-16 BE, a line begun by three marks", utf16Marked(first + thrice, true), settings("Semi"), both,
         utf16Marked(thrice, true)},
        {"UTF-8 with a names line", "\xEF\xBB\xBFNamn;Avd\r\n\xEF\xBB\xBF" "Ann;1\r\n\xEF\xBB\xBF" "Bo;2\r\n",
         settings("Semi", {}, true), {QStringLiteral("Namn=Ann\tAvd=1"), QStringLiteral("Namn=Bo\tAvd=2")},
         "\xEF\xBB\xBFNamn;Avd\r\n\xEF\xBB\xBF" "Bo;2\r\n"},
    };
    for (const auto &one : cases) {
        const QString path = dir.write(QStringLiteral("a.txt"), one.bytes);
        const ImportFileRecords read = ParseImportFile(path, one.parse);
        ASSERT_TRUE(read.ok()) << one.shape << read.error.toStdString();
        EXPECT_EQ(read.records, one.records) << one.shape;
        EXPECT_FALSE(DecodeImportText(one.bytes, one.parse).contains(mark)) << one.shape;
        QString error;
        EXPECT_TRUE(RemoveImportRecords(path, one.parse, read, {0}, &error)) << one.shape << error.toStdString();
        EXPECT_EQ(dir.read(QStringLiteral("a.txt")), one.cut) << one.shape;
    }
    // A mark inside a line is a character of the value.
    const QString inside = dir.write(QStringLiteral("b.txt"), "Namn=A\xEF\xBB\xBFnn\r\n");
    EXPECT_EQ(ParseImportFile(inside, settings("Semi")).records, QStringList{QStringLiteral("Namn=A") + mark + "nn"});
}

// Text whose characters hold a NUL is no application: the file is refused
// whole, named with the line, nothing read of it.
TEST(PermitImportText, TextHoldingANulIsRefusedNamingTheFile)
{
    vantix::test::TempDir dir;
    const QString file =
        dir.write(QStringLiteral("apps.txt"), QByteArray("Namn=Ann\r\nNamn=B") + '\0' + QByteArray("o\r\n"));
    const ImportFileRecords read = ParseImportFile(file, settings("Semi"));
    EXPECT_EQ(read.error, QStringLiteral("Filen \"apps.txt\" innehåller ett NUL-tecken på rad 2 och läses inte."));
    EXPECT_TRUE(read.records.isEmpty());
    EXPECT_EQ(CountImportRecords(file, settings("Semi")), 0);
}

TEST(PermitImportXml, ChildrenAreRecordsUnlessTheRootHoldsTextElements)
{
    const ImportFileRecords people = ParseImportXml(QStringLiteral(
        "<Root><Person id=\"1\"><Name>Ann</Name><Address><Street>Storg. 1</Street></Address></Person>"
        "<Person><Name>Bo</Name><Note>rad 1\nrad 2\tflik</Note><Empty></Empty></Person></Root>"));
    ASSERT_TRUE(people.ok()) << people.error.toStdString();
    EXPECT_TRUE(people.xml);
    EXPECT_EQ(people.records,
              (QStringList{QStringLiteral("Name=Ann\tStreet=Storg. 1"),
                           QStringLiteral("Name=Bo\tNote=rad 1") + QChar(0xFF) + QStringLiteral("rad 2;flik")}));

    const ImportFileRecords one = ParseImportXml(QStringLiteral("<Root><Name>Ann</Name><Street>Gatan</Street></Root>"));
    EXPECT_EQ(one.records, QStringList{QStringLiteral("Name=Ann\tStreet=Gatan")});
}

// A prefixed name is read as written, its prefix declared or not, as the
// document reader of earlier versions read it; names a prefix cannot make
// are still no XML.
TEST(PermitImportXml, PrefixedNamesAreReadAsWrittenDeclaredOrNot)
{
    const struct
    {
        const char *xml;
        QStringList records; // none: refused
    } cases[] = {
        {"<R><P><x:Namn>Ann</x:Namn></P></R>", {QStringLiteral("x:Namn=Ann")}},
        {"<R><P y:id=\"1\"><Namn>Ann</Namn></P></R>", {QStringLiteral("Namn=Ann")}},
        {"<R><P xmlns:x=\"u\"><x:N>1</x:N></P><P><x:N>2</x:N></P></R>",
         {QStringLiteral("x:N=1"), QStringLiteral("x:N=2")}},
        {"<R xmlns:x=\"urn:a\"><x:P><x:Namn>Ann</x:Namn><Ort>Umeå</Ort></x:P><P><Namn>Bo</Namn></P></R>",
         {QStringLiteral("x:Namn=Ann\tOrt=Umeå"), QStringLiteral("Namn=Bo")}},
        {"<R xmlns=\"urn:a\"><P><Namn>Ann</Namn></P></R>", {QStringLiteral("Namn=Ann")}},
        {"<R><P xmlns:x=\"u\" xmlns:y=\"u\" x:i=\"1\" y:i=\"2\"><N>1</N></P></R>", {QStringLiteral("N=1")}},
        {"<R><P><a:b:c>1</a:b:c></P></R>", {}},
        {"<R><P><:x>1</:x></P></R>", {}},
    };
    vantix::test::TempDir dir;
    for (const auto &one : cases) {
        const ImportFileRecords read = ParseImportFile(dir.write(QStringLiteral("a.xml"), one.xml), settings("Tab"));
        EXPECT_EQ(read.records, one.records) << one.xml;
        EXPECT_EQ(read.ok(), !one.records.isEmpty()) << one.xml << read.error.toStdString();
        EXPECT_EQ(ParseImportXml(QString::fromUtf8(one.xml)).records, one.records) << one.xml;
    }
    // A record of undeclared prefixes is cut to its own bytes.
    const QString path = dir.write(QStringLiteral("b.xml"), "<R>\n <x:P><x:N>1</x:N></x:P>\n <x:P><x:N>2</x:N></x:P>\n</R>");
    const ImportFileRecords read = ParseImportFile(path, settings("Tab"));
    ASSERT_EQ(read.records, (QStringList{QStringLiteral("x:N=1"), QStringLiteral("x:N=2")}));
    QString error;
    EXPECT_TRUE(RemoveImportRecords(path, settings("Tab"), read, {0}, &error)) << error.toStdString();
    EXPECT_EQ(dir.read(QStringLiteral("b.xml")), "<R>\n <x:P><x:N>2</x:N></x:P>\n</R>");
}

TEST(PermitImportXml, ABrokenFileGivesNoRecordsAndAnError)
{
    vantix::test::TempDir dir;
    const QString file = dir.write(QStringLiteral("a.XML"),
                                   "<Root><Person><Name>Ann</Name></Person><Person><Name>Bo</Person></Root>");
    const ImportFileRecords read = ParseImportFile(file, settings("Tab"));
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.records.isEmpty());
    EXPECT_TRUE(read.error.startsWith(QStringLiteral("fel xml"))) << read.error.toStdString();
    EXPECT_EQ(CountImportRecords(file, settings("Tab")), 0);
}

// A document of two records whose first nests elements to the given level
// (the root is level 1, its innermost element holds the text), laid out
// as written by hand.
QByteArray nestedDocument(int levels)
{
    const int between = levels - 3;
    return "<?xml version=\"1.0\"?>\n<R>\n  <P>" + QByteArray("<D>").repeated(between) + "<N>1</N>" +
           QByteArray("</D>").repeated(between) + "</P>\n  <P><N>2</N></P>\n</R>\n";
}

// Elements or fields F1..Fn of one record, and at the end f1 again, which
// replaces the first in place.
QByteArray wideXmlRecord(int fields)
{
    QByteArray record = "<P>";
    for (int i = 1; i <= fields; ++i)
        record += "<F" + QByteArray::number(i) + ">v" + QByteArray::number(i) + "</F" + QByteArray::number(i) + ">";
    return record + "<f1>x</f1></P>";
}

QByteArray wideTextLine(int fields)
{
    QByteArray line;
    for (int i = 1; i <= fields; ++i)
        line += "F" + QByteArray::number(i) + "=v" + QByteArray::number(i) + ";";
    return line + "f1=x";
}

// Little-endian with its mark.
QByteArray utf16(const QString &text)
{
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Deep and wide files are read or refused whole, never crash, and a record
// taken out leaves every other byte of the file as it was.
TEST(PermitImportFiles, NestedWideAndDeepFilesAreReadOrRefusedAndCutToTheirOwnBytes)
{
    vantix::test::TempDir dir;
    const QString refused = QStringLiteral("Filen \"a.xml\" har element i fler än 256 nivåer och läses inte.");
    const QByteArray flatRest = "<?xml version=\"1.0\"?>\n<R>\n  <P><N>2</N></P>\n</R>\n";
    const QString wideFirst = QStringLiteral("f1=x\tF2=v2");
    const QString wideLast = QStringLiteral("F40000=v40000");
    const struct
    {
        const char *shape;
        QString name;
        QByteArray bytes;
        QString error;      // refused with it, or read
        QString firstStart; // the first record begins with it
        QString firstEnd;   // and ends with it
        int firstItems;
        QList<int> taken;
        QByteArray rest;
    } cases[] = {
        {"256 levels", "a.xml", nestedDocument(256), {}, "N=1", "N=1", 1, {0}, flatRest},
        {"257 levels", "a.xml", nestedDocument(257), refused, {}, {}, 0, {}, {}},
        {"4,200 levels", "a.xml", nestedDocument(4200), refused, {}, {}, 0, {}, {}},
        {"100,000 levels", "a.xml", nestedDocument(100000), refused, {}, {}, 0, {}, {}},
        {"40,000 elements", "a.xml",
         "<?xml version=\"1.0\"?>\n<R>\n  " + wideXmlRecord(40000) + "\n  <P><N>2</N></P>\n</R>\n", {}, wideFirst,
         wideLast, 40000, {0}, flatRest},
        {"40,000 elements kept", "a.xml",
         "<R>\n\t<P><N>2</N></P>\r\n\t" + wideXmlRecord(40000) + "<!-- end -->\r\n</R>", {}, "N=2", "N=2", 1, {0},
         "<R>\r\n\t" + wideXmlRecord(40000) + "<!-- end -->\r\n</R>"},
        {"40,000 fields", "a.txt", wideTextLine(40000) + "\r\nF1=a;F2=b\r\n", {}, wideFirst, wideLast, 40000, {0},
         "F1=a;F2=b\r\n"},
        // Other encodings than UTF-8 keep their bytes as well.
        {"ISO-8859-1", "a.xml",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<R>\n\t<P><N>\xC5</N></P>\n\t<P><N>2</N></P>\n</R>",
         {}, QStringLiteral("N=Å"), QStringLiteral("N=Å"), 1, {1},
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<R>\n\t<P><N>\xC5</N></P>\n</R>"},
        {"UTF-16", "a.xml", utf16(QStringLiteral("<R>\r\n <P><N>Å</N></P>\r\n <P><N>2</N></P>\r\n</R>")), {},
         QStringLiteral("N=Å"), QStringLiteral("N=Å"), 1, {1}, utf16(QStringLiteral("<R>\r\n <P><N>Å</N></P>\r\n</R>"))},
    };
    const QString semi = settings("Semi");
    for (const auto &one : cases) {
        const QString path = dir.write(one.name, one.bytes);
        const ImportFileRecords read = ParseImportFile(path, semi);
        EXPECT_EQ(read.error, one.error) << one.shape;
        if (!one.error.isEmpty()) {
            EXPECT_TRUE(read.records.isEmpty()) << one.shape;
            EXPECT_EQ(CountImportRecords(path, semi), 0) << one.shape;
            continue;
        }
        ASSERT_EQ(read.records.size(), 2) << one.shape;
        EXPECT_TRUE(read.records[0].startsWith(one.firstStart)) << one.shape;
        EXPECT_TRUE(read.records[0].endsWith(one.firstEnd)) << one.shape;
        EXPECT_EQ(read.records[0].count(QLatin1Char('\t')) + 1, one.firstItems) << one.shape;
        QString error;
        EXPECT_TRUE(RemoveImportRecords(path, semi, read, one.taken, &error)) << one.shape << error.toStdString();
        EXPECT_EQ(dir.read(one.name), one.rest) << one.shape;
    }
}

TEST(PermitImportFiles, FieldsAndCountsOfAFile)
{
    vantix::test::TempDir dir;
    const QString file = dir.write(QStringLiteral("a.csv"), "Namn;Ort\r\nAnn;Ume\xE5\r\n\r\nBo;Lule\xE5\r\n");
    EXPECT_EQ(ListImportFileFields(file, settings("Semi", {}, true)), (QStringList{"Namn", "Ort"}));
    EXPECT_EQ(CountImportRecords(file, settings("Semi", {}, true)), 2);
    EXPECT_FALSE(ParseImportFile(dir.filePath(QStringLiteral("missing.txt")), settings("Tab")).ok());
}

TEST(PermitImportSettings, ParseSettingsLeaveOutEmptyValuesButAlwaysNameFieldNames)
{
    PermitImportSettings s;
    s.directory = QStringLiteral("/p/Import/");
    s.fileType = QStringLiteral("xml");
    EXPECT_EQ(GetImportParseSettings(s, QStringLiteral("Demo")),
              QStringLiteral("ImportDir=/p/Import/\tFileType=xml\tFieldNames=0\tProject=Demo"));
    s.fieldDelimiter = QStringLiteral("Semi");
    s.textDelimiter = QStringLiteral("\"");
    s.fieldNamesIncluded = true;
    EXPECT_EQ(GetImportParseSettings(s, {}),
              QStringLiteral("ImportDir=/p/Import/\tFileType=xml\tFieldDelimiter=Semi\tTextDelimiter=\"\tFieldNames=1"));
    EXPECT_EQ(ImportFileMasks(QStringLiteral("XML")), QStringLiteral("*.xml"));
    EXPECT_EQ(ImportFileMasks({}), QStringLiteral("*.txt;*.csv;*.prn;*.dat"));
}

TEST(PermitImportSettings, TheDelimiterListShowsWordsAsEntriesAndOtherTextsAsTyped)
{
    struct Case
    {
        QString setting;
        int entry;
        QString shown;
        QString back;
    } cases[] = {
        {"", 0, "", "Tab"},          {"semi", 1, "", "Semi"},  {"Comma", 2, "", "Comma"},
        {"(|)", -1, "|", "|"},       {"#", -1, "#", "#"},      {"CrLf", -1, "CrLf", "CrLf"},
    };
    for (const Case &c : cases) {
        QString shown;
        const int entry = FieldDelimiterEntry(c.setting, &shown);
        EXPECT_EQ(entry, c.entry) << c.setting.toStdString();
        EXPECT_EQ(shown, c.shown) << c.setting.toStdString();
        EXPECT_EQ(FieldDelimiterSetting(entry, shown), c.back) << c.setting.toStdString();
        EXPECT_EQ(DecodeFieldDelimiter(c.back), DecodeFieldDelimiter(c.setting)) << c.setting.toStdString();
    }
}

TEST(PermitImportSettings, OkMakesDoneAndFailedAndNamesTheFolderItCannotMake)
{
    vantix::test::TempDir dir;
    EXPECT_EQ(MakeImportResultFolders(dir.path() + QStringLiteral("/Import/")), QString());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Import/Done"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Import/Failed"))).isDir());
    // "Failed" taken by a file.
    dir.write(QStringLiteral("Other/Failed"), "x");
    EXPECT_TRUE(MakeImportResultFolders(dir.filePath(QStringLiteral("Other")))
                    .endsWith(QStringLiteral("som används när en fil inte har importerats korrekt.")));
    EXPECT_FALSE(MakeImportResultFolders({}).isEmpty());
}

TEST(FormatFields, RowsCarryLabelsTypesAndTemplatesAndOnlyFilledOnesAreKept)
{
    const QList<FormatRow> rows =
        BuildFormatRows(QStringLiteral("ClientName={Namn}\tGone=x"), QStringLiteral("ClientName=Namn\tField1=Efternamn"),
                        QStringLiteral("ClientName=String;Field1=String"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].label, QStringLiteral("Namn"));
    EXPECT_EQ(rows[0].type, QStringLiteral("String"));
    EXPECT_EQ(rows[0].templateText, QStringLiteral("{Namn}"));
    EXPECT_EQ(CollectFormats(rows), QStringLiteral("ClientName={Namn}"));
    EXPECT_TRUE(IsSingleFieldToken(QStringLiteral("{Namn:UPPER}")));
    EXPECT_FALSE(IsSingleFieldToken(QStringLiteral("{A} {B}")));
    EXPECT_FALSE(IsSingleFieldToken(QStringLiteral("{A}x")));
    EXPECT_FALSE(IsSingleFieldToken(QStringLiteral("A")));
    EXPECT_EQ(MarkDeliveryAddressLabels(QStringLiteral("CoAddress=c/o\tDelCoAddress=c/o\tDelCountry=Land\tCountry=Rike")),
              QStringLiteral("CoAddress=c/o\tDelCoAddress=Lev. c/o\tDelCountry=Land\tCountry=Rike"));
}

} // namespace

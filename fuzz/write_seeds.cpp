// Writes the first inputs of every fuzz target, made by the program's own
// writers where it has one: fuzz_seeds <folder> gives <folder>/<reader>/*.
#include "database/bulk_changes/special_functions.h"
#include "foundation/text/ansi_codec.h"
#include "fuzz/write_file_seeds.h"
#include "foundation/crypto/blowfish.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/system/client_info.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/system/ini_file.h"
#include "foundation/numbers/number_format.h"
#include "foundation/text/property_string.h"
#include "foundation/crypto/safe_archive.h"
#include "foundation/crypto/safe_archive_format.h"
#include "layout/fields/composite_text.h"
#include "layout/fields/field_name_map.h"
#include "layout/images/graphic.h"
#include "layout/images/image_save.h"
#include "layout/model/layout_model.h"
#include "layout/records/object_record.h"
#include "layout/files/packed_layout_file.h"
#include "layout/files/plain_layout_file.h"
#include "tests/layout/metafile_bytes.h"
#include "tests/layout/recording_editor.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

using namespace vantix;

namespace {

// Set once by main from the command line before any seed is written. Every reader gets a folder
// under it.
QString outFolder;

void seed(const QString &reader, const QString &name, const QByteArray &bytes)
{
    // One folder per reader is created on demand. A write failure is reported on stderr and the
    // run goes on, still ending with status 0.
    const QDir folder(QDir(outFolder).filePath(reader));
    QDir().mkpath(folder.path());
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray lines(const QStringList &texts)
{
    // Lines are joined with '\n', with no final newline, as UTF-8. The file-reader seeds use CRLF
    // and ToAnsi instead.
    return texts.join(QLatin1Char('\n')).toUtf8();
}

// The plain body after the check text, deciphered from a written archive
// as the reader deciphers it.
QByteArray plainArchiveBody(const QByteArray &archive, const QString &key)
{
    const qsizetype marker = archive.indexOf(kSafeArchiveMarker);
    // A missing marker gives empty bytes, which are then seeded as an empty input.
    if (marker < 0)
        return {};
    // sizeof counts the marker's closing NUL, hence the -1. The digest that follows the marker is
    // skipped as well.
    QByteArray body = archive.mid(marker + qsizetype(sizeof(kSafeArchiveMarker)) - 1 + kSafeArchiveDigestSize);
    const qsizetype length = body.size();
    // Blowfish works on 8-byte blocks, so a partial last block is filled with zeros. For example,
    // a 21-byte body becomes 24 bytes, three blocks.
    body.resize((length + 7) / 8 * 8, '\0');
    // The key and IV go into the shared cipher state, which stays set after this function returns.
    SharedBlowfishSetKey(SafeArchiveBodyKey(key));
    SharedBlowfishSetIV(ToAnsi(CipherKeys().ArchiveBodyIV));
    auto *p = reinterpret_cast<std::uint8_t *>(body.data());
    for (qsizetype pos = 0; pos < body.size(); pos += 8)
        SharedBlowfishDecryptBlock(p + pos, p + pos);
    // Cut back to the read length less the archive padding, which also drops the zeros added
    // above.
    body.truncate(length - kSafeArchivePadding);
    return body.mid(8);
}

void archiveSeeds(const QDir &work)
{
    {
        // The scope closes all three files, writing their bytes out, before the archive reads
        // them.
        QFile a(work.filePath("a.txt"));
        a.open(QIODevice::WriteOnly);
        a.write("first member\r\n");
        QFile b(work.filePath("b.bin"));
        b.open(QIODevice::WriteOnly);
        b.write(QByteArray(300, '\x07'));
        // An empty member, made by opening the file for writing alone.
        QFile(work.filePath("empty.txt")).open(QIODevice::WriteOnly);
    }
    // The list names three members, one per CRLF line. The middle line is a relative name followed
    // by tab-separated fields.
    const QString list = work.filePath("a.txt") + "\r\n" + "b.bin\tsub\\dir\\\t\t\t\t" + work.path() + "/\r\n" +
                         work.filePath("empty.txt") + "\r\n";
    // Two archives are made. The one without a key is seeded whole. For the one with the key
    // "fuzz", the deciphered body is seeded instead, giving the body reader plain input.
    for (const QString &key : {QString(), QStringLiteral("fuzz")}) {
        const QString file = work.filePath(key.isEmpty() ? "plain.tuv" : "keyed.tuv");
        // An archive that cannot be made gives no seed.
        if (!CreateSafeArchive(list, file, key, QStringLiteral("Encrypted MifareLayout"), QStringLiteral("7")))
            continue;
        if (key.isEmpty())
            seed("archive", "written-archive.tuv", readAll(file));
        else
            seed("archive", "body-three-members", plainArchiveBody(readAll(file), key));
    }
}

void textSeeds()
{
    // One text goes out three ways, all from the same ToAnsi bytes: enciphered bytes, enciphered
    // hex text and plain text.
    const QByteArray text = ToAnsi(QStringLiteral("Rad ett\r\nRad två med åäö\r\n"));
    seed("enciphered", "enciphered-text", EncipherTextBytes("key", "12345678", text));
    seed("enciphered", "hex-text", EncryptTextToHex("key", "12345678", FromAnsi(text)).toLatin1());
    seed("enciphered", "plain-text", text);

    TClientInfo client;
    client.Number = QStringLiteral("1234");
    client.Company = QStringLiteral("Företaget AB");
    client.Contact = QStringLiteral("Eva");
    client.Extra = SetPropValue("Reseller", "0042", SetPropValue("Logo", "\\logo\\a.jpg", QString()));
    client.FieldList = {QStringLiteral("Namn *"), QString(), QStringLiteral("Kortnummer -")};
    client.PriceList = QStringLiteral("Kort=10");
    // The client details are seeded both plain and enciphered.
    const QByteArray plain = ToAnsi(BuildClientInfoText(client));
    seed("customer", "plain-details", plain);
    seed("customer", "enciphered-details", EncipherClientText(plain));

    // Properties are added one at a time, each call returning the text with the new value set.
    // Memo holds placeholders that refer to the others.
    QString props = SetPropValue("Name", "Eva", QString());
    props = SetPropValue("Born", "2024-05-17", props);
    props = SetPropValue("Nr", "12345", props);
    props = SetPropValue("Memo", "{Name} {Nr[]-3}", props);
    // These seeds are several lines joined by '\n', and the property text is one of those lines.
    seed("properties", "name-value-props", lines({"Born", "2025-01-01", props}));
    seed("placeholders", "placeholders-and-formats",
         lines({"Kort {Name[DB]8} {Born[DB]Date|d Mmmm yyyy} {Nr[]-3} {Memo} {x", props, "1,0&-,/"}));
    seed("placeholders", "substring", lines({"{Born[]-2,0}", props, "*,5&1,9"}));
    seed("field_tokens", "tokens",
         lines({"Nr {Nr:-4} {Born[DB]Date|yyyy} <<Name>> {Name:0,8&a,b}", props, "0,8&-,/"}));

    // Each format seed pairs a pattern with a value made by the program's own formatter from this
    // parsed moment.
    const DateTimeValue day = ParseIsoDateTime(QStringLiteral("2024-05-17 08:05:03"));
    seed("formats", "date-time", lines({"dddd d mmmm yyyy hh:nn:ss", FormatDateTime("yyyy-mm-dd hh:nn:ss", day)}));
    seed("formats", "number", lines({"#,##0.00;-#,##0.00", FormatFloat("0.000", -1234.5)}));
    seed("formats", "checked", lines({"%d of %s, %1:s %-8.3f %x %%", FloatToStr(2.5)}));
    seed("formats", "pattern", lines({"DD/MM/YYYY HH:NN AMPM", FormatDateTime("dd/mm/yyyy hh:nn ampm", day)}));
}

void iniSeed(const QDir &work)
{
    // Writing through IniFile gives the file its real layout. Two of the values are a quoted text
    // and a text of ';'-separated items.
    IniFile ini(work.filePath("program.ini"));
    ini.writeString("Options", "Language", "Svenska");
    ini.writeString("Options", "Project", "\"Kort 2025\"");
    ini.writeString("Logon", "PamService", "vantix");
    ini.writeString("Database", "Name", "PgServer=host:5432;PgDatabase=kort;");
    seed("ini", "written-ini", readAll(ini.fileName()));
}

QStringList layoutLines()
{
    // One record of each kind. Numbers are written with decimal commas.
    layout::TextRecord text;
    text.box = {"10,00", "5,00", "40,00", "6,00"};
    text.fontName = QStringLiteral("Arial");
    text.fsz = QStringLiteral("3,00");
    text.dat = QStringLiteral("Kort {Kortnummer[DB]}");
    layout::ImageRecord image;
    image.box = {"1,00", "1,00", "20,00", "25,00"};
    image.rat = QStringLiteral("1");
    image.dat = QStringLiteral("\\logo\\a.png");
    // The photo is a copy of the image record, turned into a database-bound one.
    layout::ImageRecord photo = image;
    photo.typ = QStringLiteral("pho");
    photo.knd = QStringLiteral("DB");
    photo.dat = QStringLiteral("Photo");
    layout::ShapeRecord shape;
    shape.box = {"0,00", "40,00", "85,60", "2,00"};
    shape.fill = 255;
    layout::BarcodeRecord barcode;
    barcode.box = {"50,00", "30,00", "30,00", "10,00"};
    barcode.btp = QStringLiteral("Code128");
    barcode.dat = QStringLiteral("!!special:kd\"Kortnummer\"!");
    layout::TwoOfFiveRecord twoOfFive;
    twoOfFive.box = {"50,00", "42,00", "30,00", "8,00"};
    twoOfFive.digits = 10;
    twoOfFive.dat = QStringLiteral("1234567890");
    layout::DataFieldRecord field;
    field.box = {"5,00", "5,00", "30,00", "5,00"};
    field.dat = QStringLiteral("Namn");
    // The typcsz header record comes first, and each object record is then written by
    // WriteObjectRecord.
    QStringList result{QStringLiteral("typcsz\tver4.20\twid85,60\thei54,00\t")};
    for (const layout::ObjectRecord &record :
         std::vector<layout::ObjectRecord>{text, image, photo, shape, barcode, twoOfFive, field})
        result << layout::WriteObjectRecord(record);
    return result;
}

void layoutSeeds(const QDir &work)
{
    const QStringList records = layoutLines();
    seed("object_records", "every-kind", layout::PlainLayoutBytes(records));
    // The logo is written where the image record's \logo\a.png points, inside work.
    QDir().mkpath(work.filePath("logo"));
    QImage logo(12, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    logo.save(work.filePath("logo/a.png"), "PNG");
    // The program folder is pointed at work before BuildPackedLayout runs. The variable stays set
    // for the rest of the run.
    qputenv("VANTIX_PROGRAM_FOLDER", work.path().toLocal8Bit());
    seed("packed_layout", "packed-with-image", layout::BuildPackedLayout(records, {}));
    seed("packed_layout", "plain-text", layout::PlainLayoutBytes(records));

    layout::FieldNameMap map;
    map.customerFields = QStringLiteral("Namn\tKortnummer\t");
    // The map is given the two customer fields named here before the composite conversion uses it.
    map.BuildFieldNameMap(QString());
    const QString composite = layout::ToCompositeText(QStringLiteral("Kort nr {Kortnummer[DB]} till {Namn[DB]5}"), map);
    seed("composite_text", "braced", "Kort nr {Kortnummer[DB]} till {Namn[DB]5}");
    seed("composite_text", "composite", composite.toUtf8());
    seed("special_value", "composite", composite.toUtf8());
    seed("special_value", "function-if",
         "!!special:ft\"(x) function_if(\"!kd\"Name\"!ft\"=Anna then Ja else Nej) \"!ft\"function_mod10(+=1234)\"!");
    // records[1] is the text record, since records[0] is the typcsz header.
    seed("special_value", "text-record", records[1].toUtf8());

    layout::test::RecordingEditor editor;
    QWidget panel;
    // The model needs an editor and a parent widget. The packed objects get a leading "1" item in
    // place of the header record.
    layout::LayoutModel model(editor, &panel);
    const QString packed = model.PackClipboardObjects(QStringList{QStringLiteral("1")} + records.mid(1));
    seed("clipboard", "copied-objects", ToAnsi(QStringLiteral("LayoutEdit CopyObject\t1\t") + packed));
}

// A designer form stream with a label and a shape, as old layouts hold them.
QByteArray legacyForm()
{
    // Signature first. Then each object is written as class name, object name, properties, a 0
    // ending the properties, its children, and a 0 ending the children.
    QByteArray b = "TPF0";
    // A string is one length byte followed by its bytes, so at most 255 bytes.
    auto str = [&b](const QByteArray &s) {
        b += char(s.size());
        b += s;
    };
    // A two-byte property: the name, tag byte 3, then the value, low byte first.
    auto integer = [&](const QByteArray &name, qint16 value) {
        str(name);
        b += char(3);
        b += char(value & 0xFF);
        b += char((value >> 8) & 0xFF);
    };
    // A text property: the name, tag byte 6, then the text as a length-prefixed string.
    auto text = [&](const QByteArray &name, const QByteArray &value) {
        str(name);
        b += char(6);
        str(value);
    };
    str("TForm1");
    str("Form1");
    integer("Width", 344);
    integer("Height", 216);
    // Ends Form1's properties; its children follow.
    b += char(0);
    str("TnkRotateLabel");
    str("Label1");
    integer("Left", 40);
    integer("Top", 8);
    integer("Width", 200);
    integer("Height", 20);
    text("Font.Name", "Arial");
    text("Caption", "Hej");
    // These two zeros end Label1's properties and its empty child list.
    b += char(0);
    b += char(0);
    str("TShape");
    str("Shape1");
    integer("Left", 10);
    integer("Top", 100);
    integer("Width", 300);
    integer("Height", 4);
    b += char(0);
    b += char(0);
    // The last zero ends Form1's child list.
    b += char(0);
    return b;
}

void pictureSeeds()
{
    seed("legacy_layout", "label-and-shape", legacyForm());
    seed("picture", "frame.emf", test::MakeEmf(40, 20, qRgb(0, 0, 200)));
    seed("picture", "placeable.wmf", test::MakePlaceableWmf(40, 20, qRgb(0, 160, 0)));
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QBuffer jpeg;
    // The JPEG comes from the program's own encoder, while PNG and BMP come from Qt.
    layout::EncodeBitmapAsJpeg(image, 80, jpeg);
    seed("picture", "photo.jpg", jpeg.data());
    for (const char *format : {"PNG", "BMP"}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        seed("picture", QStringLiteral("picture.") + QString::fromLatin1(format).toLower(), buffer.data());
    }
}

void specialFunctionSeeds()
{
    // Parameter texts are matched by function index. Functions past the eighth get an empty text
    // through value(). Each seed is the field name, '!!' plus the function name, and the
    // parameters, tab-separated.
    const QStringList parameters = {"6,0,n", "0001,1,5", "0001-02-03", "0000-00-07 01:00:00", "", "", "", ""};
    const QStringList names = SplitItems(database::GetSpecialFunctionNames());
    for (int i = 0; i < names.size(); ++i)
        seed("special_function", names[i], ("Field1\t!!" + names[i] + '\t' + parameters.value(i)).toUtf8());
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform must be chosen before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    outFolder = QString::fromLocal8Bit(argv[1]);
    // work is removed when main returns, and the file-reader seeds get a second folder of their
    // own.
    QTemporaryDir work;
    const QDir dir(work.path());
    archiveSeeds(dir);
    textSeeds();
    iniSeed(dir);
    layoutSeeds(dir);
    pictureSeeds();
    specialFunctionSeeds();
    QTemporaryDir files;
    fuzz::WriteFileReaderSeeds([](const QString &reader, const QString &name,
                                  const QByteArray &bytes) { seed(reader, name, bytes); },
                               QDir(files.path()));
    return 0;
}

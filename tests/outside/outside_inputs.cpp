/*
 * Maps each reader name to a feeder that pushes raw bytes through one family of the program's
 * readers of outside data: archives, enciphered texts, customer files, ini and property texts,
 * formats, layouts, pictures, field tokens and special functions. A feeder calls the parsers on
 * the bytes directly, writes them to a file below scratch and opens that, or splits them into
 * several texts with texts(). Several feeders also wrap the bytes with the program's own writer
 * first and read that result back as well. Every result is discarded. The name table is built once
 * on first use and shared by OutsideInputReaders and FeedOutsideInput.
 */
#include "tests/outside/outside_inputs.h"

#include "database/tables/card_schema.h"
#include "database/connection/data_source.h"
#include "database/connection/db_connection.h"
#include "database/field_tokens/field_tokens.h"
#include "database/bulk_changes/special_functions.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/system/client_info.h"
#include "foundation/numbers/conversion.h"
#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/system/ini_file.h"
#include "foundation/messages/message_sink.h"
#include "foundation/numbers/number_format.h"
#include "foundation/text/placeholders.h"
#include "foundation/text/property_string.h"
#include "foundation/crypto/safe_archive.h"
#include "foundation/crypto/safe_archive_format.h"
#include "layout/fields/composite_text.h"
#include "layout/fields/field_name_map.h"
#include "layout/fields/field_table.h"
#include "layout/images/graphic.h"
#include "layout/images/image_load.h"
#include "layout/model/layout_model.h"
#include "layout/legacy_import/legacy_layout_import.h"
#include "layout/files/logo_folder.h"
#include "layout/metafiles/metafile.h"
#include "layout/metafiles/metafile_check.h"
#include "layout/records/object_record.h"
#include "layout/files/packed_layout_file.h"
#include "layout/images/picture_limits.h"
#include "layout/files/plain_layout_file.h"
#include "printing/engine/text_values.h"
#include "tests/layout/recording_editor.h"
#include "tests/outside/outside_feeders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSqlQuery>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include <sys/mman.h>
#include <unistd.h>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

namespace vantix::test {
namespace {

// The texts of an input, one per line; missing ones are empty.
QStringList texts(const QByteArray &bytes, int count)
{
    const QString all = QString::fromUtf8(bytes);
    QStringList parts = all.split(QLatin1Char('\n'));
    // Extra lines are folded back into the last text with their line breaks, so the last text can
    // span several lines: with count 3, "a\nb\nc\nd" gives "a", "b" and "c\nd".
    while (parts.size() > count) {
        parts[count - 1] += QLatin1Char('\n') + parts.takeLast();
    }
    // Short inputs are padded with empty texts; an empty input splits into one empty text and then
    // gets count - 1 more.
    while (parts.size() < count)
        parts << QString();
    return parts;
}

// Writes the bytes as a file named name in folder and returns its path; when the file cannot be
// opened, the path is still returned and the reader is handed a file that may not exist.
QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// The bytes as the plain body of an archive (check text, index, 0xFF,
// members), enciphered by the archive's own writer; and the bytes as an
// archive file as they stand. Every entry is listed and extracted.
void feedArchive(const QByteArray &bytes, const QString &scratch)
{
    const QString key = QStringLiteral("fuzz");
    QByteArray body = ToAnsi(CipherKeys().ArchiveCheckText) + bytes;
    // The index ends at the first 0xFF found from offset 8 of the body onward, and that byte stays
    // in the index; with no 0xFF, the whole body is the index.
    const qsizetype end = body.indexOf('\xFF', 8);
    QByteArray index = end < 0 ? body : body.left(end + 1);
    QBuffer members;
    // The member stream is what follows that 0xFF plus kSafeArchivePadding zero bytes, so with no
    // members it is just the padding.
    members.setData((end < 0 ? QByteArray() : body.mid(end + 1)) + QByteArray(kSafeArchivePadding, '\0'));
    members.open(QIODevice::ReadOnly);
    QFile crafted(QDir(scratch).filePath(QStringLiteral("crafted.tuv")));
    if (crafted.open(QIODevice::WriteOnly))
        WriteSafeArchiveData(crafted, SafeArchiveHeader({}, {}), index, members, key);
    crafted.close();
    const QString raw = writeFile(scratch, QStringLiteral("raw.tuv"), bytes);
    // The crafted file is opened with its key, and the raw bytes with an empty key.
    for (const auto &[file, fileKey] : {std::pair{crafted.fileName(), key}, std::pair{raw, QString()}}) {
        const int entries = OpenSafeArchive(file, fileKey, false);
        // At most 64 entries are walked, however many the open reports, and field numbers 0 to 8
        // are read for each one.
        for (int entry = 0; entry < entries && entry < 64; ++entry) {
            for (int field = 0; field < 9; ++field)
                GetSafeEntryField(field, entry);
            QBuffer stream;
            stream.open(QIODevice::WriteOnly);
            ExtractSafeEntryToStream(entry, stream);
            // Both extraction modes write to the same target path below scratch.
            for (const bool withSubFolder : {false, true}) {
                QString target = QDir(scratch).filePath(QStringLiteral("target"));
                ExtractSafeEntry(entry, target, withSubFolder);
            }
        }
        // The entry functions take no archive handle, so each file is closed before the next one
        // is opened.
        CloseSafeArchive();
    }
}

// Drives the decipher routines with the bytes as raw bytes, as hex text and as a file, then reads
// back the bytes enciphered by the matching writer; every call uses one fixed key and IV.
void feedEnciphered(const QByteArray &bytes, const QString &scratch)
{
    const QString key = QStringLiteral("key"), iv = QStringLiteral("12345678");
    DecipherTextBytes(key, iv, bytes);
    // fromLatin1 turns each byte into one character, so any input gives a text of the same length.
    DecryptHexToText(key, iv, QString::fromLatin1(bytes));
    DecryptFileToText(key, iv, writeFile(scratch, QStringLiteral("text.enc"), bytes));
    // The plain text as the writer would encipher it, read back.
    DecryptFileToText(key, iv, writeFile(scratch, QStringLiteral("plain.enc"), EncipherTextBytes(key, iv, bytes)));
}

// One record is filled first from the raw bytes as a file and then from the bytes enciphered by
// EncipherClientText, so the second read starts from whatever the first left in it.
void feedCustomer(const QByteArray &bytes, const QString &scratch)
{
    TClientInfo record;
    ReadClientInfo(writeFile(scratch, QStringLiteral("raw.cli"), bytes), record);
    ReadClientInfo(writeFile(scratch, QStringLiteral("plain.cli"), EncipherClientText(bytes)), record);
    DecipherClientText(bytes);
}

void feedIni(const QByteArray &bytes, const QString &scratch)
{
    // The first three lines of the input also name what is looked up: a section from the first
    // line with its brackets dropped, a key from the second line up to its first =, and a value to
    // write from the third line; missing lines give empty names.
    IniFile ini(writeFile(scratch, QStringLiteral("file.ini"), bytes));
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    const QString section = lines.value(0).trimmed().remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const QString key = lines.value(1).section(QLatin1Char('='), 0, 0);
    ini.value(section, key);
    ini.readBool(section, key, false);
    ini.sectionExists(section);
    // The reads come before the write and the delete, and the last read goes to another section
    // after both changes.
    ini.writeString(section, QStringLiteral("Added"), lines.value(2));
    ini.deleteKey(section, key);
    ini.readString(QStringLiteral("Other"), key, QString());
}

void feedProperties(const QByteArray &bytes, const QString &)
{
    // The three texts are a property name, a value and a property list.
    const QStringList t = texts(bytes, 3);
    const QString &name = t[0], &value = t[1], &props = t[2];
    GetPropValue(name, props);
    SetPropValue(name, value, props);
    CountItems(props);
    const QStringList items = SplitItems(props);
    // Asks for the last item by index, which is -1 when the list splits into nothing.
    GetItem(int(items.size()) - 1, props);
    SortTabList(props, true);
    IndexOfPropName(name, props);
    GetPropNames(props);
    // Removal and tagged values both use a tab as the separator.
    RemoveItem(value, props, QStringLiteral("\t"));
    SetTaggedValue(name, value, props, QStringLiteral("\t"));
    GetTaggedValue(name, props);
}

void feedPlaceholders(const QByteArray &bytes, const QString &)
{
    // The first text is expanded with the second, and then both are formatted with the third as
    // the format.
    const QStringList t = texts(bytes, 3);
    ExpandPlaceholders(t[0], t[1]);
    ApplyValueFormat(t[0], t[2]);
    ApplyValueFormat(t[1], t[2]);
}

void feedFormats(const QByteArray &bytes, const QString &)
{
    // The first text is the pattern and the second is the value, tried as a date, a number and an
    // integer.
    const QStringList t = texts(bytes, 2);
    const QString &pattern = t[0], &value = t[1];
    const DateTimeValue date = ParseIsoDateTime(value);
    FormatDateTime(pattern, date);
    // A non-numeric value falls back to a fixed number (1234.5 here, -7 for the integer), so the
    // pattern is still applied to a number.
    FormatFloat(pattern, ToDouble(value).valueOr(1234.5));
    FormatChecked(pattern, {qlonglong(ToInt64(value).valueOr(-7)), 2.5, value});
    LocaleStrToDate(value);
    LocaleStrToDateTime(value);
    ParseDateByPattern(value, pattern);
    // TryParseDateTime writes into parsed, so parsed starts from a defined zero.
    DateTimeValue parsed = 0;
    TryParseDateTime(value, parsed, true);
    IsValidDate(value);
    FloatToStr(ToDouble(value).valueOr(0));
}

void feedPackedLayout(const QByteArray &bytes, const QString &scratch)
{
    // The size header is parsed from the bytes in memory before the same bytes are read as a file
    // in three ways.
    layout::ParseSizeHeader(bytes);
    const QString file = writeFile(scratch, QStringLiteral("layout.kvc"), bytes);
    QStringList lines;
    layout::EmbeddedFileStore store;
    layout::ReadLayoutContainer(file, lines, store);
    layout::LoadLayoutText(file, lines);
    layout::TempLogoFolder folder;
    layout::UnpackLayoutFile(file, lines, folder);
    // Each stored file is fetched back by its index name, which is the part of the index line
    // before its first tab.
    for (const QString &name : store.index())
        store.GetEmbeddedFile(name.section(QLatin1Char('\t'), 0, 0));
}

void feedObjectRecords(const QByteArray &bytes, const QString &)
{
    // Each record that parses is written out and parsed again, so the writer's output also passes
    // through the reader.
    for (const QString &line : layout::SplitLayoutText(bytes)) {
        const layout::RecordReadResult read = layout::ReadObjectRecord(line);
        if (read.record)
            layout::ReadObjectRecord(layout::WriteObjectRecord(*read.record));
    }
}

void feedLegacy(const QByteArray &bytes, const QString &scratch)
{
    // The same stream is converted twice: first with default options, then for the editor at zoom
    // 1.5, with the layout file path carried over from the first options.
    layout::LegacyImportOptions print;
    print.layoutFile = QDir(scratch).filePath(QStringLiteral("old.lay"));
    layout::ConvertLegacyStream(bytes, print);
    layout::LegacyImportOptions editor = print;
    editor.editor = true;
    editor.zoom = 1.5;
    // Any request for a logo path is answered with an empty path.
    editor.askForLogoPath = [](const QString &) { return QString(); };
    layout::ConvertLegacyStream(bytes, editor);
}

void feedComposite(const QByteArray &bytes, const QString &)
{
    // The name map is built from two customer field names, each ending in a tab, with an empty
    // text as the argument to BuildFieldNameMap.
    layout::FieldNameMap map;
    map.customerFields = QStringLiteral("Namn\tKortnummer\t");
    map.BuildFieldNameMap(QString());
    const QString text = QString::fromUtf8(bytes);
    bool ok = false;
    // The text goes through the map in both directions, and ok is never read.
    layout::ToCompositeText(text, map, &ok);
    layout::FromCompositeText(text, map);
    layout::IsCompositeFixedTextValid(text);
}

void feedClipboard(const QByteArray &bytes, const QString &)
{
    // The layout model works on a recording editor and a 344 x 216 panel; its clipboard reads
    // return the text decoded from ANSI, and its writes are kept in written.
    layout::test::RecordingEditor editor;
    QWidget panel;
    panel.resize(344, 216);
    layout::LayoutModel model(editor, &panel);
    const QString text = FromAnsi(bytes);
    model.readClipboard = [&] { return text; };
    QString written;
    model.writeClipboard = [&](const QString &t) { written = t; };
    // Pasting twice means the second paste meets the model as the first paste left it.
    model.PasteObjects();
    model.PasteObjects();
}

// The bytes at the very end of a readable region: the metafile libraries
// are not instrumented, so a read past the data is made to stop at once.
class GuardedBytes
{
public:
    // Maps one page more than the data needs and makes that last page unreadable, and data()
    // places the bytes so the last one sits just before it. With 5000 bytes and 4096-byte pages,
    // that is two data pages, a 12288-byte mapping, the guard page at offset 8192 and the data at
    // offset 3192. With no bytes, the whole one-page mapping is the guard.
    explicit GuardedBytes(const QByteArray &bytes)
        : m_size(std::size_t(bytes.size()))
    {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t pages = (m_size + page - 1) / page;
        m_length = (pages + 1) * page;
        void *region = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // When the mapping fails, data() returns nullptr and the callers skip the libraries.
        if (region == MAP_FAILED) {
            m_region = nullptr;
            return;
        }
        m_region = static_cast<char *>(region);
        mprotect(m_region + pages * page, page, PROT_NONE);
        std::memcpy(data(), bytes.constData(), m_size);
    }
    ~GuardedBytes()
    {
        if (m_region)
            munmap(m_region, m_length);
    }
    // Not copyable, because one object owns the mapping and unmaps it in its destructor.
    GuardedBytes(const GuardedBytes &) = delete;
    GuardedBytes &operator=(const GuardedBytes &) = delete;
    // The start of the data is counted back from the guard page, not forward from the start of the
    // mapping, so any slack lies before the data.
    char *data() const { return m_region ? m_region + (m_length - sysconf(_SC_PAGESIZE)) - m_size : nullptr; }
    std::size_t size() const { return m_size; }

private:
    std::size_t m_size;
    std::size_t m_length = 0;
    char *m_region = nullptr;
};

// A metafile that passes its walk, handed to the libraries as the program
// hands it, but with nothing readable after its last byte.
void feedMetafileLibraries(const QByteArray &bytes)
{
    // Each library gets the bytes only when the program's own check passes them, and each gets its
    // own guarded copy.
    if (layout::EmfIsSound(bytes)) {
        GuardedBytes guarded(bytes);
        if (!guarded.data())
            return;
        // Renders to SVG at 64 x 40 with EMF+ records on; the output buffer is freed here.
        generatorOptions options{};
        char nameSpace[] = "svg";
        options.nameSpace = nameSpace;
        options.emfplus = true;
        options.svgDelimiter = true;
        options.imgWidth = 64;
        options.imgHeight = 40;
        char *out = nullptr;
        size_t length = 0;
        emf2svg(guarded.data(), guarded.size(), &out, &length, &options);
        std::free(out);
    }
    if (layout::WmfIsSound(bytes)) {
        GuardedBytes guarded(bytes);
        wmfAPI *api = nullptr;
        wmfAPI_Options options{};
        options.function = wmf_gd_function;
        // Selects the gd function set and switches off non-fatal errors, error messages and debug
        // messages.
        if (!guarded.data() ||
            wmf_api_create(&api, WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG,
                           &options) != wmf_E_None)
            return;
        if (wmf_mem_open(api, reinterpret_cast<unsigned char *>(guarded.data()), long(guarded.size())) ==
            wmf_E_None) {
            wmfD_Rect box{};
            unsigned int width = 0, height = 0;
            // The display size is asked for only after a successful scan, at 96 x 96 dpi.
            if (wmf_scan(api, 0, &box) == wmf_E_None)
                wmf_display_size(api, &width, &height, 96, 96);
            wmf_mem_close(api);
        }
        wmf_api_destroy(api);
    }
}

// A metafile is drawn at a size it is shown at, and at its own size (as a
// bitmap of it is made) while that is at most 2000 x 2000: a frame at the
// picture bound costs seconds to play whole, as showing it whole does. A
// WMF past half the bound is made a bitmap of too: that is refused at once.
constexpr qint64 kMetafileDrawnWhole = 4LL * 1000 * 1000;

void feedPicture(const QByteArray &bytes, const QString &scratch)
{
    feedMetafileLibraries(bytes);
    layout::GetBytesImageType(bytes);
    const auto metafile = layout::Metafile::FromBytes(bytes);
    // Counted in 64 bits, since the width times the height from a damaged header can go past the
    // int range.
    const qint64 pixels = metafile ? qint64(metafile->width()) * metafile->height() : 0;
    const bool refusedWhole =
        metafile && metafile->format() == layout::MetafileFormat::Wmf && pixels > layout::kMaxPicturePixels / 2;
    // Drawn whole when there is no metafile, when it is at most 2000 x 2000, or when it is a WMF
    // that is refused at once; a 3000 x 3000 EMF has 9000000 pixels, so it is only drawn small.
    const bool drawnWhole = !metafile || pixels <= kMetafileDrawnWhole || refusedWhole;
    if (metafile) {
        if (drawnWhole)
            layout::Graphic::FromMetafile(*metafile).toBitmap();
        // Every metafile is also drawn into a 64 x 40 image, whatever its own size.
        QImage small(64, 40, QImage::Format_RGB32);
        QPainter painter(&small);
        metafile->render(painter, QRectF(0, 0, 64, 40));
    }
    layout::DecodePicture(bytes);
    QImage bitmap;
    // The same bytes are loaded under each extension; only the emf and wmf names contain "mf", and
    // those two are skipped when the metafile is not drawn whole.
    for (const char *name : {"picture.bmp", "picture.jpg", "picture.png", "picture.emf", "picture.wmf"}) {
        const bool metafileName = std::strstr(name, "mf") != nullptr;
        if (drawnWhole || !metafileName)
            layout::LoadPictureFileToBitmap(writeFile(scratch, QString::fromLatin1(name), bytes), bitmap);
    }
}

void feedFieldTokens(const QByteArray &bytes, const QString &)
{
    // The three texts are a text with tokens, the field values and a format; the tokens are
    // expanded once with the default delimiters and once with << and >>.
    const QStringList t = texts(bytes, 3);
    database::ExpandFieldTokens(t[0], t[1]);
    database::ExpandFieldTokens(t[0], t[1], QStringLiteral("<<"), QStringLiteral(">>"));
    database::ApplyFieldFormat(t[2], t[1]);
    database::RenameFieldTokens(t[0], t[2]);
    database::GetFieldTokenName(t[0]);
    database::GetFieldTokenFormat(t[0]);
}

void feedSpecialFunction(const QByteArray &bytes, const QString &scratch)
{
    const QString text = QString::fromUtf8(bytes);
    // The command is the second tab-separated field, and the interval text is everything from the
    // third field on.
    database::ResolveSpecialFunctionCommand(text.section(QLatin1Char('\t'), 1, 1));
    database::IsIntervalText(text.section(QLatin1Char('\t'), 2));
    database::ParseDateInterval(text.section(QLatin1Char('\t'), 2));
    // Scripts the answers to the messages the run may show: Yes three times, then Ok.
    ScriptedMessages yes({IdYes, IdYes, IdYes, IdOk});
    const QString settings = database::DescribeSpecialFunction(text);
    // Only an input that describes a function gets as far as a database.
    if (settings.isEmpty())
        return;
    // A card database of a few rows for the command to run on.
    QString error;
    // Opens a new database file below scratch and gives it the card schema; a failed open or a
    // failed schema ends the feed.
    const auto c = database::DbConnection::Open(
        database::BuildConnectionSpec(QDir(scratch).filePath(QStringLiteral("cards.sqlite")), {}, {}), &error);
    if (!c || !database::EnsureCardSchema(*c, &error))
        return;
    {
        QSqlQuery q(c->database());
        // Each of rows 1 to 3 is built from its number: row 2 has PersonID 2, Field1 "22", and 2
        // as both the month and the day of ValidTo.
        for (int i = 1; i <= 3; ++i)
            q.exec(QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"Field1\", \"ValidTo\") "
                                  "VALUES (%1, '%1%1', '2024-0%1-0%1')")
                       .arg(i));
    }
    database::RunSpecialFunction(QStringLiteral("Data"), {}, settings, QStringLiteral("CardID"), *c);
}

// A text value of a layout: special elements, function_if and
// function_mod10 over a small field table.
void feedSpecialValue(const QByteArray &bytes, const QString &)
{
    // The field table is cleared both before and after, so these values reach no other input.
    layout::ClearFieldTable();
    layout::AddFieldValue(QStringLiteral("Name"), QStringLiteral("Anna"));
    layout::AddFieldValue(QStringLiteral("CardNumber"), QStringLiteral("0042"));
    const QString text = QString::fromUtf8(bytes);
    printing::ExpandSpecialValue(text);
    printing::EvaluateFunctionIf(text);
    printing::ApplyFunctionMod10(text);
    printing::GetTextObjectValue(text);
    printing::TextObjectLines(text, false);
    layout::ClearFieldTable();
}

const OutsideInputFeeders &feeders()
{
    // Built once on first use; the file readers' feeders are merged in after the ones listed here.
    static const OutsideInputFeeders all = [] {
        OutsideInputFeeders lower = {
        {QStringLiteral("archive"), feedArchive},
        {QStringLiteral("enciphered"), feedEnciphered},
        {QStringLiteral("customer"), feedCustomer},
        {QStringLiteral("ini"), feedIni},
        {QStringLiteral("properties"), feedProperties},
        {QStringLiteral("placeholders"), feedPlaceholders},
        {QStringLiteral("formats"), feedFormats},
        {QStringLiteral("packed_layout"), feedPackedLayout},
        {QStringLiteral("object_records"), feedObjectRecords},
        {QStringLiteral("legacy_layout"), feedLegacy},
        {QStringLiteral("composite_text"), feedComposite},
        {QStringLiteral("clipboard"), feedClipboard},
        {QStringLiteral("picture"), feedPicture},
        {QStringLiteral("field_tokens"), feedFieldTokens},
        {QStringLiteral("special_function"), feedSpecialFunction},
        {QStringLiteral("special_value"), feedSpecialValue},
        };
        lower.merge(FileReaderFeeders());
        return lower;
    }();
    return all;
}

} // namespace

const QStringList &OutsideInputReaders()
{
    // The names are collected once, in the order in which the feeder table iterates.
    static const QStringList names = [] {
        QStringList list;
        for (const auto &[name, feeder] : feeders())
            list << name;
        return list;
    }();
    return names;
}

bool FeedOutsideInput(const QString &reader, const QByteArray &bytes, const QString &scratch)
{
    // An unknown name runs no feeder at all.
    const auto found = feeders().find(reader);
    if (found == feeders().end())
        return false;
    found->second(bytes, scratch);
    return true;
}

} // namespace vantix::test

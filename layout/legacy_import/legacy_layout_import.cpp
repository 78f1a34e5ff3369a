/*
 * Turns the binary component stream of an old layout into tab-separated layout records.
 * ConvertLegacyStream cuts the bytes into one chunk per component, each starting at a known class
 * name. It hands every chunk to convert, which picks the record type from the class. convert reads
 * the properties it needs through a Converter, which searches the chunk with findProperty and
 * marks the component failed on any value it cannot use. Failed components are left out and their
 * class names collected. The print converter and the editor importer differ only in the options
 * they pass and in whether they report problems to the user.
 */
#include "layout/legacy_import/legacy_layout_import.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/numbers/conversion.h"
#include "foundation/messages/message_sink.h"
#include "foundation/numbers/number_format.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_case.h"
#include "layout/records/layout_record.h"
#include "layout/layout_texts.h"
#include "layout/layout_units.h"
#include "layout/files/plain_layout_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace vantix::layout {

namespace {

// The record types the scan knows; None marks a class that does not start a component of its own.
enum class Record { None, Header, FixedText, DataText, Shape, Barcode, Image };

// Matched without case, so "TLabel" and "tlabel" both give Shape; "tpf0" is listed so the scan
// treats that name as a component boundary.
Record recordForClass(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    if (lower == "tpf0")
        return Record::Header;
    if (lower == "tnkrotatelabel")
        return Record::FixedText;
    if (lower == "tnkrotatedbtext" || lower == "tdbmemo")
        return Record::DataText;
    if (lower == "tlabel" || lower == "tmyshape")
        return Record::Shape;
    if (lower == "tnk2of5")
        return Record::Barcode;
    if (lower == "timage" || lower == "tpanel")
        return Record::Image;
    return Record::None;
}

// Missing means the name was not found; Bad means it was found but its value ran past the chunk or
// had an unusable shape.
struct Value
{
    enum Kind { Missing, Int, Text, Set, Bad } kind = Missing;
    qint64 number = 0;
    QString text;
    QStringList set;
};

// Little-endian and sign-extended from size bytes, so bytes FF FF with size 2 give -1. The caller
// must have checked that pos + size fits.
qint64 readSigned(const QByteArray &t, qsizetype pos, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v |= quint64(quint8(t[pos + i])) << (8 * i);
    switch (size) {
    case 1:
        return qint8(v);
    case 2:
        return qint16(v);
    default:
        return qint32(v);
    }
}

// The value of property name: its length byte and characters anywhere in
// the component text, then a type byte and the value. Every read is bounded
// by the component text.
Value findProperty(const QByteArray &t, const QByteArray &name)
{
    Value value;
    // The pattern is the name preceded by its length byte, e.g. "\x04Left". The first match
    // anywhere in the chunk wins.
    const QByteArray pattern = char(name.size()) + name;
    const qsizetype at = t.indexOf(pattern);
    if (at < 0)
        return value;
    qsizetype pos = at + pattern.size();
    // Once the name is found, any early return below leaves the value Bad rather than Missing.
    value.kind = Value::Bad;
    if (pos >= t.size())
        return value;
    const int type = quint8(t[pos++]);
    const auto fits = [&](qsizetype n) { return n >= 0 && pos + n <= t.size(); };
    switch (type) {
    // Type bytes 2, 3 and 4 hold integers of 1, 2 and 4 bytes.
    case 2:
    case 3:
    case 4: {
        const int size = type == 2 ? 1 : type == 3 ? 2 : 4;
        if (!fits(size))
            return value;
        value.kind = Value::Int;
        value.number = readSigned(t, pos, size);
        return value;
    }
    // A list of length-prefixed names ended by a zero length byte; reaching the end of the chunk
    // first leaves the value Bad.
    case 11: {
        QStringList names;
        while (pos < t.size()) {
            const int len = quint8(t[pos++]);
            if (len == 0) {
                value.kind = Value::Set;
                value.set = names;
                return value;
            }
            if (!fits(len))
                return value;
            names.append(FromAnsi(t.mid(pos, len)));
            pos += len;
        }
        return value;
    }
    // A text with a 4-byte length; a negative length fails fits and leaves the value Bad.
    case 10: {
        if (!fits(4))
            return value;
        const qint64 len = readSigned(t, pos, 4);
        pos += 4;
        if (!fits(len))
            return value;
        value.kind = Value::Text;
        value.text = FromAnsi(t.mid(pos, len));
        return value;
    }
    // Every other type byte is read as a text with a 1-byte length.
    default: {
        if (!fits(1))
            return value;
        const int len = quint8(t[pos++]);
        if (!fits(len))
            return value;
        value.kind = Value::Text;
        value.text = FromAnsi(t.mid(pos, len));
        return value;
    }
    }
}

// Reads the properties of one component. m_failed only ever turns on, so convert checks it once
// after building the whole record. It keeps references to the chunk and the options, so it must
// not outlive them.
class Converter
{
public:
    Converter(const QByteArray &t, const LegacyImportOptions &options)
        : m_t(t)
        , m_options(options)
    {}

    bool failed() const { return m_failed; }

    QString text(const char *name)
    {
        const Value v = findProperty(m_t, name);
        switch (v.kind) {
        case Value::Int:
            return QString::number(v.number);
        case Value::Text:
            return v.text;
        case Value::Set:
            return v.set.join(',');
        case Value::Bad:
            m_failed = true;
            return {};
        default:
            return {};
        }
    }

    bool has(const char *name) { return findProperty(m_t, name).kind != Value::Missing; }

    // A missing property gives 0 without failing; a text that parses as a number is accepted;
    // anything else fails.
    qint64 integer(const char *name)
    {
        const Value v = findProperty(m_t, name);
        if (v.kind == Value::Int)
            return v.number;
        if (v.kind == Value::Missing)
            return 0;
        if (v.kind == Value::Text) {
            if (const auto n = ToInt64(v.text))
                return n.value;
        }
        m_failed = true;
        return 0;
    }

    // Only Bad and Int values fail; a missing property or a text gives an empty list.
    QStringList set(const char *name)
    {
        const Value v = findProperty(m_t, name);
        if (v.kind == Value::Bad || v.kind == Value::Int)
            m_failed = true;
        return v.set;
    }

    // 342 pixels give 85.5 mm in print mode; in the editor at zoom 2 they give 42.75.
    QString mm(const char *name)
    {
        const qint64 pixels = integer(name);
        if (m_options.editor)
            return PixelsToMm(static_cast<int>(pixels), m_options.zoom);
        return FormatFloat(QStringLiteral("0.00"), pixels / kPixelsPerMm);
    }

    // Gives the four placement items in the fixed order lft, top, wid, hei, each ended by a tab.
    QString box()
    {
        return "lft" + mm("Left") + "\ttop" + mm("Top") + "\twid" + mm("Width") + "\thei" + mm("Height") +
               '\t';
    }

private:
    const QByteArray &m_t;
    const LegacyImportOptions &m_options;
    bool m_failed = false;
};

// "ang90" gives "90"; a missing angle gives "0".
QString importAngleOf(Converter &c)
{
    QString angle = c.text("Angle");
    if (angle.startsWith(u"ang"))
        angle.remove(0, 3);
    return angle.isEmpty() ? QStringLiteral("0") : angle;
}

// Without a font height the record gets a fixed default font. Otherwise a height of -11 pixels
// gives size 11 / 4 = 2.75. The style is 3 for bold and italic, 2 for italic, 1 for bold and 0
// otherwise.
QString fontItems(Converter &c)
{
    if (!c.has("Font.Height"))
        return QStringLiteral("fnmArial\tfsz2,75\tfst0\t");
    // The stream's heights are signed; a character height is negative.
    const qint64 height = std::llabs(c.integer("Font.Height"));
    const QStringList style = c.set("Font.Style");
    const bool bold = style.contains(u"fsBold");
    const bool italic = style.contains(u"fsItalic");
    const char *fst = bold && italic ? "3" : italic ? "2" : bold ? "1" : "0";
    return "fnm" + c.text("Font.Name") + "\tfsz" + FormatFloat(QStringLiteral("0.00"), height / 4.0) +
           "\tfst" + fst + '\t';
}

// Finds the file in any letter case; gives "" unless it is a regular file.
QString existingNative(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString found = FindPathIgnoringCase(StoredToNative(path));
    return !found.isEmpty() && QFileInfo(found).isFile() ? found : QString();
}

// The dat of an image record; empty to leave the record out.
QString imageFile(const QString &hint, const LegacyImportOptions &options)
{
    // Print mode keeps the stored hint unchanged, and only when the file exists.
    if (!options.editor)
        return existingNative(hint).isEmpty() ? QString() : hint;
    // The editor tries, in order, the hint itself, Logo/<name> in the folder above the layout,
    // <name> beside the layout, and last the user's answer.
    QString found = existingNative(hint);
    if (found.isEmpty() && !hint.isEmpty()) {
        const QString name = QFileInfo(StoredToNative(hint)).fileName();
        const QDir layoutDir = QFileInfo(options.layoutFile).absoluteDir();
        QDir parent = layoutDir;
        if (parent.cdUp())
            found = existingNative(parent.filePath("Logo/" + name));
        if (found.isEmpty())
            found = existingNative(layoutDir.filePath(name));
    }
    if (found.isEmpty() && options.askForLogoPath)
        found = existingNative(options.askForLogoPath(hint));
    // The found file is stored relative to the program folder where possible.
    return found.isEmpty() ? QString() : MakeProgramStoredPath(found);
}

QString convert(const QByteArray &t, const LegacyImportOptions &options, bool &failed)
{
    failed = false;
    Record kind = Record::None;
    // Only the first chunk starts with "TPF0". A later component whose class is TPF0 becomes None
    // and is dropped.
    if (t.startsWith("TPF0"))
        kind = Record::Header;
    else if (!t.isEmpty()) {
        const int len = quint8(t[0]);
        kind = recordForClass(t.mid(1, len));
        if (kind == Record::Header)
            kind = Record::None;
    }
    if (kind == Record::None)
        return {};
    Converter c(t, options);
    QString record;
    switch (kind) {
    case Record::Header:
        record = QStringLiteral("typcsz\t");
        if (options.editor)
            record += "ver" + options.versionText + '\t';
        record += "wid" + c.mm("Width") + "\thei" + c.mm("Height") + "\ttblTessaly\t";
        break;
    case Record::FixedText:
    case Record::DataText: {
        const bool data = kind == Record::DataText;
        record = QString(data ? "typdtx\t" : "typftx\t") + c.box() + "ang" + importAngleOf(c) + '\t' +
                 fontItems(c) + "col" + LegacyColorValue(c.text("Font.Color")) + '\t';
        QString dat;
        if (data) {
            dat = c.text("DataField");
            if (dat.compare(u"Memo", Qt::CaseInsensitive) == 0)
                dat += c.text("DataSource") == u"dsPerson" ? "PD" : "KD";
        } else {
            dat = c.text("Caption");
        }
        record += "dat" + dat + '\t';
        break;
    }
    case Record::Shape:
        record = "typshp\t" + c.box();
        // Tag 5 gets a fixed set of items instead of the component's colour.
        if (c.integer("Tag") == 5)
            record += QStringLiteral("bcl-1\tpcl0\tpsz0,25\tknd0\tprn0\t");
        else
            record += "bcl" + LegacyColorValue(c.text("Color")) + "\tpcl-1\tpsz0,25\tknd0\tprn1\t";
        break;
    case Record::Barcode:
        record = "typbam\t" + c.box() + "btpInterleaved2of5\tang" + importAngleOf(c) + "\ttdt" + c.text("Text") +
                 "\tdat" + c.text("DataField") + '\t';
        break;
    case Record::Image:
        // Tag 7 gives a record with its box only and no file.
        if (c.integer("Tag") == 7) {
            record = "typpho\t" + c.box();
        } else {
            const QString boxItems = c.box();
            const QString hint = c.text("Hint");
            // Stops before the file search so that a broken component never makes the user pick a
            // logo.
            if (c.failed())
                break;
            const QString dat = imageFile(hint, options);
            // A missing image drops the record without marking the component failed, so it is not
            // reported.
            if (dat.isEmpty())
                return {};
            record = "typfim\t" + boxItems + "trp0\trat1\tdat" + dat + '\t';
        }
        break;
    case Record::None:
        break;
    }
    if (c.failed()) {
        failed = true;
        return {};
    }
    return record;
}

} // namespace

QString LegacyColorValue(const QString &value)
{
    // A value that is not a colour name passes through as it is; an unknown "cl" name gives "0".
    if (!value.startsWith(u"cl"))
        return value;
    static const QList<QPair<QString, QString>> table{
        {"clBlack", "0"},         {"clMaroon", "128"},        {"clGreen", "32768"},
        {"clOlive", "32896"},     {"clNavy", "8388608"},      {"clPurple", "8388736"},
        {"clTeal", "8421376"},    {"clGray", "8421504"},      {"clSilver", "12632256"},
        {"clRed", "255"},         {"clLime", "65280"},        {"clYellow", "65535"},
        {"clBlue", "16711680"},   {"clFuchsia", "16711935"},  {"clAqua", "16776960"},
        {"clLtGray", "12632256"}, {"clDkGray", "8421504"},    {"clWhite", "16777215"},
        {"clNone", "536870911"},  {"clDefault", "536870912"}, {"clWindowText", "-2147483640"},
    };
    for (const auto &[name, number] : table)
        if (name == value)
            return number;
    return QStringLiteral("0");
}

QString MakeProgramStoredPath(const QString &nativePath)
{
    QString base = GetProgramFolder();
    if (base.endsWith('/'))
        base.chop(1);
    const QString path = QDir::cleanPath(nativePath);
    // The prefix is only cut when a slash follows it. With a program folder of /opt/app,
    // /opt/app/logo/a.jpg becomes "/logo/a.jpg" in stored form, but /opt/application/x is kept
    // whole.
    if (LowerCaseNordic(path).startsWith(LowerCaseNordic(base))) {
        const QString rest = path.mid(base.size());
        if (rest.startsWith('/'))
            return NativeToStored(rest);
    }
    return NativeToStored(path);
}

LegacyImportResult ConvertLegacyStream(const QByteArray &bytes, const LegacyImportOptions &options)
{
    LegacyImportResult result;
    // A failed component is named by the class after its length byte; its record is empty and so
    // is never added.
    const auto flushComponent = [&](const QByteArray &t) {
        bool failed = false;
        const QString record = convert(t, options, failed);
        if (failed && t.size() > 0)
            result.failedClasses.append(FromAnsi(t.mid(1, quint8(t[0]))));
        if (!record.isEmpty())
            result.records.append(record);
    };
    QByteArray t;
    qsizetype pos = 0;
    const qsizetype size = bytes.size();
    while (pos < size) {
        t += bytes[pos++];
        // The byte after ".Data" is skipped, then a 4-byte length is read and that many bytes are
        // passed over. Picture bytes never enter the chunk, and a stray class name inside them
        // cannot split it.
        if (t.endsWith(".Data")) {
            // A raw-data value (a picture): skip it whole, bounded by the file.
            pos += 1;
            if (pos + 4 > size)
                break;
            const qint64 len = quint32(readSigned(bytes, pos, 4));
            pos += 4;
            pos = static_cast<qsizetype>(std::min<qint64>(size, pos + len));
            continue;
        }
        // A zero byte may be followed by a length byte and a class name. A known class flushes the
        // chunk so far and starts a new one with the length and the name; any other name stays in
        // the chunk.
        if (t.endsWith('\0')) {
            if (pos >= size)
                break;
            const quint8 len = quint8(bytes[pos++]);
            if (len > 0) {
                const QByteArray name = bytes.mid(pos, len);
                pos += name.size();
                if (recordForClass(name) != Record::None) {
                    flushComponent(t);
                    t = QByteArray(1, char(len));
                } else {
                    t += char(len);
                }
                t += name;
            } else if (pos < size) {
                // A second zero byte is stepped back onto, so it is read again as the next
                // possible boundary.
                --pos;
            }
        }
    }
    // The last component has no boundary after it and is flushed here.
    flushComponent(t);
    return result;
}

void ConvertLegacyLayout(const QString &fileName, QStringList &lines)
{
    QByteArray bytes;
    if (!QFileInfo(fileName).isFile() || !ReadWholeFile(fileName, bytes))
        return;
    // Default options: print mode, zoom 1 and no logo question.
    LegacyImportOptions options;
    options.layoutFile = fileName;
    lines.append(ConvertLegacyStream(bytes, options).records);
}

bool ImportLegacyLayout(const QString &fileName, QStringList &lines, double zoom,
                        const AskForLogoPathFunction &askForLogoPath)
{
    const QString title = QCoreApplication::applicationName();
    QByteArray bytes;
    if (!QFileInfo(fileName).isFile() || !ReadWholeFile(fileName, bytes)) {
        ShowMessage({title, LayoutText("Can not find layout", "Kan inte hitta layout") + ' ' + fileName,
                     MbIconInformation});
        return false;
    }
    LegacyImportOptions options;
    options.editor = true;
    options.zoom = zoom;
    options.layoutFile = fileName;
    options.askForLogoPath = askForLogoPath;
    const LegacyImportResult result = ConvertLegacyStream(bytes, options);
    lines.append(result.records);
    // Lists each failed class on its own line, below a single message.
    if (!result.failedClasses.isEmpty())
        ShowMessage({title,
                     LayoutText("Some items could not be opened",
                                QString::fromUtf8("Vissa saker kunde inte öppnas")) +
                         "\r\n" + result.failedClasses.join("\r\n"),
                     MbIconInformation});
    return true;
}

} // namespace vantix::layout

/*
 * Turns ".ifc" files into IfcDefinition values. LoadIfcDefinition finds the file ignoring case and
 * reads its lines as ANSI text. ParseIfcDefinition then looks up each key with IfcKeyValue, builds
 * the serial settings and decodes the coded keys through DecodeIfcValue. One coded key that cannot
 * be decoded makes the whole definition invalid. WithReaderMarkers can then be applied to a parsed
 * definition for card-reader use.
 */
#include "devices/serial/ifc_definition.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/system/app_folders.h"
#include "foundation/numbers/conversion.h"
#include "foundation/files/file_listing.h"
#include "foundation/language/language.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_case.h"

#include <QDir>

#include <algorithm>

namespace vantix::devices {

namespace {

// Caps the part after the first comma at 255 characters, so a longer coded value is cut there,
// possibly in the middle of an item.
constexpr int kCodedTail = 255;

// "#13" becomes the character AnsiToChar gives for byte 13, and an item without "#" is kept as it
// is. A bare "#", "#-1", "#256" or "#x" gives nothing, which rejects the whole value.
std::optional<QString> decodeItem(const QString &item)
{
    if (!item.startsWith('#'))
        return item;
    const auto code = ToInt32(item.mid(1));
    if (!code || code.value < 0 || code.value > 255)
        return std::nullopt;
    return QString(QChar(AnsiToChar(static_cast<unsigned char>(code.value))));
}

// The coded keys, decoded; nothing when one cannot be.
struct Decoder
{
    const QStringList &lines;
    // Sticky: once any key fails it stays true, so ParseIfcDefinition checks it only once, after
    // every key has been read.
    bool failed = false;

    // A key that fails yields "" so parsing can go on; the failure shows only through failed.
    QString operator()(const char *key)
    {
        const auto value = DecodeIfcValue(IfcKeyValue(lines, QString::fromLatin1(key)));
        failed = failed || !value;
        return value.value_or(QString());
    }
};

// Without its own start marker, a track counts only with an explicit "1"; with one, anything but
// "0" enables it. For example, StartID1 empty with CanTr1 missing gives false, while StartID1 set
// with CanTr1 missing gives true.
bool trackFlag(const QString &startMarker, const QString &canTrack)
{
    return startMarker.isEmpty() ? canTrack == QLatin1String("1") : canTrack != QLatin1String("0");
}

bool isUnusedMarker(const QString &marker)
{
    // Only the whole value matches, in any case ("NULL", "Not Used"), with no trimming.
    return marker.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0
           || marker.compare(QLatin1String("not used"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> DecodeIfcValue(const QString &value)
{
    // A value with "#" but no comma still goes through decoding, as a single item.
    if (!value.contains('#') && !value.contains(','))
        return value;
    const qsizetype comma = value.indexOf(',');
    // Example: "#2,AB,,#3" gives the items "#2", "AB", "" and "#3", which decode to the byte-2
    // character, "AB", nothing and the byte-3 character.
    QStringList items{comma < 0 ? value : value.left(comma)};
    if (comma >= 0)
        items += value.mid(comma + 1, kCodedTail).split(',');
    QString decoded;
    for (const QString &item : std::as_const(items)) {
        const auto part = decodeItem(item);
        if (!part)
            return std::nullopt;
        decoded += *part;
    }
    return decoded;
}

QString IfcKeyValue(const QStringList &lines, const QString &key)
{
    // The first matching line wins. Spaces count as part of the name, so "Baud = 9600" does not
    // match "Baud". Lines without "=" are skipped.
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

SerialSettings IfcSerialSettings(const QStringList &lines)
{
    SerialSettings s;
    static const QStringList bauds{"110",   "300",   "600",   "1200",  "2400",  "4800",  "9600",
                                   "14400", "19200", "38400", "56000", "57600", "115200"};
    const QString baud = IfcKeyValue(lines, QStringLiteral("Baud"));
    // Any rate outside this list, including an empty value, keeps the default of 9600.
    if (bauds.contains(baud))
        s.baud = baud.toInt();
    const QString parity = IfcKeyValue(lines, QStringLiteral("Parity"));
    if (parity.compare(QLatin1String("Even"), Qt::CaseInsensitive) == 0)
        s.parity = SerialParity::Even;
    else if (parity.compare(QLatin1String("Odd"), Qt::CaseInsensitive) == 0)
        s.parity = SerialParity::Odd;
    const QString bits = IfcKeyValue(lines, QStringLiteral("Bits"));
    if (QStringList{"8", "7", "6", "5"}.contains(bits))
        s.dataBits = bits.toInt();
    const QString stop = IfcKeyValue(lines, QStringLiteral("StopBits"));
    // A comma and a dot are both accepted for one and a half. Anything else, including "1", keeps
    // One.
    if (stop == QLatin1String("1,5") || stop == QLatin1String("1.5"))
        s.stopBits = SerialStopBits::OneAndHalf;
    else if (stop == QLatin1String("2"))
        s.stopBits = SerialStopBits::Two;
    return s;
}

bool IfcDefinition::isType(const char *typeName) const
{
    return type.compare(QLatin1String(typeName), Qt::CaseInsensitive) == 0;
}

bool IfcDefinition::isNamed(const char *definitionName) const
{
    return name.compare(QLatin1String(definitionName), Qt::CaseInsensitive) == 0;
}

std::optional<int> IfcDefinition::timerInterval() const
{
    static const QString timer = QStringLiteral("Timer:");
    // The prefix is matched with case. "Timer:500" gives 500; "Timer:", "Timer:0" or "Timer:x"
    // give 200.
    if (!stop.startsWith(timer))
        return std::nullopt;
    const auto ms = ToInt32(stop.mid(timer.size()));
    return ms && ms.value > 0 ? ms.value : 200;
}

std::optional<IfcDefinition> ParseIfcDefinition(const QString &name, const QStringList &lines)
{
    IfcDefinition d;
    d.name = name;
    // Type and the printer Start1 to Start3 and Stop keys are read raw, without decoding.
    d.type = IfcKeyValue(lines, QStringLiteral("Type"));
    d.serial = IfcSerialSettings(lines);
    Decoder coded{lines};
    d.open = coded("Open");
    d.read = coded("Read");
    d.write = coded("Write");
    d.reset = coded("Reset");
    d.eject = coded("Eject");
    d.stx = coded("Stx");
    d.etx = coded("Etx");
    d.ok = coded("OK");
    d.writeId = {coded("WriteID1"), coded("WriteID2"), coded("WriteID3")};
    d.writeStop = coded("WriteStop");
    d.writeRaw = IfcKeyValue(lines, QStringLiteral("WriteRaw")) == QLatin1String("1");
    // A negative or non-numeric pause becomes 0.
    d.pause = qMax(0, ToInt32(IfcKeyValue(lines, QStringLiteral("Pause"))).valueOr(0));
    d.printer = IfcKeyValue(lines, QStringLiteral("Printer")) == QLatin1String("1");
    d.printerStart = {IfcKeyValue(lines, QStringLiteral("Start1")), IfcKeyValue(lines, QStringLiteral("Start2")),
                      IfcKeyValue(lines, QStringLiteral("Start3"))};
    // The same "Stop" key is read twice: raw here and decoded into stop.
    d.printerStop = IfcKeyValue(lines, QStringLiteral("Stop"));
    d.start = coded("Start");
    d.stop = coded("Stop");
    const QString startId = coded("StartID");
    const QString stopId = coded("StopID");
    const QString startId1 = coded("StartID1");
    const QString startId3 = coded("StartID3");
    d.startId = {startId1, startId, startId3};
    d.stopId = {coded("StopID1"), stopId, coded("StopID3")};
    // The flags are worked out before the fallback below, so only each track's own numbered start
    // key decides them. Track 2 is on unless CanTr2 is "0".
    d.canTrack = {trackFlag(startId1, coded("CanTr1")), coded("CanTr2") != QLatin1String("0"),
                  trackFlag(startId3, coded("CanTr3"))};
    // Empty track 1 and 3 markers take track 2's. For example, StartID=";" with no StartID1 gives
    // track 1 the start ";".
    for (int t : {0, 2}) {
        if (d.startId[t].isEmpty())
            d.startId[t] = startId;
        if (d.stopId[t].isEmpty())
            d.stopId[t] = stopId;
    }
    d.ignore = coded("Ignore");
    // Checked after every key, Ignore included, so a failure in any of them rejects the
    // definition.
    if (coded.failed)
        return std::nullopt;
    return d;
}

IfcDefinition WithReaderMarkers(IfcDefinition d)
{
    // Runs on markers already filled in by the fallback, so a "null" StartID that was copied to
    // tracks 1 and 3 is cleared in all three.
    for (QString *marker : {&d.startId[0], &d.startId[1], &d.startId[2], &d.stopId[0], &d.stopId[2]})
        if (isUnusedMarker(*marker))
            marker->clear();
    return d;
}

QString DefinitionFolder(const QString &folderName)
{
    const QString folder = ResolvePathIgnoringCase(QDir(GetAppFolder()).filePath(folderName));
    // The trailing "/" lets callers append a file name directly.
    return folder.endsWith('/') ? folder : folder + '/';
}

QString FindIfcFile(const QString &folder, const QString &name)
{
    if (name.isEmpty() || folder.isEmpty())
        return {};
    const QString path = FindPathIgnoringCase(QDir(folder).filePath(name + QStringLiteral(".ifc")));
    // Only a regular file counts; a directory with the same name gives "".
    return QFileInfo(path).isFile() ? path : QString();
}

QStringList ListIfcNames(const QString &folder)
{
    // ListFiles fills the list that FoundFiles reads back, so these two calls must stay together.
    // Names are cut at the first ".", so "a.b.ifc" is listed as "a".
    ListFiles(folder, QStringLiteral("*.ifc"));
    QStringList names;
    for (const QString &file : std::as_const(FoundFiles()))
        names << file.section('.', 0, 0);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return CompareTextCollated(a, b) < 0; });
    return names;
}

LoadedIfc LoadIfcDefinition(const QString &folder, const QString &name)
{
    LoadedIfc loaded;
    const QString path = FindIfcFile(folder, name);
    if (path.isEmpty())
        return loaded;
    const auto lines = ReadAnsiLines(path);
    // A failed read and a failed parse both give Invalid; Missing means that no file was found.
    const auto definition = lines ? ParseIfcDefinition(name, *lines) : std::nullopt;
    if (!definition) {
        loaded.status = IfcLoad::Invalid;
        return loaded;
    }
    loaded.status = IfcLoad::Loaded;
    loaded.definition = *definition;
    // The raw lines are kept next to the parsed definition.
    loaded.lines = *lines;
    return loaded;
}

} // namespace vantix::devices

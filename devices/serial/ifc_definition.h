#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Interface definition files (".ifc"): Key=Value lines that describe a
// serial encoder or card reader, its port settings, command strings and the
// markers around its track data.
namespace vantix::devices {

enum class SerialParity { None, Even, Odd };
enum class SerialStopBits { One, OneAndHalf, Two };

struct SerialSettings
{
    qint32 baud = 9600;
    SerialParity parity = SerialParity::None;
    int dataBits = 8;
    SerialStopBits stopBits = SerialStopBits::One;
};

// A coded value: without "#" and "," the text itself; otherwise items
// separated by ",", "#n" standing for the byte n, any other item for its
// own text. Only the first item and the 255 characters after the first ","
// count. Nothing when a "#" item is not a number from 0 to 255.
std::optional<QString> DecodeIfcValue(const QString &value);

// The value of the first line whose name (before "=") equals key ignoring
// case; "" when there is none.
QString IfcKeyValue(const QStringList &lines, const QString &key);

SerialSettings IfcSerialSettings(const QStringList &lines);

struct IfcDefinition
{
    QString name; // the file name without ".ifc"
    QString type;
    SerialSettings serial;
    QString open, read, write, reset, eject;
    QString stx, etx, ok;
    std::array<QString, 3> writeId;
    QString writeStop;
    bool writeRaw = false;
    int pause = 0;
    bool printer = false;
    std::array<QString, 3> printerStart; // "Start1" to "Start3" as written
    QString printerStop;                 // "Stop" as written
    QString start, stop;
    // Per track 1 to 3; track 2 is "StartID"/"StopID", empty markers of
    // tracks 1 and 3 take those.
    std::array<QString, 3> startId, stopId;
    std::array<bool, 3> canTrack{false, true, false};
    QString ignore;

    bool isType(const char *name) const;
    bool isNamed(const char *definitionName) const;
    // The milliseconds of a "Timer:" stop (200 without a number); nothing
    // for any other stop.
    std::optional<int> timerInterval() const;
};

// Nothing when a coded value cannot be decoded.
std::optional<IfcDefinition> ParseIfcDefinition(const QString &name, const QStringList &lines);

// A marker whose value is "null" or "not used" counts as empty for the
// card reader: every track marker but track 2's stop.
IfcDefinition WithReaderMarkers(IfcDefinition definition);

// The folder of a kind of definition ("Encoder", "Reader") in the program
// folder, found ignoring case, ending with "/".
QString DefinitionFolder(const QString &folderName);
// The path of name + ".ifc" in folder, ignoring case; "" when none.
QString FindIfcFile(const QString &folder, const QString &name);
// Sorted definition names: every "*.ifc" file name up to its first ".".
QStringList ListIfcNames(const QString &folder);

enum class IfcLoad { Loaded, Missing, Invalid };
struct LoadedIfc
{
    IfcLoad status = IfcLoad::Missing;
    IfcDefinition definition;
    QStringList lines;
};
LoadedIfc LoadIfcDefinition(const QString &folder, const QString &name);

} // namespace vantix::devices

/*
 * Builds the texts of the photo and signature method lists and maps between a list entry, the
 * stored method number and its device name. CommonEntries gives both lists the same head, and
 * PhotoMethodEntries and SignatureMethodEntries append only the plug-ins each kind may use.
 * EntryOfMethod turns stored settings into the index to show, and ChoiceOfEntry turns the chosen
 * index back into what OK stores. Both rely on the same word prefixes and separator, so list
 * building and matching must stay in step. The split helpers hold the rule for offering a split
 * and the bounds of the miniature's line.
 */
#include "capture/settings/method_entries.h"

#include "capture/devices/capture_backends.h"
#include "capture/device_plugins/capture_plugins.h"
#include "foundation/language/language.h"

#include <algorithm>

namespace vantix::capture {
namespace {

// Sits between the kind word and the device name. EntryDeviceName splits at its first occurrence,
// so a device name that itself contains it keeps everything after the first one.
const QString kSeparator = QStringLiteral(" - ");
// The plug-in entries are compared exactly in MethodOfEntry, but case-insensitively in
// EntryOfMethod.
const QString kCanonCd = QStringLiteral("Plugin - Canon CD");
const QString kCanonPr = QStringLiteral("Plugin - Canon PR");
const QString kCanonEos = QStringLiteral("Plugin - Canon EOS");
const QString kPad = QStringLiteral("Plugin - ePad");

// Looked up on every call, so the prefix tests in MethodOfEntry use whatever TranslateText gives
// at that moment, which must equal the text the list was built with.
QString CameraWord()
{
    return TranslateText(QStringLiteral("DS"), QStringLiteral("DS"));
}

QString ScannerWord()
{
    return TranslateText(QStringLiteral("Twain"), QStringLiteral("Twain"));
}

QString FileWord()
{
    return TranslateText(QStringLiteral("File"), QStringLiteral("Fil"));
}

QString StandardWord()
{
    return TranslateText(QStringLiteral("Standard"), QStringLiteral("Standard"));
}

// Wrapped in braces, unlike the other words, so none of the prefix tests in MethodOfEntry matches
// it. CommonEntries always puts it first, at index 0.
QString NotUsedEntry()
{
    return QLatin1Char('{') + TranslateText(QStringLiteral("Not used"), QStringLiteral("Används ej")) +
           QLatin1Char('}');
}

// Order: not used, each camera, the standard scanner, each named scanner, file. The standard
// scanner is listed even when no scanner was found.
QStringList CommonEntries(const MethodSources &sources)
{
    QStringList entries{NotUsedEntry()};
    for (const QString &camera : sources.cameras)
        entries << CameraWord() + kSeparator + camera;
    entries << ScannerWord() + kSeparator + StandardWord();
    for (const QString &scanner : sources.scanners)
        entries << ScannerWord() + kSeparator + scanner;
    entries << FileWord();
    return entries;
}

// Linear search; the first match wins, so a duplicate device name resolves to the earlier entry.
// Returns -1 when nothing matches.
int IndexIgnoringCase(const QStringList &entries, const QString &entry)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].compare(entry, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

MethodSources CurrentMethodSources()
{
    MethodSources sources;
    // Without a backends object the lists hold no cameras or scanners, but still the standard
    // scanner and the file entry.
    if (CaptureBackends *backends = GetCaptureBackends()) {
        sources.cameras = backends->CameraNames();
        sources.scanners = backends->ScannerNames();
    }
    const CapturePluginState &plugins = CapturePlugins();
    sources.canonCd = plugins.CanonPluginFound;
    sources.canonPr = plugins.CanonPrPluginFound;
    sources.canonEos = plugins.CanonEosPluginFound;
    sources.pad = plugins.EPadPluginFound;
    return sources;
}

QStringList PhotoMethodEntries(const MethodSources &sources)
{
    QStringList entries = CommonEntries(sources);
    if (sources.canonCd)
        entries << kCanonCd;
    if (sources.canonPr)
        entries << kCanonPr;
    if (sources.canonEos)
        entries << kCanonEos;
    return entries;
}

QStringList SignatureMethodEntries(const MethodSources &sources)
{
    QStringList entries = CommonEntries(sources);
    if (sources.pad)
        entries << kPad;
    return entries;
}

// Index 0, or -1 from a combo with nothing selected, means not used whatever the text. The prefix
// tests run before the exact plug-in comparisons.
int MethodOfEntry(int index, const QString &entry)
{
    if (index <= 0)
        return MethodNotUsed;
    if (entry.startsWith(CameraWord()))
        return MethodCamera;
    if (entry.startsWith(ScannerWord()))
        return MethodScanner;
    if (entry.startsWith(FileWord()))
        return MethodFile;
    if (entry == kCanonPr)
        return MethodCanonPr;
    if (entry == kCanonEos)
        return MethodCanonEos;
    if (entry == kCanonCd)
        return MethodCanonCd;
    if (entry == kPad)
        return MethodSignaturePad;
    return MethodNotUsed;
}

// A standard-scanner entry gives empty. An entry without the separator, such as the file entry,
// also gives empty.
QString EntryDeviceName(const QString &entry)
{
    const qsizetype at = entry.indexOf(kSeparator);
    if (at < 0)
        return {};
    const QString name = entry.mid(at + kSeparator.size());
    return name == StandardWord() ? QString() : name;
}

// The stored number goes through EffectiveCaptureMethod before the switch. A camera with no stored
// name finds nothing. A scanner falls back to the standard scanner when its name is empty or no
// longer listed. Plug-ins match only for the kind allowed to use them. Anything unmatched ends at
// 0, the not-used entry, through the std::max at the end.
int EntryOfMethod(const QStringList &entries, int method, const QString &deviceName, bool signature)
{
    int index = -1;
    switch (EffectiveCaptureMethod(method)) {
    case MethodCamera:
        if (!deviceName.isEmpty())
            index = IndexIgnoringCase(entries, CameraWord() + kSeparator + deviceName);
        break;
    case MethodScanner:
        if (!deviceName.isEmpty())
            index = IndexIgnoringCase(entries, ScannerWord() + kSeparator + deviceName);
        if (index < 0)
            index = IndexIgnoringCase(entries, ScannerWord() + kSeparator + StandardWord());
        break;
    case MethodFile: index = IndexIgnoringCase(entries, FileWord()); break;
    case MethodCanonCd:
        if (!signature)
            index = IndexIgnoringCase(entries, kCanonCd);
        break;
    case MethodCanonPr:
        if (!signature)
            index = IndexIgnoringCase(entries, kCanonPr);
        break;
    case MethodCanonEos:
        if (!signature)
            index = IndexIgnoringCase(entries, kCanonEos);
        break;
    case MethodSignaturePad:
        if (signature)
            index = IndexIgnoringCase(entries, kPad);
        break;
    default: break;
    }
    return std::max(index, 0);
}

// A plug-in chosen for the wrong kind stores not used, mirroring the kind checks in EntryOfMethod.
// Only the file entry sets fileChosen, and only camera and scanner entries carry a device name.
MethodChoice ChoiceOfEntry(int index, const QString &entry, bool signature)
{
    MethodChoice choice;
    const int method = MethodOfEntry(index, entry);
    switch (method) {
    case MethodCamera:
    case MethodScanner:
        choice.method = method;
        choice.deviceName = EntryDeviceName(entry);
        break;
    case MethodFile:
        choice.method = method;
        choice.fileChosen = true;
        break;
    case MethodCanonCd:
    case MethodCanonPr:
    case MethodCanonEos: choice.method = signature ? MethodNotUsed : method; break;
    case MethodSignaturePad: choice.method = signature ? method : MethodNotUsed; break;
    default: break;
    }
    return choice;
}

// Equal indexes mean the same entry only because both lists share the head from CommonEntries up
// to the file entry. The prefix test limits the split to scanner entries, the standard one
// included.
bool SplitOffered(bool allowSplit, int photoIndex, int signatureIndex, const QString &photoEntry)
{
    return allowSplit && photoIndex == signatureIndex && photoEntry.startsWith(ScannerWord());
}

int SplitLineFromHandle(int handle)
{
    return std::clamp(handle, 4, 84) + 6;
}

// Example: position 75 gives the translated word followed by " (75/25)".
QString SplitLabelText(int position)
{
    return TranslateText(QStringLiteral("Split"), QStringLiteral("Dela")) +
           QStringLiteral(" (%1/%2)").arg(position).arg(100 - position);
}

} // namespace vantix::capture

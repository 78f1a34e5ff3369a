/*
 * Reads and rewrites single items of TAB-separated layout records, parses their numbers and pulls
 * lengths out of "[DB]" data-field references. GetLayoutValue, GetLayoutValueRaw and
 * SetLayoutValue find an item only where it starts a record or follows a TAB. A process-wide scale
 * percent, set directly or by ScopedLayoutScale, makes GetLayoutValue multiply the position, size
 * and font-size items. The path helpers turn stored "\"-separated paths into absolute ones against
 * the program folder and look up image files on disk ignoring case.
 */
#include "layout/records/layout_record.h"

#include "foundation/system/app_folders.h"

#include "foundation/numbers/number_format.h"
#include "foundation/text/property_string.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"

#include <QCoreApplication>
#include <QDir>

namespace vantix::layout {

namespace {

// Process-wide and unsynchronised; 0 or below means no scaling.
double g_scalePercent = 0.0;

bool isScaledKey(const QString &key)
{
    return key == "top" || key == "lft" || key == "wid" || key == "hei" || key == "fsz";
}

// Index of the value of the first item that starts with key, or -1. The
// first item has no TAB before it; every later one follows a TAB.
qsizetype findItemValue(const QString &key, const QString &text, Qt::CaseSensitivity cs)
{
    if (key.isEmpty())
        return -1;
    if (text.startsWith(key, cs))
        return key.size();
    const qsizetype at = text.indexOf(QString(kTab) + key, 0, cs);
    return at < 0 ? -1 : at + 1 + key.size();
}

QString valueAt(const QString &text, qsizetype start)
{
    const qsizetype end = text.indexOf(kTab, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

// The dot must come after the last separator of either kind: "logo\a.jpg" has an extension,
// "a.b\c" has none.
bool hasExtension(const QString &storedPath)
{
    const qsizetype dot = storedPath.lastIndexOf('.');
    const qsizetype sep = std::max(storedPath.lastIndexOf('\\'), storedPath.lastIndexOf('/'));
    return dot > sep && dot >= 0;
}

// Gives "" unless the case-insensitive match names a regular file, so a folder of the same name is
// never returned.
QString existingFile(const QString &storedPath)
{
    if (storedPath.isEmpty())
        return {};
    const QString found = FindPathIgnoringCase(StoredToNative(storedPath));
    if (found.isEmpty() || !QFileInfo(found).isFile())
        return {};
    return found;
}

} // namespace

double LayoutScalePercent()
{
    return g_scalePercent;
}

void SetLayoutScalePercent(double percent)
{
    g_scalePercent = percent;
}

// Saves the current scale before replacing it, so nested scopes unwind in reverse order.
ScopedLayoutScale::ScopedLayoutScale(double percent)
    : m_previous(g_scalePercent)
{
    g_scalePercent = percent;
}

ScopedLayoutScale::~ScopedLayoutScale()
{
    g_scalePercent = m_previous;
}

QString GetLayoutValue(const QString &key, const QString &record, bool *ok)
{
    if (ok)
        *ok = true;
    // A leading TAB is added so the first item can be matched like every later one.
    const QString text = record.startsWith(kTab) ? record : QString(kTab) + record;
    const qsizetype at = text.indexOf(QString(kTab) + key, 0, Qt::CaseSensitive);
    if (key.isEmpty() || at < 0)
        return {};
    // Keys are three characters; longer keys carry their own length.
    const QString value = valueAt(text, at + 1 + std::max<qsizetype>(3, key.size()));
    // Example at 200 percent: "lft12,50" gives 12.5, then 25, formatted by FloatToStr. Unscaled
    // keys, or a scale of 0, return the text as stored.
    if (g_scalePercent > 0 && isScaledKey(key)) {
        const auto number = ParseLayoutNumber(value);
        if (!number.ok) {
            if (ok)
                *ok = false;
            return value;
        }
        return FloatToStr(number.value * (g_scalePercent / 100.0));
    }
    return value;
}

// An empty value removes the item; a missing key is appended with a TAB behind it.
QString SetLayoutValue(const QString &key, const QString &value, const QString &record)
{
    if (key.isEmpty())
        return record;
    if (record.isEmpty())
        return value.isEmpty() ? QString() : key + value + kTab;
    QString text = record;
    // TABs are added at both ends so every item is TAB-bounded. They are dropped again afterwards,
    // so the record keeps its own ends.
    const bool addedLead = !text.startsWith(kTab);
    if (addedLead)
        text.prepend(kTab);
    const bool addedTrail = !text.endsWith(kTab);
    if (addedTrail)
        text.append(kTab);
    const qsizetype at = text.indexOf(QString(kTab) + key, 0, Qt::CaseSensitive);
    if (at < 0) {
        // Removing a key that is not there leaves the record untouched.
        if (value.isEmpty())
            return record;
        QString result = record;
        if (!result.endsWith(kTab))
            result += kTab;
        return result + key + value + kTab;
    }
    const qsizetype end = text.indexOf(kTab, at + 1); // always found: trailing TAB
    // Example: "lft1\ttop2" with top = 5 becomes "\tlft1\ttop2\t", at = 5 and end = 10. The result
    // is "\tlft1\t" + "top5\t", trimmed back to "lft1\ttop5".
    QString result = text.left(at + 1);
    if (!value.isEmpty())
        result += key + value + kTab;
    result += text.mid(end + 1);
    if (addedLead && result.startsWith(kTab))
        result.remove(0, 1);
    if (addedTrail && result.endsWith(kTab))
        result.chop(1);
    return result;
}

QString GetLayoutValueRaw(const QString &key, const QString &text)
{
    const qsizetype start = findItemValue(key, text, Qt::CaseSensitive);
    return start < 0 ? QString() : valueAt(text, start);
}

QString FindTabValueNoCase(const QString &name, const QString &text)
{
    if (name.isEmpty())
        return {};
    QString padded = text;
    if (!padded.endsWith(kTab))
        padded += kTab;
    if (!padded.startsWith(kTab))
        padded.prepend(kTab);
    // Searched in the text itself, never in a lower-cased copy whose length may differ.
    const qsizetype at = padded.indexOf(QString(kTab) + name, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    return valueAt(padded, at + 1 + name.size());
}

QString GetNameValue(const QString &name, const QString &text)
{
    if (name.isEmpty())
        return {};
    // A name without its "=" gets one, so "Width" and "Width=" find the same item.
    return FindTabValueNoCase(name.endsWith('=') ? name : name + '=', text);
}

Converted<double> ParseLayoutNumber(const QString &text)
{
    if (text.isEmpty())
        return {0.0, true};
    return ToDouble(text);
}

QString CopyRecordItem(const QString &key, const QString &source, const QString &target, bool keepEmpty)
{
    // The item is appended after whatever target holds, so callers build a record one item at a
    // time.
    const QString value = GetTaggedValueCS(key, source);
    if (!keepEmpty && value.isEmpty())
        return target;
    return target + key + value + kTab;
}

QString RecordType(const QString &record)
{
    return GetTaggedValueCS(QStringLiteral("typ"), record);
}

int GetFieldLengthSuffix(const QString &reference)
{
    const qsizetype at = reference.indexOf(kDataMarker);
    if (at < 0)
        return -1;
    // The marker is four characters, so the suffix starts right after it: "Name[DB]8" gives 8. A
    // missing or non-integer suffix gives -1.
    const QString suffix = reference.mid(at + 4);
    if (suffix.isEmpty() || !IsInteger(suffix))
        return -1;
    return ToInt32(suffix).valueOr(-1);
}

QString GetFieldSuffixText(const QString &reference)
{
    const qsizetype at = reference.indexOf(kDataMarker);
    return at < 0 ? QString() : reference.mid(at + 4);
}

QString CutFieldSuffix(const QString &reference)
{
    const qsizetype at = reference.indexOf(kDataMarker);
    // The reference is kept up to and including the marker; it comes back unchanged when there is
    // no marker or nothing follows it.
    if (at < 0 || at + 4 >= reference.size())
        return reference;
    return reference.left(at + 4);
}

int GetBracedFieldLength(const QString &reference)
{
    const qsizetype at = reference.indexOf(kDataMarker);
    if (at < 0)
        return -1;
    // Inside braces the suffix ends at the first "}": "Name[DB]8}" gives 8, while "Name[DB]}"
    // gives -1.
    QString suffix = reference.mid(at + 4);
    if (suffix == "}")
        return -1;
    const qsizetype brace = suffix.indexOf('}');
    if (brace >= 0)
        suffix.truncate(brace);
    if (suffix.isEmpty() || !IsInteger(suffix))
        return -1;
    return ToInt32(suffix).valueOr(-1);
}

QString StripDataMarkers(const QString &text)
{
    QString result = text;
    result.remove(kDataMarker, Qt::CaseInsensitive);
    return result;
}

bool SameTextNoCase(const QString &a, const QString &b)
{
    return SameTextCI(a, b);
}

QString GetTabField(int index, const QString &text)
{
    return GetItem(index, text);
}

int CountTabFields(const QString &text)
{
    return CountItems(text);
}

QString ReplaceAllText(const QString &oldText, const QString &newText, const QString &text)
{
    return ReplaceAll(oldText, newText, text);
}

int CountFieldsSeparatedBy(const QString &text, const QString &separator)
{
    // Each separator is turned into a TAB first, so the TAB counter does the counting.
    return CountTabFields(separator.isEmpty() ? text : ReplaceAll(separator, QString(kTab), text));
}

QString KeepDigits(const QString &text)
{
    QString result;
    // Only ASCII digits are kept.
    for (const QChar ch : text)
        if (ch >= '0' && ch <= '9')
            result += ch;
    return result;
}

QString GetProgramFolder()
{
    return GetAppFolder();
}

QString GetFileFolder(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    const qsizetype sep = std::max(fileName.lastIndexOf('/'), fileName.lastIndexOf('\\'));
    // The result keeps the trailing separator; a name without any separator has no folder and
    // gives "".
    return sep < 0 ? QString() : fileName.left(sep + 1);
}

QString ResolveProgramRelativePath(const QString &storedPath)
{
    QString folder = NativeToStored(GetProgramFolder());
    if (!folder.endsWith('\\'))
        folder += '\\';
    // Each "..\" drops one folder from the program folder. Example: folder "C:\prog\bin\" and
    // "..\img\a.jpg" give "C:\prog\img\a.jpg". Climbing above the top leaves the folder empty.
    if (storedPath.startsWith("..\\")) {
        QString rest = storedPath;
        while (rest.startsWith("..\\")) {
            rest.remove(0, 3);
            QString trimmed = folder;
            if (trimmed.endsWith('\\'))
                trimmed.chop(1);
            const qsizetype sep = trimmed.lastIndexOf('\\');
            folder = sep < 0 ? QString() : trimmed.left(sep + 1);
        }
        if (rest.startsWith('\\'))
            rest.remove(0, 1);
        return folder + rest;
    }
    // UNC paths ("\\server\...") are already absolute and stay as they are.
    if (storedPath.startsWith("\\\\"))
        return storedPath;
    if (storedPath.startsWith('\\'))
        return folder + storedPath.mid(1);
    if (storedPath.startsWith(".."))
        return folder + storedPath.mid(2);
    return storedPath;
}

bool FindImageFile(QString &path)
{
    if (path.isEmpty())
        return false;
    // The path as given is tried before any resolving.
    if (const QString found = existingFile(path); !found.isEmpty()) {
        path = found;
        return true;
    }
    const QString p = ResolveProgramRelativePath(path);
    QString folder = NativeToStored(GetProgramFolder());
    if (!folder.endsWith('\\'))
        folder += '\\';
    // Candidates are tried in this order, each with every extension, before the next candidate is
    // tried. The list holds just "" when the name already has an extension.
    const QStringList candidates{p, folder + "dblogo\\" + p, folder + "logo\\" + p, folder + p};
    const QStringList extensions =
        hasExtension(p) ? QStringList{QString()} : QStringList{".jpg", ".jpeg", ".bmp", ".wmf", ".emf"};
    for (const QString &candidate : candidates) {
        for (const QString &ext : extensions) {
            if (const QString found = existingFile(candidate + ext); !found.isEmpty()) {
                path = found;
                return true;
            }
        }
    }
    return false;
}

bool LocateImageFile(QString &path)
{
    // Unlike FindImageFile, a failed lookup leaves path empty rather than unchanged.
    if (FindImageFile(path))
        return true;
    path.clear();
    return false;
}

void TraceLog(const QString &) {}

} // namespace vantix::layout

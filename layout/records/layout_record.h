#pragma once

#include "foundation/numbers/conversion.h"

#include <QString>

// Layout records: one object per line, TAB-separated items, each a key
// directly followed by its value ("lft12,50"). The print engine, the editor
// and the reports read and change layouts only through these functions.
namespace vantix::layout {

// Scale in percent applied to top, lft, wid, hei and fsz while above 0.
double LayoutScalePercent();
void SetLayoutScalePercent(double percent);

// Sets the scale for the life of the object and restores the old one.
class ScopedLayoutScale
{
public:
    explicit ScopedLayoutScale(double percent);
    ~ScopedLayoutScale();
    ScopedLayoutScale(const ScopedLayoutScale &) = delete;
    ScopedLayoutScale &operator=(const ScopedLayoutScale &) = delete;

private:
    double m_previous;
};

// The key's value (three-letter keys, case-sensitive, anchored at an item
// start); scaled for the five scaled keys. *ok turns false when a scaled
// value is not a number: the unscaled text then comes back.
QString GetLayoutValue(const QString &key, const QString &record, bool *ok = nullptr);
QString SetLayoutValue(const QString &key, const QString &value, const QString &record);
// Never scaled; anchored at an item start like GetLayoutValue.
QString GetLayoutValueRaw(const QString &key, const QString &text);
QString FindTabValueNoCase(const QString &name, const QString &text);
QString GetNameValue(const QString &name, const QString &text);
// Either decimal separator; an empty text is 0. Not a number: ok false.
Converted<double> ParseLayoutNumber(const QString &text);
QString CopyRecordItem(const QString &key, const QString &source, const QString &target, bool keepEmpty);

// The record's typ value ("" when none).
QString RecordType(const QString &record);

// Data-field references ("Name[DB]8").
inline const QString kDataMarker = QStringLiteral("[DB]");
int GetFieldLengthSuffix(const QString &reference);
QString GetFieldSuffixText(const QString &reference);
QString CutFieldSuffix(const QString &reference);
int GetBracedFieldLength(const QString &reference);
QString StripDataMarkers(const QString &text);

// The print engine's text routines.
bool SameTextNoCase(const QString &a, const QString &b);
QString GetTabField(int index, const QString &text);
int CountTabFields(const QString &text);
QString ReplaceAllText(const QString &oldText, const QString &newText, const QString &text);
int CountFieldsSeparatedBy(const QString &text, const QString &separator);
QString KeepDigits(const QString &text);

// Paths. The program folder defaults to the application's folder; tests and
// installations without a writable program folder set it.
QString GetProgramFolder(); // native path with a trailing "/"
QString GetFileFolder(const QString &fileName);
// A stored path ("..\img\a.jpg", "\logo\x.jpg") made absolute against the
// program folder; returned in stored form ("\" separators).
QString ResolveProgramRelativePath(const QString &storedPath);
// Looks the image up in its own place, then "dblogo", "logo" and the
// program folder, trying the picture extensions when it has none. Names
// are matched ignoring case. On success path holds the native file path.
bool FindImageFile(QString &path);
bool LocateImageFile(QString &path);

// Does nothing; kept as the print run's end hook.
void TraceLog(const QString &text);

} // namespace vantix::layout

/*
 * Answers questions about layout files by reading their text lines: the first line is the header
 * and the rest are object records read by type and key. Picture queries scan "pho" records on the
 * front and, through the header's "bak" name, on a back-side file in the same folder. The image
 * check reports the first problem found as a numbered code. When given no file, some queries read
 * the engine's cached front and back lines. Others build encode summaries and field lists or
 * locate chip layouts.
 */
#include "printing/layouts/layout_queries.h"

#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"
#include "layout/records/layout_record.h"
#include "layout/files/packed_layout_file.h"
#include "printing/card_view/layout_view_values.h"
#include "printing/engine/print_engine.h"
#include "printing/engine/text_values.h"

#include <QFileInfo>

namespace vantix::printing {
namespace {

using layout::GetLayoutValue;

QString QueryValue(const char *key, const QString &record)
{
    return GetLayoutValue(QString::fromLatin1(key), record);
}

// The lines are cleared first, so a failed read never leaves an earlier file's lines. An empty
// name or a missing file returns false without loading.
bool ReadText(const QString &file, QStringList &lines)
{
    lines.clear();
    return !file.isEmpty() && QFileInfo(file).isFile() && layout::LoadLayoutText(file, lines);
}

// Signatures are kind "41"; photos are an empty kind or "43". The result ends with a tab, for
// example wid 25 and hei 32 give "25\t32\t".
QString FirstPictureSize(const QStringList &lines, bool signature)
{
    for (const QString &line : lines) {
        if (!SameTextCI(layout::RecordType(line), QStringLiteral("pho")))
            continue;
        const QString kind = QueryValue("knd", line);
        const bool match =
            signature ? kind == QLatin1String("41") : (kind.isEmpty() || kind == QLatin1String("43"));
        if (match)
            return QueryValue("wid", line) + '\t' + QueryValue("hei", line) + '\t';
    }
    return {};
}

QString PictureSize(const QString &layoutFile, bool signature)
{
    // The guard covers both the front and back reads, so sizes come back at scale 0.
    layout::ScopedLayoutScale unscaled(0);
    QStringList lines;
    if (!ReadText(layoutFile, lines) || lines.isEmpty())
        return {};
    QString size = FirstPictureSize(lines, signature);
    if (!size.isEmpty())
        return size;
    // When the front has no matching picture, the back named in the front header is searched.
    const QString back = BackSideFileOf(layoutFile, lines.first());
    QStringList backLines;
    if (!back.isEmpty() && ReadText(back, backLines))
        size = FirstPictureSize(backLines, signature);
    return size;
}

// With no picture the width is 30.0; otherwise the first item is parsed, for example "25\t32\t"
// gives 25.
double WidthOf(const QString &size)
{
    if (size.isEmpty())
        return 30.0;
    return layout::ParseLayoutNumber(GetItem(0, size)).value;
}

// When both images are present nothing can be missing. Otherwise the first pho record that needs a
// missing image decides the code. Kinds "", "43" and "34" need a photo, and the photo is checked
// before the signature.
int CheckLines(const QStringList &lines, bool hasPhoto, bool hasSignature, int photoCode, int signatureCode)
{
    if (hasPhoto && hasSignature)
        return LayoutPrintable;
    for (const QString &line : lines) {
        if (layout::RecordType(line) != QLatin1String("pho"))
            continue;
        const QString kind = QueryValue("knd", line);
        if (!hasPhoto && (kind.isEmpty() || kind == QLatin1String("43") || kind == QLatin1String("34")))
            return photoCode;
        if (!hasSignature && kind == QLatin1String("41"))
            return signatureCode;
    }
    return LayoutPrintable;
}

// Names are stored tab-delimited with a leading tab, so searching for tab+name+tab matches whole
// names only. For example, "\tA\t" plus B gives "\tA\tB\t". Empty names and duplicates are
// skipped.
QString AddName(const QString &names, const QString &name)
{
    if (name.isEmpty() || ContainsText(QChar('\t') + name + QChar('\t'), names))
        return names;
    return names + name + QChar('\t');
}

} // namespace

// The back file is the bak value plus ".kvc", placed in the front file's folder and found by a
// case-ignoring search.
QString BackSideFileOf(const QString &layoutFile, const QString &header)
{
    const QString back = QueryValue("bak", header);
    if (back.isEmpty())
        return {};
    return FindPathIgnoringCase(layout::GetFileFolder(layoutFile) + back + QStringLiteral(".kvc"));
}

bool LayoutLinesHavePhoto(const QStringList &lines)
{
    for (const QString &line : lines)
        if (SameTextCI(layout::RecordType(line), QStringLiteral("pho")))
            return true;
    return false;
}

// Any pho record counts, whatever its kind, on the front or the back.
bool LayoutHasPhoto(const QString &layoutFile)
{
    QStringList lines;
    if (!ReadText(layoutFile, lines))
        return false;
    if (LayoutLinesHavePhoto(lines))
        return true;
    // An empty file has no header that could name a back side.
    if (lines.isEmpty())
        return false;
    const QString back = BackSideFileOf(layoutFile, lines.first());
    QStringList backLines;
    return !back.isEmpty() && ReadText(back, backLines) && LayoutLinesHavePhoto(backLines);
}

QString GetLayoutPhotoSize(const QString &layoutFile)
{
    return PictureSize(layoutFile, false);
}

QString GetLayoutSignatureSize(const QString &layoutFile)
{
    return PictureSize(layoutFile, true);
}

double GetLayoutPhotoWidth(const QString &layoutFile)
{
    return WidthOf(GetLayoutPhotoSize(layoutFile));
}

double GetLayoutSignatureWidth(const QString &layoutFile)
{
    return WidthOf(GetLayoutSignatureSize(layoutFile));
}

// Checks run in this order: file, readability, front images, back presence, back readability, back
// images. An empty front counts as unreadable, but an empty back passes.
int CheckLayoutImages(const QString &layoutFile, bool hasPhoto, bool hasSignature, bool checkBack)
{
    if (layoutFile.isEmpty() || !QFileInfo(layoutFile).isFile())
        return LayoutFileMissing;
    QStringList lines;
    if (!layout::LoadLayoutText(layoutFile, lines) || lines.isEmpty())
        return LayoutUnreadable;
    if (const int code = CheckLines(lines, hasPhoto, hasSignature, FrontPhotoMissing, FrontSignatureMissing))
        return code;
    // When no back is wanted, or the header names none, the back file is never opened.
    if (!checkBack || QueryValue("bak", lines.first()).isEmpty())
        return LayoutPrintable;
    const QString back = BackSideFileOf(layoutFile, lines.first());
    // An empty back path also fails isFile and is reported as a missing file.
    if (!QFileInfo(back).isFile())
        return BackFileMissing;
    QStringList backLines;
    if (!layout::LoadLayoutText(back, backLines))
        return BackUnreadable;
    return CheckLines(backLines, hasPhoto, hasSignature, BackPhotoMissing, BackSignatureMissing);
}

// Takes the three tracks from the cached front header and joins them with tabs. Empty tracks still
// leave their place, so only mt2 = X gives "\tX\t". Non-empty tracks go through special-text
// expansion against the view values.
QString GetLayoutMagTracks()
{
    const QStringList &front = Engine().frontLines;
    if (front.isEmpty())
        return {};
    const QString &header = front.first();
    QStringList tracks;
    for (const char *key : {"mt1", "mt2", "mt3"}) {
        const QString track = QueryValue(key, header);
        tracks << (track.isEmpty() ? track : ExpandScreenSpecialText(track));
    }
    return tracks.join('\t');
}

// Builds up to three items: ChipData with the chip name, MagData=1 when any track is set, and
// PrintData=1 when any record after the header prints.
QString GetEncodeSummary(const QStringList &lines)
{
    if (lines.isEmpty())
        return {};
    const QString &header = lines.first();
    QString summary;
    const QString chip = QueryValue("che", header);
    if (!chip.isEmpty())
        summary = layout::SetLayoutValue(QStringLiteral("ChipData="), chip, summary);
    if (!(QueryValue("mt1", header) + QueryValue("mt2", header) + QueryValue("mt3", header)).isEmpty())
        summary = layout::SetLayoutValue(QStringLiteral("MagData="), QStringLiteral("1"), summary);
    for (int i = 1; i < lines.size(); ++i) {
        // A record with no prn key gives "", which is not "0", so it counts as printing.
        if (QueryValue("prn", lines[i]) != QLatin1String("0")) {
            summary = layout::SetLayoutValue(QStringLiteral("PrintData="), QStringLiteral("1"), summary);
            break;
        }
    }
    return summary;
}

QString GetLayoutFileEncodeSummary(const QString &layoutFile)
{
    QStringList lines;
    if (!ReadText(layoutFile, lines))
        return {};
    return GetEncodeSummary(lines);
}

// Returns the first lob record, or "" when there is none.
QString FindListObjectLine(const QStringList &lines)
{
    for (const QString &line : lines)
        if (layout::RecordType(line) == QLatin1String("lob"))
            return line;
    return {};
}

QString GetListObjectWidth(const QString &listLayoutFile)
{
    QStringList lines;
    if (!ReadText(listLayoutFile, lines))
        return {};
    const QString line = FindListObjectLine(lines);
    return line.isEmpty() ? QString() : layout::FindTabValueNoCase(QStringLiteral("wid"), line);
}

// With no file name, the cached front header is used when there is one; otherwise the read of the
// empty name fails and "" comes back.
QString GetLayoutHeaderLine(const QString &layoutFile)
{
    if (layoutFile.isEmpty() && !Engine().frontLines.isEmpty())
        return Engine().frontLines.first();
    QStringList lines;
    if (!ReadText(layoutFile, lines) || lines.isEmpty())
        return {};
    return lines.first();
}

// A path containing a dot is taken as a file and cut after its last separator; a path without one
// is taken as the folder itself. The separator added is "\\" only when the path has backslashes
// and no slashes. For example, "C:\\a\\card.kvc" gives "C:\\a\\" with withBackslash and "C:\\a"
// without it.
QString GetLayoutFolderOf(const QString &path, bool withBackslash)
{
    if (path.isEmpty())
        return {};
    QString folder = path;
    if (path.contains('.')) {
        const qsizetype slash = qMax(path.lastIndexOf('\\'), path.lastIndexOf('/'));
        folder = slash < 0 ? QString() : path.left(slash + 1);
    }
    const QChar separator = path.contains('\\') && !path.contains('/') ? QChar('\\') : QChar('/');
    const bool ends = folder.endsWith('\\') || folder.endsWith('/');
    if (withBackslash && !ends)
        folder += separator;
    if (!withBackslash && ends)
        folder.chop(1);
    return folder;
}

// Returns either the chip layout path or a message starting with "Error:", so callers tell the two
// apart by that prefix. The folder and header come from the given file, or from the engine's
// layout file and cached front when no file is given.
QString FindChipLayoutFile(const QString &layoutFile)
{
    const QString folder =
        GetLayoutFolderOf(layoutFile.isEmpty() ? Engine().layoutFileName : layoutFile, true);
    const QString header = GetLayoutHeaderLine(layoutFile);
    if (header.isEmpty())
        return QStringLiteral("Error: Failed to find layout %1.").arg(layoutFile);
    const QString chip = QueryValue("che", header);
    if (chip.isEmpty())
        return QStringLiteral("Error: This layout does not contain any chiplayout.");
    QString path = folder + chip;
    // A chip name without a suffix tries ".kvx" before ".xml". If neither exists, the bare name is
    // kept and fails the check below.
    if (QFileInfo(path).suffix().isEmpty()) {
        if (QFileInfo::exists(FindPathIgnoringCase(path + QStringLiteral(".kvx"))))
            path += QStringLiteral(".kvx");
        else if (QFileInfo::exists(FindPathIgnoringCase(path + QStringLiteral(".xml"))))
            path += QStringLiteral(".xml");
    }
    const QString found = FindPathIgnoringCase(path);
    if (!QFileInfo::exists(found))
        return QStringLiteral("Error: Failed to find chiplayout %1.").arg(path);
    return found;
}

// csz records contribute their mt2 value, and ftx and dtx records their dat value. A special text
// adds the quoted name of each kd element; any other value counts only when it contains the data
// marker, which is then removed.
void CollectLayoutFieldNames(QString &names, const QStringList &lines)
{
    for (const QString &line : lines) {
        const QString type = layout::RecordType(line);
        QString candidate;
        if (type == QLatin1String("csz"))
            candidate = QueryValue("mt2", line);
        else if (type == QLatin1String("ftx") || type == QLatin1String("dtx"))
            candidate = QueryValue("dat", line);
        else
            continue;
        if (IsSpecialValue(candidate)) {
            for (const QString &token : candidate.mid(kSpecialPrefix.size()).split('!')) {
                if (!token.startsWith(QLatin1String("kd"), Qt::CaseInsensitive))
                    continue;
                const QString name =
                    RemoveDbMarkers(TextBetween(QStringLiteral("\""), QStringLiteral("\""), token));
                names = AddName(names, name);
            }
        } else if (candidate.contains(layout::kDataMarker)) {
            names = AddName(names, QString(candidate).remove(layout::kDataMarker));
        }
    }
}

QString GetLayoutFieldsUsed(const QStringList &lines)
{
    // The leading tab lets AddName's whole-name match work for the first name too; it is cut off
    // before returning. For example, fields A and B give "A\tB\t".
    QString names = QStringLiteral("\t");
    CollectLayoutFieldNames(names, lines);
    return names.mid(1);
}

QString GetLayoutFieldsUsed()
{
    QString names = QStringLiteral("\t");
    // Front and back share one list, so a field used on both sides appears once.
    CollectLayoutFieldNames(names, Engine().frontLines);
    CollectLayoutFieldNames(names, Engine().backLines);
    return names.mid(1);
}

// Static string returned by reference, so callers assign to it directly.
QString &DisplayedLayout()
{
    static QString name;
    return name;
}

QString &LayoutDirectory()
{
    static QString folder;
    return folder;
}

} // namespace vantix::printing

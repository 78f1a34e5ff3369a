/*
 * Holds "shown=stored" lines and converts field references both ways. LoadFieldNameMap reads a
 * table file's lines. For the standard table with customer fields set, BuildFieldNameMap puts one
 * line per customer field, pointing to a numbered placeholder, ahead of the table's lines.
 * Conversions match names case-insensitively and keep the reference's suffix after "[DB]". The
 * list versions convert each TAB item's name part; sorting and the combo use shown parts.
 */
#include "layout/fields/field_name_map.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/text/property_string.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_case.h"
#include "layout/records/layout_record.h"
#include "layout/files/packed_layout_file.h"
#include "layout/files/plain_layout_file.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace vantix::layout {

namespace {

const QString kFaltPrefix = QString::fromUtf8("Fält ");
const QString kFieldPrefix = QStringLiteral("Field");

struct SplitRef
{
    QString name;
    QString suffix;
    bool marker = false;
};

// Splits at the first kDataMarker in any case. The suffix is what follows the four characters
// starting there.
SplitRef splitReference(const QString &reference)
{
    const qsizetype at = reference.indexOf(kDataMarker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {reference, QString(), false};
    return {reference.left(at), reference.mid(at + 4), true};
}

QString shownPart(const QString &line)
{
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? line : line.left(eq);
}

} // namespace

bool FieldNameMap::LoadFieldNameMap(const QString &tableFile)
{
    // A caller-supplied map is kept; nothing is read.
    if (givenByCaller)
        return true;
    QByteArray bytes;
    if (!ReadWholeFile(tableFile, bytes))
        return false;
    m_lines = SplitLayoutText(bytes);
    // Applies only when customer fields exist and the file is named tessalyn.tab in any case. The
    // empty layout file makes the prefix "Fält ".
    if (!customerFields.isEmpty() &&
        QFileInfo(tableFile).fileName().compare(u"tessalyn.tab", Qt::CaseInsensitive) == 0)
        BuildFieldNameMap(QString());
    return true;
}

QString DetectPlaceholderPrefix(const QStringList &records)
{
    static const QRegularExpression field(QStringLiteral("field[1-9]\\[db\\]"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Each record is checked for "Fält " with digits 1 to 9 before "Field", so a record holding
    // both gives "Fält ".
    for (const QString &record : records) {
        const QString dat = GetTaggedValueCS(QStringLiteral("dat"), record);
        for (int n = 1; n <= 9; ++n)
            if (dat.contains(kFaltPrefix + QString::number(n) + "[DB]", Qt::CaseInsensitive))
                return kFaltPrefix;
        if (field.match(dat).hasMatch())
            return kFieldPrefix;
    }
    return kFaltPrefix;
}

void FieldNameMap::BuildFieldNameMap(const QString &layoutFile)
{
    QString prefix = kFaltPrefix;
    QStringList records;
    if (!layoutFile.isEmpty() && LoadLayoutText(layoutFile, records))
        prefix = DetectPlaceholderPrefix(records);
    QStringList result;
    const QStringList items = SplitItems(customerFields);
    // Numbers follow item positions, empty items included: "Name", "" and "City" give Name=Fält 1
    // and City=Fält 3.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!items[i].isEmpty())
            result.append(items[i] + '=' + prefix + QString::number(i + 1));
    for (const QString &line : m_lines) {
        // Drops six-character lines starting with the prefix, such as "Fält 1" or "Field1", so
        // single-digit placeholders are not listed twice.
        if (line.size() == 6 && line.left(5).compare(prefix, Qt::CaseInsensitive) == 0)
            continue;
        result.append(line);
    }
    m_lines = result;
}

QString FieldNameMap::DisplayToStoredFieldName(const QString &reference) const
{
    SplitRef ref = splitReference(reference);
    // The first line whose shown part matches with a non-empty stored part wins. Lines without '='
    // never match, and unmatched names are kept.
    for (const QString &line : m_lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || line.left(eq).compare(ref.name, Qt::CaseInsensitive) != 0)
            continue;
        const QString stored = line.mid(eq + 1);
        if (!stored.isEmpty()) {
            ref.name = stored;
            break;
        }
    }
    // The marker is written back as "[DB]" whatever its original case.
    return ref.marker ? ref.name + "[DB]" + ref.suffix : ref.name;
}

QString FieldNameMap::StoredToDisplayFieldName(const QString &reference) const
{
    const SplitRef ref = splitReference(reference);
    // The whole stored part must match: "Fält 1" is not "Fält 10".
    const QString wanted = UpperLocale(ref.name);
    for (const QString &line : m_lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq >= 0 && UpperLocale(line.mid(eq + 1)) == wanted)
            return line.left(eq) + "[DB]" + ref.suffix;
    }
    // Unmatched names still get "[DB]", even without a marker.
    return ref.name + "[DB]" + ref.suffix;
}

namespace {

template <typename Convert> QString convertList(const QString &list, Convert convert)
{
    QStringList items = SplitItems(list);
    for (QString &item : items) {
        const qsizetype eq = item.indexOf('=');
        // For "name=rest", only the name is converted and "=rest" is kept. Items are joined by TAB
        // with no trailing TAB.
        item = eq < 0 ? convert(item) : convert(item.left(eq)) + item.mid(eq);
    }
    return items.join('\t');
}

} // namespace

QString FieldNameMap::DisplayToStoredFieldList(const QString &list) const
{
    return convertList(list, [this](const QString &r) { return DisplayToStoredFieldName(r); });
}

QString FieldNameMap::StoredToDisplayFieldList(const QString &list) const
{
    return convertList(list, [this](const QString &r) { return StoredToDisplayFieldName(r); });
}

QString FieldNameMap::GetFieldNameList() const
{
    QString list;
    for (const QString &line : m_lines)
        list += shownPart(line) + "[DB]\t";
    return list;
}

QStringList FieldNameMap::SortedFieldNames() const
{
    QStringList names;
    for (const QString &line : m_lines)
        names.append(shownPart(line) + "[DB]");
    // Ordered by collation rather than by character code.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return CompareTextCollated(a, b) < 0; });
    return names;
}

void FillFieldNameCombo(QComboBox *combo, const FieldNameMap &map)
{
    // A null combo is ignored.
    if (!combo)
        return;
    combo->clear();
    combo->addItems(map.SortedFieldNames());
}

QString FindTableFile(const QString &tableName)
{
    const QString folder = GetProgramFolder();
    // Candidates are tried in order, each found case-insensitively; the first one that is a file
    // wins.
    const QStringList candidates = tableName.isEmpty()
                                       ? QStringList{folder + "Sys/TessalyN.tab"}
                                       : QStringList{folder + StoredToNative(tableName) + ".tab",
                                                     folder + "Sys/" + StoredToNative(tableName) + ".tab"};
    for (const QString &candidate : candidates) {
        const QString found = FindPathIgnoringCase(candidate);
        if (!found.isEmpty() && QFileInfo(found).isFile())
            return found;
    }
    return {};
}

QString GetCustomerPrefix(const QString &fileName)
{
    const QString name = QFileInfo(StoredToNative(fileName)).fileName();
    // "abc-card.lay" gives "abc".
    const qsizetype dash = name.indexOf('-');
    return dash < 0 ? QString() : name.left(dash);
}

} // namespace vantix::layout

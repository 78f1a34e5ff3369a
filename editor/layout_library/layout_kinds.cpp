/*
 * Maps layout file extensions to their kind, Swedish name and icon through one table, and turns
 * the callers' field list into the editor's name map. A kind's number is its row in kKinds, so the
 * table's order must match the LayoutFileKind values.
 */
#include "editor/layout_library/layout_kinds.h"

#include "foundation/text/property_string.h"

#include <iterator>

namespace vantix::editor {

namespace {

struct KindEntry
{
    const char *extension;
    const char *name;
    const char *icon;
};

constexpr KindEntry kKinds[] = {
    {"kvb", "Framsida", "layouts/front"}, {"kvc", "Baksida", "layouts/back"},
    {"kvm", "Mall", "layouts/mould"},     {"kvl", "Lista", "layouts/list"},
    {"kve", "Etikett", "layouts/label"},
};

} // namespace

LayoutFileKind GetLayoutKindIndex(const QString &fileNameOrExtension)
{
    QString extension = fileNameOrExtension;
    // Only the text after the last dot counts, so "a.b.KVB", ".kvb" and "kvb" all give
    // FrontLayoutKind. A name without a dot is compared whole.
    if (const qsizetype dot = extension.lastIndexOf('.'); dot >= 0)
        extension = extension.mid(dot + 1);
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        if (extension.compare(QLatin1String(kKinds[i].extension), Qt::CaseInsensitive) == 0)
            return LayoutFileKind(i);
    return OtherLayoutKind;
}

QString GetLayoutKindName(const QString &fileNameOrExtension)
{
    const LayoutFileKind kind = GetLayoutKindIndex(fileNameOrExtension);
    return kind == OtherLayoutKind ? QString() : QString::fromUtf8(kKinds[kind].name);
}

QString LayoutKindIconName(LayoutFileKind kind)
{
    // OtherLayoutKind (255) lies past the table's end, so the range check turns it into an empty
    // name.
    return kind < std::size(kKinds) ? QString::fromLatin1(kKinds[kind].icon) : QString();
}

QStringList FieldListToNameMap(const QString &fieldList)
{
    QString swapped;
    for (const QString &item : SplitItems(fieldList)) {
        const QString field = GetItemName(item);
        if (field.isEmpty())
            continue;
        // A bare name, or one with an empty shown name, stands for itself.
        const QString value = item.mid(field.size() + 1);
        // The shown name is the key, so a later item with the same shown name replaces the earlier
        // field. Example: "Klass=Grupp" becomes the line "Grupp=Klass".
        swapped = SetPropValue(value.isEmpty() ? field : value, field, swapped);
    }
    return SplitItems(swapped);
}

} // namespace vantix::editor

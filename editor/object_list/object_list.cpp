/*
 * Rules for the object list: which filter index lets which element kinds through, the picture
 * index of each kind, the caption of each row, and the index used to restore scrolling after a
 * rebuild.
 */
#include "editor/object_list/object_list.h"

#include "editor/property_panel/property_panel_values.h"
#include "layout/elements/element_controls.h"
#include "layout/layout_units.h"

namespace vantix::editor {

using namespace vantix::layout;

QStringList ObjectListFilterTools()
{
    // Combo items 1 to 7 follow this order, with item 0 being "show all", so the filter index
    // passed to ObjectListFilterPasses matches these positions.
    return {QStringLiteral("tbFixedText"), QStringLiteral("toDataField"), QStringLiteral("tbBarCodeM"),
            QStringLiteral("btShape"),     QStringLiteral("tbFixedImage"), QStringLiteral("toPhoto"),
            QStringLiteral("toCard")};
}

bool ObjectListFilterPasses(int filter, int kind)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        return kind == KindFixedText || kind == KindDataText || kind == KindText;
    case 2:
        return kind == KindDataField;
    case 3:
        return kind == KindBarcode;
    case 4:
        return kind == KindShape;
    case 5:
        return kind == KindFixedImage;
    case 6:
        return kind == KindDynamicImage;
    case 7:
        return kind == KindCardObject;
    default:
        // Any index outside 0 to 7 hides every object.
        return false;
    }
}

int ObjectListPicture(int kind)
{
    switch (kind) {
    case KindFixedText:
    case KindDataText:
    case KindText:
        return 0;
    case KindBarcode:
        return 2;
    case KindShape:
        return 3;
    case KindFixedImage:
        return 4;
    case KindDynamicImage:
        return 5;
    case KindCardObject:
        return 6;
    case KindDataField:
        return 8;
    default:
        // Kinds not listed get -1, which gives no icon.
        return -1;
    }
}

QString ObjectListCaption(const QWidget *control, double zoom)
{
    const LayoutElement *element = AsElement(control);
    // A control that is not a layout element gets an empty caption.
    if (!element)
        return {};
    ObjectDescriptionInput in = ElementDescriptionInput(control, zoom);
    // The size as the property panel shows it, not as recomputed from the
    // stored millimetres ("11", not "11,01").
    in.fontSize = ShownObjectFontSize(control);
    QString caption = DescribeLayoutObject(in);
    if (element->kind() != KindFixedImage)
        caption += QStringLiteral(" (") + GetObjectText(in) + u')';
    return caption;
}

int LastVisibleRowIndex(int rowCount, int topRow, int visibleRows)
{
    // For example, 30 rows with the top row at 10 and 12 rows visible gives 21. With 8 rows and 12
    // visible it gives -1, because everything already fits.
    return rowCount > visibleRows ? topRow + visibleRows - 1 : -1;
}

} // namespace vantix::editor

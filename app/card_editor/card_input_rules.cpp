/*
 * Holds the card editor's input rules that need no window: when type-ahead completes, which permit
 * fields are listed, and the cell widths of the permit and client grids together with the window
 * widths built from them.
 */
#include "app/card_editor/card_input_rules.h"

#include "database/fields/field_rules.h"
#include "foundation/text/property_string.h"

namespace vantix::app {

bool ShouldTypeAhead(bool autoComplete, CardEditMode mode, bool afterDeleteKey, int inputType)
{
    return autoComplete && mode == CardEditMode::New && !afterDeleteKey && inputType == database::InputNormal;
}

QString CompleteTypedText(const QString &typed, const QString &match)
{
    // The typed characters keep the user's case. Typed "sto" and match "Stockholm" give
    // "stockholm".
    return typed + match.mid(typed.size());
}

QStringList EditorPermitFields(const QStringList &permitFields, bool fieldsOnly, const QString &layoutFields)
{
    if (!fieldsOnly || layoutFields.isEmpty())
        return permitFields;
    const QStringList used = SplitItems(layoutFields);
    QStringList kept;
    // The match ignores case, and the permit list's order is kept, not the layout's order.
    for (const QString &field : permitFields)
        if (used.contains(field, Qt::CaseInsensitive))
            kept << field;
    return kept;
}

int PermitCellWidth(int boxWidth, int columns)
{
    // With a box 424 wide and 4 columns, (424 - 24) / 4 = 100, minus 3 gives 97. A column count of
    // 0 is treated as 1.
    const int width = (boxWidth - 24) / std::max(columns, 1);
    return width - (columns == 4 ? 3 : (columns == 2 || columns == 3) ? 2 : 0);
}

int ClientCellWidth(int panelWidth, int columns)
{
    const int width = (panelWidth - 8) / std::max(columns, 1);
    return width - (columns == 4 ? 4 : (columns == 2 || columns == 3) ? 2 : 0);
}

CardEditorWidths FittingCardEditorWidths(const CardEditorWidths &stored, int addressLabelWidth, int valueWidth)
{
    const int value = valueWidth;
    CardEditorWidths fitted;
    // The address rows: label, gaps and frame (AlignAddressColumns), then the value.
    fitted.address = addressLabelWidth > 0 ? std::max(stored.address, addressLabelWidth + 32 + value) : stored.address;
    // One client column (ClientCellWidth of one column, its left offset) and
    // the margins of the half and of the splitter.
    const int clientColumn = value + 40;
    fitted.input = std::max(stored.input, (addressLabelWidth > 0 ? fitted.address : 0) + clientColumn);
    fitted.window = std::max(stored.window, fitted.input + kCardSideWidth);
    return fitted;
}

} // namespace vantix::app

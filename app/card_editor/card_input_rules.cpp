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
    return typed + match.mid(typed.size());
}

QStringList EditorPermitFields(const QStringList &permitFields, bool fieldsOnly, const QString &layoutFields)
{
    if (!fieldsOnly || layoutFields.isEmpty())
        return permitFields;
    const QStringList used = SplitItems(layoutFields);
    QStringList kept;
    for (const QString &field : permitFields)
        if (used.contains(field, Qt::CaseInsensitive))
            kept << field;
    return kept;
}

int PermitCellWidth(int boxWidth, int columns)
{
    const int width = (boxWidth - 24) / std::max(columns, 1);
    return width - (columns == 4 ? 3 : (columns == 2 || columns == 3) ? 2 : 0);
}

int ClientCellWidth(int panelWidth, int columns)
{
    const int width = (panelWidth - 8) / std::max(columns, 1);
    return width - (columns == 4 ? 4 : (columns == 2 || columns == 3) ? 2 : 0);
}

} // namespace vantix::app

/*
 * Editor commands that open a dialog for the current text object and write its result back.
 * EditTextObjectChecked saves the label's caption, wrapping, layout and autoFit before its dialog.
 * If SetTextCaption then refuses the edited caption, it puts them back and warns the user.
 * SetAsLabelText maps the record's showIfField from its stored name to a display name for the
 * selection dialog, and maps the chosen display name back to a stored name.
 */
#include "editor/property_panel/text_object_commands.h"

#include "editor/window/editor_window.h"
#include "editor/property_panel/text_object_dialogs.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "layout/elements/element_controls.h"
#include "layout/fields/field_name_map.h"

namespace vantix::editor {

using namespace vantix::layout;

void ShowCompositeTextRefused()
{
    ShowMessageBox(TranslateText(QStringLiteral("A text with data fields cannot hold \" or !."),
                                 QStringLiteral("En text med datafält kan inte innehålla \" eller !.")),
                   MbIconWarning, MbOk);
}

bool EditTextObjectChecked(TMain &window, QWidget *object, bool selectAll)
{
    auto *text = dynamic_cast<TextControl *>(object);
    if (!text)
        return false;
    const FieldNameMap &map = window.document().FieldList;
    RotateLabel &label = text->label();
    const QString caption = label.caption();
    const bool wordWrap = label.wordWrap();
    const VerticalLayout layout = label.layout();
    const QString autoFit = text->text().autoFit;
    // A cancelled dialog returns false without restoring anything. The saved values only matter
    // after a confirmed edit.
    if (!EditTextObjectDialog(text, map.GetFieldNameList(), selectAll, &window))
        return false;
    // The check runs on a copy of the record; on refusal, the label state is restored from the
    // values saved above.
    TextRecord check = text->text();
    if (SetTextCaption(check, text->kind(), label.caption(), map))
        return true;
    ShowCompositeTextRefused();
    label.setCaption(caption);
    label.setWordWrap(wordWrap);
    label.setLayout(layout);
    text->text().autoFit = autoFit;
    text->update();
    return false;
}

void SetAsLabelText(TMain &window)
{
    auto *text = dynamic_cast<TextControl *>(window.document().CurrentObject.data());
    if (!text)
        return;
    const FieldNameMap &map = window.document().FieldList;
    QString current = text->text().showIfField;
    if (!current.isEmpty())
        current = map.StoredToDisplayFieldName(current);
    QString result;
    SelectLabelDataField(current, map.GetFieldNameList(), result, &window);
    // "-1" means the dialog was cancelled. An empty result clears the field.
    if (result == u"-1")
        return;
    // No undo step: the label field is not among the page's values.
    text->text().showIfField = result.isEmpty() ? QString() : map.DisplayToStoredFieldName(result);
    window.document().LayoutChanged = true;
}

} // namespace vantix::editor

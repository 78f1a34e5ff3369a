#pragma once

#include <QString>

class QWidget;

// Translates a window and its named children from the loaded language file.
namespace vantix {

// Widgets whose Qt class does not tell what they stand for say it through
// this dynamic property: "panel" (caption in the property "text"), "image"
// or "shape" (only the hint is translated).
inline constexpr char kTranslateAsProperty[] = "translateAs";

// Translates the form's caption and every named child (actions included);
// excludedNames lists names (";" or TAB separated) left alone. With
// rememberBuiltIn the built-in texts are kept on first use and restored
// before translating, so a switch back to no language shows them again.
void TranslateForm(QWidget *form, const QString &excludedNames, bool rememberBuiltIn);

} // namespace vantix

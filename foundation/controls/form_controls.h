#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QDialog;
class QDialogButtonBox;
class QListWidget;
class QObject;
class QWidget;

// Routines shared by dialogs for their controls. Controls are found by
// objectName, compared ignoring case.
namespace vantix {

// Selects the first item equal to text (ignoring case) and returns true;
// otherwise fallbackIndex when valid, else nothing, and an editable combo
// box shows text in its edit field; returns false then.
bool SelectComboText(QComboBox *combo, const QString &text, int fallbackIndex);
// Matches the digits of each item against the number ("COM3" matches 3,
// "03" does not).
bool SelectComboByNumber(QComboBox *combo, std::int64_t number, int fallbackIndex);
bool SelectListBoxText(QListWidget *list, const QString &text, int fallbackIndex);

// Enabled state plus the matching background: the window colour when
// enabled, the button face when not.
void SetComboEnabled(QComboBox *combo, bool enabled);
void SetEditEnabled(QWidget *edit, bool enabled);
void SetEnabledColor(QWidget *control);

// The first object below form named name; with parent, only controls whose
// parent control is parent. Null when none.
QObject *FindComponentByName(const QString &name, QWidget *form, QWidget *parent = nullptr);
// TAB list of the names of every control below control, depth first.
// owner null means control's window.
QString GetChildControlNames(QWidget *control, QWidget *owner = nullptr);
// Sets Enabled of the form's controls (only visible ones unless
// allControls; only panel's direct children when panel is given), except
// the controls named in exceptNames (";" or TAB separated) and everything
// inside them.
void EnableFormControls(QWidget *form, QWidget *panel, bool enabled, bool allControls,
                        const QString &exceptNames);

// The "OK" (default, btOK) and "Avbryt" (btCancel) buttons of a dialog.
// With confirm, OK closes the dialog only when confirm() is true.
QDialogButtonBox *OkCancelButtons(QDialog *dialog, const std::function<bool()> &confirm = {});

// "&&" becomes "&", every single "&" goes.
QString StripAccelerators(const QString &caption);

} // namespace vantix

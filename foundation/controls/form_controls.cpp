/*
 * Finds and switches a dialog's controls by walking the object tree below a form. componentsOf
 * collects objects depth first, skipping separate windows and Qt's "qt_"-named helpers, and
 * parentControl climbs past such helpers. This lets lookups, name lists and enabling all see the
 * same tree of controls. The selection helpers pick combo or list items by text or digits, with an
 * index to fall back on, and the colour helpers set the Base colour after an enable change.
 */
#include "foundation/controls/form_controls.h"

#include "foundation/numbers/number_text.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>

#include <vector>

namespace vantix {

namespace {

// Qt's own helper widgets inside compound controls (scroll area viewports
// and the like) are no components of a form; what they hold belongs to the
// control around them.
bool isInternal(const QObject *object)
{
    return object->objectName().startsWith(QLatin1String("qt_"));
}

// The form's components in creation order, depth first; other windows
// (popups, dialogs) parented to the form are not part of it.
void collectComponents(QObject *object, std::vector<QObject *> &out)
{
    for (QObject *child : object->children()) {
        const auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget->isWindow())
            continue;
        // A skipped helper's children are still visited and collected.
        if (!isInternal(child))
            out.push_back(child);
        collectComponents(child, out);
    }
}

std::vector<QObject *> componentsOf(QWidget *form)
{
    std::vector<QObject *> out;
    if (form)
        collectComponents(form, out);
    return out;
}

QWidget *parentControl(const QWidget *widget)
{
    // A widget inside a scroll area's "qt_" viewport gets the scroll area itself as its parent
    // control.
    QWidget *p = widget->parentWidget();
    while (p && isInternal(p))
        p = p->parentWidget();
    return p;
}

bool isInside(const QWidget *widget, const std::vector<QWidget *> &roots)
{
    for (const QWidget *root : roots) {
        // A container is not inside itself; only its descendants count.
        if (root != widget && root->isAncestorOf(widget))
            return true;
    }
    return false;
}

// Each level rescans the whole list for widgets whose parent control is control. Unnamed children
// add no name, but their named children are still listed.
void appendChildNames(QWidget *control, const std::vector<QObject *> &components, QStringList &names)
{
    for (QObject *object : components) {
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget || parentControl(widget) != control)
            continue;
        if (!widget->objectName().isEmpty())
            names << widget->objectName();
        appendChildNames(widget, components, names);
    }
}

} // namespace

bool SelectComboText(QComboBox *combo, const QString &text, int fallbackIndex)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (SameTextCI(combo->itemText(i), text)) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    if (fallbackIndex >= 0 && fallbackIndex < combo->count()) {
        combo->setCurrentIndex(fallbackIndex);
    } else {
        // For an editable combo the text is set after the index is cleared, so it is what stays in
        // the edit field.
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->setEditText(text);
    }
    return false;
}

bool SelectComboByNumber(QComboBox *combo, std::int64_t number, int fallbackIndex)
{
    const QString wanted = QString::number(number);
    for (int i = 0; i < combo->count(); ++i) {
        // DigitsOnly strips the other characters and the result is compared as text: "COM3" gives
        // "3" and matches 3, while "03" does not match. An item without digits never matches.
        if (DigitsOnly(combo->itemText(i)) == wanted) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    combo->setCurrentIndex(fallbackIndex >= 0 && fallbackIndex < combo->count() ? fallbackIndex : -1);
    return false;
}

bool SelectListBoxText(QListWidget *list, const QString &text, int fallbackIndex)
{
    for (int i = 0; i < list->count(); ++i) {
        if (SameTextCI(list->item(i)->text(), text)) {
            list->setCurrentRow(i);
            return true;
        }
    }
    if (fallbackIndex >= 0 && fallbackIndex < list->count()) {
        list->setCurrentRow(fallbackIndex);
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
    return false;
}

void SetEnabledColor(QWidget *control)
{
    // The control's own Enabled flag, not the one inherited from a parent.
    const bool enabled = !control->testAttribute(Qt::WA_ForceDisabled);
    const QPalette app = QApplication::palette();
    // Base when enabled, Button when disabled, taken from the application's Active group. It is
    // set for all three groups so a disabled control shows the same colour.
    const QColor color = app.color(QPalette::Active, enabled ? QPalette::Base : QPalette::Button);
    QPalette pal = control->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, color);
    control->setPalette(pal);
}

void SetComboEnabled(QComboBox *combo, bool enabled)
{
    // SetEnabledColor reads the flag setEnabled sets, so the colour must follow the enable call.
    combo->setEnabled(enabled);
    SetEnabledColor(combo);
}

void SetEditEnabled(QWidget *edit, bool enabled)
{
    edit->setEnabled(enabled);
    SetEnabledColor(edit);
}

QObject *FindComponentByName(const QString &name, QWidget *form, QWidget *parent)
{
    // Unnamed objects abound in Qt (layouts, helpers); an empty name finds none.
    if (name.isEmpty())
        return nullptr;
    for (QObject *object : componentsOf(form)) {
        if (!SameTextCI(object->objectName(), name))
            continue;
        // With parent given, an object that is not a widget never matches.
        if (!parent)
            return object;
        const auto *widget = qobject_cast<QWidget *>(object);
        if (widget && parentControl(widget) == parent)
            return object;
    }
    return nullptr;
}

QString GetChildControlNames(QWidget *control, QWidget *owner)
{
    if (!control)
        return {};
    if (!owner)
        owner = control->window();
    QStringList names;
    appendChildNames(control, componentsOf(owner), names);
    return names.join(kTab);
}

void EnableFormControls(QWidget *form, QWidget *panel, bool enabled, bool allControls,
                        const QString &exceptNames)
{
    // The names of every control below each excluded container are added to the TAB list, so named
    // descendants match by name. Unnamed ones are caught by isInside.
    QString except = SemicolonToTab(exceptNames);
    // Excluding a container excludes what it holds; unnamed controls inside
    // are found through the container itself.
    std::vector<QWidget *> excludedContainers;
    if (!exceptNames.isEmpty()) {
        for (const QString &name : SplitItems(except)) {
            auto *widget = qobject_cast<QWidget *>(FindComponentByName(name, form));
            if (!widget)
                continue;
            excludedContainers.push_back(widget);
            const QString below = GetChildControlNames(widget, form);
            if (!below.isEmpty())
                except = AppendItem(below, except, QString(kTab));
        }
    }
    for (QObject *object : componentsOf(form)) {
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget)
            continue;
        // isHidden is the widget's own flag, so a shown control inside a hidden parent still
        // counts.
        if (!allControls && widget->isHidden())
            continue;
        // Only controls whose parent control, after skipping "qt_" helpers, is panel itself.
        if (panel && parentControl(widget) != panel)
            continue;
        const QString name = widget->objectName();
        if (!exceptNames.isEmpty()) {
            if (!name.isEmpty() && ContainsItem(name, except, QString(kTab)))
                continue;
            if (name.isEmpty() && isInside(widget, excludedContainers))
                continue;
        }
        widget->setEnabled(enabled);
    }
}

QString StripAccelerators(const QString &caption)
{
    // "&&" first becomes U+00FF, so removing single "&" leaves it alone, and then it turns back:
    // "Save && &Close" gives "Save & Close".
    const QChar mark(0x00FF);
    QString out = caption;
    out.replace(QLatin1String("&&"), QString(mark));
    out.remove('&');
    out.replace(mark, '&');
    return out;
}

QDialogButtonBox *OkCancelButtons(QDialog *dialog, const std::function<bool()> &confirm)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    // confirm is asked on each OK; an empty function accepts at once, and a false result leaves
    // the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, confirm] {
        if (!confirm || confirm())
            dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace vantix

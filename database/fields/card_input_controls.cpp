/*
 * Attaches a companion widget to each field line edit, as the field's rule asks, and keeps the two
 * in step. BuildFieldInputControl reads the rule's Type (1 to 9) and places a panel, combo box,
 * radio group or check box over or beside the edit. Properties link them both ways: the edit's
 * "companion" points to the widget, and the widget's "fieldEdit" points back and its "rule" holds
 * the rule text. The edit always holds the value, and companions write into it through
 * setFieldText. One FieldInputHandlers object filters their focus, key and mouse events.
 * SyncFieldInputs copies card values into companions or fills defaults after a card is loaded, and
 * SaveFieldInputData writes counters, dates and combo lists back to the field's data.
 */
#include "database/fields/card_input_controls.h"

#include "database/dates/date_dialog.h"
#include "database/dates/date_edit_keys.h"
#include "database/fields/field_rules.h"
#include "database/main_window_services.h"
#include "database/fields/property_icons.h"
#include "database/windows/text_edit_dialog.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/controls/form_controls.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/controls/radio_group.h"
#include "foundation/text/text_case.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QValidator>

namespace vantix::database {

// The whole value last offered by type-ahead. It is cleared at the start of TypeAheadCombo, and
// editExit restores its spelling when the combo's text still matches it case-insensitively.
QString LastTypeAheadValue;
// Used by fieldDblClick for type 6. It returns the entered text, or nothing when the dialog is
// cancelled; because it is a variable, another asker can be put in its place.
std::function<std::optional<QString>(const QString &, const QString &, const QString &)> FieldInputAskText =
    [](const QString &caption, const QString &prompt, const QString &proposal) -> std::optional<QString> {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                               QLineEdit::Normal, proposal, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
};

namespace {

// Delete or Backspace was the last key: no completion, so text can shrink.
bool deletingKey()
{
    const FieldInputKeyFlags &keys = FieldInputKeys();
    return keys.deleteKeyPressed || keys.backspaceKeyPressed;
}

// Property names that tie the parts together: "companion" on the edit, "fieldEdit" on the
// companion and the indicator image, "rule" on the companion, and "listChanged" on combos that
// ResetFieldModified marks.
constexpr char kCompanion[] = "companion";
constexpr char kFieldEdit[] = "fieldEdit";
constexpr char kRule[] = "rule";
constexpr char kListChanged[] = "listChanged";

// Reads a QObject* property as a widget; a null object, or a property that holds no widget, gives
// nullptr.
QWidget *widgetProperty(const QObject *object, const char *name)
{
    return object ? qobject_cast<QWidget *>(object->property(name).value<QObject *>()) : nullptr;
}

QString ruleOf(const QWidget *companion)
{
    return companion ? companion->property(kRule).toString() : QString();
}

// Drops the two-letter prefix of the object name, so "edCity", "meCity" and "paCity" all give
// "City". This is why every companion is named with a two-letter prefix plus the edit's column.
QString columnOf(const QWidget *control)
{
    return control->objectName().mid(2);
}

// Splits rule data on LF or CRLF and drops one trailing empty line, so "a\r\nb\r\n" gives
// ["a","b"] and empty data gives an empty list.
QStringList dataLines(const QString &data)
{
    QString text = data;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QPixmap iconPixmap(int icon, int size)
{
    QPixmap picture;
    GetPropertyIcon(icon, picture, size);
    return picture;
}

// Typed text in upper or lower case, as the rule's Case asks.
class CaseValidator : public QValidator
{
public:
    // Converts rather than rejects: validate rewrites the input in place to the chosen case and
    // always answers Acceptable.
    CaseValidator(bool upper, QObject *parent)
        : QValidator(parent)
        , m_upper(upper)
    {}
    State validate(QString &input, int &) const override
    {
        input = m_upper ? input.toUpper() : input.toLower();
        return Acceptable;
    }

private:
    bool m_upper;
};

// A square inside the right end of the edit, inset 2 px, in the parent's coordinates. Type 1 is 2
// px narrower. Example: an edit at x=10 that is 100 wide and 24 high gives height 20 and width 20
// (18 for type 1), placed at x=88, y+2.
QRect panelRect(const QLineEdit *edit, int type)
{
    const int height = edit->height() - 4;
    const int width = type == 1 ? height - 2 : height;
    return QRect(edit->x() + edit->width() - width - 2, edit->y() + 2, width, height);
}

// Covers the edit and 16 px above it, where its label sits. The radio group and the check box take
// over the label's text, so they need that space.
QRect coverRect(const QLineEdit *edit)
{
    return QRect(edit->x(), edit->y() - 16, edit->width(), edit->height() + 16);
}

// Paints the edit's Base in the Button colour to mark it as filled by its companion. hasButtonFace
// detects this by comparing the two colours, and case 2 disables its combo when the edit has this
// face.
void setButtonFace(QWidget *widget, bool face)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base,
                     face ? palette.color(QPalette::Button) : QApplication::palette().color(QPalette::Base));
    widget->setPalette(palette);
}

bool hasButtonFace(const QWidget *widget)
{
    return widget->palette().color(QPalette::Base) == widget->palette().color(QPalette::Button);
}

// QLineEdit::setText clears the modified flag, so it is set again here unless markChanged is
// false. SaveFieldInputData relies on isModified to decide what to write.
void setFieldText(QLineEdit *edit, const QString &text, bool markChanged = true)
{
    edit->setText(text);
    if (markChanged)
        edit->setModified(true);
}

// Every QLineEdit below the container at any depth, combos' own line edits included; callers
// filter with isFieldEdit where that matters.
QList<QLineEdit *> ownedEdits(QWidget *container)
{
    return container->findChildren<QLineEdit *>();
}

// Field edits are the ones named "ed" plus the column; any other edit, such as a combo's own line
// edit, is not one.
bool isFieldEdit(const QLineEdit *edit)
{
    return edit && edit->objectName().startsWith(QLatin1String("ed"));
}

} // namespace

QWidget *GetCompanionControl(const QWidget *edit)
{
    return widgetProperty(edit, kCompanion);
}

// A field edit answers itself; any other widget, such as a companion or an indicator image,
// answers the edit stored under "fieldEdit". Anything else gives nullptr.
QLineEdit *GetInputEdit(const QWidget *control)
{
    if (!control)
        return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(const_cast<QWidget *>(control)); edit && isFieldEdit(edit))
        return edit;
    return qobject_cast<QLineEdit *>(widgetProperty(control, kFieldEdit));
}

// Finds the widget that holds the rule: for the field edit its companion, for an indicator image
// ("im") its parent panel, otherwise the widget itself. A widget that leads to no field edit gives
// nullptr.
QWidget *GetRuleControl(const QWidget *control)
{
    if (!control || !GetInputEdit(control))
        return nullptr;
    if (auto *edit = qobject_cast<const QLineEdit *>(control); edit && isFieldEdit(edit))
        return GetCompanionControl(edit);
    if (control->objectName().startsWith(QLatin1String("im")))
        return control->parentWidget();
    return const_cast<QWidget *>(control);
}

// Gives 0 when the control has no companion, so plain edits never match a type branch.
int GetFieldInputType(const QWidget *control)
{
    return GetPropInt(QStringLiteral("Type"), ruleOf(GetRuleControl(control)), 0);
}

// The edit's sibling label, named "la" plus the column, compared case-insensitively.
QLabel *FindFieldLabel(const QLineEdit *edit)
{
    if (!edit || !edit->parentWidget())
        return nullptr;
    for (QLabel *label : edit->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (label->objectName().compare(QStringLiteral("la") + columnOf(edit), Qt::CaseInsensitive) == 0)
            return label;
    return nullptr;
}

QLabel *FindIndicatorImage(const QWidget *control)
{
    QWidget *companion = control ? GetRuleControl(control) : nullptr;
    if (!companion)
        return nullptr;
    return companion->findChild<QLabel *>(QStringLiteral("im") + columnOf(companion),
                                          Qt::FindDirectChildrenOnly);
}

// Keeps the icon number in the image's "icon" property and redraws it at the image's height, at
// least 8 px.
void SetIndicatorIcon(int icon, QWidget *control)
{
    if (QLabel *image = FindIndicatorImage(control)) {
        image->setProperty("icon", icon);
        image->setPixmap(iconPixmap(icon, qMax(8, image->height())));
    }
}

// Lines such as "A|Alpha" split at the first separator found case-insensitively: the shown part
// goes to values and the stored part becomes a name in aliases, holding the shown text. Lines
// without the separator are shown as they are and get no alias. When the separator appears
// nowhere, it returns false and leaves both outputs unchanged.
bool SplitAliasList(QString &aliases, QStringList &values, const QString &text, const QString &separator)
{
    if (!text.contains(separator, Qt::CaseInsensitive))
        return false;
    QStringList newValues;
    QString newAliases;
    for (const QString &line : dataLines(text)) {
        const int at = int(line.indexOf(separator, 0, Qt::CaseInsensitive));
        if (at < 0) {
            newValues << line;
            continue;
        }
        const QString shown = line.mid(at + separator.size());
        newValues << shown;
        newAliases = SetPropValue(line.left(at), shown, newAliases);
    }
    values = newValues;
    aliases = newAliases;
    return true;
}

void BuildFieldInputControl(const QString &fieldName, QLineEdit *edit)
{
    if (!edit)
        return;
    // A rebuild first takes down the old companion. deleteLater frees it only on the event loop,
    // so it is also renamed, which keeps name lookups from finding it in the meantime.
    if (QWidget *old = GetCompanionControl(edit)) {
        old->hide();
        old->deleteLater();
        old->setObjectName({});
        // The edit goes back to a plain edit before the new rule applies.
        edit->setReadOnly(false);
        setButtonFace(edit, false);
        edit->setFocusPolicy(Qt::StrongFocus);
    }
    // Cleared before the rule is read, so a field whose rule is gone is left as a plain edit.
    edit->setProperty(kCompanion, QVariant());
    QString rule;
    QString data;
    if (!GetFieldProperties(fieldName, rule, data))
        return;
    const QString caseRule = GetPropValue(QStringLiteral("Case"), rule);
    // Only a CaseValidator made here is deleted; any other validator is just detached by the next
    // line.
    if (const QValidator *old = edit->validator(); old && dynamic_cast<const CaseValidator *>(old))
        delete old;
    edit->setValidator(nullptr);
    if (SameTextCI(caseRule, QStringLiteral("Upper")) || SameTextCI(caseRule, QStringLiteral("Lower")))
        edit->setValidator(new CaseValidator(SameTextCI(caseRule, QStringLiteral("Upper")), edit));
    edit->setEchoMode(GetPropValue(QStringLiteral("HideContent"), rule) == QLatin1String("1")
                          ? QLineEdit::Password
                          : QLineEdit::Normal);
    // Types outside 1 to 9 get only the case and echo settings above.
    const int type = GetPropInt(QStringLiteral("Type"), rule, 0);
    if (type <= 0 || type > 9)
        return;
    FieldInputHandlers *handlers = FieldInputHandlers::Instance();
    QWidget *parent = edit->parentWidget();
    const QString column = columnOf(edit);
    // For types 3, 4 and 6, the field's Data goes into the companion's copy of the rule, where
    // fieldDblClick and SyncFieldInput read the default date, the counter value and the default
    // text.
    QString companionRule = rule;
    if (type == 3 || type == 4 || type == 6)
        companionRule = SetPropValue(QStringLiteral("Data"), data, companionRule);
    QWidget *companion = nullptr;

    // Builds a frame over the right end of the edit, named "pa" plus the column. With icon 0 or
    // above it holds an indicator image that points back to the edit and is filtered, so clicks
    // reach imageMouseDown. A negative icon shows the caption in a label that lets mouse events
    // pass through to the panel.
    auto makePanel = [&](int icon, const QString &caption) {
        auto *panel = new QFrame(parent);
        panel->setObjectName(QStringLiteral("pa") + column);
        panel->setGeometry(panelRect(edit, type));
        panel->setFocusPolicy(Qt::NoFocus);
        if (icon >= 0) {
            auto *image = new QLabel(panel);
            image->setObjectName(QStringLiteral("im") + column);
            image->setProperty(kFieldEdit, QVariant::fromValue<QObject *>(edit));
            image->setGeometry(type == 1 ? QRect(0, 0, panel->width(), panel->height())
                                         : QRect(1, 1, panel->width() - 2, panel->height() - 2));
            image->setAttribute(Qt::WA_TranslucentBackground);
            image->setProperty("icon", icon);
            image->setPixmap(iconPixmap(icon, qMax(8, image->height())));
            image->installEventFilter(handlers);
        } else {
            auto *label = new QLabel(caption, panel);
            label->setObjectName(QStringLiteral("lb") + column);
            label->setAlignment(Qt::AlignCenter);
            label->setGeometry(0, 0, panel->width(), panel->height());
            if (type == 9)
                label->setFont(QFont(QStringLiteral("Arial")));
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        return panel;
    };

    switch (type) {
    // Leaving the filtered edit runs CheckPersonalNumber on it and shows the icon it returns on
    // this panel.
    case 1: {
        auto *panel = makePanel(0, {});
        panel->setEnabled(edit->isEnabled());
        edit->installEventFilter(handlers);
        companion = panel;
        break;
    }
    // The combo lies exactly over the edit. The edit gives up focus and the tab order moves to the
    // combo, which is disabled when the edit already has the button face.
    case 2: {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("me") + column);
        combo->setGeometry(edit->geometry());
        combo->setMaxVisibleItems(24);
        combo->setEnabled(!hasButtonFace(edit));
        // ComboType OnlyExisting makes a fixed, non-editable list filled from Data and sorted. Any
        // other ComboType keeps it editable and leaves the list empty until it is dropped down.
        const bool fixed = PropValueIs(QStringLiteral("ComboType"), QStringLiteral("OnlyExisting"), rule);
        combo->setEditable(!fixed);
        // The built-in completer is removed so that comboChange's own completion is the only one.
        if (combo->lineEdit())
            combo->setCompleter(nullptr);
        if (fixed) {
            QString aliases;
            QStringList values;
            QStringList items;
            if (SplitAliasList(aliases, values, data, QStringLiteral("|"))) {
                companionRule =
                    SetPropValue(QStringLiteral("Alias"), QString(aliases).replace('\t', ';'), companionRule);
                items = values;
            } else {
                items = dataLines(data);
            }
            items.sort(Qt::CaseInsensitive);
            combo->addItems(items);
            SelectComboText(combo, edit->text(), -1);
        } else {
            combo->setEditText(edit->text());
        }
        QWidget::setTabOrder(edit, combo);
        edit->setFocusPolicy(Qt::NoFocus);
        combo->setContextMenuPolicy(edit->contextMenuPolicy());
        combo->installEventFilter(handlers);
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(handlers);
        // Editable combos report every keystroke through editTextChanged; fixed lists report a
        // changed choice through currentTextChanged.
        if (combo->isEditable())
            QObject::connect(combo, &QComboBox::editTextChanged, handlers,
                             [combo] { FieldInputHandlers::Instance()->comboChange(combo); });
        else
            QObject::connect(combo, &QComboBox::currentTextChanged, handlers,
                             [combo] { FieldInputHandlers::Instance()->comboChange(combo); });
        companion = combo;
        break;
    }
    // Date field: clicking the panel picks a date, entering the edit selects the day, keys step
    // the date, and leaving it checks the input.
    case 3: {
        auto *panel = makePanel(2, {});
        QFont font = panel->font();
        font.setBold(true);
        panel->setFont(font);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->installEventFilter(handlers);
        edit->installEventFilter(handlers);
        companion = panel;
        break;
    }
    // Counter field: unless CounterDisabled is "1", the edit is read-only and takes its number
    // only from the counter.
    case 4: {
        auto *panel = makePanel(3, {});
        const bool manual = GetPropValue(QStringLiteral("CounterDisabled"), rule) == QLatin1String("1");
        if (!manual) {
            edit->setReadOnly(true);
            setButtonFace(edit, true);
        }
        edit->installEventFilter(handlers);
        companion = panel;
        break;
    }
    // The group takes the field's label as its title and the Data lines as its choices.
    case 5: {
        auto *group = new RadioGroup(parent);
        group->setObjectName(QStringLiteral("rg") + column);
        group->setGeometry(coverRect(edit));
        if (QLabel *label = FindFieldLabel(edit)) {
            group->setTitle(label->text());
            group->setFont(label->font());
        }
        group->setItems(dataLines(data));
        group->setEnabled(edit->isEnabled());
        QWidget::setTabOrder(edit, group);
        edit->setFocusPolicy(Qt::NoFocus);
        QObject::connect(group, &RadioGroup::itemIndexChanged, handlers,
                         [group] { FieldInputHandlers::Instance()->choiceClick(group); });
        companion = group;
        break;
    }
    // Text field filled only by the double-click prompt, with its Data as the proposal.
    case 6: {
        auto *panel = makePanel(-1, QStringLiteral("FT"));
        edit->setReadOnly(true);
        setButtonFace(edit, true);
        edit->installEventFilter(handlers);
        companion = panel;
        break;
    }
    // Clicking the panel fills the edit with random digits.
    case 7: {
        auto *panel = makePanel(6, {});
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->installEventFilter(handlers);
        companion = panel;
        break;
    }
    // Tri-state: the partial state stands for a value that is neither CheckChecked nor
    // CheckUnChecked.
    case 8: {
        auto *box = new QCheckBox(parent);
        box->setObjectName(QStringLiteral("ck") + column);
        box->setTristate(true);
        box->setGeometry(coverRect(edit));
        if (QLabel *label = FindFieldLabel(edit)) {
            box->setText(label->text());
            box->setFont(label->font());
        }
        box->setEnabled(edit->isEnabled());
        QWidget::setTabOrder(edit, box);
        edit->setFocusPolicy(Qt::NoFocus);
        QObject::connect(box, &QCheckBox::stateChanged, handlers,
                         [box] { FieldInputHandlers::Instance()->choiceClick(box); });
        companion = box;
        break;
    }
    // Memo field: clicking the panel or double-clicking the edit opens a text editor, and typing
    // into the edit is blocked.
    case 9: {
        auto *panel = makePanel(-1, QString(3, QChar(0xB7)));
        panel->setFrameStyle(QFrame::Box | QFrame::Sunken);
        panel->installEventFilter(handlers);
        edit->setReadOnly(true);
        setButtonFace(edit, true);
        edit->installEventFilter(handlers);
        companion = panel;
        break;
    }
    default:
        break;
    }
    if (!companion)
        return;
    // The links run both ways, and raise puts the companion above the edit it covers.
    companion->setProperty(kFieldEdit, QVariant::fromValue<QObject *>(edit));
    companion->setProperty(kRule, companionRule);
    companion->show();
    companion->raise();
    edit->setProperty(kCompanion, QVariant::fromValue<QObject *>(companion));
}

// Call it after the edit moves or is resized. Panels only move and keep their size, combos take
// the edit's geometry, and the other companions take the cover area.
void PlaceFieldInputControl(QLineEdit *edit)
{
    QWidget *companion = GetCompanionControl(edit);
    if (!companion)
        return;
    const int type = GetFieldInputType(edit);
    if (qobject_cast<QFrame *>(companion) && companion->objectName().startsWith(QLatin1String("pa")))
        companion->move(panelRect(edit, type).topLeft());
    else if (qobject_cast<QComboBox *>(companion))
        companion->setGeometry(edit->geometry());
    else
        companion->setGeometry(coverRect(edit));
}

// Completes an editable combo that has no list by asking the findValue hook. Example: with "sto"
// typed and "Stockholm" found, the text becomes "sto"+"ckholm" with "ckholm" selected, so the next
// key replaces it. LastTypeAheadValue keeps "Stockholm" for editExit. Signals are blocked so that
// comboChange does not fire again.
void TypeAheadCombo(QComboBox *combo)
{
    LastTypeAheadValue.clear();
    if (deletingKey() || !combo || combo->currentText().isEmpty() || !GetFieldRuleHooks().findValue)
        return;
    const QString typed = combo->currentText();
    const QString value = GetFieldRuleHooks().findValue(columnOf(combo), typed);
    if (value.isEmpty())
        return;
    LastTypeAheadValue = value;
    const QString completed = typed + value.mid(typed.size());
    const QSignalBlocker block(combo);
    combo->setEditText(completed);
    if (combo->lineEdit())
        combo->lineEdit()->setSelection(typed.size(), completed.size() - typed.size());
    if (QLineEdit *edit = GetInputEdit(combo))
        setFieldText(edit, completed);
}

// Created on first use with qApp as parent; the QPointer makes a new one if that object has been
// destroyed.
FieldInputHandlers *FieldInputHandlers::Instance()
{
    static QPointer<FieldInputHandlers> instance;
    if (!instance)
        instance = new FieldInputHandlers(qApp);
    return instance;
}

// Copies the combo text into the edit. A fixed list then swaps in the stored value from Alias when
// there is one. An editable combo with no items falls back to TypeAheadCombo; otherwise it
// completes from the first non-empty item that shares the typed prefix up to the cursor,
// case-insensitively.
void FieldInputHandlers::comboChange(QComboBox *combo)
{
    QLineEdit *edit = GetInputEdit(combo);
    if (!edit)
        return;
    const QString rule = ruleOf(combo);
    setFieldText(edit, combo->currentText());
    if (!combo->isEditable()) {
        const QString aliases = GetPropValue(QStringLiteral("Alias"), rule).replace(';', '\t');
        if (!aliases.isEmpty()) {
            const QString stored = FindNameByValue(combo->currentText(), aliases);
            if (!stored.isEmpty())
                setFieldText(edit, stored);
        }
        return;
    }
    if (combo->count() == 0) {
        TypeAheadCombo(combo);
        return;
    }
    const QString typed = combo->currentText();
    if (typed.isEmpty() || deletingKey())
        return;
    const int p = combo->lineEdit() ? combo->lineEdit()->cursorPosition() : int(typed.size());
    if (p <= 0)
        return;
    const QString prefix = typed.left(p).toLower();
    for (int i = 0; i < combo->count(); ++i) {
        const QString item = combo->itemText(i);
        if (item.left(p).toLower() != prefix || item.isEmpty())
            continue;
        // Keeps the typed case for the part already typed and takes the rest from the item, capped
        // at 255 characters. Example: "gö" with the cursor at 2 and the item "Göteborg" gives
        // "göteborg", with "teborg" selected.
        const QString completed = (typed.left(p) + item.mid(p)).left(255);
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(i);
        combo->setEditText(completed);
        if (combo->lineEdit())
            combo->lineEdit()->setSelection(p, completed.size() - p);
        setFieldText(edit, completed);
        LastTypeAheadValue = item;
        return;
    }
}

// Reloads the list as an empty entry followed by the hook's values, keeping the text already
// typed. Signals are blocked so the reload does not rewrite the edit.
void FieldInputHandlers::comboDropDown(QComboBox *combo)
{
    const QString text = combo->currentText();
    FieldRuleHooks::Values fetched;
    if (GetFieldRuleHooks().distinctValues)
        fetched = GetFieldRuleHooks().distinctValues(columnOf(combo));
    // Values that could not be read are told, and the list stays as it was
    // (the next drop-down reads them again) rather than showing none.
    if (!fetched.notRead.isEmpty()) {
        ShowMessageBox(fetched.notRead, MbIconWarning, MbOk);
        return;
    }
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(QString());
    combo->addItems(fetched.values);
    combo->setEditText(text);
}

// Date panels react only to the left button, writing the picked date in the short date format. The
// random panel uses RandomCount digits, 4 by default. The memo panel acts like a double-click.
void FieldInputHandlers::imageMouseDown(QWidget *control, Qt::MouseButton button)
{
    QLineEdit *edit = GetInputEdit(control);
    if (!edit)
        return;
    const int type = GetFieldInputType(control);
    if (type == 3 && button == Qt::LeftButton) {
        if (PickDate(edit->text())) {
            setFieldText(edit, FormatDateTime(CurrentFormat().shortDateFormat, PickedDate));
            edit->setFocus();
        }
    } else if (type == 7) {
        const int count = GetPropInt(QStringLiteral("RandomCount"), ruleOf(GetRuleControl(control)), 4);
        setFieldText(edit, MakeRandomDigits(count));
        edit->setFocus();
    } else if (type == 9) {
        fieldDblClick(control);
    }
}

// Entering a date edit selects its day part.
void FieldInputHandlers::editEnter(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        Q_UNUSED(combo);
        return; // the list opens on demand; dropping it on focus would block tests and typing alike
    }
    QLineEdit *edit = GetInputEdit(control);
    if (edit && GetFieldInputType(edit) == 3)
        SelectDayInDateEdit(edit);
}

// For a combo, restores the looked-up spelling when the text still matches it. A type 1 edit is
// checked and its indicator icon updated. A date edit is checked by ValidateDateTimeInput.
void FieldInputHandlers::editExit(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (combo->isEditable() && !LastTypeAheadValue.isEmpty() &&
            SameTextCI(combo->currentText(), LastTypeAheadValue)) {
            combo->setEditText(LastTypeAheadValue);
            if (QLineEdit *edit = GetInputEdit(combo))
                setFieldText(edit, LastTypeAheadValue);
        }
        return;
    }
    auto *edit = qobject_cast<QLineEdit *>(control);
    if (!edit || !isFieldEdit(edit))
        return;
    const int type = GetFieldInputType(edit);
    if (type == 1) {
        int icon = 0;
        CheckPersonalNumber(edit, ruleOf(GetCompanionControl(edit)), &icon);
        SetIndicatorIcon(icon, edit);
    } else if (type == 3)
        ValidateDateTimeInput(edit);
}

// Down in an editable combo that was never loaded loads it first and then reselects the matching
// item, or keeps the text. It returns false, so the combo still handles the key. In a date edit,
// Space and the date keys are consumed so they are not typed.
bool FieldInputHandlers::fieldKeyDown(QWidget *control, int key)
{
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (combo->isEditable() && key == Qt::Key_Down && combo->count() == 0) {
            const QString text = combo->currentText();
            comboDropDown(combo);
            const int found = combo->findText(text, Qt::MatchFixedString);
            if (found >= 0)
                combo->setCurrentIndex(found);
            else
                combo->setEditText(text);
        }
        return false;
    }
    auto *edit = qobject_cast<QLineEdit *>(control);
    if (edit && GetFieldInputType(edit) == 3) {
        if (DateTimeEditKeyDown(edit, key))
            edit->setModified(true);
        return key == Qt::Key_Space || ToDateKey(key) != DateKey::Other;
    }
    return false;
}

// Double-click fills a default: the default date, the counter's Data, a prompted text starting
// from Data, or the memo text after the editor is accepted. Cancelling leaves the edit as it was.
void FieldInputHandlers::fieldDblClick(QWidget *control)
{
    QLineEdit *edit = GetInputEdit(control);
    if (!edit)
        return;
    const QString rule = ruleOf(GetRuleControl(control));
    switch (GetFieldInputType(control)) {
    case 3:
        setFieldText(edit, GetDefaultDateValue(rule));
        break;
    case 4:
        setFieldText(edit, GetPropValue(QStringLiteral("Data"), rule));
        break;
    case 6:
        if (const auto answer =
                FieldInputAskText(QStringLiteral("Förvald text"), QStringLiteral("Speciell text"),
                                  GetPropValue(QStringLiteral("Data"), rule)))
            setFieldText(edit, *answer);
        break;
    case 9: {
        QString text = edit->text();
        if (EditTextWithOptions(QStringLiteral("Memofält"), text, QStringLiteral("Font=Arial")))
            setFieldText(edit, text);
        break;
    }
    default:
        break;
    }
}

// A radio group writes the chosen item's text, or empty when none is chosen. A check box writes
// CheckChecked or CheckUnChecked, and the partial state writes empty.
void FieldInputHandlers::choiceClick(QWidget *control)
{
    QLineEdit *edit = GetInputEdit(control);
    if (!edit)
        return;
    if (auto *group = qobject_cast<RadioGroup *>(control)) {
        const int index = group->itemIndex();
        setFieldText(edit, index < 0 ? QString() : group->itemText(index));
    } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
        const QString rule = ruleOf(box);
        setFieldText(
            edit, box->checkState() == Qt::Checked     ? GetPropValue(QStringLiteral("CheckChecked"), rule)
                  : box->checkState() == Qt::Unchecked ? GetPropValue(QStringLiteral("CheckUnChecked"), rule)
                                                       : QString());
    }
}

// Sends events to the handlers by widget. Only key presses can be consumed, and only when
// fieldKeyDown says so.
bool FieldInputHandlers::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // A combo's own line edit reports for the combo.
    if (auto *line = qobject_cast<QLineEdit *>(widget); line && !isFieldEdit(line))
        if (auto *combo = qobject_cast<QComboBox *>(line->parentWidget()))
            widget = combo;
    switch (event->type()) {
    // Only panels and indicator images answer mouse presses.
    case QEvent::MouseButtonPress:
        if (widget->objectName().startsWith(QLatin1String("pa")) ||
            widget->objectName().startsWith(QLatin1String("im")))
            imageMouseDown(widget, static_cast<QMouseEvent *>(event)->button());
        break;
    case QEvent::MouseButtonDblClick:
        if (qobject_cast<QLineEdit *>(widget))
            fieldDblClick(widget);
        break;
    case QEvent::FocusIn:
        editEnter(widget);
        break;
    case QEvent::FocusOut:
        editExit(widget);
        break;
    case QEvent::KeyPress:
        return fieldKeyDown(widget, static_cast<QKeyEvent *>(event)->key());
    default:
        break;
    }
    return false;
}

// Auto case applies even without a companion. For a new card, the companion's defaults are
// written; otherwise the companion is set from the edit's text with its signals blocked, so it
// does not write back.
void SyncFieldInput(QLineEdit *edit, bool newCard)
{
    if (!edit)
        return;
    QWidget *companion = GetCompanionControl(edit);
    const QString column = companion ? columnOf(companion) : columnOf(edit);
    if (IsAutoCaseField(column))
        ApplyAutoCase(edit);
    if (!companion)
        return;
    const QString rule = ruleOf(companion);
    const int type = GetPropInt(QStringLiteral("Type"), rule, 0);
    auto *combo = qobject_cast<QComboBox *>(companion);
    if (newCard) {
        switch (type) {
        // A fixed list selects its first item, and comboChange stores it, mapped through Alias.
        case 2:
            if (combo && !combo->isEditable() && combo->count() > 0) {
                combo->setCurrentIndex(0);
                FieldInputHandlers::Instance()->comboChange(combo);
            }
            break;
        case 3:
            setFieldText(edit, GetDefaultDateValue(rule));
            break;
        case 4:
            if (GetPropValue(QStringLiteral("CounterDisabled"), rule) != QLatin1String("1"))
                setFieldText(edit, GetPropValue(QStringLiteral("Data"), rule));
            break;
        // RadioDefault is applied only when it is a number within the group's item count.
        case 5: {
            bool ok = false;
            const int index = GetPropValue(QStringLiteral("RadioDefault"), rule).toInt(&ok);
            if (ok && index >= 0)
                if (auto *group = qobject_cast<RadioGroup *>(companion); group && index < group->count())
                    group->setItemIndex(index);
            break;
        }
        case 6:
            // The default text is written without the modified flag, so it does not count as an
            // edit.
            setFieldText(edit, GetPropValue(QStringLiteral("Data"), rule), false);
            break;
        case 8:
            if (auto *box = qobject_cast<QCheckBox *>(companion)) {
                // "1" is checked, "0" unchecked and anything else partial; choiceClick then writes
                // the matching value.
                const QString state = GetPropValue(QStringLiteral("CheckState"), rule);
                box->setCheckState(state == QLatin1String("1")   ? Qt::Checked
                                   : state == QLatin1String("0") ? Qt::Unchecked
                                                                 : Qt::PartiallyChecked);
                FieldInputHandlers::Instance()->choiceClick(box);
            }
            break;
        default:
            break;
        }
        return;
    }
    const QString text = edit->text();
    switch (type) {
    // An empty value clears the selection. An editable combo shows the text. A fixed list maps the
    // stored value through Alias to its shown text and selects it case-insensitively; when no item
    // matches, found is -1 and the selection is cleared.
    case 2: {
        if (!combo)
            break;
        const QSignalBlocker block(combo);
        if (text.isEmpty()) {
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText({});
        } else if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            QString shown = text;
            const QString aliases = GetPropValue(QStringLiteral("Alias"), rule).replace(';', '\t');
            if (HasProp(text, aliases))
                shown = GetPropValue(text, aliases);
            const int found = combo->findText(shown, Qt::MatchFixedString);
            combo->setCurrentIndex(found);
        }
        break;
    }
    case 5:
        if (auto *group = qobject_cast<RadioGroup *>(companion)) {
            const QSignalBlocker block(group);
            for (int i = 0; i < group->count(); ++i)
                if (SameTextCI(group->itemText(i), text)) {
                    group->setItemIndex(i);
                    break;
                }
        }
        break;
    case 8:
        if (auto *box = qobject_cast<QCheckBox *>(companion)) {
            const QSignalBlocker block(box);
            box->setCheckState(SameTextCI(text, GetPropValue(QStringLiteral("CheckChecked"), rule))
                                   ? Qt::Checked
                               : SameTextCI(text, GetPropValue(QStringLiteral("CheckUnChecked"), rule))
                                   ? Qt::Unchecked
                                   : Qt::PartiallyChecked);
        }
        break;
    default:
        break;
    }
}

void SyncFieldInputs(QWidget *container, bool newCard)
{
    for (QLineEdit *edit : ownedEdits(container))
        if (isFieldEdit(edit))
            SyncFieldInput(edit, newCard);
}

// Clears the modified flag on every line edit and marks each combo's list as changed, so the next
// SaveFieldInputData writes any combo list that has items.
void ResetFieldModified(QWidget *container)
{
    for (QLineEdit *edit : ownedEdits(container)) {
        edit->setModified(false);
        if (auto *combo = qobject_cast<QComboBox *>(GetCompanionControl(edit)))
            combo->setProperty(kListChanged, true);
    }
}

// Returns false when any write fails. Each call comes before "&& ok", so one failure does not skip
// the writes that follow.
bool SaveFieldInputData(QWidget *container)
{
    bool ok = true;
    for (QLineEdit *edit : ownedEdits(container)) {
        QWidget *companion = isFieldEdit(edit) ? GetCompanionControl(edit) : nullptr;
        if (!companion)
            continue;
        const QString rule = ruleOf(companion);
        const QString column = columnOf(companion);
        switch (GetPropInt(QStringLiteral("Type"), rule, 0)) {
        // The shared counter moves on from the saved number, and only when the number was edited
        // and is not blank.
        case 4:
            // The shared counter moves on from the saved number, never back.
            if (edit->isModified() && !edit->text().trimmed().isEmpty())
                ok = AdvanceFieldCounter(column, edit->text().trimmed()) && ok;
            break;
        case 3:
            // DateType Last keeps the edited date as the field's data.
            if (PropValueIs(QStringLiteral("DateType"), QStringLiteral("Last"), rule) && edit->isModified())
                ok = SetFieldPropData(column, edit->text()) && ok;
            break;
        case 2: {
            auto *combo = qobject_cast<QComboBox *>(companion);
            const QString comboType = GetPropValue(QStringLiteral("ComboType"), rule);
            // An empty ComboType or SaveAll writes the whole list as the field's data, joined with
            // CRLF, which is the form dataLines splits.
            const bool saved = comboType.isEmpty() || SameTextCI(comboType, QStringLiteral("SaveAll"));
            // A list never loaded has no items: its stored values stay.
            if (combo && saved && combo->count() > 0 &&
                (edit->isModified() || combo->property(kListChanged).toBool())) {
                QStringList items;
                for (int i = 0; i < combo->count(); ++i)
                    items << combo->itemText(i);
                ok = SetFieldPropData(column, items.join(QStringLiteral("\r\n"))) && ok;
            }
            break;
        }
        default:
            break;
        }
    }
    return ok;
}

} // namespace vantix::database

/*
 * Puts a form's captions, hints and list entries into the loaded language, and can first put them
 * back to the built-in texts. TranslateForm walks the form and each named descendant. kindOf sorts
 * each object into a Kind, and the switch helpers read and write its caption, hint or entries by
 * that kind. Keys are "<form>.<object><suffix>" with a bare "<object><suffix>" fallback; the
 * form's title is keyed by the form name alone. With rememberBuiltIn set, the first pass stores
 * each built-in text and later passes restore it before translating, so a text missing from the
 * new language shows the built-in text, not the previous translation. In learning mode each
 * untranslated text goes to LearnLanguageEntry.
 */
#include "foundation/language/translate_form.h"

#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/controls/radio_group.h"
#include "foundation/text/text_utils.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace vantix {

namespace {

// Decides which texts of an object are translated and under which key suffix.
enum class Kind {
    None,
    MenuItem,
    Label,
    Image,
    Shape,
    Panel,
    GroupBox,
    CheckBox, // check boxes and radio buttons
    Button,   // push and tool buttons
    ListView,
    ComboBox,
    ListBox,
    RadioGroup,
    PageControl,
    TabControl,
};

// Caption kinds first, then the list kinds; a radio group is a group box in
// Qt, so it is told apart before the group box is tested.
Kind kindOf(QObject *object)
{
    // A declared "translate as" property on the object overrides the type checks that follow.
    const QString declared = object->property(kTranslateAsProperty).toString();
    if (declared == QLatin1String("panel"))
        return Kind::Panel;
    if (declared == QLatin1String("image"))
        return Kind::Image;
    if (declared == QLatin1String("shape"))
        return Kind::Shape;
    if (qobject_cast<RadioGroup *>(object))
        return Kind::RadioGroup;
    if (qobject_cast<QAction *>(object))
        return Kind::MenuItem;
    if (qobject_cast<QLabel *>(object))
        return Kind::Label;
    if (qobject_cast<QGroupBox *>(object))
        return Kind::GroupBox;
    // Push and tool buttons are tested before QAbstractButton, so only check boxes and radio
    // buttons reach CheckBox.
    if (qobject_cast<QPushButton *>(object) || qobject_cast<QToolButton *>(object))
        return Kind::Button;
    if (qobject_cast<QAbstractButton *>(object))
        return Kind::CheckBox;
    if (qobject_cast<QTreeWidget *>(object))
        return Kind::ListView;
    if (qobject_cast<QComboBox *>(object))
        return Kind::ComboBox;
    if (qobject_cast<QListWidget *>(object))
        return Kind::ListBox;
    if (qobject_cast<QTabWidget *>(object))
        return Kind::PageControl;
    if (qobject_cast<QTabBar *>(object))
        return Kind::TabControl;
    return Kind::None;
}

// Kinds translated through a single caption plus a hint. RadioGroup and the list kinds go through
// their entries instead.
bool hasCaption(Kind kind)
{
    switch (kind) {
    case Kind::MenuItem:
    case Kind::Label:
    case Kind::Image:
    case Kind::Shape:
    case Kind::Panel:
    case Kind::GroupBox:
    case Kind::CheckBox:
    case Kind::Button:
        return true;
    default:
        return false;
    }
}

QString caption(QObject *object, Kind kind)
{
    switch (kind) {
    case Kind::MenuItem:
        return static_cast<QAction *>(object)->text();
    case Kind::Label:
        return static_cast<QLabel *>(object)->text();
    case Kind::GroupBox:
    case Kind::RadioGroup:
        return static_cast<QGroupBox *>(object)->title();
    case Kind::CheckBox:
    case Kind::Button:
        return static_cast<QAbstractButton *>(object)->text();
    case Kind::Panel:
        // A panel keeps its caption in a property named "text".
        return object->property("text").toString();
    default:
        return {};
    }
}

void setCaption(QObject *object, Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::MenuItem:
        static_cast<QAction *>(object)->setText(text);
        break;
    case Kind::Label:
        static_cast<QLabel *>(object)->setText(text);
        break;
    case Kind::GroupBox:
    case Kind::RadioGroup:
        static_cast<QGroupBox *>(object)->setTitle(text);
        break;
    case Kind::CheckBox:
    case Kind::Button:
        static_cast<QAbstractButton *>(object)->setText(text);
        break;
    case Kind::Panel:
        object->setProperty("text", text);
        break;
    default:
        break;
    }
}

// Whether the caption is worth translating.
bool captionCounts(Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::MenuItem:
        // Empty menu texts and "-" separators are left alone, and so is "..." on buttons. Image
        // and Shape never have a caption translated, only their hints.
        return !text.isEmpty() && text != QLatin1String("-");
    case Kind::Panel:
        return !text.trimmed().isEmpty();
    case Kind::Button:
        return !text.isEmpty() && text != QLatin1String("...");
    case Kind::Image:
    case Kind::Shape:
        return false;
    default:
        return !text.isEmpty();
    }
}

// A menu item's hint shows in the status bar; a control's as its tool tip.
QString hint(QObject *object, Kind kind)
{
    // Kinds without a widget, other than menu items, have no hint.
    if (kind == Kind::MenuItem)
        return static_cast<QAction *>(object)->statusTip();
    if (auto *widget = qobject_cast<QWidget *>(object))
        return widget->toolTip();
    return {};
}

void setHint(QObject *object, Kind kind, const QString &text)
{
    if (kind == Kind::MenuItem)
        static_cast<QAction *>(object)->setStatusTip(text);
    else if (auto *widget = qobject_cast<QWidget *>(object))
        widget->setToolTip(text);
}

// The suffix decides the key: a combo box named Colors on form Main is keyed "Main.Colors.Items".
QString listSuffix(Kind kind)
{
    switch (kind) {
    case Kind::ListView:
        return QStringLiteral(".Columns");
    case Kind::ComboBox:
    case Kind::ListBox:
    case Kind::RadioGroup:
        return QStringLiteral(".Items");
    case Kind::PageControl:
        return QStringLiteral(".Pages");
    case Kind::TabControl:
        return QStringLiteral(".Tabs");
    default:
        return {};
    }
}

int entryCount(QObject *object, Kind kind)
{
    switch (kind) {
    case Kind::ListView:
        return static_cast<QTreeWidget *>(object)->columnCount();
    case Kind::ComboBox:
        return static_cast<QComboBox *>(object)->count();
    case Kind::ListBox:
        return static_cast<QListWidget *>(object)->count();
    case Kind::RadioGroup:
        return static_cast<RadioGroup *>(object)->count();
    case Kind::PageControl:
        return static_cast<QTabWidget *>(object)->count();
    case Kind::TabControl:
        return static_cast<QTabBar *>(object)->count();
    default:
        return 0;
    }
}

QString entry(QObject *object, Kind kind, int i)
{
    switch (kind) {
    case Kind::ListView:
        return static_cast<QTreeWidget *>(object)->headerItem()->text(i);
    case Kind::ComboBox:
        return static_cast<QComboBox *>(object)->itemText(i);
    case Kind::ListBox:
        return static_cast<QListWidget *>(object)->item(i)->text();
    case Kind::RadioGroup:
        return static_cast<RadioGroup *>(object)->itemText(i);
    case Kind::PageControl:
        return static_cast<QTabWidget *>(object)->tabText(i);
    case Kind::TabControl:
        return static_cast<QTabBar *>(object)->tabText(i);
    default:
        return {};
    }
}

void setEntry(QObject *object, Kind kind, int i, const QString &text)
{
    switch (kind) {
    case Kind::ListView:
        static_cast<QTreeWidget *>(object)->headerItem()->setText(i, text);
        break;
    case Kind::ComboBox:
        static_cast<QComboBox *>(object)->setItemText(i, text);
        break;
    case Kind::ListBox:
        static_cast<QListWidget *>(object)->item(i)->setText(text);
        break;
    case Kind::RadioGroup:
        static_cast<RadioGroup *>(object)->setItemText(i, text);
        break;
    case Kind::PageControl:
        static_cast<QTabWidget *>(object)->setTabText(i, text);
        break;
    case Kind::TabControl:
        static_cast<QTabBar *>(object)->setTabText(i, text);
        break;
    default:
        break;
    }
}

// The entries as a ";" list with a final ";".
QString joinedEntries(QObject *object, Kind kind)
{
    QString list;
    const int n = entryCount(object, kind);
    // Entries are collected by index into one list, then turned into the ";" form the language
    // file stores.
    for (int i = 0; i < n; ++i)
        list = SetItemAt(i, list, entry(object, kind, i));
    return TabToSemicolon(list);
}

// Every existing entry takes the matching item; the count never changes.
void setEntries(QObject *object, Kind kind, const QString &semicolonList)
{
    // Each existing index takes the item at the same position of the translated list.
    const QString list = SemicolonToTab(semicolonList);
    const int n = entryCount(object, kind);
    for (int i = 0; i < n; ++i)
        setEntry(object, kind, i, GetItem(i, list));
}

QString translation(const QString &formName, const QString &name, const QString &suffix)
{
    // Form "Main", object "OkButton" and suffix ".Hint" look for "Main.OkButton.Hint", then
    // "OkButton.Hint", so one bare entry can serve every form.
    const QString value = GetLanguageValue(formName + '.' + name + suffix);
    return value.isEmpty() ? GetLanguageValue(name + suffix) : value;
}

class WaitCursor
{
public:
    // Without a GUI application (only a core application, or none) the cursor is left alone, and
    // the destructor restores only what was set.
    WaitCursor()
        : m_active(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_active)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_active;
};

// Holds the form name and the remember flag for one pass over a form.
class FormTranslator
{
public:
    FormTranslator(QWidget *form, bool remember)
        : m_formName(form->objectName())
        , m_remember(remember)
    {}

    void translateFormCaption(QWidget *form)
    {
        if (m_remember)
            restoreOrRemember(
                m_formName, [&] { return form->windowTitle(); },
                [&](const QString &t) { form->setWindowTitle(t); });
        // Learning records the title with isForm set, so it becomes the form's own section.
        const QString value = GetLanguageValue(m_formName);
        if (!value.isEmpty())
            form->setWindowTitle(value);
        else if (LanguageLearnMode)
            LearnLanguageEntry(m_formName, form->windowTitle(), true);
    }

    void translate(QObject *object)
    {
        const Kind kind = kindOf(object);
        if (hasCaption(kind)) {
            translateCaption(object, kind);
            translateHint(object, kind);
        } else if (kind == Kind::RadioGroup) {
            // A radio group's title uses ".Caption", because its entries also live under its name,
            // as ".Items". Title and entries are learned separately.
            const bool captionFound = translateCaptionText(object, kind, QStringLiteral(".Caption"));
            const bool listFound = translateList(object, kind);
            if (!captionFound && LanguageLearnMode)
                LearnLanguageEntry(key(object, QStringLiteral(".Caption")), caption(object, kind), false);
            if (!listFound && LanguageLearnMode)
                LearnLanguageEntry(key(object, listSuffix(kind)), joinedEntries(object, kind), false);
        } else if (kind != Kind::None) {
            // Objects of kind None match no branch and are left untouched.
            if (!translateList(object, kind) && LanguageLearnMode)
                LearnLanguageEntry(key(object, listSuffix(kind)), joinedEntries(object, kind), false);
        }
    }

private:
    template <typename Get, typename Set> void restoreOrRemember(const QString &key, Get get, Set set)
    {
        // The first pass stores the current text as built-in; later passes set it back, so the
        // lookup that follows starts from the built-in text.
        if (HasBuiltInText(key))
            set(GetBuiltInText(key));
        else
            SetBuiltInText(key, get());
    }

    QString key(QObject *object, const QString &suffix) const
    {
        return m_formName + '.' + object->objectName() + suffix;
    }

    // Steps 1-2 of a caption; true when a translation was found.
    bool translateCaptionText(QObject *object, Kind kind, const QString &suffix)
    {
        if (m_remember)
            restoreOrRemember(
                key(object, suffix), [&] { return caption(object, kind); },
                [&](const QString &t) { setCaption(object, kind, t); });
        const QString value = translation(m_formName, object->objectName(), suffix);
        if (value.isEmpty())
            return false;
        setCaption(object, kind, value);
        return true;
    }

    void translateCaption(QObject *object, Kind kind)
    {
        // Captions that do not count are neither remembered, translated nor learned.
        if (!captionCounts(kind, caption(object, kind)))
            return;
        if (!translateCaptionText(object, kind, QString()) && LanguageLearnMode)
            LearnLanguageEntry(key(object, QString()), caption(object, kind), false);
    }

    void translateHint(QObject *object, Kind kind)
    {
        // Objects without a hint skip everything, remembering included.
        if (hint(object, kind).isEmpty())
            return;
        const QString suffix = QStringLiteral(".Hint");
        if (m_remember)
            restoreOrRemember(
                key(object, suffix), [&] { return hint(object, kind); },
                [&](const QString &t) { setHint(object, kind, t); });
        const QString value = translation(m_formName, object->objectName(), suffix);
        if (!value.isEmpty())
            setHint(object, kind, value);
        else if (LanguageLearnMode)
            LearnLanguageEntry(key(object, suffix), hint(object, kind), false);
    }

    // Steps 1-2 of a list; true when a translation was found.
    bool translateList(QObject *object, Kind kind)
    {
        const QString suffix = listSuffix(kind);
        if (m_remember) {
            const QString k = key(object, suffix);
            // Entries are restored and remembered as one joined list under the list key.
            if (HasBuiltInText(k))
                setEntries(object, kind, GetBuiltInText(k));
            else
                SetBuiltInText(k, joinedEntries(object, kind));
        }
        const QString value = translation(m_formName, object->objectName(), suffix);
        if (value.isEmpty())
            return false;
        setEntries(object, kind, value);
        return true;
    }

    QString m_formName;
    bool m_remember;
};

} // namespace

void TranslateForm(QWidget *form, const QString &excludedNames, bool rememberBuiltIn)
{
    // With no language loaded but rememberBuiltIn set, the pass still runs: built-in texts are
    // restored, and every lookup finds nothing.
    if (!form || (!LanguageLoaded && !rememberBuiltIn))
        return;
    const WaitCursor wait;
    // Excluded names arrive as a ";" list and are turned into tab-separated items for
    // ContainsItem.
    const QString excluded = SemicolonToTab(excludedNames);
    const auto isExcluded = [&](const QString &name) { return ContainsItem(name, excluded, QString(kTab)); };

    FormTranslator translator(form, rememberBuiltIn);
    // Excluding the form's own name skips only its title; its children are still translated.
    if (!isExcluded(form->objectName()))
        translator.translateFormCaption(form);
    // findChildren is recursive, so nested widgets, actions and other non-widget children all pass
    // through translate.
    for (QObject *object : form->findChildren<QObject *>()) {
        const QString name = object->objectName();
        // Qt's own parts of compound widgets carry "qt_" names.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || isExcluded(name))
            continue;
        translator.translate(object);
    }
}

} // namespace vantix

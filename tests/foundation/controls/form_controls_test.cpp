/*
 * Tests the form control helpers on real Qt widgets. They cover OK and Cancel buttons with a
 * confirm callback, selecting combo and list items with a fallback index, enabled colours, and
 * finding and listing named children. They also cover enabling a form's controls with exclusions
 * and stripping accelerator ampersands. The Form fixture builds one widget tree, including a
 * scroll area that is handed its content widget. The search, listing and enabling tests all use
 * that tree.
 */
#include "foundation/controls/form_controls.h"


#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

using namespace vantix;

namespace {

// With a null parent, as for content, the widget has no owner until it is given one.
template <typename T> T *named(QWidget *parent, const char *name)
{
    auto *w = new T(parent); // owned by parent
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A form as dialogs build it: a panel with controls and a nested frame, a
// scroll area holding more, and controls straight on the form.
struct Form
{
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    // Members are initialized in declaration order, so each parent exists before its children are
    // made from it.
    QFrame *panel1 = named<QFrame>(form.get(), "panel1");
    QLineEdit *edName = named<QLineEdit>(panel1, "edName");
    QFrame *inner = named<QFrame>(panel1, "inner");
    QLineEdit *edInner = named<QLineEdit>(inner, "edInner");
    QComboBox *cbKind = named<QComboBox>(panel1, "cbKind");
    QPushButton *btnOK = named<QPushButton>(form.get(), "btnOK");
    QLineEdit *edHidden = named<QLineEdit>(form.get(), "edHidden");
    QScrollArea *scroll = named<QScrollArea>(form.get(), "scroll");
    QWidget *content = named<QWidget>(nullptr, "content");
    QLineEdit *edDeep = named<QLineEdit>(content, "edDeep");
    // unnamed has an empty object name, so name lookups cannot reach it, yet the form-wide
    // disabling still covers it.
    QLineEdit *unnamed = new QLineEdit(form.get());

    Form()
    {
        // An editable combo gets its own line edit child, which the enabling test checks.
        cbKind->setEditable(true);
        // Hiding edHidden lets the tests see that EnableFormControls skips invisible controls when
        // its fourth argument is false.
        edHidden->hide();
        // setWidget gives content to the scroll area, which then owns it, so destroying form
        // deletes it too.
        scroll->setWidget(content);
    }
};

// WA_ForceDisabled is set only when the widget itself was disabled, not when a disabled parent
// disables it. This tells a control's own state apart from an inherited one.
bool ownDisabled(const QWidget *w)
{
    return w->testAttribute(Qt::WA_ForceDisabled);
}

TEST(FormControls, OkClosesTheDialogOnlyWhenConfirmed)
{
    QDialog dialog;
    bool allowed = false;
    int asked = 0;
    // The callback counts its calls and returns allowed, so OK closes the dialog only when the
    // callback returns true.
    QDialogButtonBox *buttons = OkCancelButtons(&dialog, [&] {
        ++asked;
        return allowed;
    });
    auto *ok = buttons->findChild<QPushButton *>("btOK");
    auto *cancel = buttons->findChild<QPushButton *>("btCancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), "Avbryt");
    dialog.show();
    // On the first click the callback returns false, so the dialog stays open.
    ok->click();
    EXPECT_TRUE(dialog.isVisible());
    allowed = true;
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(asked, 2);
    dialog.show();
    // Cancel rejects without calling the callback, so asked stays at 2.
    cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(asked, 2);
}

} // namespace

TEST(FormControls, SelectComboText)
{
    QComboBox combo;
    combo.addItems({"Ja", "Nej"});
    // Matching ignores case, so "nej" selects "Nej" at index 1.
    EXPECT_TRUE(SelectComboText(&combo, "nej", -1));
    EXPECT_EQ(combo.currentIndex(), 1);

    // With no match, the last argument is the index to select instead.
    EXPECT_FALSE(SelectComboText(&combo, "Kanske", 0));
    EXPECT_EQ(combo.currentIndex(), 0);

    // Index 5 is past the two items, so nothing is selected and the text is empty.
    EXPECT_FALSE(SelectComboText(&combo, "Kanske", 5));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "");

    // An editable combo with no match and no valid fallback shows the searched text.
    combo.setEditable(true);
    EXPECT_FALSE(SelectComboText(&combo, "Kanske", 5));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "Kanske");
}

TEST(FormControls, SelectComboByNumber)
{
    QComboBox combo;
    combo.addItems({"COM1", "COM2", "03", "COM3"});
    // Number 2 selects COM2 at index 1.
    EXPECT_TRUE(SelectComboByNumber(&combo, 2, -1));
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_TRUE(SelectComboByNumber(&combo, 3, -1)); // "03" is not 3
    EXPECT_EQ(combo.currentIndex(), 3);
    EXPECT_FALSE(SelectComboByNumber(&combo, 7, 0));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_FALSE(SelectComboByNumber(&combo, 7, 9));
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(FormControls, SelectListBoxText)
{
    QListWidget list;
    list.addItems({"Röd", "Grön"});
    EXPECT_TRUE(SelectListBoxText(&list, "grön", -1));
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_FALSE(SelectListBoxText(&list, "Blå", 0));
    EXPECT_EQ(list.currentRow(), 0);
    // Fallback row 2 is past the two items, so no row is current and nothing is selected.
    EXPECT_FALSE(SelectListBoxText(&list, "Blå", 2));
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_TRUE(list.selectedItems().isEmpty());
}

TEST(FormControls, EnabledColours)
{
    const QPalette app = QApplication::palette();
    const QColor window = app.color(QPalette::Active, QPalette::Base);
    const QColor face = app.color(QPalette::Active, QPalette::Button);
    // Base and Button must differ, or the checks below could not tell an enabled colour from a
    // disabled one.
    ASSERT_NE(window, face);

    QLineEdit edit;
    SetEditEnabled(&edit, false);
    EXPECT_FALSE(edit.isEnabled());
    // A disabled edit takes the button face colour as its disabled Base colour.
    EXPECT_EQ(edit.palette().color(QPalette::Disabled, QPalette::Base), face);
    SetEditEnabled(&edit, true);
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Base), window);

    QComboBox combo;
    SetComboEnabled(&combo, false);
    EXPECT_FALSE(combo.isEnabled());
    EXPECT_EQ(combo.palette().color(QPalette::Disabled, QPalette::Base), face);

    // The colour follows the control's own state, not its parent's.
    QWidget parent;
    auto *child = new QLineEdit(&parent);
    parent.setEnabled(false);
    SetEnabledColor(child);
    // The child is disabled only through its parent, so it keeps the window colour.
    EXPECT_EQ(child->palette().color(QPalette::Disabled, QPalette::Base), window);
}

TEST(FormControls, FindComponentByName)
{
    Form f;
    // Names match without regard to case.
    EXPECT_EQ(FindComponentByName("EDNAME", f.form.get()), f.edName);
    // The third argument limits the search to direct children of that control. edName is found
    // under panel1, but not directly under form, while btnOK is.
    EXPECT_EQ(FindComponentByName("edName", f.form.get(), f.panel1), f.edName);
    EXPECT_EQ(FindComponentByName("edName", f.form.get(), f.form.get()), nullptr);
    EXPECT_EQ(FindComponentByName("btnOK", f.form.get(), f.form.get()), f.btnOK);
    // Without a third argument, the search reaches into the scroll area's content.
    EXPECT_EQ(FindComponentByName("edDeep", f.form.get()), f.edDeep);
    // Inside a scroll area the area is the parent control.
    EXPECT_EQ(FindComponentByName("content", f.form.get(), f.scroll), f.content);
    EXPECT_EQ(FindComponentByName("nothing", f.form.get()), nullptr);
    // An empty name finds nothing, even though unnamed has an empty object name.
    EXPECT_EQ(FindComponentByName("", f.form.get()), nullptr);
}

TEST(FormControls, GetChildControlNames)
{
    Form f;
    // Names come tab-separated in depth-first order: inner's child edInner follows inner and comes
    // before cbKind.
    EXPECT_EQ(GetChildControlNames(f.panel1), "edName\tinner\tedInner\tcbKind");
    EXPECT_EQ(GetChildControlNames(f.panel1, f.form.get()), "edName\tinner\tedInner\tcbKind");
    EXPECT_EQ(GetChildControlNames(f.inner), "edInner");
    // The scroll area lists content and its child, and none of the area's own viewport or scroll
    // bars.
    EXPECT_EQ(GetChildControlNames(f.scroll), "content\tedDeep");
    // A control without named children gives an empty string.
    EXPECT_EQ(GetChildControlNames(f.edName), "");
}

TEST(FormControls, EnableFormControlsExceptAContainer)
{
    Form f;
    // Disables the form's visible controls, except the container named in the last argument, whose
    // whole subtree stays enabled.
    EnableFormControls(f.form.get(), nullptr, false, false, "panel1");
    for (QWidget *w :
         {static_cast<QWidget *>(f.panel1), static_cast<QWidget *>(f.edName), static_cast<QWidget *>(f.inner),
          static_cast<QWidget *>(f.edInner), static_cast<QWidget *>(f.cbKind)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // The combo box's own edit field is part of the excluded panel too.
    EXPECT_TRUE(f.cbKind->lineEdit()->isEnabled());
    for (QWidget *w : {static_cast<QWidget *>(f.btnOK), static_cast<QWidget *>(f.scroll),
                       static_cast<QWidget *>(f.edDeep), static_cast<QWidget *>(f.unnamed)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(ownDisabled(f.edHidden)); // not visible, not counted

    // Enabling with no exclusions turns the disabled controls back on, including those inside the
    // scroll area.
    EnableFormControls(f.form.get(), nullptr, true, false, "");
    EXPECT_TRUE(f.btnOK->isEnabled());
    EXPECT_TRUE(f.edDeep->isEnabled());

    // The exclusion list is semicolon-separated and ignores case. With the fourth argument true,
    // hidden controls are disabled too. The excluded controls keep their own state while their
    // parent panel1 and their sibling edInner are disabled.
    EnableFormControls(f.form.get(), nullptr, false, true, "btnOK;EDNAME");
    EXPECT_TRUE(ownDisabled(f.edHidden));
    EXPECT_FALSE(ownDisabled(f.btnOK));
    EXPECT_FALSE(ownDisabled(f.edName));
    EXPECT_TRUE(ownDisabled(f.panel1));
    EXPECT_TRUE(ownDisabled(f.edInner));
}

TEST(FormControls, EnableFormControlsOfOnePanel)
{
    Form f;
    // With a panel as the second argument, only that panel's direct children change; the panel and
    // the rest of the form stay as they were.
    EnableFormControls(f.form.get(), f.panel1, false, false, "");
    EXPECT_TRUE(ownDisabled(f.edName));
    EXPECT_TRUE(ownDisabled(f.inner));
    EXPECT_TRUE(ownDisabled(f.cbKind));
    EXPECT_FALSE(ownDisabled(f.edInner)); // not a direct child
    EXPECT_FALSE(ownDisabled(f.panel1));
    EXPECT_FALSE(ownDisabled(f.btnOK));
}

TEST(FormControls, StripAccelerators)
{
    // A single & is removed, and && becomes a literal &.
    EXPECT_EQ(StripAccelerators("&Save && close"), "Save & close");
    // In "&&&x" the pair gives "&" and the lone & before x is dropped.
    EXPECT_EQ(StripAccelerators("&&&x"), "&x");
    EXPECT_EQ(StripAccelerators("plain"), "plain");
    // A leading 0xFF character is dropped and the rest is returned unchanged, ampersand included.
    EXPECT_EQ(StripAccelerators(QString(QChar(0xFF)) + "&x"), "&x");
}

/*
 * Implements the dialog that edits one report filter rule: a field combo, an editable condition
 * combo, and a value area. The value area switches between a text edit, a status combo and a date
 * edit with a token menu, depending on the field. fill seeds the dialog from a rule, fieldChanged
 * picks the page and loads the stored value into it, and result reads the active page back. Date
 * tokens are shown translated but stored untranslated, and a status is shown by name but stored by
 * code.
 */
#include "exchange/reports/rule_editor_dialog.h"

#include "database/dates/date_dialog.h"
#include "database/dates/date_edit_keys.h"
#include "exchange/reports/report_definition.h"
#include "exchange/reports/report_editing.h"
#include "exchange/reports/report_query.h"
#include "exchange/reports/rule_filter.h"
#include "foundation/dates/date_time_value.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

// Indices of the stacked value pages, in the order they are added; RuleValuePage's return is
// compared with them.
enum Page { StandardPage = 0, StatusPage = 1, DatePage = 2 };

} // namespace

RuleEditorDialog::RuleEditorDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgEditRule"));
    setWindowTitle(QStringLiteral("Ändra regel"));
    resize(502, 107);
    auto *grid = new QGridLayout(this);
    auto addLabel = [&](const char *name, const char *text, int column) {
        auto *label = new QLabel(QString::fromUtf8(text), this);
        label->setObjectName(QString::fromLatin1(name));
        grid->addWidget(label, 0, column);
    };
    addLabel("laField", "Datafält", 0);
    addLabel("laCondition", "Villkor", 1);
    addLabel("laValue", "Värde", 2);
    cbField = new QComboBox(this);
    cbField->setObjectName(QStringLiteral("cbField"));
    cbField->setMaxVisibleItems(24);
    cbCondition = new QComboBox(this);
    cbCondition->setObjectName(QStringLiteral("cbCondition"));
    cbCondition->setEditable(true);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pcValue"));
    edValue = new QLineEdit(this);
    edValue->setObjectName(QStringLiteral("edValue"));
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    auto *datePage = new QWidget(this);
    auto *dateRow = new QHBoxLayout(datePage);
    dateRow->setContentsMargins(0, 0, 0, 0);
    edDate = new QLineEdit(datePage);
    edDate->setObjectName(QStringLiteral("edDate"));
    database::AttachDateEditKeys(edDate);
    auto *dateButton = new QToolButton(datePage);
    dateButton->setObjectName(QStringLiteral("btDate"));
    dateButton->setText(QStringLiteral("..."));
    dateButton->setPopupMode(QToolButton::InstantPopup);
    dateRow->addWidget(edDate);
    dateRow->addWidget(dateButton);
    pages->addWidget(edValue);
    pages->addWidget(cbStatus);
    pages->addWidget(datePage);
    grid->addWidget(cbField, 1, 0);
    grid->addWidget(cbCondition, 1, 1);
    grid->addWidget(pages, 1, 2);

    auto *menu = new QMenu(dateButton);
    menu->setObjectName(QStringLiteral("pmDate"));
    // Each entry holds the action's object name, its caption and the token it writes into the date
    // edit, translated for display.
    const char *tokens[][3] = {{"miToday", "Dagens datum", "{Dagens datum}"},
                               {"miThisMonth", "Denna månad", "{Denna månad}"},
                               {"miThisYear", "Detta år", "{Detta år}"}};
    for (const auto &token : tokens) {
        QAction *action = menu->addAction(QString::fromUtf8(token[1]));
        action->setObjectName(QString::fromLatin1(token[0]));
        const QString text = QString::fromUtf8(token[2]);
        // The token replaces the date edit's whole text.
        connect(action, &QAction::triggered, this, [this, text] { edDate->setText(TranslateDateTokens(text)); });
    }
    menu->addSeparator();
    QAction *pick = menu->addAction(QStringLiteral("Datum..."));
    pick->setObjectName(QStringLiteral("miPickDate"));
    connect(pick, &QAction::triggered, this, &RuleEditorDialog::pickDate);
    dateButton->setMenu(menu);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btOK"));
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 3);

    TranslateForm(this, QStringLiteral("cbStatus"), true);
    cbStatus->addItems(StatusNames());
    // Field items show the label and carry the field name as data, which fieldChanged passes to
    // RuleValuePage.
    for (const QString &name : ReportFieldNames())
        cbField->addItem(ReportFieldLabel(name), name);
    for (const QString &op : database::FilterRuleOperators())
        cbCondition->addItem(OperatorCaption(op));
    // Connected only after the combo is filled. Adding the first item changes the current index,
    // and that change must not run fieldChanged before fill has set m_value.
    connect(cbField, &QComboBox::currentIndexChanged, this, &RuleEditorDialog::fieldChanged);
}

// m_value is kept because fieldChanged reloads it into the status or date page on every field
// change. All three arguments empty means a new rule, starting with the first field and the first
// condition. Otherwise the field is found by its shown label without case, and the condition by
// the operator its caption maps back to. An unknown operator leaves the condition blank.
void RuleEditorDialog::fill(const QString &fieldLabel, const QString &op, const QString &value)
{
    m_value = value;
    if (fieldLabel.isEmpty() && op.isEmpty() && value.isEmpty()) {
        setWindowTitle(TranslateText(QStringLiteral("New rule"), QStringLiteral("Ny regel")));
        cbField->setCurrentIndex(cbField->count() > 0 ? 0 : -1);
        cbCondition->setCurrentIndex(0);
    } else {
        cbField->setCurrentIndex(cbField->findText(fieldLabel, Qt::MatchFixedString));
        int index = -1;
        // When several captions map to op, the last one wins.
        for (int i = 0; i < cbCondition->count(); ++i)
            if (database::OperatorOfDisplayText(cbCondition->itemText(i)) == op)
                index = i;
        cbCondition->setCurrentIndex(index);
        if (index < 0)
            cbCondition->setEditText(QString());
    }
    // The text page always receives the raw value; fieldChanged then decides which page is shown.
    edValue->setText(value);
    fieldChanged();
}

// A status value whose name is not listed falls back to the first status, and the text edit is
// cleared. The date page is refilled from m_value each time it is shown, so a date typed under
// another field is replaced.
void RuleEditorDialog::fieldChanged()
{
    const int page = RuleValuePage(cbField->currentData().toString());
    pages->setCurrentIndex(page);
    if (page == StatusPage) {
        const int index = cbStatus->findText(StatusCodeToName(m_value));
        cbStatus->setCurrentIndex(index < 0 ? 0 : index);
        edValue->clear();
    } else if (page == DatePage) {
        edDate->setText(TranslateDateTokens(m_value));
    }
}

// Opens the date picker at the date the current text stands for. It writes back either a date and
// time, a date, or the earlier text when nothing was picked.
void RuleEditorDialog::pickDate()
{
    const QString before = edDate->text();
    const QString swedish = UntranslateDateTokens(before);
    // A token starts the picker at the date it stands for.
    QString start = swedish;
    // ReadRuleValue turns a token into a date prefix plus "%". Dropping the "%" leaves "yyyy-MM-"
    // (8 characters), which gets "01", or "yyyy-" (5 characters), which gets "01-01". The "<" only
    // keeps "=" from becoming LIKE.
    if (swedish.startsWith(QLatin1Char('{'))) {
        const RuleComparison c = ReadRuleValue(QStringLiteral("<"), swedish, QDate::currentDate());
        QString date = c.value.left(c.value.size() - 1);
        if (date.size() == 8)
            date += QStringLiteral("01");
        else if (date.size() == 5)
            date += QStringLiteral("01-01");
        start = date;
    }
    // A return of 2 takes the picked date and time, 1 the date only; any other value restores the
    // text as it was.
    const int picked = database::PickDateTime(start);
    if (picked == 2)
        edDate->setText(FromDateTimeValue(database::PickedDateTime).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    else if (picked == 1)
        edDate->setText(FromDateTimeValue(database::PickedDate).toString(QStringLiteral("yyyy-MM-dd")));
    else
        edDate->setText(before);
}

// The value comes from whichever page is showing: a status name becomes its code, and date tokens
// are stored untranslated. The field part is the shown label, not the name. The operator is mapped
// back from the combo's text, which may have been typed into the editable combo.
QString RuleEditorDialog::result() const
{
    QString value;
    switch (pages->currentIndex()) {
    case StatusPage:
        value = StatusNameToCode(cbStatus->currentText());
        break;
    case DatePage:
        value = UntranslateDateTokens(edDate->text());
        break;
    default:
        value = edValue->text();
    }
    return cbField->currentText() + QLatin1Char('\t') + database::OperatorOfDisplayText(cbCondition->currentText()) +
           QLatin1Char('\t') + value;
}

// Returns an empty string on cancel; an accepted result is never empty because it always holds two
// tabs.
QString EditFilterRule(const QString &fieldLabel, const QString &op, const QString &value)
{
    RuleEditorDialog dialog;
    dialog.fill(fieldLabel, op, value);
    return dialog.exec() == QDialog::Accepted ? dialog.result() : QString();
}

} // namespace vantix::exchange

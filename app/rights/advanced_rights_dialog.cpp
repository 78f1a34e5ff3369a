/*
 * Dialogs for editing a user type's advanced rights. EditAdvancedRights reads the settings, fills
 * an AdvancedRightsDialog with the rules and variables, and on OK writes the edited lists back
 * into the settings string. Each row keeps its rule's column, operator and value in item data
 * roles and shows display texts from a RuleDisplayContext. New and changed rules go through
 * EditRuleEx and RuleEditDialog, whose value editor switches by the chosen column between a line
 * edit, a status combo and a date field; variables go through the formula dialog in askVariable.
 */
#include "app/rights/advanced_rights_dialog.h"

#include "app/rights/rights.h"
#include "database/dates/date_dialog.h"
#include "database/dates/date_edit_keys.h"
#include "database/field_tokens/formula_dialog.h"
#include "foundation/dates/date_forms.h"
#include "foundation/dates/date_parse.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>

namespace vantix::app {

using database::FilterRule;

namespace {

// Token for today's date, kept literally in a date rule's value; pickDate swaps it for the current
// date only as the picker's starting point.
const QString kToday = QStringLiteral("{Dagens datum}");

// Data roles on column 0 of a row; variable rows reuse ColumnRole for the variable name.
enum RuleData { ColumnRole = Qt::UserRole, OperatorRole, ValueRole };

// A flat, read-only list that selects whole rows one at a time, used for both the rules and the
// variables.
QTreeWidget *ReportList(const QString &name, const QStringList &columns, const QList<int> &widths, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(columns);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

QToolButton *SpeedButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    return button;
}

// Selects the row that has the focus after a removal.
void RemoveCurrentRow(QTreeWidget *list)
{
    delete list->currentItem();
    if (QTreeWidgetItem *next = list->currentItem())
        next->setSelected(true);
}

bool AskDelete(const QString &question)
{
    // True only when the user answers Yes.
    return ShowMessageBox(question, MbIconQuestion, MbYesNo) == IdYes;
}

} // namespace

QIcon StatusColorIcon(int number)
{
    // Numbers 0 to 4 pick from this table; any other number, negative ones included, gets the
    // first entry, gray.
    static const QColor colours[] = {Qt::gray, QColor(0, 160, 0), QColor(230, 190, 0), QColor(210, 0, 0), Qt::black};
    const QColor colour = number >= 0 && number < int(std::size(colours)) ? colours[number] : colours[0];
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    // An 11-pixel circle centred in a transparent 16-pixel square, outlined in a darker shade of
    // its fill.
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

RuleEditDialog::RuleEditDialog(const RuleDisplayContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("dlgEditRuleEx"));
    setWindowTitle(QStringLiteral("Ändra regel"));
    auto *grid = new QGridLayout(this);
    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("cbField"));
    m_field->setMaxVisibleItems(24);
    m_condition = new QComboBox(this);
    m_condition->setObjectName(QStringLiteral("cbCondition"));
    // Editable so that an operator text outside the list can be shown; NoInsert keeps typed text
    // out of the items, and confirm refuses such text on OK.
    m_condition->setEditable(true);
    m_condition->setInsertPolicy(QComboBox::NoInsert);
    m_condition->addItems(database::OperatorDisplayTexts());

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pcValue"));
    m_value = new QLineEdit(m_pages);
    m_value->setObjectName(QStringLiteral("edValue"));
    m_status = new QComboBox(m_pages);
    m_status->setObjectName(QStringLiteral("cbStatus"));
    auto *datePage = new QWidget(m_pages);
    auto *dateRow = new QHBoxLayout(datePage);
    dateRow->setContentsMargins(0, 0, 0, 0);
    m_date = new QLineEdit(datePage);
    m_date->setObjectName(QStringLiteral("edDate"));
    m_dateButton = new QToolButton(datePage);
    m_dateButton->setObjectName(QStringLiteral("btDate"));
    m_dateButton->setText(QStringLiteral("..."));
    dateRow->addWidget(m_date, 1);
    dateRow->addWidget(m_dateButton);
    // The add order gives the value pages indexes 0, 1 and 2; showValuePage and rule() choose by
    // these indexes.
    m_pages->addWidget(m_value);
    m_pages->addWidget(m_status);
    m_pages->addWidget(datePage);

    grid->addWidget(label("laField", QStringLiteral("Datafält")), 0, 0);
    grid->addWidget(label("laCondition", QStringLiteral("Villkor")), 0, 1);
    grid->addWidget(label("laValue", QStringLiteral("Värde")), 0, 2);
    grid->addWidget(m_field, 1, 0);
    grid->addWidget(m_condition, 1, 1);
    grid->addWidget(m_pages, 1, 2);
    // confirm is the check handed to the OK button.
    grid->addWidget(OkCancelButtons(this, [this] { return confirm(); }), 2, 0, 1, 3);

    m_dateMenu = new QMenu(this);
    m_dateMenu->setObjectName(QStringLiteral("pmDate"));
    const auto add = [this](const char *name, const QString &text, auto action) {
        QAction *item = m_dateMenu->addAction(text);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, action);
    };
    add("miUndo", QStringLiteral("&Ångra"), [this] { m_date->undo(); });
    add("miCut", QStringLiteral("&Klipp ut"), [this] { m_date->cut(); });
    add("miCopy", QStringLiteral("K&opiera"), [this] { m_date->copy(); });
    add("miPaste", QStringLiteral("K&listra in"), [this] { m_date->paste(); });
    add("miDelete", QStringLiteral("&Ta bort"), [this] { m_date->del(); });
    add("miSelectAll", QStringLiteral("&Markera alla"), [this] { m_date->selectAll(); });
    m_dateMenu->addSeparator();
    add("miProperties", QStringLiteral("Egenskaper"), [] {});
    // Writes the today token itself rather than a date.
    add("miToday", QStringLiteral("Dagens datum"), [this] { m_date->setText(kToday); });
    m_date->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_date, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_dateMenu->popup(m_date->mapToGlobal(at)); });
    database::AttachDateEditKeys(m_date);
    connect(m_dateButton, &QToolButton::clicked, this, [this] { pickDate(); });

    TranslateForm(this, QStringLiteral("cbStatus"), true);

    // Lists after translating: their items are data, not captions.
    const QStringList colours = SplitItems(m_context.statusColors);
    const QStringList statuses = SplitItems(m_context.statusDisplayNames);
    for (int i = 0; i < statuses.size(); ++i) {
        const QString &item = statuses[i];
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // The colour is read from statusColors at the same position as the status name, so both
        // lists must be in the same order; with no colours at all every icon is gray.
        const int colour = colours.isEmpty() ? 0 : GetItemValueAt(i, m_context.statusColors).toInt();
        // The item shows the status name and keeps the code as data; an item without '=' serves as
        // both.
        m_status->addItem(StatusColorIcon(colour), eq < 0 ? item : item.mid(eq + 1), eq < 0 ? item : item.left(eq));
    }
    for (const QString &item : SplitItems(m_context.fieldDisplayNames)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString column = eq < 0 ? item : item.left(eq);
        // Field items show the label and keep the column as data, which fill, showValuePage and
        // rule() all read.
        m_field->addItem(m_context.FieldDisplayName(column), column);
    }
    // The date page starts at the today token until a rule's own date replaces it.
    m_date->setText(kToday);
    connect(m_field, &QComboBox::currentIndexChanged, this, [this] { showValuePage(); });
    // Called once here so the page matches the first field before any change signal arrives.
    showValuePage();
}

void RuleEditDialog::fill(const FilterRule &rule, const QString &caption)
{
    // A rule with no column counts as new; a caption from the caller wins, and "Ny regel" is used
    // only for a new rule without one.
    const bool newRule = rule.column.isEmpty();
    if (!caption.isEmpty())
        setWindowTitle(caption);
    else if (newRule)
        setWindowTitle(QStringLiteral("Ny regel"));
    if (newRule) {
        // A new rule starts at the first field, or at no field when the list is empty, and at the
        // first condition.
        m_field->setCurrentIndex(m_field->count() > 0 ? 0 : -1);
        m_condition->setCurrentIndex(0);
        m_value->clear();
        showValuePage();
        return;
    }
    // MatchFixedString compares ignoring case, so a stored column in another case still finds its
    // field; a column not in the list leaves no field selected.
    const int field = m_field->findData(rule.column, Qt::UserRole, Qt::MatchFixedString);
    m_field->setCurrentIndex(field);
    // The operator's position in FilterRuleOperators is taken as the combo's item index, so that
    // list and OperatorDisplayTexts must go in the same order.
    const int condition = int(database::FilterRuleOperators().indexOf(rule.op));
    m_condition->setCurrentIndex(condition);
    if (condition < 0)
        m_condition->setEditText(rule.op); // shown, but OK asks for one of the six
    m_value->setText(rule.value);
    showValuePage();
    // On the status page the stored code is found through its display name; a code with no
    // matching item selects the first status. The line edit is cleared because the value now lives
    // in the status combo.
    if (valuePage() == StatusPage) {
        const QString name = m_context.StatusDisplayName(rule.value);
        const int status = m_status->findText(name, Qt::MatchFixedString);
        m_status->setCurrentIndex(status >= 0 ? status : (m_status->count() > 0 ? 0 : -1));
        m_value->clear();
    } else if (valuePage() == DatePage) {
        // On the date page the stored text, the today token included, replaces the default.
        m_date->setText(rule.value);
    }
}

int RuleEditDialog::valuePage() const
{
    return m_pages->currentIndex();
}

void RuleEditDialog::showValuePage()
{
    // The page follows the field's column; a column listed both as a status field and as a date
    // field gets the status page.
    const QString column = m_field->currentData().toString();
    m_pages->setCurrentIndex(m_context.IsStatusField(column) ? StatusPage
                             : m_context.IsDateField(column) ? DatePage
                                                              : StandardPage);
}

FilterRule RuleEditDialog::rule() const
{
    FilterRule rule;
    rule.column = m_field->currentData().toString();
    // The operator comes from the shown text, so text typed into the combo gives whatever
    // OperatorOfDisplayName makes of it; confirm checks the result.
    rule.op = database::OperatorOfDisplayText(m_condition->currentText());
    // Only the visible page gives the value and the others are ignored; on the status page the
    // value is the code kept as data of the chosen status, not its name.
    switch (valuePage()) {
    case StatusPage:
        rule.value = m_status->currentData().toString();
        break;
    case DatePage:
        rule.value = m_date->text();
        break;
    default:
        rule.value = m_value->text();
    }
    return rule;
}

bool RuleEditDialog::confirm()
{
    // Builds the rule again just to check its operator against the six in the list.
    if (database::IsFilterRuleOperator(rule().op))
        return true;
    ShowMessageBox(TranslateText(QStringLiteral("Choose one of the conditions in the list."),
                                 QStringLiteral("Välj ett av villkoren i listan.")),
                   MbIconInformation, MbOk);
    m_condition->setFocus();
    return false;
}

void RuleEditDialog::pickDate()
{
    QString start = m_date->text();
    // The token is matched ignoring case and swapped for today's date only to start the picker;
    // the field keeps the token unless a date is picked.
    if (start.compare(kToday, Qt::CaseInsensitive) == 0)
        start = FormatIsoDate(ToDateTimeValue(QDate::currentDate()));
    const int picked = database::PickDateTime(NormalizeDateSeparator(start));
    // A result of 2 writes date and time, 1 writes the date alone, and any other result leaves the
    // field as it was.
    if (picked == 2)
        m_date->setText(FormatIsoDateShortTime(database::PickedDateTime));
    else if (picked == 1)
        m_date->setText(FormatIsoDate(database::PickedDate));
}

bool EditRuleEx(FilterRule &rule, const QString &caption, const RuleDisplayContext &context)
{
    // The caller's rule changes only on OK; on Cancel it stays as it was given.
    RuleEditDialog dialog(context);
    dialog.fill(rule, caption);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rule = dialog.rule();
    return true;
}

AdvancedRightsDialog::AdvancedRightsDialog(const QString &typeName, const RuleDisplayContext &context,
                                           QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("dlgRightsAdvanced"));
    setWindowTitle(QStringLiteral("Avancerade rättingheter för "));
    resize(360, 460);
    auto *layout = new QVBoxLayout(this);

    auto *rulesGroup = new QGroupBox(QStringLiteral("Databasregler"), this);
    rulesGroup->setObjectName(QStringLiteral("gbRules"));
    auto *rulesLayout = new QVBoxLayout(rulesGroup);
    auto *ruleButtons = new QHBoxLayout;
    auto *newRuleButton = SpeedButton(QStringLiteral("btNewRule"), QStringLiteral("Ny"), rulesGroup);
    m_editRule = SpeedButton(QStringLiteral("btEditRule"), QStringLiteral("Ändra"), rulesGroup);
    m_deleteRule = SpeedButton(QStringLiteral("btDeleteRule"), QStringLiteral("Ta bort"), rulesGroup);
    ruleButtons->addWidget(newRuleButton);
    ruleButtons->addWidget(m_editRule);
    ruleButtons->addWidget(m_deleteRule);
    ruleButtons->addStretch();
    rulesLayout->addLayout(ruleButtons);
    auto *note = new QLabel(QStringLiteral("Ange med regelverktyget vad som skall vara synligt."), rulesGroup);
    note->setObjectName(QStringLiteral("laRulesNote"));
    note->setWordWrap(true);
    rulesLayout->addWidget(note);
    // Column widths in pixels for the field, the condition and the value.
    m_rules = ReportList(QStringLiteral("lvRules"),
                         {QStringLiteral("Datafält"), QStringLiteral("Villkor"), QStringLiteral("Värde")},
                         {80, 130, 98}, rulesGroup);
    rulesLayout->addWidget(m_rules);
    layout->addWidget(rulesGroup, 1);

    auto *varsGroup = new QGroupBox(QStringLiteral("Variabler"), this);
    varsGroup->setObjectName(QStringLiteral("gbVariables"));
    auto *varsLayout = new QVBoxLayout(varsGroup);
    auto *varButtons = new QHBoxLayout;
    auto *newVariableButton = SpeedButton(QStringLiteral("btNewVariable"), QStringLiteral("Ny"), varsGroup);
    m_editVariable = SpeedButton(QStringLiteral("btEditVariable"), QStringLiteral("Ändra"), varsGroup);
    m_deleteVariable = SpeedButton(QStringLiteral("btDeleteVariable"), QStringLiteral("Ta bort"), varsGroup);
    varButtons->addWidget(newVariableButton);
    varButtons->addWidget(m_editVariable);
    varButtons->addWidget(m_deleteVariable);
    varButtons->addStretch();
    varsLayout->addLayout(varButtons);
    m_variables = ReportList(QStringLiteral("lvVars"), {QStringLiteral("Namn"), QStringLiteral("Värde")}, {140, 168},
                             varsGroup);
    varsLayout->addWidget(m_variables);
    layout->addWidget(varsGroup, 1);

    layout->addWidget(OkCancelButtons(this));

    connect(newRuleButton, &QToolButton::clicked, this, [this] { newRule(); });
    connect(m_editRule, &QToolButton::clicked, this, [this] { editRule(); });
    connect(m_deleteRule, &QToolButton::clicked, this, [this] { deleteRule(); });
    // A double-click edits the row just as the Ändra button does.
    connect(m_rules, &QTreeWidget::itemDoubleClicked, this, [this] { editRule(); });
    connect(newVariableButton, &QToolButton::clicked, this, [this] { newVariable(); });
    connect(m_editVariable, &QToolButton::clicked, this, [this] { editVariable(); });
    connect(m_deleteVariable, &QToolButton::clicked, this, [this] { deleteVariable(); });
    connect(m_variables, &QTreeWidget::itemDoubleClicked, this, [this] { editVariable(); });
    // Selection changes in either list drive the enabled state of that list's buttons.
    connect(m_rules, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_variables, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });

    TranslateForm(this, {}, true);
    // The type name is added after TranslateForm, so the translation never touches it.
    setWindowTitle(windowTitle() + typeName);
    updateButtons();
}

void AdvancedRightsDialog::fill(const AdvancedSettings &settings)
{
    m_rules->clear();
    m_variables->clear();
    // Row -1 appends, and each added row becomes current, so after filling, the last rule and the
    // last variable are current.
    for (const FilterRule &rule : settings.rules)
        showRule(-1, rule);
    for (const TypeVariable &variable : settings.variables)
        showVariable(-1, variable);
    updateButtons();
}

AdvancedSettings AdvancedRightsDialog::edited() const
{
    AdvancedSettings settings;
    for (int i = 0; i < m_rules->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_rules->topLevelItem(i);
        // The rules come from the item data, not the shown texts, so labels and status names never
        // reach the settings.
        settings.rules.push_back({item->data(0, ColumnRole).toString(), item->data(0, OperatorRole).toString(),
                                  item->data(0, ValueRole).toString()});
    }
    for (int i = 0; i < m_variables->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_variables->topLevelItem(i);
        // The name comes from the item data and the value from column 1's text, which showVariable
        // sets to the value itself.
        settings.variables.push_back({item->data(0, ColumnRole).toString(), item->text(1)});
    }
    return settings;
}

void AdvancedRightsDialog::showRule(int row, const FilterRule &rule)
{
    // A row index rewrites that row's data and texts in place; -1 appends a new row.
    QTreeWidgetItem *item = row >= 0 ? m_rules->topLevelItem(row) : new QTreeWidgetItem(m_rules);
    // The row keeps the rule itself, so what is not edited is written back as it was.
    item->setData(0, ColumnRole, rule.column);
    item->setData(0, OperatorRole, rule.op);
    item->setData(0, ValueRole, rule.value);
    // The shown texts are the display forms: the field's label, the operator's text and, for a
    // status column, the status name.
    item->setText(0, m_context.FieldDisplayName(rule.column));
    item->setText(1, database::OperatorDisplayText(rule.op));
    item->setText(2, m_context.DisplayValue(rule));
    m_rules->setCurrentItem(item);
}

void AdvancedRightsDialog::showVariable(int row, const TypeVariable &variable)
{
    QTreeWidgetItem *item = row >= 0 ? m_variables->topLevelItem(row) : new QTreeWidgetItem(m_variables);
    item->setData(0, ColumnRole, variable.name);
    // The name is shown through the field labels, so a variable named after a column shows that
    // column's label.
    item->setText(0, m_context.FieldDisplayName(variable.name));
    item->setText(1, variable.value);
    m_variables->setCurrentItem(item);
}

void AdvancedRightsDialog::addRule(const FilterRule &rule)
{
    showRule(-1, rule);
}

void AdvancedRightsDialog::newRule()
{
    FilterRule rule;
    if (EditRuleEx(rule, {}, m_context))
        showRule(-1, rule);
}

void AdvancedRightsDialog::editRule()
{
    QTreeWidgetItem *item = m_rules->currentItem();
    // Returns while the edit button is disabled, so a double-click with no row selected does
    // nothing.
    if (!item || !m_editRule->isEnabled())
        return;
    // The rule is rebuilt from the item data, so it is edited exactly as it is stored.
    FilterRule rule{item->data(0, ColumnRole).toString(), item->data(0, OperatorRole).toString(),
                    item->data(0, ValueRole).toString()};
    if (EditRuleEx(rule, {}, m_context))
        showRule(m_rules->indexOfTopLevelItem(item), rule);
}

void AdvancedRightsDialog::deleteRule()
{
    // The row goes only after a Yes; the buttons are updated either way.
    if (m_rules->currentItem() && AskDelete(QStringLiteral("Är du säker på att du vill ta bort denna regel?")))
        RemoveCurrentRow(m_rules);
    updateButtons();
}

bool AdvancedRightsDialog::askVariable(const QString &caption, TypeVariable &variable)
{
    QString result;
    // The formula dialog opens with the name's label as the destination and the value as the
    // formula, and offers the field labels as destinations; a refusal, an empty result or "-1"
    // counts as cancel and leaves the variable unchanged.
    if (!database::EditFormulaWithDestination(caption, m_context.FieldDisplayName(variable.name), variable.value,
                                              result, true, QStringLiteral("Värde"), QStringLiteral("Namn"),
                                              m_context.fieldDisplayNames) ||
        result.isEmpty() || result == QLatin1String("-1"))
        return false;
    // The result holds the value, a TAB and the destination label. Cutting at the last TAB keeps
    // any TAB inside the value with the value: "x\ty\tL" gives the value "x\ty" and the name
    // FieldOfDisplayName("L"), which is L's column or "L" itself.
    const qsizetype tab = result.lastIndexOf(QLatin1Char('\t'));
    variable.value = result.left(tab);
    variable.name = m_context.FieldOfDisplayName(result.mid(tab + 1));
    return true;
}

void AdvancedRightsDialog::addVariable(const TypeVariable &variable)
{
    showVariable(-1, variable);
}

void AdvancedRightsDialog::newVariable()
{
    TypeVariable variable;
    if (askVariable(QStringLiteral("Ny variabel"), variable))
        showVariable(-1, variable);
}

void AdvancedRightsDialog::editVariable()
{
    QTreeWidgetItem *item = m_variables->currentItem();
    if (!item || !m_editVariable->isEnabled())
        return;
    TypeVariable variable{item->data(0, ColumnRole).toString(), item->text(1)};
    if (askVariable(QStringLiteral("Ändra variabel"), variable))
        showVariable(m_variables->indexOfTopLevelItem(item), variable);
}

void AdvancedRightsDialog::deleteVariable()
{
    if (m_variables->currentItem() && AskDelete(QStringLiteral("Är du säker på att du vill ta bort denna variabel?")))
        RemoveCurrentRow(m_variables);
    updateButtons();
}

void AdvancedRightsDialog::updateButtons()
{
    // Edit and delete follow the selection of each list on its own.
    const bool rule = !m_rules->selectedItems().isEmpty();
    m_editRule->setEnabled(rule);
    m_deleteRule->setEnabled(rule);
    const bool variable = !m_variables->selectedItems().isEmpty();
    m_editVariable->setEnabled(variable);
    m_deleteVariable->setEnabled(variable);
}

QString EditAdvancedRights(const QString &settings, const QString &typeName)
{
    // The display context is built afresh from AdvancedDefaults on each call.
    AdvancedRightsDialog dialog(typeName, RuleDisplayContext::FromAdvancedDefaults(AdvancedDefaults()));
    dialog.fill(ReadAdvancedSettings(settings));
    // "-1" tells the caller the dialog was cancelled; on OK the settings come back with DbRules
    // and Variables rewritten and their other items kept.
    if (dialog.exec() != QDialog::Accepted)
        return QStringLiteral("-1");
    return WriteAdvancedSettings(settings, dialog.edited());
}

} // namespace vantix::app

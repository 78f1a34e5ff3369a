/*
 * Builds the two modal dialogs the event-export editor uses to edit one export field and one
 * filter rule, and the functions that run them. EditEexField and EditSimpleRule each create a
 * dialog over the active window and call fill with the current values. They then run it and, on
 * OK, read the edited values back, either as a TAB-joined string or through the three in-out
 * arguments. Both dialogs take their buttons from okCancel, and their OK reaches accept only after
 * a check of the entered text.
 */
#include "exchange/event_export/event_export_field_dialogs.h"

#include "database/field_tokens/field_token_caret.h"
#include "database/card_list/filter_rule.h"
#include "database/field_tokens/token_dialog.h"
#include "exchange/event_export/event_export_editing.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/language/translate_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

// OK is the default button, but only Cancel is connected here: each caller connects accepted to
// its own check and calls accept itself, so a refused entry keeps the dialog open.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Splits the TAB-separated name=label items into two lists kept at the same indexes. The name is
// cut at the first '=', so "a=b=c" gives name "a" and label "b=c"; an item without '=' serves as
// both. Empty items are dropped.
void itemsOf(const QString &fieldList, QStringList &names, QStringList &labels)
{
    for (const QString &item : fieldList.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        names << (eq < 0 ? item : item.left(eq));
        labels << (eq < 0 ? item : item.mid(eq + 1));
    }
}

} // namespace

EexFieldDialog::EexFieldDialog(const QString &fieldList, QWidget *parent) : QDialog(parent), m_fieldList(fieldList)
{
    setObjectName(QStringLiteral("dlgEditEexField"));
    setWindowTitle(QStringLiteral("Exportfält"));
    auto *form = new QFormLayout(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edName"));
    m_data = new QTextEdit(this);
    m_data->setObjectName(QStringLiteral("reData"));
    m_data->setAcceptRichText(false);
    m_data->setContextMenuPolicy(Qt::CustomContextMenu);
    database::HighlightFieldTokens(m_data);
    auto *insert = new QToolButton(this);
    insert->setObjectName(QStringLiteral("btInsertField"));
    insert->setText(QStringLiteral("{..}"));
    insert->setToolTip(QStringLiteral("Infoga/ändra datafält"));
    auto *dataRow = new QHBoxLayout;
    dataRow->addWidget(m_data, 1);
    dataRow->addWidget(insert, 0, Qt::AlignTop);
    m_comment = new QLineEdit(this);
    m_comment->setObjectName(QStringLiteral("edComment"));
    auto *nameLabel = new QLabel(QStringLiteral("Fältnamn"), this);
    nameLabel->setObjectName(QStringLiteral("laName"));
    auto *dataLabel = new QLabel(QStringLiteral("Data"), this);
    dataLabel->setObjectName(QStringLiteral("laData"));
    auto *commentLabel = new QLabel(QStringLiteral("Kommentar"), this);
    commentLabel->setObjectName(QStringLiteral("laComment"));
    form->addRow(nameLabel, m_name);
    form->addRow(dataLabel, dataRow);
    form->addRow(commentLabel, m_comment);
    QDialogButtonBox *buttons = okCancel(this);
    form->addRow(buttons);
    // OK validates first; on a refusal the dialog stays open with the text as typed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (confirm())
            accept();
    });
    connect(insert, &QToolButton::clicked, this, [this] { database::InsertFieldToken(m_fieldList, m_data); });
    connect(m_data, &QTextEdit::customContextMenuRequested, this, &EexFieldDialog::showMenu);
    TranslateForm(this, {}, true);
}

void EexFieldDialog::fill(const QString &caption, const QString &name, const QString &templateText,
                          const QString &comment)
{
    // An empty caption keeps the title set in the constructor.
    if (!caption.isEmpty())
        setWindowTitle(caption);
    m_name->setText(name);
    m_data->setPlainText(templateText);
    m_comment->setText(comment);
    // Focus goes to the name only for a new field, one with no name yet.
    if (name.isEmpty())
        m_name->setFocus();
}

QString EexFieldDialog::result() const
{
    // Joins the three texts with TAB in the order name, template, comment. The template is read as
    // plain text, so any line breaks in it stay in the result.
    return m_name->text() + QLatin1Char('\t') + m_data->toPlainText() + QLatin1Char('\t') + m_comment->text();
}

void EexFieldDialog::showMenu(const QPoint &position)
{
    // The menu lives only for this call: exec blocks until an action runs or the menu closes.
    QMenu menu(this);
    const auto add = [&](const char *name, const QString &text, auto slot) {
        QAction *action = menu.addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
    };
    add("miUndo", QStringLiteral("&Ångra"), [this] { m_data->undo(); });
    menu.addSeparator();
    add("miCut", QStringLiteral("&Klipp ut"), [this] { m_data->cut(); });
    add("miCopy", QStringLiteral("K&opiera"), [this] { m_data->copy(); });
    add("miPaste", QStringLiteral("K&listra in"), [this] { m_data->paste(); });
    add("miDelete", QStringLiteral("&Ta bort"), [this] { m_data->textCursor().removeSelectedText(); });
    menu.addSeparator();
    add("miSelectAll", QStringLiteral("&Markera alla"), [this] { m_data->selectAll(); });
    menu.addSeparator();
    add("miInsertField", QStringLiteral("&Infoga datafält..."), [this] { database::InsertFieldToken(m_fieldList, m_data); });
    // Insert and Edit run the same token call on the caret; Remove puts an empty text in place of
    // the token at the caret.
    add("miEditField", QStringLiteral("&Ändra datafält..."), [this] { database::InsertFieldToken(m_fieldList, m_data); });
    add("miRemoveField", QStringLiteral("Ta bort datafält"),
        [this] { database::ReplaceFieldTokenAtCaret(QString(), m_data); });
    // Called again here because these actions exist only now, inside a menu owned by the dialog.
    TranslateForm(this, {}, true);
    menu.exec(m_data->mapToGlobal(position));
}

bool EexFieldDialog::confirm()
{
    // Both checks are computed, but only the first refusal found is shown, the name's before the
    // template's. An empty text means the check passed.
    for (const QString &refusal : {FieldNameRefusal(m_name->text()), TemplateRefusal(m_data->toPlainText())})
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            return false;
        }
    return true;
}

QString EditEexField(const QString &caption, const QString &name, const QString &templateText,
                     const QString &comment, const QString &fieldList)
{
    EexFieldDialog dialog(fieldList, QApplication::activeWindow());
    dialog.fill(caption, name, templateText, comment);
    // The caller tells Cancel from OK by the "-1" result; an OK result holds at least two TABs.
    return dialog.exec() == QDialog::Accepted ? dialog.result() : QStringLiteral("-1");
}

SimpleRuleDialog::SimpleRuleDialog(const QString &fieldList, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgEditRuleSimple"));
    setWindowTitle(QStringLiteral("Ändra regel"));
    QStringList labels;
    // The combo shows the labels while m_names keeps the names at the same indexes, so field()
    // maps the chosen row back to its name.
    itemsOf(fieldList, m_names, labels);
    auto *layout = new QVBoxLayout(this);
    const auto label = [&](const char *name, const QString &text) {
        auto *caption = new QLabel(text, this);
        caption->setObjectName(QString::fromLatin1(name));
        layout->addWidget(caption);
    };
    label("laField", QStringLiteral("Datafält"));
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("cbField"));
    layout->addWidget(m_field);
    label("laCondition", QStringLiteral("Villkor"));
    m_condition = new QComboBox(this);
    m_condition->setObjectName(QStringLiteral("cbCondition"));
    m_condition->setEditable(true);
    layout->addWidget(m_condition);
    label("laValue", QStringLiteral("Värde (flera värden kan anges, separera med , )"));
    m_values = new QLineEdit(this);
    m_values->setObjectName(QStringLiteral("edValue"));
    layout->addWidget(m_values);
    QDialogButtonBox *buttons = okCancel(this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const QString refusal = RuleValueRefusal(m_values->text());
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            return;
        }
        accept();
    });
    TranslateForm(this, {}, true);
    m_field->addItems(labels);
    // The condition entries are the operators' display texts. ConditionEntryOf picks among them by
    // an index into the operator list, so both lists are taken to be in the same order.
    m_condition->addItems(database::OperatorDisplayTexts());
}

int ConditionEntryOf(const QString &op)
{
    // The two-character operators are tried first because "<>", ">=" and "<=" begin with "<" or
    // ">". For "<=" the first loop matches, and "<" is never reached. A candidate missing from the
    // operator list gives -1 from indexOf.
    const QString two = op.left(2);
    for (const char *candidate : {"<>", ">=", "<="})
        if (two == QLatin1String(candidate))
            return int(database::FilterRuleOperators().indexOf(QString::fromLatin1(candidate)));
    const QString one = op.left(1);
    for (const char *candidate : {"=", ">", "<"})
        if (one == QLatin1String(candidate))
            return int(database::FilterRuleOperators().indexOf(QString::fromLatin1(candidate)));
    return 0;
}

void SimpleRuleDialog::fill(const QString &field, const QString &op, const QString &values)
{
    // An empty field marks a new rule, which gets its own title.
    if (field.isEmpty())
        setWindowTitle(TranslateText(QStringLiteral("New rule"), QStringLiteral("Ny regel")));
    const qsizetype at = m_names.indexOf(field);
    // A field name not in the list selects the first entry, or none when the list is empty.
    m_field->setCurrentIndex(at >= 0 ? int(at) : (m_field->count() > 0 ? 0 : -1));
    m_condition->setCurrentIndex(ConditionEntryOf(op));
    m_values->setText(values);
}

QString SimpleRuleDialog::field() const
{
    // With nothing selected the index is -1, and value gives an empty name.
    return m_names.value(m_field->currentIndex());
}

QString SimpleRuleDialog::op() const
{
    // The condition combo is editable, so the current text may have been typed rather than chosen;
    // OperatorOfDisplayText does the mapping.
    return database::OperatorOfDisplayText(m_condition->currentText());
}

QString SimpleRuleDialog::values() const
{
    return m_values->text();
}

bool EditSimpleRule(QString &field, QString &op, QString &values, const QString &fieldList)
{
    SimpleRuleDialog dialog(fieldList, QApplication::activeWindow());
    dialog.fill(field, op, values);
    // The three in-out arguments change only on OK; Cancel leaves them as passed.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    field = dialog.field();
    op = dialog.op();
    values = dialog.values();
    return true;
}

} // namespace vantix::exchange

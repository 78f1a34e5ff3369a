/*
 * Shows a formula with field tokens so the user can edit it under display labels, and returns it
 * with field names. fill turns names into labels through SubstituteTokenNames, the button and menu
 * entries edit the token at the caret through the field-token helpers, and formula turns labels
 * back into names with the same list. The three Edit functions build a dialog, fill it and hand it
 * to runFormula, which runs it modally and collects the result. runFormula also compares the
 * dialog's field list with the list from before the dialog to report names added meanwhile.
 */
#include "database/field_tokens/formula_dialog.h"

#include "database/field_tokens/field_token_caret.h"
#include "database/field_tokens/token_dialog.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>

namespace vantix::database {

namespace {

QString replaceTokenName(QString text, const QString &from, const QString &to)
{
    // An empty name would match every "{", so the text is left alone. Matching here heeds letter
    // case.
    if (from.isEmpty())
        return text;
    for (const QChar end : {QChar('}'), QChar(':'), QChar('[')})
        text.replace(QLatin1Char('{') + from + end, QLatin1Char('{') + to + end);
    return text;
}

// Restores the flag when the dialog closes, whatever way it closes.
class FreeNamesScope
{
public:
    // The destructor sets the flag to false, not to the value it had before, so the flag is off
    // after the call that made the scope.
    explicit FreeNamesScope(bool on) { FieldDialogFreeNames = on; }
    ~FreeNamesScope() { FieldDialogFreeNames = false; }
};

} // namespace

QString SubstituteTokenNames(const QString &text, const QString &fieldList, bool toLabels)
{
    QString list = fieldList;
    list.replace(';', '\t');
    QString result = text;
    for (const QString &item : SplitItems(list)) {
        const int eq = int(item.indexOf('='));
        if (eq < 0)
            continue;
        const QString name = item.left(eq);
        const QString label = item.mid(eq + 1);
        // Each item works on the text the earlier items left, so when a label equals a later
        // item's name, those tokens are replaced once more.
        result = toLabels ? replaceTokenName(result, name, label) : replaceTokenName(result, label, name);
    }
    return result;
}

FormulaDialog::FormulaDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgFormel"));
    setWindowTitle(QStringLiteral("Datafält"));
    resize(460, 260);
    auto *grid = new QGridLayout(this);
    m_destLabel = new QLabel(QStringLiteral("Destinationsfält"), this);
    m_destLabel->setObjectName(QStringLiteral("laDest"));
    m_dest = new QLineEdit(this);
    m_dest->setObjectName(QStringLiteral("edDest"));
    m_expLabel = new QLabel(QStringLiteral("Data"), this);
    m_expLabel->setObjectName(QStringLiteral("laExp"));
    m_exp = new QTextEdit(this);
    m_exp->setObjectName(QStringLiteral("edExp"));
    m_exp->setAcceptRichText(false);
    m_edit = new QPushButton(QStringLiteral("Infoga datafält"), this);
    m_edit->setObjectName(QStringLiteral("btEdit"));
    grid->addWidget(m_destLabel, 0, 0);
    grid->addWidget(m_dest, 1, 0, 1, 2);
    grid->addWidget(m_expLabel, 2, 0);
    grid->addWidget(m_exp, 3, 0, 1, 2);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_edit, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btOK"));
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    grid->addWidget(buttons, 4, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edit, &QPushButton::clicked, this, &FormulaDialog::editToken);
    setEditableDestination(false);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmExp"));
    auto add = [this](const QString &name, const QString &text, auto slot) {
        QAction *action = m_menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
    };
    add(QStringLiteral("miUndo"), QStringLiteral("&Ångra"), [this] { m_exp->undo(); });
    add(QStringLiteral("miCut"), QStringLiteral("&Klipp ut"), [this] { m_exp->cut(); });
    add(QStringLiteral("miCopy"), QStringLiteral("K&opiera"), [this] { m_exp->copy(); });
    add(QStringLiteral("miPaste"), QStringLiteral("K&listra in"), [this] { m_exp->paste(); });
    // textCursor returns a copy, but the copy works on the same document, so the selected text
    // leaves the edit.
    add(QStringLiteral("miDelete"), QStringLiteral("&Ta bort"),
        [this] { m_exp->textCursor().removeSelectedText(); });
    add(QStringLiteral("miSelectAll"), QStringLiteral("&Markera alla"), [this] { m_exp->selectAll(); });
    m_menu->addSeparator();
    // Both entries run editToken, which hands the edit and the field list to
    // EditFieldTokenAtCaret.
    add(QStringLiteral("miInsertField"), QStringLiteral("&Infoga datafält..."), [this] { editToken(); });
    add(QStringLiteral("miEditField"), QStringLiteral("&Ändra datafält..."), [this] { editToken(); });
    add(QStringLiteral("miRemoveField"), QStringLiteral("Ta bort datafält"), [this] { removeToken(); });
    m_exp->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_exp, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_exp->mapToGlobal(at)); });
    new FieldTokenHighlighter(m_exp->document()); // colours again after every change

    TranslateForm(this, {}, true);
    // With a language loaded, a button whose text is still the one set above is shortened to
    // "...".
    if (LanguageLoaded && m_edit->text() == QLatin1String("Infoga datafält"))
        m_edit->setText(QStringLiteral("..."));
}

void FormulaDialog::fill(const QString &caption, const QString &destination, const QString &formula,
                         const QString &fieldList)
{
    if (!caption.isEmpty())
        setWindowTitle(caption);
    m_fieldList = fieldList;
    m_dest->setText(destination);
    // Replacing all text through the cursor makes the filling one undoable edit, which the menu's
    // Undo can take back.
    m_exp->selectAll();
    m_exp->textCursor().insertText(SubstituteTokenNames(formula, fieldList, true));
}

void FormulaDialog::setEditableDestination(bool editable)
{
    m_dest->setReadOnly(!editable);
    m_dest->setEnabled(editable);
    SetEditEnabled(m_dest, editable);
    // Focus is allowed only when editable and empty, judged at the time of the call, so calling
    // this after fill with a destination gives NoFocus.
    m_dest->setFocusPolicy(editable && m_dest->text().isEmpty() ? Qt::StrongFocus : Qt::NoFocus);
}

void FormulaDialog::setLabels(const QString &formulaLabel, const QString &destinationLabel)
{
    if (!formulaLabel.isEmpty())
        m_expLabel->setText(formulaLabel);
    if (!destinationLabel.isEmpty())
        m_destLabel->setText(destinationLabel);
}

QString FormulaDialog::formula() const
{
    return SubstituteTokenNames(m_exp->toPlainText(), m_fieldList, false);
}

QString FormulaDialog::destination() const
{
    return m_dest->text();
}

void FormulaDialog::editToken()
{
    EditFieldTokenAtCaret(m_fieldList, m_exp);
}

void FormulaDialog::removeToken()
{
    // Only a caret inside a token removes anything: the run from "{" to "}" is deleted and the
    // caret is left where the "{" was.
    if (!GetFieldTokenAtCaret(m_exp).isEmpty())
        ReplaceFieldTokenAtCaret({}, m_exp);
}

namespace {

bool runFormula(FormulaDialog &dialog, QString &result, QString &fieldList, bool editableDestination)
{
    const QString before = fieldList;
    // On Cancel, result and fieldList stay as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    result = dialog.formula();
    if (editableDestination)
        result += QLatin1Char('\t') + dialog.destination();
    // Names added in the field dialog reach the caller's list.
    const QStringList known = FieldListNames(before);
    // A name counts as new when it was not in the list before the dialog; checking fieldList again
    // on each pass keeps a name repeated in the dialog's list from being appended twice.
    for (const QString &name : FieldListNames(dialog.fieldList()))
        if (!known.contains(name) && !FieldListNames(fieldList).contains(name))
            fieldList = AppendItem(name, fieldList, QStringLiteral("\t"));
    return true;
}

} // namespace

bool EditFormula(const QString &caption, const QString &destination, const QString &formulaText,
                 QString &result, const QString &fieldList)
{
    // The names runFormula appends go to this copy, so the caller's list is not changed.
    QString copy = fieldList;
    return EditFormulaEx(caption, destination, formulaText, result, false, copy);
}

bool EditFormulaEx(const QString &caption, const QString &destination, const QString &formulaText,
                   QString &result, bool allowFreeNames, QString &fieldList)
{
    // Declared before the dialog, the scope outlives it, so the flag stays on through the whole
    // modal run.
    const FreeNamesScope scope(allowFreeNames);
    FormulaDialog dialog;
    dialog.fill(caption, destination, formulaText, fieldList);
    return runFormula(dialog, result, fieldList, false);
}

bool EditFormulaWithDestination(const QString &caption, const QString &destination,
                                const QString &formulaText, QString &result, bool editableDestination,
                                const QString &formulaLabel, const QString &destinationLabel,
                                const QString &fieldList)
{
    FormulaDialog dialog;
    dialog.fill(caption, destination, formulaText, fieldList);
    dialog.setLabels(formulaLabel, destinationLabel);
    dialog.setEditableDestination(editableDestination);
    // Without fields the button is disabled, though the menu entries still call editToken.
    dialog.editButton()->setEnabled(!fieldList.isEmpty());
    // New names go to this copy and are dropped; this variant does not set FieldDialogFreeNames.
    QString copy = fieldList;
    return runFormula(dialog, result, copy, editableDestination);
}

} // namespace vantix::database

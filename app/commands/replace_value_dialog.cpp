/*
 * Builds and runs the replace-value dialog: the user picks a data field, a value to replace, its
 * replacement, and the whole-value, only-matching and case options. The two value boxes fill
 * lazily from ReplaceValueSource when they first drop down, and a field change empties them so the
 * next drop-down reads the new field. Holding Shift while picking a replacement appends the pick
 * to the text, through a short timer; double-clicking the replacement's edit opens the field token
 * editor. ReplaceValueDialog returns a spec string, while AskReplaceValue fills reference
 * parameters. Both restore the saved answers when Shift is held at opening, and save them after
 * OK.
 */
#include "app/commands/replace_value_dialog.h"

#include "app/card_editor/input_grid.h"
#include "database/field_tokens/field_token_caret.h"
#include "database/field_tokens/token_dialog.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vantix::app {

namespace {

// Typed into the from box in any case, it swaps that list for the special function words; set as
// the from box's tooltip, it marks that the list holds those words.
const QString kSpecial = QStringLiteral("!!Special");

// A value box that fills its list just before it drops down.
class ValueCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    // beforePopup runs first so it can fill the list; if the list is still empty afterwards, no
    // popup opens at all.
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        if (count() > 0)
            QComboBox::showPopup();
    }
};

} // namespace

TdlgChangeValue::TdlgChangeValue(const QString &fieldList, QWidget *parent)
    : QDialog(parent)
    , m_items(SplitItems(fieldList))
    , m_fieldList(fieldList)
{
    setObjectName(QStringLiteral("dlgChangeValue"));
    setWindowTitle(QStringLiteral("Ersätt värde"));
    auto *grid = new QGridLayout(this);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("cbFields"));
    auto *from = new ValueCombo(this);
    auto *to = new ValueCombo(this);
    m_from = from;
    m_to = to;
    m_from->setObjectName(QStringLiteral("ComboBox1"));
    m_to->setObjectName(QStringLiteral("ComboBox2"));
    for (QComboBox *box : {m_from, m_to}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(280);
    }
    m_whole = new QCheckBox(QStringLiteral("Hela värdet skall matcha"), this);
    m_whole->setObjectName(QStringLiteral("ckWhole"));
    // Only-matching starts disabled because whole value starts checked; the whole box's toggled
    // handler enables it only while whole value is unchecked.
    m_whole->setChecked(true);
    m_onlyMatching = new QCheckBox(QStringLiteral("Ersätt bara de tecken som matchar"), this);
    m_onlyMatching->setObjectName(QStringLiteral("ckOnlyMatching"));
    m_onlyMatching->setChecked(true);
    m_onlyMatching->setEnabled(false);
    m_case = new QCheckBox(QStringLiteral("Ta hänsyn till stora och små bokstäver"), this);
    m_case->setObjectName(QStringLiteral("ckCase"));
    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("btOK"));
    m_ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    grid->addWidget(label("laData", QStringLiteral("Datafält")), 0, 0);
    grid->addWidget(m_fields, 1, 0);
    grid->addWidget(label("laFrom", QStringLiteral("Värde som skall ersättas (% = alla värden)")), 2, 0);
    grid->addWidget(m_from, 3, 0);
    grid->addWidget(label("laTo", QStringLiteral("Ersätt med")), 4, 0);
    grid->addWidget(m_to, 5, 0);
    grid->addWidget(m_whole, 6, 0);
    grid->addWidget(m_onlyMatching, 7, 0);
    grid->addWidget(m_case, 8, 0);
    grid->addWidget(buttons, 9, 0);
    TranslateForm(this, QStringLiteral("laData"), true);

    // Single-shot 50 ms timer that writes the accumulated Shift-append text after the activation
    // has been handled, so the combo's own copy of the chosen item into the edit comes first and
    // the appended text wins; it then puts the cursor at the end.
    m_appendTimer = new QTimer(this);
    m_appendTimer->setObjectName(QStringLiteral("timCombo2Cash"));
    m_appendTimer->setInterval(50);
    m_appendTimer->setSingleShot(true);
    connect(m_appendTimer, &QTimer::timeout, this, [this] {
        m_to->setEditText(m_pending);
        m_pending.clear();
        m_to->lineEdit()->setCursorPosition(int(m_to->currentText().size()));
        UpdateReplaceOk();
    });

    // Each field list item shows the text after its first '=', or the whole item when it has none;
    // the item data is FieldItemName(item), which chosenColumn and selectColumn work with.
    for (const QString &item : std::as_const(m_items)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        m_fields->addItem(eq < 0 ? item : item.mid(eq + 1), FieldItemName(item));
    }
    // An empty field list leaves the index at -1, so chosenColumn is empty and UpdateReplaceOk
    // passes false for the field.
    m_fields->setCurrentIndex(m_items.isEmpty() ? -1 : 0);

    from->beforePopup = [this] { fillValueList(m_from); };
    to->beforePopup = [this] {
        fillValueList(m_to);
        // A Shift-append starts only when Shift is held as the list opens; otherwise pending is
        // cleared, so a pick replaces the text.
        m_pending = m_shift ? m_to->currentText() : QString();
    };
    // The lists are cleared so the next drop-down reads values for the new field, because
    // fillValueList skips a box that already has items.
    connect(m_fields, &QComboBox::currentIndexChanged, this, [this] {
        m_from->clear();
        m_to->clear();
        UpdateReplaceOk();
    });
    connect(m_from, &QComboBox::editTextChanged, this, [this](const QString &text) {
        UpdateReplaceOk();
        // The special words are offered only when some exist; otherwise "!!Special" stays plain
        // text.
        if (text.compare(kSpecial, Qt::CaseInsensitive) == 0 && !SpecialFunctionWords().isEmpty())
            offerSpecialFunctions();
    });
    // Choosing the first entry of the special list, when it is the help entry, empties the box and
    // shows the help text instead of using the entry as a value.
    connect(m_from, &QComboBox::activated, this, [this](int index) {
        if (m_from->toolTip() == kSpecial && index == 0 &&
            m_from->itemText(0).compare(QLatin1String("(Special Help)"), Qt::CaseInsensitive) == 0) {
            m_from->setEditText(QString());
            ShowMessageBoxCaption(SpecialFunctionHelp(), QStringLiteral("Special help"), MbIconInformation, MbOk);
        }
        UpdateReplaceOk();
    });
    connect(m_to, &QComboBox::editTextChanged, this, [this] { UpdateReplaceOk(); });
    connect(m_to, &QComboBox::activated, this,
            [this](int index) { pickReplacement(m_to->itemText(index), m_shift); });
    connect(m_whole, &QCheckBox::toggled, this, [this](bool on) { m_onlyMatching->setEnabled(!on); });
    // Both the combo and its line edit are filtered: key events track Shift wherever the focus
    // sits, and double-clicks arrive on the line edit.
    m_to->installEventFilter(this);
    m_to->lineEdit()->installEventFilter(this);
}

QString TdlgChangeValue::chosenColumn() const
{
    // Gives the item data rather than the shown caption, and an empty string when no field is
    // chosen.
    return m_fields->currentIndex() < 0 ? QString() : m_fields->currentData().toString();
}

void TdlgChangeValue::selectColumn(const QString &column)
{
    // Searches from the last item down and ignores case, so among duplicates the last one wins; an
    // unknown or empty name leaves the selection unchanged.
    for (int i = m_fields->count() - 1; i >= 0; --i)
        if (m_fields->itemData(i).toString().compare(column, Qt::CaseInsensitive) == 0) {
            m_fields->setCurrentIndex(i);
            return;
        }
}

void TdlgChangeValue::UpdateReplaceOk()
{
    m_ok->setEnabled(ReplaceOkEnabled(m_fields->currentIndex() >= 0, m_from->currentText(), m_to->currentText()));
}

ReplaceAnswers TdlgChangeValue::answers() const
{
    ReplaceAnswers a;
    a.field = chosenColumn();
    a.fromValue = m_from->currentText();
    a.toValue = m_to->currentText();
    a.matchCase = m_case->isChecked();
    a.wholeValue = m_whole->isChecked();
    // Only-matching counts only when the box is visible within the dialog, checked and enabled, so
    // a hidden or greyed-out box reports false.
    a.onlyMatching = m_onlyMatching->isVisibleTo(this) && m_onlyMatching->isChecked() && m_onlyMatching->isEnabled();
    return a;
}

void TdlgChangeValue::SaveReplaceHistory()
{
    ReplaceAnswers a = answers();
    // The history keeps the checkbox's raw state, so a restore shows it as it was even when it did
    // not apply.
    a.onlyMatching = m_onlyMatching->isChecked();
    ReplaceHistory() = EncodeReplaceHistory(a);
}

void TdlgChangeValue::RestoreReplaceHistory()
{
    // Nothing is restored when there is no history or it does not decode.
    const auto a = DecodeReplaceHistory(ReplaceHistory());
    if (!a)
        return;
    selectColumn(a->field);
    // findText selects a matching entry if there is one; setEditText then sets the text in any
    // case, since the lists stay empty until they first drop down.
    for (auto [box, text] : {std::pair{m_from, a->fromValue}, std::pair{m_to, a->toValue}}) {
        const int found = box->findText(text, Qt::MatchExactly);
        if (found >= 0)
            box->setCurrentIndex(found);
        box->setEditText(text);
    }
    m_case->setChecked(a->matchCase);
    m_whole->setChecked(a->wholeValue);
    m_onlyMatching->setChecked(a->onlyMatching);
    UpdateReplaceOk();
}

void TdlgChangeValue::fillValueList(QComboBox *box)
{
    // Each box is read once: nothing happens without a value source, or when the box already has
    // items (a field change clears them).
    if (!ReplaceValueSource() || box->count() > 0)
        return;
    const database::DistinctValues read = ReplaceValueSource()(chosenColumn());
    if (!read.read) {
        // Told; the box drops down nothing rather than an empty list.
        ShowMessageBox(database::DistinctValuesNotReadText(m_fields->currentText(), read), MbIconWarning, MbOk);
        return;
    }
    const QString values = read.lines();
    const QString text = box->currentText();
    // The from and to lists are built by different helpers; the to list also gets the field items.
    box->addItems(box == m_from ? FromValueItems(values) : ToValueItems(values, m_items));
    // Index -1 leaves no item chosen, and the typed text, saved before addItems, is put back.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void TdlgChangeValue::pickReplacement(const QString &text, bool shiftHeld)
{
    // Appends only when a Shift-append began as the list opened. For example, with "AB" as the
    // text and Shift held, picking "C" gives "ABC" once the timer fires.
    if (shiftHeld && !m_pending.isEmpty()) {
        m_pending += text;
        m_appendTimer->start();
    }
    UpdateReplaceOk();
}

void TdlgChangeValue::offerSpecialFunctions()
{
    QStringList items;
    if (!SpecialFunctionHelp().isEmpty())
        items << QStringLiteral("(Special help)");
    QString words = SpecialFunctionWords();
    // Semicolons become tabs before splitting, so ';' separates words just as a tab does; each
    // non-empty word gets "!!" in front.
    words.replace(QLatin1Char(';'), QLatin1Char('\t'));
    for (const QString &word : SplitItems(words))
        if (!word.isEmpty())
            items << QStringLiteral("!!") + word;
    const QString text = m_from->currentText();
    // Signals stay blocked while the list is rebuilt; otherwise putting back "!!Special" would
    // fire editTextChanged and offer the list again.
    const QSignalBlocker block(m_from);
    m_from->clear();
    m_from->addItems(items);
    m_from->setCurrentIndex(-1);
    m_from->setEditText(text);
    m_from->setToolTip(kSpecial);
    // The popup is deferred to the event loop and calls the base showPopup directly, skipping
    // beforePopup; it opens only while the dialog is shown.
    if (isVisible())
        QTimer::singleShot(0, m_from, [this] { m_from->QComboBox::showPopup(); });
}

void TdlgChangeValue::editFieldToken()
{
    int start = 0;
    int length = 0;
    // Nothing happens unless the caret sits in a field token of the replacement text; start and
    // length then mark the token's inside, just after its '{'.
    if (!database::FindFieldTokenInCombo(start, length, m_to))
        return;
    const QString text = m_to->currentText();
    QString name = text.mid(start, length);
    QString format;
    // A ':' splits the token into field name and format; for example, "Date:yyyy" gives name
    // "Date" and format "yyyy".
    if (const qsizetype colon = name.indexOf(QLatin1Char(':')); colon >= 0) {
        format = name.mid(colon + 1);
        name = name.left(colon);
    }
    // An empty name means a new field is inserted rather than an existing one edited.
    const QString caption = name.isEmpty()
                                ? TranslateText(QStringLiteral("Insert field"), QStringLiteral("Infoga datafält"))
                                : TranslateText(QStringLiteral("Edit field"), QStringLiteral("Ändra datafält"));
    QString result;
    QString list = m_fieldList;
    // Cancel or an empty result leaves the text unchanged; the dialog gets a copy of the field
    // list, so it cannot change m_fieldList.
    if (!database::ShowEditFieldDialog(caption, name, format, result, list) || result.isEmpty())
        return;
    // The result holds the name, then the format, as items; any "[DB]" marker is removed from the
    // name.
    name = GetItem(0, result).remove(QStringLiteral("[DB]"));
    format = GetItem(1, result);
    const QString token = QLatin1Char('{') + name + (format.isEmpty() ? QString() : QLatin1Char(':') + format) +
                          QLatin1Char('}');
    // The braces around start .. start + length go with the old token.
    const int close = start + length < text.size() && text.at(start + length) == QLatin1Char('}') ? 1 : 0;
    // Replaces from the '{' at start - 1 through the closing brace if there is one. For example,
    // "a{X}b" with start 2 and length 1 becomes "a", then the new token, then "b".
    m_to->setEditText(text.left(start - 1) + token + text.mid(start + length + close));
}

bool TdlgChangeValue::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // Shift is tracked from press and release on the watched widgets; the event falls through,
        // so the keys still reach the box.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Shift)
            m_shift = event->type() == QEvent::KeyPress;
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == m_to->lineEdit()) {
        // The double-click is swallowed after opening the token editor, so the line edit does not
        // also act on it.
        editFieldToken();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

bool ShiftHeld()
{
    // Reads the live keyboard state, because the dialog does not exist yet to receive key events.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

void ReplaceValueDialog(const QString &fieldList, bool showOnlyMatching, const QString &presets, QString &answer)
{
    TdlgChangeValue dialog(fieldList);
    // The last field used is preselected; the presets are read from the "FromVal" and "ToVal"
    // properties.
    dialog.selectColumn(ReplaceLastField());
    if (HasProp(QStringLiteral("FromVal"), presets))
        dialog.fromBox()->setEditText(GetPropValue(QStringLiteral("FromVal"), presets));
    if (HasProp(QStringLiteral("ToVal"), presets))
        dialog.toBox()->setEditText(GetPropValue(QStringLiteral("ToVal"), presets));
    dialog.ckWhole()->setChecked(true);
    dialog.ckCase()->setChecked(false);
    // Only-matching is shown and checked as asked but left disabled, while whole value is forced
    // on and case matching off.
    dialog.ckOnlyMatching()->setVisible(showOnlyMatching);
    dialog.ckOnlyMatching()->setChecked(showOnlyMatching);
    dialog.ckOnlyMatching()->setEnabled(false);
    // Holding Shift while the dialog opens restores the last saved answers over these presets.
    if (ShiftHeld())
        dialog.RestoreReplaceHistory();
    dialog.UpdateReplaceOk();
    if (dialog.exec() != QDialog::Accepted) {
        // Cancel gives an empty answer and leaves the history and last field unchanged.
        answer.clear();
        return;
    }
    ReplaceAnswers a = dialog.answers();
    ReplaceLastField() = a.field;
    // Field tokens become names only when both braces appear somewhere in the text.
    if (a.toValue.contains(QLatin1Char('{')) && a.toValue.contains(QLatin1Char('}')))
        a.toValue = FieldTokensToNames(a.toValue, fieldList);
    answer = ReplaceSpec(a);
    dialog.SaveReplaceHistory();
}

// Works like ReplaceValueDialog, but the caller's values seed the dialog and the reference
// parameters receive the answers; on cancel it returns false and leaves all of them untouched.
bool AskReplaceValue(QString &field, QString &fromValue, QString &toValue, bool showOnlyMatching,
                     const QString &fieldList, bool &onlyMatching, bool &wholeValue, bool &matchCase)
{
    TdlgChangeValue dialog(fieldList);
    dialog.selectColumn(field);
    if (!fromValue.isEmpty())
        dialog.fromBox()->setEditText(fromValue);
    if (!toValue.isEmpty())
        dialog.toBox()->setEditText(toValue);
    dialog.ckWhole()->setChecked(wholeValue);
    dialog.ckCase()->setChecked(matchCase);
    dialog.ckOnlyMatching()->setVisible(showOnlyMatching);
    // Set after the whole box, so it overrides what the whole box's toggle set: a shown box starts
    // enabled even while whole value is checked.
    dialog.ckOnlyMatching()->setEnabled(showOnlyMatching);
    dialog.ckOnlyMatching()->setChecked(onlyMatching);
    if (ShiftHeld())
        dialog.RestoreReplaceHistory();
    dialog.UpdateReplaceOk();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const ReplaceAnswers a = dialog.answers();
    field = a.field;
    fromValue = a.fromValue;
    toValue = a.toValue;
    if (toValue.contains(QLatin1Char('{')) && toValue.contains(QLatin1Char('}')))
        toValue = FieldTokensToNames(toValue, fieldList);
    matchCase = dialog.ckCase()->isChecked();
    wholeValue = dialog.ckWhole()->isChecked();
    // Takes the raw checkbox state, not the filtered value from answers().
    onlyMatching = dialog.ckOnlyMatching()->isChecked();
    dialog.SaveReplaceHistory();
    return true;
}

} // namespace vantix::app

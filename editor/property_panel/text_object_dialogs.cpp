/*
 * Builds the text edit dialog and the label-field dialog and ties them to text objects.
 * TdlgEditText holds a toolbar of line-mode, shrink and vertical-placement buttons above a plain
 * text edit whose context menu lists data fields. setState fills it before exec, and state() reads
 * it back after OK. EditTextObjectDialog copies a TextControl's label settings into a
 * TextEditState, runs the dialog and writes the result back only on accept. EditDataText uses the
 * same dialog with the toolbar hidden for a bare string, while SelectLabelDataField builds its own
 * dialog around an editable field combo and reports cancel, none or a field name through its out
 * parameter.
 */
#include "editor/property_panel/text_object_dialogs.h"

#include "database/field_tokens/field_token_caret.h"
#include "database/field_tokens/token_dialog.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"
#include "layout/elements/element_controls.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// A checkable tool button with its caption also as its tooltip; the caller decides grouping and
// signals.
QToolButton *modeButton(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(caption));
    b->setCheckable(true);
    return b;
}

// Splits a tab-separated field list into trimmed names; a name of only spaces trims to empty and
// removeAll drops it, so "A\t B \t \t" gives ["A", "B"].
QStringList fieldNames(const QString &fieldList)
{
    QStringList names = fieldList.split(u'\t', Qt::SkipEmptyParts);
    for (QString &name : names)
        name = name.trimmed();
    names.removeAll(QString());
    return names;
}

} // namespace

// Only a CR LF pair counts, and only one is cut: "ab\r\n\r\n" becomes "ab\r\n", and a text ending
// in a bare LF is returned unchanged.
QString WithoutFinalLineBreak(const QString &text)
{
    return text.endsWith(QStringLiteral("\r\n")) ? text.left(text.size() - 2) : text;
}

TdlgEditText::TdlgEditText(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgEditText"));
    setWindowTitle(QStringLiteral("Redigera"));
    auto *outer = new QVBoxLayout(this);
    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    auto *bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    m_single = modeButton(m_toolBar, "btSingle", "Enkel rad");
    m_multi = modeButton(m_toolBar, "btMulti", "Flera rader");
    // The two line-mode buttons share an exclusive group, so at most one of them is down.
    auto *modes = new QButtonGroup(this);
    modes->addButton(m_single);
    modes->addButton(m_multi);
    m_shrink = modeButton(m_toolBar, "btShrink", "Minska typsnitt automatiskt");
    // The Tag property mirrors the shrink button's checked state as 0 or 1; shrinkClick flips it
    // and setState sets it.
    m_shrink->setProperty("Tag", 0);
    const char *names[] = {"btLayoutTop", "btLayoutCenter", "btLayoutBottom"};
    const char *captions[] = {"Justera överkant", "Justrera centrerat", "Justera nederkant"};
    auto *layouts = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_layouts[i] = modeButton(m_toolBar, names[i], captions[i]);
        m_layouts[i]->setProperty("Tag", i);
        layouts->addButton(m_layouts[i]);
        // Each placement button passes its index, which is the layout value that TextEditState
        // carries.
        connect(m_layouts[i], &QToolButton::clicked, this, [this, i] { layoutClick(i); });
    }
    for (QToolButton *b : {m_single, m_multi}) {
        // The clicked button is forced down before btSingleClick reads the mode, so the resize and
        // the enabled states follow the button just clicked.
        connect(b, &QToolButton::clicked, this, [this, b] {
            b->setChecked(true);
            btSingleClick();
        });
    }
    connect(m_shrink, &QToolButton::clicked, this, [this] { shrinkClick(); });
    for (QWidget *w : {static_cast<QWidget *>(m_single), static_cast<QWidget *>(m_multi),
                       static_cast<QWidget *>(m_shrink), static_cast<QWidget *>(m_layouts[0]),
                       static_cast<QWidget *>(m_layouts[1]), static_cast<QWidget *>(m_layouts[2])})
        bar->addWidget(w);
    bar->addStretch(1);
    outer->addWidget(m_toolBar);

    auto *row = new QHBoxLayout;
    m_re = new QTextEdit(this);
    m_re->setObjectName(QStringLiteral("re"));
    m_re->setAcceptRichText(false);
    // The filter lets a single line turn Enter into OK; see eventFilter.
    m_re->installEventFilter(this);
    database::HighlightFieldTokens(m_re);
    row->addWidget(m_re, 1);
    auto *insert = new QToolButton(this);
    insert->setObjectName(QStringLiteral("btInsertField"));
    insert->setText(QStringLiteral("{}"));
    insert->setToolTip(QStringLiteral("Infoga/ändra datafält"));
    // The field token tool works on the field list that setState stores, which stays empty until
    // setState has run.
    connect(insert, &QToolButton::clicked, this, [this] { database::InsertFieldToken(m_fieldList, m_re); });
    row->addWidget(insert, 0, Qt::AlignTop);
    outer->addLayout(row, 1);

    m_pmFields = new QMenu(this);
    m_pmFields->setObjectName(QStringLiteral("pmFields"));
    QAction *dummy = m_pmFields->addAction(QStringLiteral("Dummy"));
    dummy->setObjectName(QStringLiteral("Dummy"));
    dummy->setVisible(false);
    // A right click on the edit opens the field menu instead of the edit's own menu; setState adds
    // one action per field to it.
    m_re->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_re, &QTextEdit::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_pmFields->popup(m_re->mapToGlobal(pos)); });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    TranslateForm(this, QStringLiteral("Dummy"), true);
}

void TdlgEditText::setToolBarVisible(bool visible)
{
    m_toolBar->setVisible(visible);
}

void TdlgEditText::btSingleClick()
{
    const bool multi = m_multi->isChecked();
    // Multi-line mode makes the dialog 360 high and single-line mode 121, keeping the width.
    resize(width(), multi ? 360 : 121);
    m_shrink->setEnabled(!multi);
    // Automatic shrinking applies only to a single line, and vertical placement only to several
    // lines, so each is enabled in just one mode.
    for (QToolButton *b : m_layouts)
        b->setEnabled(multi);
}

void TdlgEditText::layoutClick(int tag)
{
    // Acts as a radio group by hand: only the button whose index equals tag stays down, and a tag
    // outside 0..2 leaves all three up.
    for (int i = 0; i < 3; ++i)
        m_layouts[i]->setChecked(i == tag);
}

void TdlgEditText::shrinkClick()
{
    // Flips the Tag between 0 and 1 and sets the checked state from it, so the button's look
    // always follows the Tag.
    const int tag = m_shrink->property("Tag").toInt() == 1 ? 0 : 1;
    m_shrink->setProperty("Tag", tag);
    m_shrink->setChecked(tag == 1);
}

bool TdlgEditText::eventFilter(QObject *watched, QEvent *event)
{
    // A single line takes no Enter: it reaches the default button.
    if (watched == m_re && event->type() == QEvent::KeyPress && !m_multi->isChecked()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgEditText::setState(const TextEditState &state, const QString &fieldList, bool selectAll)
{
    // Both mode buttons are set before btSingleClick, which reads m_multi to size the dialog and
    // enable the right buttons.
    m_multi->setChecked(state.multiLine);
    m_single->setChecked(!state.multiLine);
    // A single line always shows the top placement, whatever layout the state carries.
    layoutClick(state.multiLine ? state.layout : 0);
    m_shrink->setProperty("Tag", state.shrink ? 1 : 0);
    m_shrink->setChecked(state.shrink);
    btSingleClick();
    m_re->setPlainText(state.text);
    m_fieldList = fieldList;
    if (selectAll)
        m_re->selectAll();
    else
        m_re->moveCursor(QTextCursor::End);
    // Typing goes to the text at once, not to the first mode button.
    m_re->setFocus();
    // Each field becomes a menu action that replaces the field token at the caret with that
    // field's name.
    for (const QString &name : fieldNames(fieldList)) {
        QAction *item = m_pmFields->addAction(name);
        item->setToolTip(name);
        connect(item, &QAction::triggered, this,
                [this, name] { database::ReplaceFieldTokenAtCaret(name, m_re); });
    }
}

TextEditState TdlgEditText::state() const
{
    TextEditState state;
    state.multiLine = m_multi->isChecked();
    // A single line reports layout 0. With several lines, the centre and bottom buttons are
    // checked in turn, and anything else, including no button down, counts as top.
    state.layout = !state.multiLine ? 0 : m_layouts[1]->isChecked() ? 1 : m_layouts[2]->isChecked() ? 2 : 0;
    state.shrink = m_shrink->isChecked();
    // The edit's lines end in CR LF, as the stored texts do.
    QString text = m_re->toPlainText();
    // QTextEdit gives LF line ends: "a\nb\n" becomes "a\r\nb\r\n", then "a\r\nb" once the final
    // break is cut.
    text.replace(u'\n', QStringLiteral("\r\n"));
    state.text = WithoutFinalLineBreak(text);
    return state;
}

bool EditTextObjectDialog(QWidget *textObject, const QString &fieldList, bool selectAll, QWidget *parent)
{
    // Anything that is not a TextControl returns false without showing a dialog.
    auto *text = dynamic_cast<TextControl *>(textObject);
    if (!text)
        return false;
    RotateLabel &label = text->label();
    TextEditState state;
    state.text = label.caption();
    state.multiLine = label.wordWrap();
    // Maps the label's vertical layout to 0 top, 1 centre, 2 bottom; any other layout value reads
    // as top.
    state.layout = label.layout() == VerticalLayout::Center ? 1 : label.layout() == VerticalLayout::Bottom ? 2 : 0;
    // The shrink flag is stored as text, and only "1" means on.
    state.shrink = text->text().autoFit == u"1";
    TdlgEditText dialog(parent);
    dialog.setState(state, fieldList, selectAll);
    // On cancel, nothing on the object is touched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TextEditState result = dialog.state();
    label.setWordWrap(result.multiLine);
    label.setLayout(result.layout == 1 ? VerticalLayout::Center
                    : result.layout == 2 ? VerticalLayout::Bottom
                                         : VerticalLayout::Top);
    // Written back as "1" or "0", the same form the check above reads.
    text->text().autoFit = result.shrink ? QStringLiteral("1") : QStringLiteral("0");
    label.setCaption(result.text);
    // Repaints the control so the new caption and settings show at once.
    text->update();
    return true;
}

bool EditDataText(QString &text, const QString &fieldList, bool multiLine, bool selectAll, QWidget *parent)
{
    TdlgEditText dialog(parent);
    // With the toolbar hidden, only the text and the given line mode matter; layout and shrink
    // stay at their defaults and are not returned.
    dialog.setToolBarVisible(false);
    TextEditState state;
    state.text = text;
    state.multiLine = multiLine;
    dialog.setState(state, fieldList, selectAll);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The text comes back with CR LF line ends and without a final one, as state() builds it.
    text = dialog.state().text;
    return true;
}

void SelectLabelDataField(const QString &currentField, const QString &fieldList, QString &result, QWidget *parent)
{
    // Set first so that a cancel, which returns early, leaves "-1".
    result = QStringLiteral("-1");
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgTextAsLabel"));
    dialog.setWindowTitle(QStringLiteral("Ange som ledtext"));
    auto *outer = new QVBoxLayout(&dialog);
    auto *info = new QLabel(QStringLiteral("Ledtext skrivs endast ut om datafältet är ifyllt."), &dialog);
    info->setObjectName(QStringLiteral("laInfo"));
    info->setWordWrap(true);
    outer->addWidget(info);
    auto *caption = new QLabel(QStringLiteral("Datafält"), &dialog);
    caption->setObjectName(QStringLiteral("laField"));
    outer->addWidget(caption);
    auto *combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("cbField"));
    combo->setEditable(true);
    outer->addWidget(combo);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    outer->addWidget(buttons);
    TranslateForm(&dialog, {}, true);

    // Splitting on CR and LF as well as tab gives one item per field for both tab-separated and
    // line-separated lists, with empty parts dropped.
    QStringList fields = fieldList.split(QRegularExpression(QStringLiteral("[\t\r\n]")), Qt::SkipEmptyParts);
    // Item 0 is the translated "not a label text" choice, prefixed with "{".
    combo->addItem(u'{' + TranslateText(QStringLiteral("Not a label text"), QStringLiteral("Ange inte som ledtext")));
    combo->addItems(fields);
    if (currentField.isEmpty()) {
        combo->setCurrentIndex(0);
    } else {
        // MatchFixedString compares without regard to case; a field that is not in the list is
        // still shown as typed text in the editable combo.
        const int index = combo->findText(currentField, Qt::MatchFixedString);
        if (index >= 0)
            combo->setCurrentIndex(index);
        else
            combo->setEditText(currentField);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The combo is editable, so index 0 alone is not enough: typed text can replace the shown text
    // while the index stays 0, and only an unchanged first item means no label text.
    const bool first = combo->currentIndex() == 0 && combo->currentText() == combo->itemText(0);
    // Any other text, whether a listed field or one typed in, is returned as it stands.
    result = first ? QString() : combo->currentText();
}

} // namespace vantix::editor

/*
 * A modal plain-text editor dialog: the constructor builds the memo and the OK and Cancel buttons,
 * fill sets the title and text, applyOptions reads font, width and height from a property string,
 * and text returns the edit. EditText and EditTextWithOptions call them in that order around exec;
 * on a cancel the first hands back the original text, while the second leaves text untouched and
 * returns false.
 */
#include "database/windows/text_edit_dialog.h"

#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantix::database {

TextEditDialog::TextEditDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgGenEditText"));
    resize(420, 300);
    auto *layout = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_memo);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(false);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Translation runs last, once every named widget above exists.
    TranslateForm(this, {}, true);
}

void TextEditDialog::fill(const QString &caption, const QString &text)
{
    setWindowTitle(caption);
    m_memo->setPlainText(text);
    // All of the text starts selected, so typing replaces it at once.
    m_memo->selectAll();
}

void TextEditDialog::applyOptions(const QString &options)
{
    // Only the family changes, and only when the value is not empty; the size and style of the
    // memo font stay.
    if (HasProp(QStringLiteral("font"), options)) {
        const QString family = GetPropValue(QStringLiteral("font"), options);
        if (!family.isEmpty()) {
            QFont font = m_memo->font();
            font.setFamily(family);
            m_memo->setFont(font);
        }
    }
    bool ok = false;
    // A size is applied only when its value parses as a number: "width=600" gives a width of 600
    // with the height kept, and a missing or non-numeric value leaves it as it was.
    const int width = GetPropValue(QStringLiteral("width"), options).toInt(&ok);
    if (ok)
        resize(width, height());
    const int h = GetPropValue(QStringLiteral("height"), options).toInt(&ok);
    if (ok)
        resize(this->width(), h);
}

QString TextEditDialog::text() const
{
    return m_memo->toPlainText();
}

void EditText(const QString &text, const QString &caption, QString &result)
{
    TextEditDialog dialog;
    dialog.fill(caption, text);
    // On a cancel, result gets the original text back rather than the edit.
    result = dialog.exec() == QDialog::Accepted ? dialog.text() : text;
}

bool EditTextWithOptions(const QString &caption, QString &text, const QString &options)
{
    TextEditDialog dialog;
    dialog.fill(caption, text);
    dialog.applyOptions(options);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.text();
    return true;
}

} // namespace vantix::database

/*
 * Builds a modal dialog that asks for an X and Y offset and whether to move a copy, then packs the
 * answer into one tab-separated text and parses that text back into a request. MoveDialog runs
 * TdlgMove on the stack and returns result() only when the dialog is accepted, so an empty string
 * stands for a cancel. ParseMoveDialogResult relies on that to return nothing for a cancel. The
 * fields and the check box are created in the constructor and are read only after exec has
 * returned.
 */
#include "editor/commands/move_dialog.h"

#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vantix::editor {

TdlgMove::TdlgMove(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgMove"));
    setWindowTitle(QStringLiteral("Flytta objekt"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Both fields start at "0", so accepting without typing anything gives "0\t0\t".
    m_x = new QLineEdit(QStringLiteral("0"), this);
    m_x->setObjectName(QStringLiteral("eX"));
    m_y = new QLineEdit(QStringLiteral("0"), this);
    m_y->setObjectName(QStringLiteral("eY"));
    auto *labelX = new QLabel(QStringLiteral("X:"), this);
    labelX->setObjectName(QStringLiteral("Label1"));
    auto *labelY = new QLabel(QStringLiteral("Y:"), this);
    labelY->setObjectName(QStringLiteral("Label2"));
    form->addRow(labelX, m_x);
    form->addRow(labelY, m_y);
    layout->addLayout(form);
    m_copy = new QCheckBox(QStringLiteral("Flytta kopia"), this);
    m_copy->setObjectName(QStringLiteral("ckCopy"));
    layout->addWidget(m_copy);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    TranslateForm(this, QString(), true);
    // The dialog is sized to its layout before it is centred, because the centring below uses
    // rect().
    adjustSize();
    // The dialog is centred in the primary screen's available area. With no primary screen it
    // keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TdlgMove::result() const
{
    // The copy flag is "1" or empty. For example, X "5", Y "-2" and no copy give "5\t-2\t". Even
    // two empty fields give "\t\t", so an accepted result is never empty.
    return m_x->text() + '\t' + m_y->text() + '\t' + (m_copy->isChecked() ? QStringLiteral("1") : QString());
}

QString MoveDialog(QWidget *parent)
{
    TdlgMove dialog(parent);
    // A rejected dialog gives an empty QString, which callers take as a cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.result() : QString();
}

std::optional<MoveRequest> ParseMoveDialogResult(const QString &result)
{
    // Only a cancel gives an empty text, because an accepted result always holds two tabs.
    if (result.isEmpty())
        return std::nullopt;
    const QStringList items = result.split('\t');
    // QStringList::value returns an empty string for a missing index, so a text with fewer fields
    // still parses. The copy flag is true only for exactly "1".
    return MoveRequest{items.value(0), items.value(1), items.value(2) == u"1"};
}

} // namespace vantix::editor

/*
 * Two small dialogs with a helper each: one asks for a new layout's name and its kind, the other
 * for a name and a file from the template folder. Each helper builds its dialog, calls setup, runs
 * it modally and returns the dialog's result on OK or an empty string on Cancel. Its bool tells
 * whether that string is non-empty. TdlgNewLayout returns "name.extension". TdlgSelectMall lists
 * the template files and then one last entry meaning no template; it returns the name alone for
 * that entry, or the name, a TAB and the template's path. ChooseLayoutFileEx forwards to the
 * printing-side layout chooser, which the template dialog's "..." button also uses.
 */
#include "editor/layout_library/new_layout_dialogs.h"

#include "editor/layout_library/layout_kinds.h"
#include "editor/layout_library/layout_library.h"
#include "foundation/files/file_listing.h"
#include "foundation/files/file_names.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"
#include "printing/layouts/open_layout_dialog.h"
#include "resources/icons/program_icons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantix::editor {

namespace {

// Gives each label an object name, like the other widgets of these dialogs.
QLabel *namedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// ---- TdlgNewLayout

TdlgNewLayout::TdlgNewLayout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgNewLayout"));
    setWindowTitle(QStringLiteral("Ny layout"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbType"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edName"));
    form->addRow(namedLabel("laType", QStringLiteral("Typ"), this), m_type);
    form->addRow(namedLabel("laName", QStringLiteral("Namn"), this), m_name);
    layout->addLayout(form);
    QDialogButtonBox *buttons = OkCancelButtons(this);
    // The OK button is found by its object name among the button box's children.
    m_ok = buttons->findChild<QPushButton *>(QStringLiteral("btOK"));
    layout->addWidget(buttons);
    // A layout needs a name; what else it may hold is checked by the caller.
    connect(m_name, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(!m_name->text().isEmpty()); });
    TranslateForm(this, {}, true);
}

void TdlgNewLayout::setup(const QString &proposedName, const QString &extensions)
{
    // SplitItems turns the TAB list into one extension per entry; the combo rows follow the same
    // order, so a row's index is also its index in m_extensions.
    m_extensions = SplitItems(extensions);
    m_type->clear();
    for (const QString &extension : std::as_const(m_extensions))
        m_type->addItem(ProgramIcon(LayoutKindIconName(GetLayoutKindIndex(extension))),
                        GetLayoutKindName(extension));
    const QString proposedExtension = ExtractExtNoDot(proposedName);
    int chosen = 0;
    // Proposal "Kort_Kopia.kvl" with extensions "kvb\tkvl" selects index 1; a proposal without an
    // extension, or with one not in the list, keeps index 0.
    for (int i = 0; i < m_extensions.size(); ++i)
        if (!proposedExtension.isEmpty() &&
            m_extensions[i].compare(proposedExtension, Qt::CaseInsensitive) == 0) {
            chosen = i;
            break;
        }
    // With no extensions there is no row to select, so nothing is chosen.
    m_type->setCurrentIndex(m_extensions.isEmpty() ? -1 : chosen);
    m_name->setText(RemoveExtension(proposedName));
    // Set here as well, because setText emits textChanged only when the text actually changes.
    m_ok->setEnabled(!m_name->text().isEmpty());
}

QString TdlgNewLayout::result() const
{
    const int index = m_type->currentIndex();
    return m_name->text() + '.' +
           (index >= 0 && index < m_extensions.size() ? m_extensions[index] : QString());
}

bool AskNewLayoutFile(const QString &proposedName, const QString &extensions, QString &result)
{
    TdlgNewLayout dialog;
    dialog.setup(proposedName, extensions);
    result = dialog.exec() == QDialog::Accepted ? dialog.result() : QString();
    // After OK the result always holds at least the dot, so only Cancel returns false.
    return !result.isEmpty();
}

// ---- TdlgSelectMall

TdlgSelectMall::TdlgSelectMall(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgSelectMall"));
    setWindowTitle(QStringLiteral("Skapa ny layout"));
    auto *layout = new QVBoxLayout(this);
    auto *info = namedLabel(
        "laInfo", QStringLiteral("Ange namn på den nya layouten du vill skapa och välj en layoutmall."),
        this);
    info->setWordWrap(true);
    layout->addWidget(info);
    auto *form = new QFormLayout;
    auto *templateRow = new QHBoxLayout;
    m_templates = new QComboBox(this);
    m_templates->setObjectName(QStringLiteral("cbLay"));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btBrowse"));
    templateRow->addWidget(m_templates, 1);
    templateRow->addWidget(browse);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edNamn"));
    form->addRow(namedLabel("laLay", QStringLiteral("Layoutmall"), this), templateRow);
    form->addRow(namedLabel("laNamn", QStringLiteral("Namn"), this), m_name);
    layout->addLayout(form);
    QDialogButtonBox *buttons = OkCancelButtons(this);
    m_ok = buttons->findChild<QPushButton *>(QStringLiteral("btOK"));
    layout->addWidget(buttons);
    connect(m_name, &QLineEdit::textChanged, this, &TdlgSelectMall::updateOk);
    connect(m_templates, &QComboBox::currentIndexChanged, this, &TdlgSelectMall::updateOk);
    connect(browse, &QPushButton::clicked, this, &TdlgSelectMall::browseTemplates);
    TranslateForm(this, {}, true);
}

void TdlgSelectMall::setup(const QString &mask, const QString &proposedName)
{
    // The template folder is read anew on every setup; the mask decides which of its files are
    // listed.
    m_folder = LayoutTemplateFolder();
    ListFiles(m_folder, mask);
    m_templates->clear();
    m_templates->addItems(FoundFiles());
    // Appended after the files, so it is index 0 when the folder has no matching templates; result
    // relies on it staying last.
    m_templates->addItem('{' + TranslateText(QStringLiteral("Custom"), QStringLiteral("Egen")) + '}');
    // The first template, if there is one, is preselected.
    m_templates->setCurrentIndex(0);
    m_name->setText(proposedName);
    updateOk();
}

void TdlgSelectMall::updateOk()
{
    m_ok->setEnabled(!m_name->text().isEmpty() && !m_templates->currentText().isEmpty());
}

QString TdlgSelectMall::result() const
{
    // The entry for no template is always the last.
    if (m_templates->currentIndex() == m_templates->count() - 1)
        return m_name->text();
    // With name "Ny" and template "A.kvl", this gives "Ny", a TAB, then the folder with a trailing
    // backslash added, then "A.kvl".
    return m_name->text() + '\t' + AddTrailingBackslash(m_folder) + m_templates->currentText();
}

void TdlgSelectMall::browseTemplates()
{
    QString chosen;
    if (!ChooseLayoutFileEx(m_folder, QStringLiteral("*.*"), chosen, false))
        return;
    const QString name = ExtractFileNameOnly(chosen, true);
    // Only the listed templates can be chosen; the entry for none is not one.
    const int index = m_templates->findText(name, Qt::MatchFixedString);
    if (index >= 0 && index < m_templates->count() - 1)
        m_templates->setCurrentIndex(index);
}

bool SelectLayoutTemplate(const QString &mask, const QString &proposedName, QString &result)
{
    TdlgSelectMall dialog;
    dialog.setup(mask, proposedName);
    // OK needs a non-empty name, so an accepted result is never empty.
    result = dialog.exec() == QDialog::Accepted ? dialog.result() : QString();
    return !result.isEmpty();
}

bool ChooseLayoutFileEx(const QString &folder, const QString &mask, QString &result, bool showFolderButton)
{
    // Forwarded with an empty third argument.
    return printing::ChooseLayoutFile(folder, mask, QString(), result, showFolderButton);
}

} // namespace vantix::editor

/*
 * Builds the project dialog: a toolbar of New, Rename, Copy and Delete buttons over a
 * single-selection list filled from ProjectNames(), a check box for opening the last project at
 * start, and Open and Cancel buttons. Each toolbar command asks for a name through m_ask, calls
 * the matching command of projects.h, which shows its own messages, and on success updates the
 * list itself without listing the folder again. updateButtons keeps Rename, Copy, Delete and Open
 * enabled only while a row is selected. SelectProject lists the folder into the shared names
 * before it builds the dialog.
 */
#include "database/projects/select_project_dialog.h"

#include "database/projects/projects.h"
#include "foundation/text/property_string.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::database {

namespace {

// The bar becomes the parent, so each button is deleted along with the dialog.
QToolButton *toolButton(QToolBar *bar, const QString &text)
{
    auto *button = new QToolButton(bar);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

} // namespace

SelectProjectDialog::SelectProjectDialog(const QString &projectsFolder, const QString &programFolder,
                                         const QString &project, bool openLast, const QString &options,
                                         QWidget *parent)
    : QDialog(parent)
    , m_projectsFolder(projectsFolder)
    , m_programFolder(programFolder)
{
    // options is a property string; a Caption property replaces the default title.
    setWindowTitle(HasProp(QStringLiteral("Caption"), options)
                       ? GetPropValue(QStringLiteral("Caption"), options)
                       : QStringLiteral("Arbeta med"));
    // The open project is kept only so that DeleteProject can refuse to remove it.
    m_openProject = GetPropValue(QStringLiteral("OpenProject"), options);
    // The default asker is a modal text dialog; setAskText can replace it, for example to answer
    // without showing a window.
    m_ask = [this](const QString &caption, const QString &prompt,
                   const QString &proposed) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, proposed, &ok);
        // Cancel gives nullopt; OK with an empty text gives an empty string, which ask() then
        // treats as cancel.
        return ok ? std::optional<QString>(text) : std::nullopt;
    };

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    m_new = toolButton(bar, QStringLiteral("Nytt"));
    m_rename = toolButton(bar, QStringLiteral("Ändra"));
    m_copy = toolButton(bar, QStringLiteral("Kopiera"));
    m_delete = toolButton(bar, QStringLiteral("Ta bort"));
    layout->addWidget(bar);

    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (const QString &name : SplitItems(ProjectNames()))
        m_list->addItem(name);
    layout->addWidget(m_list);

    m_openLast = new QCheckBox(QStringLiteral("Öppna senaste vid programstart"), this);
    m_openLast->setChecked(openLast);
    layout->addWidget(m_openLast);

    auto *buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(QStringLiteral("Öppna"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole);
    m_open->setDefault(true);
    // Open starts disabled; selecting a row calls updateButtons, which enables it.
    m_open->setEnabled(false);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &SelectProjectDialog::updateButtons);
    // A double click accepts only when Open is enabled, that is while a row is selected.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_open->isEnabled())
            accept();
    });
    connect(m_new, &QToolButton::clicked, this, &SelectProjectDialog::newProject);
    connect(m_rename, &QToolButton::clicked, this, &SelectProjectDialog::renameProject);
    connect(m_copy, &QToolButton::clicked, this, &SelectProjectDialog::copyProject);
    connect(m_delete, &QToolButton::clicked, this, &SelectProjectDialog::deleteProject);

    // The given project is found ignoring case; when none matches, no row is selected and Open
    // stays disabled.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text().compare(project, Qt::CaseInsensitive) == 0) {
            m_list->setCurrentRow(i);
            break;
        }
    // Sets the buttons also when no row was selected, since then no selection signal fires.
    updateButtons();
}

QString SelectProjectDialog::selectedProject() const
{
    const QList<QListWidgetItem *> items = m_list->selectedItems();
    // With single selection there is at most one selected item; none gives an empty name.
    return items.isEmpty() ? QString() : items.first()->text();
}

bool SelectProjectDialog::openLast() const
{
    return m_openLast->isChecked();
}

void SelectProjectDialog::updateButtons()
{
    const bool selected = !m_list->selectedItems().isEmpty();
    m_rename->setEnabled(selected);
    m_copy->setEnabled(selected);
    m_delete->setEnabled(selected);
    m_open->setEnabled(selected);
}

void SelectProjectDialog::addAndSelect(const QString &name)
{
    m_list->addItem(name);
    // findItems matches the exact text and value(0) takes the first match, or null when none.
    m_list->setCurrentItem(m_list->findItems(name, Qt::MatchExactly).value(0));
}

std::optional<QString> SelectProjectDialog::ask(const QString &caption, const QString &proposed)
{
    const auto text = m_ask(caption, QStringLiteral("Namn"), proposed);
    // A blank or whitespace-only answer counts as cancel; any other text is returned untrimmed,
    // leaving CleanProjectName to trim it.
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

void SelectProjectDialog::newProject()
{
    const auto typed = ask(QStringLiteral("Skapa nytt tomt projekt"), QStringLiteral("Nytt tomt projekt"));
    if (!typed)
        return;
    // The list gets the cleaned name, which is the folder CreateProject made; the optional holds a
    // value here because CreateProject succeeds only when the same text passes CleanProjectName.
    if (CreateProject(m_projectsFolder, *typed, NewProjectTemplateFolder(m_programFolder)))
        addAndSelect(*CleanProjectName(*typed));
}

void SelectProjectDialog::renameProject()
{
    const QString old = selectedProject();
    if (old.isEmpty())
        return;
    const auto typed = ask(QStringLiteral("Ändra namn på projekt"), old);
    if (!typed || !RenameProject(m_projectsFolder, old, *typed, m_programFolder))
        return;
    // The selected row is renamed in place and the list is not sorted again.
    m_list->selectedItems().first()->setText(*CleanProjectName(*typed));
}

void SelectProjectDialog::copyProject()
{
    const QString source = selectedProject();
    if (source.isEmpty())
        return;
    const auto typed = ask(QStringLiteral("Kopiera projekt"), source + QStringLiteral("_Kopia"));
    if (!typed || !CopyProject(m_projectsFolder, source, *typed))
        return;
    addAndSelect(*CleanProjectName(*typed));
    // Sorting places the copy among the others, and scrolling keeps it in view since it stays the
    // current item.
    m_list->sortItems();
    m_list->scrollToItem(m_list->currentItem());
}

void SelectProjectDialog::deleteProject()
{
    const QString name = selectedProject();
    if (name.isEmpty() || !DeleteProject(m_projectsFolder, name, m_openProject))
        return;
    // takeItem only detaches the row from the list, so the item is deleted here.
    delete m_list->takeItem(m_list->row(m_list->selectedItems().first()));
    // When a current row remains after the removal it is selected as well, so the buttons stay
    // usable.
    if (QListWidgetItem *current = m_list->currentItem())
        current->setSelected(true);
    // Updates the buttons for the list as it now stands, including when it is empty.
    updateButtons();
}

bool SelectProject(const QString &projectsFolder, const QString &programFolder, QString &project,
                   bool &openLast, const QString &options)
{
    // The folder is listed again on every call and stored for the dialog to read.
    SetProjectNames(ListProjectFolders(projectsFolder));
    // With exactly one project it is chosen without showing the dialog, and openLast is left
    // unchanged; the non-empty test keeps an empty listing from choosing a blank name.
    if (CountItems(ProjectNames()) == 1 && !ProjectNames().isEmpty()) {
        project = GetItem(0, ProjectNames());
        return true;
    }
    SelectProjectDialog dialog(projectsFolder, programFolder, project, openLast, options);
    // Cancel leaves project and openLast as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    project = dialog.selectedProject();
    openLast = dialog.openLast();
    return true;
}

} // namespace vantix::database

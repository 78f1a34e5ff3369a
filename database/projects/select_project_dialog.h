#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QToolButton;

// The project dialog ("Arbeta med"): choose, create, rename, copy and
// delete projects. The commands are those of projects.h.
namespace vantix::database {

// Asks for a text (caption, prompt, proposed text); nullopt on Cancel.
using AskText = std::function<std::optional<QString>(const QString &, const QString &, const QString &)>;

class SelectProjectDialog : public QDialog
{
    Q_OBJECT
public:
    SelectProjectDialog(const QString &projectsFolder, const QString &programFolder, const QString &project,
                        bool openLast, const QString &options, QWidget *parent = nullptr);

    void setAskText(AskText ask) { m_ask = std::move(ask); }
    QString selectedProject() const;
    bool openLast() const;

    QListWidget *list() const { return m_list; }
    QToolButton *newButton() const { return m_new; }
    QToolButton *renameButton() const { return m_rename; }
    QToolButton *copyButton() const { return m_copy; }
    QToolButton *deleteButton() const { return m_delete; }
    QPushButton *openButton() const { return m_open; }

    void newProject();
    void renameProject();
    void copyProject();
    void deleteProject();

private:
    void updateButtons();
    void addAndSelect(const QString &name);
    std::optional<QString> ask(const QString &caption, const QString &proposed);

    QString m_projectsFolder;
    QString m_programFolder;
    QString m_openProject;
    AskText m_ask;
    QListWidget *m_list = nullptr;
    QToolButton *m_new = nullptr;
    QToolButton *m_rename = nullptr;
    QToolButton *m_copy = nullptr;
    QToolButton *m_delete = nullptr;
    QCheckBox *m_openLast = nullptr;
    QPushButton *m_open = nullptr;
};

// Lists the projects (kept in ProjectNames()); with exactly one it is chosen
// at once, otherwise the dialog asks. options: "Caption" and "OpenProject".
bool SelectProject(const QString &projectsFolder, const QString &programFolder, QString &project,
                   bool &openLast, const QString &options);

} // namespace vantix::database

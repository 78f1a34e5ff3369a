#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

// The small dialogs of the layout libraries: a name and kind for a new
// layout, a name and template for a new layout, and the thumbnail chooser.
namespace vantix::editor {

// "Ny layout": a name and one of the given kinds.
class TdlgNewLayout : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgNewLayout(QWidget *parent = nullptr);

    // extensions: TAB list such as "kvl\tkve"; the proposal's extension (or
    // else the first) is preselected and the name shows without it.
    void setup(const QString &proposedName, const QString &extensions);
    // The typed name + "." + the chosen extension.
    QString result() const;

    QComboBox *typeList() const { return m_type; }
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }

private:
    QStringList m_extensions;
    QComboBox *m_type;
    QLineEdit *m_name;
    QPushButton *m_ok;
};

// "Skapa ny layout": a name and a template of the template folder, or none.
class TdlgSelectMall : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgSelectMall(QWidget *parent = nullptr);

    void setup(const QString &mask, const QString &proposedName);
    // The name alone without a template, else the name, TAB and the
    // template's full path.
    QString result() const;
    // "...": the thumbnails of the template folder.
    void browseTemplates();

    QComboBox *templateList() const { return m_templates; }
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *okButton() const { return m_ok; }

private:
    void updateOk();

    QString m_folder;
    QComboBox *m_templates;
    QLineEdit *m_name;
    QPushButton *m_ok;
};

// Shows TdlgNewLayout; result is empty on Cancel.
bool AskNewLayoutFile(const QString &proposedName, const QString &extensions, QString &result);
// Shows TdlgSelectMall over the template folder; result is empty on Cancel.
bool SelectLayoutTemplate(const QString &mask, const QString &proposedName, QString &result);
// The open-layout thumbnails with nothing preselected; result = the folder
// + the chosen file name, empty on Cancel.
bool ChooseLayoutFileEx(const QString &folder, const QString &mask, QString &result, bool showFolderButton);

} // namespace vantix::editor

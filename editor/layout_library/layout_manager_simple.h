#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The flat layout manager: the layouts of one folder with the given
// extensions in one list, for the report editor.
namespace vantix::editor {

class TdlgManageLayoutsSimple : public QDialog
{
    Q_OBJECT
public:
    enum Role : int { FileNameRole = Qt::UserRole + 1 };

    explicit TdlgManageLayoutsSimple(QWidget *parent = nullptr);

    // extensions: ";"-separated; empty means every layout kind.
    void setup(const QString &folder, const QString &selectedName, const QString &fieldList,
               const QString &extensions);
    // True once a layout was created, copied or deleted.
    bool changed() const { return m_changed; }

    void NewClick();
    void EditClick();
    void CopyClick();
    void DeleteClick();
    // nameToSelect: a file name with or without its extension.
    void FillList(const QString &nameToSelect);

    QTreeWidget *list() const { return m_list; }
    QTreeWidgetItem *selectedRow() const;

private:
    bool createFrom(const QString &source, const QString &proposal);

    QString m_folder;
    QString m_extensions; // TAB list
    QStringList m_nameMap;
    bool m_changed = false;
    QTreeWidget *m_list = nullptr;
};

// Shows the flat manager; true when a layout was created, copied or deleted.
bool ManageLayoutsSimple(const QString &folder, const QString &selectedName, const QString &fieldList,
                         const QString &extensions, QWidget *parent = nullptr);
// The file name of the layout the last ManageLayoutsSimple created or
// copied last; empty when none.
QString NewLayoutName();

} // namespace vantix::editor

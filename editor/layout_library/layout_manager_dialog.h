#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The layout library manager: one tab per kind of layout in the layout
// folder, with the links between fronts and their back sides, print moulds
// and chip layouts. Layouts are created from templates, edited, copied,
// deleted and (fronts) renamed in place; contents change only through the
// layout editor.
namespace vantix::editor {

class TdlgManageLayouts : public QDialog
{
    Q_OBJECT
public:
    enum Tab : int { FrontsTab, BacksTab, MouldsTab, ListsTab, LabelsTab, ChipsTab, TabCount };
    // Where each row keeps its file's path, size and date.
    enum Role : int { PathRole = Qt::UserRole + 1, SizeRole, DateRole };

    explicit TdlgManageLayouts(QWidget *parent = nullptr);

    // fieldList: items "field=shown"; layoutFolder: the library.
    void setup(const QString &selectedFront, const QString &fieldList, const QString &layoutFolder);
    // True once a layout was created, copied or saved.
    bool changed() const { return m_changed; }

    // -- Commands of the buttons and the fronts' menu.
    void NewClick();
    void EditClick();
    void CopyClick();
    void DeleteClick();
    void EditBackClick();
    void EditMouldClick();
    // The caption of a front was edited to typed; false when the file keeps
    // its old name (the caption then reverts).
    bool RenameFront(QTreeWidgetItem *row, const QString &typed);

    void FillList(Tab tab, const QString &nameToSelect, bool bringToFront = true);
    void UpdateButtons();

    Tab activeTab() const;
    QTreeWidget *list(Tab tab) const { return m_lists[tab]; }
    QTabWidget *pages() const { return m_pages; }
    QTreeWidgetItem *selectedRow() const;
    QPushButton *button(const char *name) const;
    QMenu *frontsMenu() const { return m_menu; }
    QString usageMap() const { return m_usage; }
    QString statusText(int panel) const;

private:
    void buildLists();
    void buildButtons();
    void buildMenu();
    void frontCaptionEdited(QTreeWidgetItem *row, int column);
    void editNamedLayout(int column, const QString &missingKey, const QString &missingText);
    void refillAll(const QString &activeName, int activeRow = -1);
    void afterSave(const QString &activeName);
    bool editInLayoutEditor(const QString &source, const QString &target);
    QString selectedName(Tab tab) const;

    QString m_folder;
    QString m_fieldList;
    QStringList m_nameMap;
    QString m_usage;
    bool m_changed = false;
    bool m_chipsShown = false;
    bool m_filling = false;

    QTabWidget *m_pages = nullptr;
    QTreeWidget *m_lists[TabCount] = {};
    QPushButton *m_new = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_delete = nullptr;
    QLabel *m_sizePanel = nullptr;
    QLabel *m_datePanel = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_miNew = nullptr;
    QAction *m_miEdit = nullptr;
    QAction *m_miCopy = nullptr;
    QAction *m_miDelete = nullptr;
    QAction *m_miEditBack = nullptr;
    QAction *m_miEditMould = nullptr;
};

// Shows the manager with selectedFront (a file name) selected; true when a
// layout was created, copied or saved.
bool ManageLayouts(const QString &selectedFront, const QString &fieldList, const QString &layoutFolder,
                   QWidget *parent = nullptr);

} // namespace vantix::editor

#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Objekt Lista": the card's objects in stacking order (back first),
// optionally of one kind. Selecting rows selects their objects on the card,
// a ticked row locks its object, the order buttons move the selection one
// step back or forward, Delete deletes it after asking.
namespace vantix::editor {

class TMain;

class TdlgObjectList : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgObjectList(TMain &editor, QWidget *parent = nullptr);

    // Fills the list from the panel's objects that pass the filter.
    void ShowObjects(QWidget *panel);
    // Every listed object selected on the card exactly when its row is.
    void SyncSelectionFromList();
    // The index of the last row shown when not all rows fit; -1 otherwise.
    int LastVisibleRow() const;
    void ScrollRowIntoView(int index);

    QTreeWidget *list() const { return m_list; }
    QComboBox *filter() const { return m_filter; }
    QPushButton *upButton() const { return m_btUp; }
    QPushButton *downButton() const { return m_btDown; }
    // The object a row stands for; null when it is gone.
    QWidget *objectOf(const QTreeWidgetItem *row) const;

    // Handlers.
    void lvObjectListSelectItem();
    void lvObjectListCheck(QTreeWidgetItem *row);
    void lvObjectListDblClick();
    void btUpClick();
    void btDownClick();
    // True when the key was used: Delete, Enter and Escape.
    bool FormKeyDown(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

private:
    void fitColumn();
    void restack(bool forward);

    TMain &m_editor;
    QPointer<QWidget> ListedPanel;
    bool Filling = false;
    QComboBox *m_filter = nullptr;
    QPushButton *m_btUp = nullptr;
    QPushButton *m_btDown = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace vantix::editor

#pragma once

#include <QDialog>
#include <QString>

class QTreeWidget;

// The list of event-export layouts, with the commands that create, change
// and delete them.
namespace vantix::exchange {

class EventExportSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    EventExportSettingsDialog(int applicationIndex, const QString &fieldList, QWidget *parent = nullptr);

    QTreeWidget *layoutList() const { return m_list; }
    bool changed() const { return m_changed; }

    void newLayout();
    void editLayout();
    void deleteLayout();

private:
    // Rebuilds the list from the loaded layouts and selects the file's row (the first when none).
    void rebuild(const QString &selectPath);
    void updateButtons();

    int m_application;
    QString m_fieldList;
    bool m_changed = false;
    QTreeWidget *m_list;
    QAction *m_edit;
    QAction *m_delete;
};

// Loads the layouts when not loaded yet and shows the list; true when a
// layout was added, changed or deleted.
bool ShowEventExportSettings(int applicationIndex, const QString &fieldList);

} // namespace vantix::exchange

#pragma once

#include <QObject>

class QAction;

// The export button, its event choice and the event export's settings and
// archive commands.
namespace vantix::app {

class WindowContext;
struct MainWindowUi;

class ExportCommandGroup : public QObject
{
    Q_OBJECT
public:
    // Connects the export button, its drop-down and the event export's menu items at once.
    ExportCommandGroup(WindowContext &window, const MainWindowUi &ui, QObject *parent);

    void pmExPopup();
    void miExEditClick(QAction *item);
    void btExClick();
    void miTidyUpArchiveClick();
    void miEventExportSettingsClick();
    void UpdateExportButton();

private:
    WindowContext &m_window;
    const MainWindowUi &m_ui;
};

} // namespace vantix::app

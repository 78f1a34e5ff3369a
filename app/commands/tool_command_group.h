#pragma once

#include <QObject>

class QAction;

// The layout library and editor, replacing values over a column, and the
// reports menu.
namespace vantix::app {

class CardViewPanel;
class WindowContext;
struct MainWindowUi;

class ToolCommandGroup : public QObject
{
    Q_OBJECT
public:
    // Connects its commands of the frame (the layout, replace and report
    // items, the edit-layout button and double clicks on the card sides) at once.
    ToolCommandGroup(WindowContext &window, const MainWindowUi &ui, CardViewPanel &view, QObject *parent);

    void miLayoutEditorClick();
    void miEditLayoutClick();
    void pmLayoutPopup();
    void miReplaceClick();
    void miReportsClick();
    void runReportItem(QAction *item);
    void BuildReportMenu();

private:
    WindowContext &m_window;
    const MainWindowUi &m_ui;
    CardViewPanel &m_view;
    QAction *m_editLayout = nullptr;
    QAction *m_reportSeparator = nullptr;
    QAction *m_reportManager = nullptr;
};

} // namespace vantix::app

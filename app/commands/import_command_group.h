#pragma once

#include <QObject>

// The data import: the wizard with the card tables as targets, and the
// rows it chose imported into them.
namespace vantix::app {

class CardViewPanel;
class WindowContext;
struct MainWindowUi;

class ImportCommandGroup : public QObject
{
    Q_OBJECT
public:
    // Connects the import item of the frame at once.
    ImportCommandGroup(WindowContext &window, const MainWindowUi &ui, CardViewPanel &view, QObject *parent);

    void miImportDataClick();

private:
    WindowContext &m_window;
    const MainWindowUi &m_ui;
    // Its notes captions and signature panel tell the wizard the card tables' targets.
    CardViewPanel &m_view;
};

} // namespace vantix::app

#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QAction;

namespace vantix::printing {
struct LayoutViewHost;
}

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
    // The card view's layout pages, as the window finds them to show a layout on.
    using LayoutViewHostHook = std::function<std::optional<printing::LayoutViewHost>()>;

    // Connects its commands of the frame (the layout, replace and report
    // items, the edit-layout button and double clicks on the card sides) at once.
    ToolCommandGroup(WindowContext &window, const MainWindowUi &ui, CardViewPanel &view,
                     LayoutViewHostHook layoutViewHost, QObject *parent);

    void miLayoutEditorClick();
    void miEditLayoutClick();
    void pmLayoutPopup();
    void miReplaceClick();
    void miReportsClick();
    void runReportItem(QAction *item);
    void BuildReportMenu();

signals:
    // A layout was edited: the stripe hints of the card view are to be read again.
    void magTrackInfoOutdated();

private:
    WindowContext &m_window;
    const MainWindowUi &m_ui;
    CardViewPanel &m_view;
    const LayoutViewHostHook m_layoutViewHost;
    QAction *m_editLayout = nullptr;
    QAction *m_reportSeparator = nullptr;
    QAction *m_reportManager = nullptr;
};

} // namespace vantix::app

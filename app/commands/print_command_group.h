#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QIcon;
class QMenu;
class QToolButton;

// Printing and previewing the selected record through the print buttons:
// one tool button per print button (or one list), their drop-down, the
// print of the whole list and the button settings.
namespace vantix::app {

class CardListPanel;
class CardViewPanel;
class WindowContext;
struct MainWindowUi;

class PrintCommandGroup : public QObject
{
    Q_OBJECT
public:
    // Connects the print commands of the frame and makes the print buttons'
    // menus (children of the window) at once.
    PrintCommandGroup(WindowContext &window, const MainWindowUi &ui, CardListPanel &list, CardViewPanel &view,
                      QObject *parent);

    // Prints (2) or previews (1, 11 the back) the selected record; true
    // when the card was printed or previewed. Nothing while a print runs.
    bool PrintCurrentCard(int printMode, int buttonIndex, int copyMode);
    // The pressed print button's drop-down (PrintButtonUnderMouse first).
    void pmPrintCopyPopup();
    void setPrintButtonUnderMouse(int button) { m_printButtonUnderMouse = button; }
    // The button whose drop-down was opened last; -1 before the first.
    int printButtonForMenu() const { return m_printButtonForMenu; }
    void miPrintAllClick();
    void miPrintAllReadyForPrintClick();
    // The button editor for one print button; rebuilds and saves on a change.
    void editPrintButton(int index);
    void miPrinterSettingsClick();
    // The print tool buttons after btPrint, in button order.
    QList<QToolButton *> printToolButtons() const;
    QMenu *printButtonsMenu() const { return m_pmPrintButtons; }
    QMenu *printButtonsPreviewMenu() const { return m_pmPrintButtonsPreview; }
    // The tool buttons and menus from the print button lists.
    void RebuildPrintButtons();
    // The list the card was not printed from shows what the print wrote.
    void requeryOtherList(bool fromPersonCards);
    // The customer's chip printer kinds, read at start-up: the button
    // editors offer the chip settings only when there are some.
    void setMifarePrinters(const QString &printers) { m_mifarePrinters = printers; }

signals:
    // The commands' enabled states are to follow the rights again.
    void rightsToApply();

private:
    void setPrintButtonsEnabled(bool enabled);
    void printFromTag(QAction *item, bool preview);
    QAction *addPrintItem(QMenu *menu, const QString &caption, const QIcon &image, int tag, bool preview);
    int previewMode() const;

    WindowContext &m_window;
    const MainWindowUi &m_ui;
    CardListPanel &m_list;
    CardViewPanel &m_view;
    QString m_mifarePrinters;
    int m_printButtonUnderMouse = 0;
    int m_printButtonForMenu = -1;
    bool m_printing = false;
    QMenu *m_pmPrintButtons = nullptr;
    QMenu *m_pmPrintButtonsPreview = nullptr;
    QAction *m_miPreview = nullptr;
    QAction *m_miPrint = nullptr;
    QAction *m_miPrintPreview = nullptr;
};

} // namespace vantix::app

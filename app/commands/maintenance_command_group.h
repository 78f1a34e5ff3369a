#pragma once

#include <QObject>

// System maintenance (empty database, duplicate card numbers, persons,
// log, packing), delivery and invoicing, and the application import.
namespace vantix::app {

struct MainWindowUi;
class WindowContext;

class MaintenanceCommandGroup : public QObject
{
    Q_OBJECT
public:
    // Connects its commands of the frame (the maintenance menu, the delivery,
    // invoice and import buttons) at once.
    MaintenanceCommandGroup(WindowContext &window, const MainWindowUi &ui, QObject *parent);

    void miExportDBClick();
    void miDeleteCardDoublesClick();
    void miSynchronizePersonsClick();
    void miViewLogClick();
    void miPackDBClick();
    void btDeliveryClick();
    void miDeliveredNowClick();
    void btInvoiceClick();
    void miImportApplicationsClick();
    void btImportClick();

signals:
    // The application import's settings dialog works on the open project,
    // which the window hands to the batch work.
    void batchWorkNeedsProject();

private:
    WindowContext &m_window;
    const MainWindowUi &m_ui;
};

} // namespace vantix::app

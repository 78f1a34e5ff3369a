#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <functional>

// The card reader and stripe encoder setup, the stripe commands, and the
// hidden edit menu of the filter fields.
namespace vantix::app {

class WindowContext;
struct MainWindowUi;

class DeviceCommandGroup : public QObject
{
    Q_OBJECT
public:
    // The stripe texts of the layout last shown (tracks 1 to 3).
    using MagTrackTexts = std::function<std::array<QString, 3>()>;

    // Connects the device and edit commands of the frame at once.
    DeviceCommandGroup(WindowContext &window, const MainWindowUi &ui, MagTrackTexts magTrackTexts,
                       QObject *parent);

    void miReaderClick();
    void miCoderClick();
    void miMagEncodeClick();
    void miMagReadClick();
    void miMagResetClick();
    void miEditClick();
    // Opens the encoder unless it is open; false, told, when the port fails.
    bool openMagEncoder();

signals:
    // The reader settings were changed and name a reader: it is to open.
    void readerToOpen();

private:
    WindowContext &m_window;
    const MainWindowUi &m_ui;
    MagTrackTexts m_magTrackTexts;
};

} // namespace vantix::app

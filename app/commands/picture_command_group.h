#pragma once

#include <QObject>
#include <QSqlRecord>
#include <QString>

#include <functional>

class QTableView;

// The photo and signature of the current person on the main window:
// adjusting, deleting and exporting them, and the export and capture
// settings.
namespace vantix::app {

class CardViewPanel;
class WindowContext;
struct MainWindowUi;

class PictureCommandGroup : public QObject
{
    Q_OBJECT
public:
    // What the group needs of the window's other parts.
    struct Hooks
    {
        // The card columns the export settings offer (the chip commands' list).
        std::function<QString()> cardColumnList;
        // The main list's grid, held still while every picture is exported.
        std::function<QTableView *()> mainGrid;
    };

    // Connects its commands of the frame and of the card view at once.
    PictureCommandGroup(WindowContext &window, const MainWindowUi &ui, CardViewPanel &view, Hooks hooks,
                        QObject *parent);

    // kind 1 photo, 2 signature; true when a changed picture was stored.
    bool adjustPicture(int kind);
    // part 2 the photo, 3 the signature.
    void deletePicture(int part);
    void exportPicture(int kind);
    void miExportImagesSettingsClick();
    // The number of records exported (0 when cancelled).
    int miExportImagesAllClick();
    void miImageSettingsClick();

private:
    void connectPictureCommands();
    QSqlRecord pictureOwnerRecord();

    WindowContext &m_window;
    const MainWindowUi &m_ui;
    CardViewPanel &m_view;
    Hooks m_hooks;
};

} // namespace vantix::app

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

class CardListPanel;
class CardViewPanel;
class WindowContext;
struct MainWindowUi;

class PictureCommandGroup : public QObject
{
    Q_OBJECT
public:
    // The card columns the export settings offer come from cardColumnList
    // (the chip commands' list).
    PictureCommandGroup(WindowContext &window, const MainWindowUi &ui, const CardListPanel &list,
                        CardViewPanel &view, std::function<QString()> cardColumnList, QObject *parent);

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
    const CardListPanel &m_list;
    CardViewPanel &m_view;
    const std::function<QString()> m_cardColumnList;
};

} // namespace vantix::app

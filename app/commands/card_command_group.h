#pragma once

#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

class QAction;

// The commands that create, copy, change and delete cards from the main
// window, the status, production-status and group menus of the list, and
// the two note fields.
namespace vantix::app {

class CardListPanel;
class CardViewPanel;
class WindowContext;
struct MainWindowUi;

class CardCommandGroup : public QObject
{
    Q_OBJECT
public:
    // Builds the list's menu and connects the commands of the frame, the
    // grids and the notes at once.
    CardCommandGroup(WindowContext &window, const MainWindowUi &ui, const CardListPanel &list,
                     const CardViewPanel &view, QObject *parent);

    // From the button (null) or one of the "new" menu items.
    void btNewClick(QAction *from = nullptr);
    void UpdateNewButtonDefault(QAction *chosen);
    // btNew takes the hint and picture of the drop-down's default item.
    void UpdateNewButtonDefault();
    void btEditClick();
    void btCopyClick();
    void btDeleteClick();
    void miStatusClick(QAction *item);
    void miProdStatusClick(QAction *item);
    void miMoveToGroupClick(QAction *item);
    void mAntPersDblClick();
    void mAntKortDblClick();
    void pmListPopup();

signals:
    // A card was created, changed or deleted: the list's groups are to be
    // read again when next needed.
    void groupListOutdated();
    // The list's menu opens: its move menu needs the groups, read again
    // when outdated.
    void groupListNeeded();
    // The list reopened with the controls as last searched, staying on the
    // current card.
    void requeryKeepingPosition();

private:
    void buildListMenu();
    void connectCardCommands();
    // Sets one column of the main list's current card; true when it changed
    // and was stored.
    bool changeCurrentCard(const QString &column, const QVariant &value);
    // The card's record as the list shows it, else as stored.
    QSqlRecord cardRecord(qint64 cardId);
    void updateNotesTabImage();

    WindowContext &m_window;
    const MainWindowUi &m_ui;
    const CardListPanel &m_list;
    const CardViewPanel &m_view;
};

} // namespace vantix::app

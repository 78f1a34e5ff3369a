#pragma once

#include <array>

class QComboBox;
class QLabel;
class QSplitter;
class QTabBar;
class QTableView;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace vantix {
class TuvLabel;
}

// The components of the card list half of the main window, named as the
// window's commands and its language file know them.
namespace vantix::app {

struct CardListUi
{
    // The search panel: three filter fields, the buttons, the view and the group.
    QWidget *paSearchRam = nullptr;
    QWidget *paSearch = nullptr;
    QWidget *paFilter = nullptr;
    std::array<TuvLabel *, 3> plFilter{};
    std::array<QComboBox *, 3> cbFilter{};
    QWidget *paSearchButtons = nullptr;
    QToolButton *btGet = nullptr;
    QToolButton *btClear = nullptr;
    QWidget *paStatus = nullptr;
    QLabel *laShow = nullptr;
    QComboBox *cbShow = nullptr;
    QWidget *paGroup = nullptr;
    QLabel *laGroup = nullptr;
    QComboBox *cbGroup = nullptr;
    QLabel *imProgLogo = nullptr;
    // The view tabs, the card list and the person's cards.
    QTabBar *TabControl1 = nullptr;
    QSplitter *listSplitter = nullptr;
    QTableView *DBGrid1 = nullptr;
    QWidget *paPersonCardList = nullptr;
    QTableView *DBGrid2 = nullptr;
    QTreeWidget *lvDS1 = nullptr;
    QTreeWidget *lvDS2 = nullptr;

    QTimer *tiWaitFilter = nullptr; // 400 ms: the automatic search
};

} // namespace vantix::app

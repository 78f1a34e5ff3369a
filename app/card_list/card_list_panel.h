#pragma once

#include "app/card_list/auto_search.h"
#include "app/card_list/card_list_ui.h"
#include "database/card_database.h"
#include "database/connection/connection_ref.h"

#include <QSqlRecord>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QTimer;

// The card list half of the main window (Panel1): the search panel, the
// view tabs, the card list and the person's cards, and what they do: the
// search, the filter fields and their columns, the groups, sorting, column
// order and the reload that keeps the shown card.
namespace vantix::app {

struct MainSettings;

class CardListPanel : public QWidget
{
    Q_OBJECT
public:
    CardListPanel(database::CardDatabase &cards, MainSettings &settings, QWidget *parent = nullptr);
    ~CardListPanel() override;

    const CardListUi &ui() const { return m_ui; }

    // Gives the grids the card database's models and connects the lists,
    // the search panel and the frame's column menu (pmFilter).
    void connectCardList(QMenu *filterMenu);

    // The search: the list reopened from the search panel.
    void btGetClick();
    // Reopens the list with the controls as last searched, staying on the
    // current card.
    void RequeryKeepingPosition();
    // Lets go of the rows, the person's cards, the positions and the
    // groups shown, reading nothing: the next search starts from no list,
    // so a search refused leaves none and is the one "Hämta" runs again.
    void LetGoOfShownCards();
    void btClearClick();
    // Shows the card list's current row in the grid, then its person's
    // cards and the card.
    void showCurrentListRow();
    // True while a reload runs: the card is shown once at its end.
    bool listReloading() const { return m_listReloading; }

    // The main list's current row; empty when the list has none.
    QSqlRecord mainListRecord();
    // The record the card commands act on: the main list's current row, or
    // the person's-cards row when that grid has the focus and shows another
    // card. Empty when there is none.
    QSqlRecord GetSelectedCardDataSet();
    // The person's-cards grid's current row (0 when it has none).
    int personCardRow() const;
    // The main list's and the person's-cards list's positions, with the
    // count of all cards (-1: not read).
    void showListPositions(qint64 allCards);

    // The groups as read; not read, the list stays as it was and the
    // answer says why.
    database::DistinctValues FillGroupList();
    bool groupListFilled() const { return m_groupListFilled; }
    void invalidateGroupList() { m_groupListFilled = false; }
    void UpdateGroupPanel();
    void BuildFilterMenu();
    // The column a filter field searches ("" all fields, a column, or
    // "Period:" and a column).
    void SetFilterColumn(int filter, const QString &column);
    QString FilterColumn(int filter) const;
    // The filter field's drop-down: its values, or the period dialog.
    bool cbFilterDropDown(int filter);
    void PickFilterPeriod(int filter);
    void plFilterClick(int filter);
    void HighlightSortColumn();
    void DBGrid1TitleClick(int logicalColumn);
    // The automatic search's delay (tests give their own clock).
    void setSearchDelay(std::unique_ptr<SearchDelay> delay);
    AutoSearch &autoSearch() { return *m_autoSearch; }

signals:
    // The list moved to another card: the window shows it.
    void currentCardChanged();
    // The rows shown and the card were read again: the window shows the card
    // as read.
    void cardShown(const database::ShownCardReads::Showing &showing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // While the person's cards have the focus they take the window colour
    // and the card list the button face; leaving swaps back and reloads
    // the person's cards.
    void personGridFocusChanged(bool focused);
    // The columns of the two information lists fill their width.
    void fitInfoLists();
    // Reloads with nothing firing, the grids set up around it.
    void reloadCardList(const std::function<void()> &reload);
    bool cbGroupDropDown();
    void DBGrid1ColumnMoved(int logical, int oldVisual, int newVisual);
    // The search panel shows the search of the list shown again (one that
    // could not be read leaves no text of its own beside that list).
    void showSearchOfList(const database::CardDatabase::CardListControls &shown);
    // What the list shows: its current row, the rows on screen and the card
    // chosen in the person's cards.
    database::ShownCardReads::ShownRows shownRows() const;
    // The list's retry: the rows shown, the current card and the count line
    // read again; false when something was refused again.
    bool retryShownReads();
    // After a modal window closed: the rows shown, the count and the card
    // read again under the short wait (a card another workstation deleted
    // leaves the list, the next row current).
    void readShownRowsAgain();
    // Shows what reading the rows shown again answered.
    void showShownAgain(const database::ShownCardReads::ShownAgain &again);
    // The cards found gone leave the list (not while a command runs or a
    // window is in front: then kGoneRetryMilliseconds later).
    void removeGoneCards();
    static constexpr int kGoneRetryMilliseconds = 500;

    database::CardDatabase &m_cards;
    MainSettings &m_settings;
    CardListUi m_ui;
    QMenu *m_pmFilter = nullptr;
    bool m_listReloading = false;
    bool m_groupListFilled = false;
    bool m_columnMoving = false;
    int m_filterMenuFilter = 0;
    // The search whose rows the list shows, and the connection it read
    // them on; none before the first.
    std::optional<database::CardDatabase::CardListControls> m_shownSearch;
    database::ConnectionRef m_shownSearchOn;
    std::unique_ptr<SearchDelay> m_searchDelay;
    std::unique_ptr<AutoSearch> m_autoSearch;
    QTimer *m_goneRetry;
    // The window this panel is in: told when a modal window stops blocking it.
    QWidget *m_watchedWindow = nullptr;
};

} // namespace vantix::app

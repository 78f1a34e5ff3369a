#pragma once

#include "database/fields/card_fields.h"
#include "database/card_list/card_filters.h"
#include "database/card_list/card_list_model.h"
#include "database/card_list/shown_card_reads.h"
#include "database/card_list/distinct_values.h"
#include "database/connection/db_connection.h"

#include <QSqlQueryModel>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The card database of the open project: its connection, the card list and
// the person's cards as models, and the state the queries depend on.
// One object lives for the whole program run; opening another project
// replaces only its connection, so callers ask connection() each time.
namespace vantix::database {

class CardDatabase
{
public:
    CardDatabase();
    ~CardDatabase();
    CardDatabase(const CardDatabase &) = delete;
    CardDatabase &operator=(const CardDatabase &) = delete;

    // The project whose settings.ini names the database; reads Name, UserID
    // and Password. False (with the reason shown) when the password cannot
    // be read.
    bool setProject(const QString &projectFolder, const QString &projectName, const QString &programFolder);

    // Connection values (from settings.ini, or set directly).
    QString databaseName;
    QString databaseUserId;
    QString databasePassword;

    // (Re)connects. With full it loads the grid setup and fills the card
    // list; without it only checks that "Data" can be read.
    bool OpenCardDatabase(bool full);
    void CloseCardDatabase();
    bool CreateLogTable();

    DbConnection *connection() const { return m_connection.get(); }
    bool isOpen() const { return m_connection && m_connection->isOpen(); }
    // The one check every command that works on the database passes first:
    // true when the database is open. A connection to the server found gone
    // (DbConnection::lost, which tries it) is told with the way back; the
    // command then does nothing. False without a word when none is open.
    bool ReadyForCommand();
    CardListModel &cardList() { return m_cardList; }        // TKort
    QSqlQueryModel &personCards() { return m_personCards; } // TKortPerson
    CardFields &fields() { return m_fields; }

    // The card list's filter controls as the main window last set them.
    struct CardListControls
    {
        int groupIndex = 0; // 0: every group but the archive group
        QString groupText;
        int view = ViewAll;
        std::vector<FilterControl> filters;
    };
    CardListControls listControls;
    // The user type's restriction, built by the login: ANDed into every
    // card-list query, distinct-value list and type-ahead.
    SqlFragment userDbRules;
    QString archiveGroup = QStringLiteral("Arkiv");
    bool showAllRecords = false;
    // The cards the card list shows, as a condition (the user type's
    // restriction included): its rows' own query's, so that a list kept
    // through a read that failed keeps it; a list that holds no query's
    // rows (none read yet, or its first read failed) matches no card, and so
    // does one read under other rules than userDbRules.
    SqlFragment cardQueryRestriction() const;
    // Empties the card list and the person's cards, reading nothing: the
    // cards another user's search listed are not shown to the next, whose
    // search may be refused.
    void LetGoOfShownCards();

    // Fills the card list from listControls (an unfiltered list is empty
    // unless showAllRecords), then the person's cards of its first row.
    bool RefreshCardList();
    // Runs the card list with a condition (the restriction is added).
    bool RunCardQuery(const SqlFragment &where);
    // The card list's statement for a condition, restriction included,
    // ordered by the sort text and then CardID. Only built: the list takes
    // it (and its restriction) when its rows are read.
    SqlFragment CardQuerySql(const SqlFragment &where);
    // The same in the parts the card list pages over; an empty `from` when
    // the connection lacks the tables.
    CardListQuery CardListStatement(const SqlFragment &where);
    // Reopens the card list sorted by the text ("Field" or "Field DESC",
    // "" for CardID order), keeping its current card.
    bool SortCardList(const QString &sortText);
    // Fills the person's cards; false (with the reason in *error) when they
    // could not be read, the list then left as it was.
    bool ShowPersonCards(qint64 personId, QSqlError *error = nullptr);
    // The person's cards of the card list's current row (none when empty),
    // then the main window's card panel. A current row that could not be
    // read, or whose person's cards could not be, leaves the person's cards
    // empty, never those of the card shown before.
    bool ShowCurrentPersonCards();
    // The list has a current card that could not be read now (its row, its
    // person's cards, the card, its pictures or notes), and why in the
    // program's words.
    bool currentCardUnread() const { return m_shown.cardUnread(); }
    const QString &currentCardUnreadReason() const { return m_shown.unreadReason(); }
    // What the window reads beside the list's rows (the current card and
    // the count of all cards) and what the list knows of the lock.
    const ShownCardReads &shownReads() const { return m_shown; }
    // One showing of the person's cards' row: the card, the count, and what
    // goes with them, for the panels to show (the database open).
    ShownCardReads::Showing ShowCard(int personCardRow);
    // The count line's count of all cards beside rows just taken out of the
    // list; -1 when not read.
    qint64 CountBesideRemoval() { return isOpen() ? m_shown.CountBesideRemoval(*m_connection) : -1; }
    // The rows shown, the count and the card read again, the current row
    // following the cards gone; see ShownCardReads::ReadShownAgain. Nothing
    // is read while the database is closed.
    ShownCardReads::ShownAgain ReadShownRowsAgain(const ShownCardReads::ShownRows &shown, bool shortWait);
    // The list's retry; see ShownCardReads::Retry.
    ShownCardReads::ShownAgain RetryShownReads(const ShownCardReads::ShownRows &shown, bool held);
    // A showing of the current card and the count ended: when both were
    // read after the list knew the lock, another lock is told again.
    void ShownReadsEnded();
    // Takes the cards found gone out of the list (their rows read as none);
    // the current card stays current. True when the current card was one of
    // them: the row after it is current then, and the panel says so once.
    bool RemoveGoneCards();
    int currentCardRow() const { return m_currentRow; }
    void setCurrentCardRow(int row) { m_currentRow = row; }
    // Moves the current row to the first card (in the list's order) whose
    // column equals the value, ignoring case; false when there is none.
    // The database finds the row; no rows are read on the way.
    bool LocateCard(const QString &column, const QString &value);
    // Distinct non-empty values of a Data column (right-trimmed, one per
    // line, CR LF) under the condition and the restriction, or why they
    // could not be read.
    DistinctValues GetDistinctValues(const QString &column, const SqlFragment &where, bool ordered);
    // The first value of the column beginning with the prefix, within the
    // restriction (type-ahead); "" when none or on failure.
    QString FindFirstMatch(const QString &column, const QString &prefix);
    // The visible columns of "Data" (the free-text search's columns).
    QStringList VisibleCardColumns();
    // Names of "Data" checked against the catalogue.
    SqlNames dataNames() const;

    bool databaseIsMdb() const { return m_databaseIsMdb; }
    bool logTableExists() const { return m_logTableExists; }
    // The setting that was opened (a default file resolved to its path).
    QString openedSetting() const { return m_openedSetting; }

private:
    // A list that could not be read: the message names the database, and a
    // SQLite file is checked when it is opened again.
    // reason: the failure in words as the read failed, when it was made then.
    void ReportListReadError(const QSqlError &error, const QString &reason = {});
    void CheckAfterReadError();
    // What a read of the shown rows or card answered, taken in.
    ShownCardReads::ShownAgain tookShownAgain(ShownCardReads::ShownAgain again);
    void tookShowing(const ShownCardReads::Showing &showing);
    QString m_projectFolder;
    QString m_projectName;
    QString m_programFolder;
    QString m_openedSetting;
    bool m_databaseIsMdb = false;
    bool m_logTableExists = false;
    bool m_modelsFilled = false;
    bool m_listReadErrorShown = false;
    int m_currentRow = 0;
    std::unique_ptr<DbConnection> m_connection;
    CardListModel m_cardList;
    ShownCardReads m_shown{m_cardList};
    QSqlQueryModel m_personCards;
    CardFields m_fields;
};

} // namespace vantix::database

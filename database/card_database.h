#pragma once

#include "database/card_fields.h"
#include "database/db_connection.h"

#include <QSqlQueryModel>
#include <QString>

#include <memory>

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
    QSqlQueryModel &cardList() { return m_cardList; }       // TKort
    QSqlQueryModel &personCards() { return m_personCards; } // TKortPerson
    CardFields &fields() { return m_fields; }

    // Fills the card list (all cards in the current sort order).
    bool RefreshCardList();
    // Fills the person's cards.
    bool ShowPersonCards(qint64 personId);

    bool databaseIsMdb() const { return m_databaseIsMdb; }
    bool logTableExists() const { return m_logTableExists; }
    // The setting that was opened (a default file resolved to its path).
    QString openedSetting() const { return m_openedSetting; }

private:
    QString m_projectFolder;
    QString m_projectName;
    QString m_programFolder;
    QString m_openedSetting;
    bool m_databaseIsMdb = false;
    bool m_logTableExists = false;
    bool m_modelsFilled = false;
    std::unique_ptr<DbConnection> m_connection;
    QSqlQueryModel m_cardList;
    QSqlQueryModel m_personCards;
    CardFields m_fields;
};

} // namespace vantix::database

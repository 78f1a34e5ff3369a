#pragma once

#include "exchange/connection/connection_choice.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

// The connection chooser "Databasanslutning": the user names a database or
// data file, an ODBC data source, a SQL Server or PostgreSQL database, a
// connection string or a directory. It opens nothing itself.
namespace vantix::exchange {

class SelectDatabaseDialog : public QDialog
{
    Q_OBJECT
public:
    SelectDatabaseDialog(const QString &setting, const QString &options, QWidget *parent = nullptr);

    // The controls' texts as they stand.
    ConnectionChoice choice() const;

    // "Bläddra...": the chosen file, empty on Cancel.
    std::function<QString(const QString &start)> browseFile;
    // "Ändra...": edits the connection string (unchanged on Cancel).
    std::function<void(QString &connectionString)> promptDataSource;

    QListWidget *entryList() const { return m_entries; }
    // Selects the entry of that kind index; false when it is not offered.
    bool selectEntry(int entry);
    QLineEdit *pathEdit() const { return m_path; }
    QComboBox *dsnCombo() const { return m_dsn; }
    QLineEdit *msSqlServerEdit() const { return m_msSqlServer; }
    QLineEdit *msSqlDatabaseEdit() const { return m_msSqlDatabase; }
    QLineEdit *connectionStringEdit() const { return m_connectionString; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *pgServerEdit() const { return m_pgServer; }
    QLineEdit *pgDatabaseEdit() const { return m_pgDatabase; }
    QLineEdit *loginEdit() const { return m_login; }
    QLineEdit *passwordEdit() const { return m_password; }
    QCheckBox *textFieldNamesBox() const { return m_textFieldNames; }
    QComboBox *delimiterCombo() const { return m_delimiter; }
    QCheckBox *excelFieldNamesBox() const { return m_excelFieldNames; }
    QStackedWidget *entryPages() const { return m_entryPages; }
    QStackedWidget *optionPages() const { return m_optionPages; }
    QPushButton *okButton() const { return m_ok; }

    void browse();
    void editConnectionString();

private:
    void buildEntryPages();
    void buildOptionPages();
    void load(const ConnectionChoice &choice);
    void entryChanged();

    QListWidget *m_entries;
    QStackedWidget *m_entryPages;
    QStackedWidget *m_optionPages;
    QLineEdit *m_path;
    QComboBox *m_dsn;
    QLineEdit *m_msSqlServer;
    QLineEdit *m_msSqlDatabase;
    QLineEdit *m_connectionString;
    QLineEdit *m_address;
    QLineEdit *m_pgServer;
    QLineEdit *m_pgDatabase;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QCheckBox *m_textFieldNames;
    QComboBox *m_delimiter;
    QCheckBox *m_excelFieldNames;
    QPushButton *m_ok;
};

// The browse filter of "Bläddra...".
QString DatabaseFileFilter();

// Shows the chooser over the two texts; true on OK with both rewritten,
// false on Cancel with both untouched.
bool SelectDataSource(QString &databaseSetting, QString &sourceOptions);
// The chooser for the program's own database: answer is the TAB list
// setting, UserID, Password, "1"/"0" on OK, empty on Cancel.
void SelectDatabaseConnection(const QString &connection, const QString &userID, const QString &password,
                              QString &answer);

} // namespace vantix::exchange

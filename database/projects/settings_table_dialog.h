#pragma once

#include <QComboBox>
#include <QDialog>
#include <QString>

#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QTableView;

// The administrator's window on the settings tables: the per-workstation
// table (Workstation, Section, Name, Value) and the project-wide one
// (Name, Value).
namespace vantix::database {

class DbConnection;
class GridDataModel;

// Passed as workstation and section to EditDbSetting: the row has no such columns.
inline constexpr const char *kNoWorkstationMarker = "-99xxzz";
QString NoWorkstationMarker();

// What the editor edits: table, idfield, systemtable, and the caller's
// administrator right "admin" (1 or 0).
struct SettingsTableSpec
{
    QString table = QStringLiteral("settings");
    QString idField = QStringLiteral("settingID");
    QString systemTable = QStringLiteral("system");
    bool admin = false;
    static SettingsTableSpec Parse(const QString &options);
};
QString DefaultSettingsWidths(const QString &idField);

// An editable search box that fills its list when it opens.
class SearchComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void aboutToShowPopup();
};

class SettingsTableDialog : public QDialog
{
    Q_OBJECT
public:
    SettingsTableDialog(DbConnection &connection, const SettingsTableSpec &details, QWidget *parent = nullptr);

    bool systemMode() const;
    void setSystemMode(bool system);
    // Reloads the rows of the mode's table with the search boxes' condition.
    void loadRows();
    void clearSearch();
    // The list a search box shows: "", "(Null)" and the distinct values of
    // its field under the other boxes' conditions.
    QStringList searchList(int box);
    void fillSearchList(int box);
    QString statusText() const;
    int rowCount() const;
    // The field of a visible grid column (visual order).
    QString gridFieldAt(int visual) const;
    QString cellText(int row, const QString &field) const;
    void selectRow(int row);

    // New and Edit run EditDbSetting through this asker (replaceable in tests).
    using Asker = std::function<bool(QString &, QString &, QString &, QString &)>;
    void setAsker(Asker asker) { m_ask = std::move(asker); }
    bool newSetting();
    bool editSetting();

    QTableView *grid() const { return m_grid; }
    QRadioButton *settingsChoice() const { return m_settingsChoice; }
    QRadioButton *systemChoice() const { return m_systemChoice; }
    SearchComboBox *searchBox(int i) const { return m_search[std::size_t(i)]; }

private:
    QString tableName() const;
    bool hasColumn(const QString &column);
    void placeSearchBoxes();
    void updateStatus();
    bool writeRow(bool insert, const QString &workstation, const QString &section, const QString &name,
                  const QString &value);

    DbConnection &m_connection;
    SettingsTableSpec m_spec;
    Asker m_ask;
    QSqlQueryModel *m_source;
    GridDataModel *m_model;
    QTableView *m_grid;
    QRadioButton *m_settingsChoice;
    QRadioButton *m_systemChoice;
    QWidget *m_searchPanel;
    std::vector<QLabel *> m_searchCaptions;
    std::vector<SearchComboBox *> m_search;
    QLabel *m_status;
};

class EditSettingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit EditSettingDialog(QWidget *parent = nullptr);
    void fill(const QString &workstation, const QString &section, const QString &name, const QString &value);
    QLineEdit *workstationEdit() const { return m_workstation; }
    QLineEdit *sectionEdit() const { return m_section; }
    QLineEdit *nameEdit() const { return m_name; }
    QPlainTextEdit *valueEdit() const { return m_value; }

private:
    QLabel *m_workstationLabel;
    QLabel *m_sectionLabel;
    QLineEdit *m_workstation;
    QLineEdit *m_section;
    QLineEdit *m_name;
    QPlainTextEdit *m_value;
};

// Shows the window modally in Settings mode. Refused (with a message,
// false) unless the options carry the caller's administrator right.
bool ShowDbIniSettings(DbConnection &connection, const QString &options);
bool EditDbSetting(QString &workstation, QString &section, QString &name, QString &value);

} // namespace vantix::database

#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QList>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;

// The card reader's settings: which reader on which port, the field a
// presented card is searched in, and the value written into the found record.
namespace vantix::devices {

// One line of the field list: the name, "=" and its property string.
struct ReaderField
{
    QString name;
    QString display;      // "FieldDisplay", else the name
    QString type;         // "FieldTypeSimpleEng"
    QString statusValues; // "StatusValues": code=text items separated by ";"
    bool hasProperties = false;
};
QList<ReaderField> ParseReaderFields(const QStringList &fieldList);

// The page that edits the written value.
enum class ReaderValuePage { Status, Date, Standard, Format };
// With searching, the value fits the field (a status, a date or a free
// text); without, the written value is a part of the message.
ReaderValuePage ValuePageFor(const ReaderField &field, bool searching);

struct ReaderControlStates
{
    bool port = false;
    bool search = false;      // "Sök i databasen"
    bool searchList = false;  // the search list, its format and "..."
    bool write = false;       // "Skriv i databasen"
    bool writeList = false;
    bool value = false;
};
ReaderControlStates ReaderControlsEnabled(bool readerChosen, bool hasFieldList, bool searchTicked,
                                          bool writeTicked);

// The date menu's texts, put into the date field.
inline constexpr char kTodayToken[] = "{Dagens datum}";
inline constexpr char kThisMonthToken[] = "{Denna månad}";
inline constexpr char kThisYearToken[] = "{Detta år}";
// Where "Datum..." starts: for a field beginning with a menu text, today
// plus the whole number of days that follows it; otherwise nothing (the
// picker reads the field).
std::optional<QDate> DateMenuStart(const QString &fieldText, const QDate &today);

class TdlgReader : public QDialog
{
public:
    TdlgReader(const QString &interface, int port, const QString &searchField, const QString &searchFormat,
               const QString &writeField, const QString &writeData, const QStringList &fieldList,
               QWidget *parent = nullptr);

    QComboBox *readerBox() const { return m_reader; }
    QComboBox *portBox() const { return m_port; }
    QCheckBox *searchCheck() const { return m_search; }
    QComboBox *searchBox() const { return m_searchField; }
    QLineEdit *searchFormatEdit() const { return m_searchFormatText; }
    QCheckBox *writeCheck() const { return m_write; }
    QComboBox *writeBox() const { return m_writeField; }
    QStackedWidget *valuePages() const { return m_pages; }
    QLabel *valueLabel() const { return m_valueLabel; }
    QComboBox *statusBox() const { return m_status; }
    QLineEdit *dateEdit() const { return m_date; }
    QMenu *dateMenu() const { return m_dateMenu; }
    QLineEdit *valueEdit() const { return m_value; }
    QLineEdit *writeFormatEdit() const { return m_writeFormatText; }
    QPushButton *writeFormatButton() const { return m_writeFormatButton; }
    ReaderValuePage currentPage() const;

    void setSearchFormat(const QString &format);
    void setWriteFormat(const QString &format);
    // "Datum...": the date picker from the field's date.
    void pickDate();

    QString interfaceName() const;
    int portNumber() const;
    QString searchFieldText() const;
    QString searchFormat() const;
    QString writeFieldText() const;
    QString writeData() const;

private:
    void buildControls();
    QWidget *buildValuePages();
    void fillLists(const QString &interface, int port);
    void showSettings(const QString &searchField, const QString &searchFormat, const QString &writeField,
                      const QString &writeData);
    void updateControls();
    const ReaderField *chosenWriteField() const;

    QList<ReaderField> m_fields;
    QStringList m_statusCodes;
    bool m_hasFieldList;
    QString m_searchFormat;
    QString m_writeFormat;
    QComboBox *m_reader;
    QLabel *m_portLabel;
    QComboBox *m_port;
    QCheckBox *m_search;
    QComboBox *m_searchField;
    QLineEdit *m_searchFormatText;
    QPushButton *m_searchFormatButton;
    QCheckBox *m_write;
    QComboBox *m_writeField;
    QLabel *m_valueLabel;
    QStackedWidget *m_pages;
    QComboBox *m_status;
    QLineEdit *m_date;
    QPushButton *m_dateButton;
    QMenu *m_dateMenu;
    QLineEdit *m_value;
    QLineEdit *m_writeFormatText;
    QPushButton *m_writeFormatButton;
};

// True on OK with all six values replaced: the interface ("" for none), the
// port, the search field and format (both "" without searching) and the
// write field and data (both "" without writing).
bool ReaderSettings(QString &interface, int &port, QString &searchField, QString &searchFormat,
                    QString &writeField, QString &writeData, const QStringList &fieldList);

} // namespace vantix::devices

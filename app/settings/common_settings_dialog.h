#pragma once

#include "app/settings/common_settings.h"
#include "database/cards/person_matching.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace vantix {
class RadioGroup;
}
namespace vantix::database {
class CardDatabase;
}

// The common settings dialog and the dialog that picks the fields
// identifying one person.
namespace vantix::app {

// The word the identity dialog uses for "person" ("kund" once the main
// window has set it).
QString &PersonWord();

class FindPersonDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FindPersonDialog(QWidget *parent = nullptr);

    // fieldList: column=label items; the ticked columns are fields.
    void fill(const database::PersonCheck &check, const QString &fieldList);
    database::PersonCheck check() const;

    QLabel *infoLabel() const { return m_info; }
    QListWidget *fieldList() const { return m_fields; }
    RadioGroup *resultGroup() const { return m_result; }

private:
    QLabel *m_info;
    QListWidget *m_fields;
    RadioGroup *m_result;
};

// True on OK with fields (TAB list of columns) and the result type
// replaced; Cancel leaves both.
bool SetFindPerson(QString &fields, int &resultType, const QString &fieldList, const QString &caption = {});

class CommonSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    CommonSettingsDialog(database::CardDatabase &database, QWidget *parent = nullptr);

    void fill(const CommonSettings &settings);
    // The controls' values over settings.
    CommonSettings settings(CommonSettings settings) const;

    void browseFolder(QLineEdit *edit);
    void changePersonCheck();
    // Ticking creates the table "Log"; the box stays ticked only when it exists.
    void useLogToggled(bool on);

    QLineEdit *layoutFolderEdit() const { return m_layoutFolder; }
    QLineEdit *reportFolderEdit() const { return m_reportFolder; }
    QLineEdit *personCheckEdit() const { return m_personCheck; }
    QCheckBox *useLogBox() const { return m_useLog; }
    QComboBox *newStatusCombo() const { return m_newStatus; }

private:
    QCheckBox *checkBox(const char *name, const QString &caption);
    void showPersonCheck();

    database::CardDatabase &m_database;
    database::PersonCheck m_check;
    QLineEdit *m_layoutFolder;
    QLineEdit *m_reportFolder;
    QCheckBox *m_showAll;
    QLineEdit *m_personCheck;
    QCheckBox *m_autoComplete;
    QCheckBox *m_checkIfReady;
    QCheckBox *m_autoSearch;
    QCheckBox *m_useLog;
    QCheckBox *m_delivery;
    QCheckBox *m_invoice;
    QComboBox *m_newStatus;
};

// True on OK with settings updated; Cancel changes nothing. The caller
// stores the values (WriteCommonSettings).
bool EditCommonSettings(CommonSettings &settings, database::CardDatabase &database);

} // namespace vantix::app

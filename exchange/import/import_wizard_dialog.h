#pragma once

#include "exchange/import/import_mapping.h"
#include "exchange/import_sources/import_source.h"

#include <QDialog>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QTreeWidget;

// The four pages of the data import wizard over the import's plain logic
// (import_settings.h, import_mapping.h, import_source.h).
namespace vantix::exchange {

struct ImportWizardState;
class SourceRowsModel;

class ImportDataWizardDialog : public QDialog
{
    Q_OBJECT
public:
    enum Page { PageDb = 0, PageSelect = 1, PageFieldMatching = 2, PageImportUpdate = 3 };

    explicit ImportDataWizardDialog(QWidget *parent = nullptr);
    ~ImportDataWizardDialog() override;

    // The opening steps: lists, settings, summary, table, SQL, mapping.
    void prepare(const QString &destinationFields, const QString &fieldDescriptions, bool continueCaption,
                 const QString &caption, const QString &settingsText);
    // Finishing on OK: the settings and results written into state, the
    // query moved before its first row.
    void finish(ImportWizardState &state);
    // Closes the query and the source.
    void disconnectSource();

    // Hooks for the dialogs the pages open.
    std::function<bool(QString &setting, QString &options)> selectDataSource;
    std::function<void(const QString &text, const QString &caption, QString &result)> editText;
    std::function<bool(const QString &destination, const QString &formula, QString &result,
                       const QString &fieldList)>
        editFormula;

    int page() const;
    QPushButton *nextButton() const { return m_next; }
    QPushButton *previousButton() const { return m_previous; }
    QPlainTextEdit *summary() const { return m_summary; }
    QComboBox *tableCombo() const { return m_table; }
    QPlainTextEdit *sqlMemo() const { return m_sql; }
    QTableView *grid() const { return m_grid; }
    QLabel *statusBar() const { return m_status; }
    QTreeWidget *mappingList() const { return m_mapping; }
    QMenu *dataFieldMenu() const { return m_dataFields; }
    QRadioButton *importButton() const { return m_import; }
    QRadioButton *updateButton() const { return m_update; }
    QCheckBox *emptyBox() const { return m_empty; }
    QComboBox *keyCombo() const { return m_key; }
    QListWidget *updateFieldList() const { return m_updateFields; }
    const QString &settings() const { return m_settings; }
    const QStringList &sourceColumns() const { return m_sourceColumns; }
    // The rows of the query page 1 counted; 0 when none or unknown.
    int rowCount() const { return m_rowCount; }
    const MappingRows &mappingRows() const { return m_rows; }
    ImportSource *source() const { return m_source.get(); }

    void next();
    void previous();
    void changeSource();   // "Ändra" on the first page
    void testConnection(); // "Testa anslutning"
    void editSql();        // "Ändra" on the second page
    void defaultSql();     // "Standard"
    void editSelectedRow();
    void setSelectedFormula(const QString &formula);

private:
    QWidget *buildSourcePage();
    QWidget *buildSelectPage();
    QWidget *buildMappingPage();
    QWidget *buildMethodPage();
    void rebuildSummary();
    bool connectSource();
    void fillTables();
    void openQuery();
    void showRows();
    void refuseRows(SourceError error);
    void sizeColumns();
    void dropRows();
    bool openImportQuery(const QString &fieldDefinitions);
    void fillMappingList();
    void fillDataFieldMenu();
    void fillUpdateChoices();
    UpdateChoices updateChoicesShown() const;
    void updateMethodControls();
    void updateButtons();
    void goTo(int page);

    QString m_destinations;
    QString m_descriptions;
    QString m_settings;
    QString m_database;
    QString m_user;
    QString m_password;
    QString m_queryDatabase;
    QStringList m_sourceColumns;
    QSqlRecord m_sourceRecord; // the columns as the query opened
    int m_rowCount = 0;
    bool m_continueCaption = false;
    MappingRows m_rows;
    UpdateChoices m_choices;
    std::unique_ptr<ImportSource> m_source;
    SourceRowsModel *m_shownRows = nullptr;

    QStackedWidget *m_pages;
    QLabel *m_heading;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPlainTextEdit *m_summary;
    QComboBox *m_table;
    QPlainTextEdit *m_sql;
    QTableView *m_grid;
    QLabel *m_status;
    QTreeWidget *m_mapping;
    QPushButton *m_editField;
    QMenu *m_popup;
    QMenu *m_dataFields;
    QRadioButton *m_import;
    QCheckBox *m_empty;
    QRadioButton *m_update;
    QLabel *m_keyLabel;
    QComboBox *m_key;
    QLabel *m_updateFieldsLabel;
    QListWidget *m_updateFields;
};

} // namespace vantix::exchange

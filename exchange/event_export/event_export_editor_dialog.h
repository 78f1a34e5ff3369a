#pragma once

#include "exchange/event_export/event_export_editing.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QWidget;

// The event-export layout editor: destination and naming, separators,
// export fields, rules, replacements, events and image file names of one
// ".eex" file. The controls show an EexEditorState and give it back.
namespace vantix::exchange {

class EventExportEditor : public QDialog
{
    Q_OBJECT
public:
    // hostFieldList: name=label items of the card fields.
    EventExportEditor(const QString &hostFieldList, QWidget *parent = nullptr);

    void load(const EexEditorState &state);
    EexEditorState state() const;
    const QString &fieldList() const { return m_fieldList; }

    QTreeWidget *fieldsList() const { return m_fields; }
    QTreeWidget *rulesList() const { return m_rules; }
    QTreeWidget *replaceList() const { return m_replace; }
    QWidget *backPanel() const { return m_back; }

    // The tabs' commands, as their buttons run them.
    void newField();
    void editField();
    void deleteField();
    void newRule();
    void editRule();
    void deleteRule();
    void newReplace();
    void editReplace();
    void deleteReplace();

private:
    void buildDestination(QWidget *panel);
    QWidget *buildListTab(const char *name, const QString &note, QTreeWidget *list, const char *prefix,
                          void (EventExportEditor::*add)(), void (EventExportEditor::*edit)(),
                          void (EventExportEditor::*remove)());
    QWidget *buildEventsTab();
    QWidget *buildImagesTab();
    void addFieldRow(const EexField &field);
    void setFieldRow(int row, const EexField &field);
    EexField fieldAt(int row) const;
    void addRuleRow(const database::FilterRule &rule);
    void setRuleRow(int row, const database::FilterRule &rule);
    void setReplaceRow(int row, const ReplaceRule &rule);
    bool askReplace(ReplaceRule &rule);
    void rebuildImageChoices();
    QString labelOf(const QString &name) const;
    void browseFolder();

    QString m_fieldList;
    EexEditorState m_loaded; // the header and what no control shows
    QWidget *m_back;
    QTabWidget *m_tabs;
    QTreeWidget *m_fields;
    QTreeWidget *m_rules;
    QTreeWidget *m_replace;
    QLineEdit *m_folder;
    QComboBox *m_separator;
    QComboBox *m_textSeparator;
    QCheckBox *m_withNames;
    QCheckBox *m_numbered;
    QStackedWidget *m_naming;
    QLineEdit *m_extension;
    QLineEdit *m_prefix;
    QLineEdit *m_suffix;
    QSpinBox *m_digits;
    QLineEdit *m_fileName;
    QCheckBox *m_autoExport;
    QCheckBox *m_exportButton;
    QLineEdit *m_client;
    QComboBox *m_application;
    QComboBox *m_photoField;
    QComboBox *m_signatureField;
    QTextEdit *m_photoTemplate;
    QTextEdit *m_signatureTemplate;
    QCheckBox *m_events[6];
    QLineEdit *m_codes[6];
};

// Edits the layout file (a new one when it does not exist); OK writes it.
// True on OK. applicationIndex < 0 keeps the file's application entry.
bool EditEventExportLayout(const QString &fileName, int applicationIndex, const QString &hostFieldList);

} // namespace vantix::exchange

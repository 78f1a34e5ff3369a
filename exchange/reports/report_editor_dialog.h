#pragma once

#include "exchange/reports/report_editing.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace vantix::database {
class KeyedPageModel;
}

namespace vantix::editor {
class TLinjalx;
}

// The report editor: which cards, which fields in which order and width,
// the sort order, the printer and the layout, over a preview of the rows.
namespace vantix::exchange {

class ReportEditorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportEditorDialog(QWidget *parent = nullptr);
    // Reads the definition of reportName; a copy saves under newName.
    void load(const QString &reportName, const QString &newName);
    // The editor's choices as they stand.
    ReportEditorState state() const;
    // Writes the definition; the output kind (0 printer, 1 file) or -1
    // after the failure was told.
    int save();
    // OK: the definition is saved before the editor closes; one that could
    // not be written is told and the editor stays open with the edit.
    void accept() override;
    // What the last save gave: the output kind, or -1.
    int savedKind() const { return m_savedKind; }
    // The preview: the keys of the report's cards read once in its order,
    // the shown columns of the rows a page at a time by key as the grid
    // shows them.
    void refreshPreview();
    database::KeyedPageModel &preview() { return *m_model; }
    int printWidth() const { return m_printWidth; }
    const QStringList &fieldOrder() const { return m_order; }
    // Moves the field at one place of the order list to another (the grid's
    // column drag and the up/down buttons).
    void moveField(int from, int to);

    QRadioButton *rbRules;
    QRadioButton *rbCurrentDS;
    QTreeWidget *lvRules;
    QToolButton *btNew;
    QToolButton *btEdit;
    QToolButton *btDelete;
    QListWidget *cklFields;
    QPushButton *btUp;
    QPushButton *btDown;
    QComboBox *cbSort1;
    QComboBox *cbSort2;
    QComboBox *cbPrinter;
    QComboBox *cbLayout;
    QPushButton *btEditLayout;
    editor::TLinjalx *Linjalx1;
    QTableView *DBGrid1;
    QFrame *paColPrintLine;
    QLabel *laStat;

private:
    void buildRulesGroup(QVBoxLayout *column);
    void buildFieldsGroup(QVBoxLayout *column);
    void buildOutputGroups(QVBoxLayout *column);
    void fillLayouts(const QString &select);
    void layoutChanged();
    void editLayouts();
    void ruleChoiceChanged();
    void updateRuleButtons();
    void addOrEditRule(bool edit);
    void deleteRule();
    void setRuleRow(QTreeWidgetItem *item, const RuleRow &row);
    void fieldSelected();
    void fieldTicked();
    void syncPrintLine();
    void gridColumnMoved(int logical, int oldVisual, int newVisual);
    QStringList gridWidths() const;
    int defaultGridWidth(const QString &name) const;

    QString m_reportName;
    QString m_saveName;
    QStringList m_ownWidths;
    QStringList m_gridNames; // field of each grid column; the key read after them is not shown
    QStringList m_order;
    int m_printWidth = 720;
    int m_savedKind = -1;
    bool m_filling = false;
    database::KeyedPageModel *m_model;
    QList<bool> m_shaded; // each grid column beyond the print line
};

// Runs the editor on a report; with newName the result is saved as a copy.
// 0 printer, 1 file, -1 cancelled.
int EditReportDefinition(const QString &reportName, const QString &newName = {});

} // namespace vantix::exchange

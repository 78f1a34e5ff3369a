#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QToolButton;
class QPushButton;

// The report list: new, change, copy, delete, rename in place and run.
namespace vantix::exchange {

// Renames a report's ".rep" file; 0 done, 1 a report of that name
// exists, 2 the file could not be renamed.
int RenameReportFile(const QString &folder, const QString &oldName, const QString &newName);

class ReportListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportListDialog(QWidget *parent = nullptr);
    void fill();
    bool changed() const { return m_changed; }
    QString selectedName() const;

    QToolButton *btNew;
    QToolButton *btEdit;
    QToolButton *btCopy;
    QToolButton *btDelete;
    QToolButton *btPrintReport;
    QListWidget *lvReports;
    QPushButton *btClose;

private:
    void updateButtons();
    // Asks for an unused report name; empty when cancelled.
    QString askNewName(const QString &caption, bool keepTyped);
    void newReport();
    void editReport();
    void copyReport();
    void deleteReport();
    void runReport();
    void itemRenamed(QListWidgetItem *item);
    QListWidgetItem *addItem(const QString &name, int outputKind);
    void setKind(QListWidgetItem *item, int outputKind);

    bool m_changed = false;
    bool m_filling = false;
    QString m_lastTyped;
};

// True when a report was created, changed, copied or deleted.
bool ShowReports();

} // namespace vantix::exchange

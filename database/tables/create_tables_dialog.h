#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;
class QRadioButton;

// Chooses which missing tables to create, and how.
namespace vantix::database {

class TdlgCreateTables : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgCreateTables(QWidget *parent = nullptr);
    QRadioButton *rbScript;
    QRadioButton *rbDirect;
    QCheckBox *ckData;
    QCheckBox *ckKeepCounters;
    QListWidget *cklbTabs;
    void rbDirectClick();
};

} // namespace vantix::database

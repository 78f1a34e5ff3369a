#pragma once

#include "exchange/invoicing/invoicing.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QTimer;
class QToolButton;

namespace vantix::database {
class CardDatabase;
}

// The invoicing basis: active cards not yet invoiced (or those invoiced on
// a day), marked, printed or exported, and marked as invoiced.
namespace vantix::exchange {

// The card database and project the invoicing basis works on; the main
// window sets them when a project opens.
void SetInvoicingContext(database::CardDatabase *cards, const QString &projectFolder);

class InvoicingDialog : public QDialog
{
    Q_OBJECT
public:
    InvoicingDialog(database::CardDatabase &cards, QWidget *parent = nullptr);
    void openBasis();
    void closeAndStore();
    void refreshQuery();
    void updateActionButtons();
    QString view() const;
    // Prints (or with the printer "PrintFile" exports) the marked rows;
    // true when it reached its target.
    bool printBasis(bool print);
    void markAsInvoiced();
    RowMarks &marks() { return m_marks; }
    const ReportDataSet &data() const { return m_data; }
    // The grid column of a field, -1 when none.
    int gridColumn(const QString &field) const;

    QComboBox *cbShow;
    QToolButton *btSettings;
    QTableView *DBGrid1;
    QLabel *lvDS1;
    QPushButton *btMarkAll;
    QPushButton *btMarkNone;
    QPushButton *btInvoiced;
    QPushButton *btPrint;
    QPushButton *btClose;
    QTimer *timNoClick;

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void fillGrid();
    void redraw();
    void showMarkCount();
    void keepWidths();
    void printClicked();
    void chooseFields();
    void chooseSort();
    void choosePrinter();
    QStringList fieldLabels() const;

    database::CardDatabase &m_cards;
    QStandardItemModel *m_model;
    InvoiceColumns m_columns;
    ReportDataSet m_data;
    RowMarks m_marks;
    QStringList m_defaultFields;
    bool m_doubleClicked = false;
};

void ShowInvoicingBasis();

} // namespace vantix::exchange

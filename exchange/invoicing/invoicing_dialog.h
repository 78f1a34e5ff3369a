#pragma once

#include "exchange/invoicing/invoice_row_model.h"
#include "exchange/invoicing/invoicing.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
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
    // Reads the settings (on the first opening), the rows of "Nya" and the
    // dates invoiced on. False at the first read that fails, with what is
    // told in *failure: nothing is then shown or stored.
    bool openBasis(QString *failure = nullptr);
    void closeAndStore();
    // Runs the view's query with the settings' fields and sort. False when
    // its rows could not be read: told, or given in *readFailure; a grid
    // that showed rows then keeps them, their marks and its columns. A
    // query that cannot be made (a card column missing) is told and leaves
    // the grid empty.
    bool refreshQuery(QString *readFailure = nullptr);
    void updateActionButtons();
    QString view() const;
    // Prints (or with the printer "PrintFile" exports) the marked rows;
    // true when it reached its target.
    bool printBasis(bool print);
    void markAsInvoiced();
    database::RowMarks &marks() { return m_marks; }
    // The grid's rows: row n is the card of key n.
    const InvoiceRowModel &data() const { return *m_model; }
    // Marks the rows whose shown text in the grid column equals the row's,
    // ignoring case (a double click).
    void highlightValue(int row, int column);
    // The grid shows the rows whose marks changed since `before`.
    void showMarksChanged(const database::RowMarks::Bits &before);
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
    void showEvent(QShowEvent *event) override;
    // A view chosen in "Visa": its rows, all marked; a view that cannot be
    // read leaves the earlier view's rows, marks and choice, and says so.
    void changeView();
    void fillGrid();
    void applyDefaultWidths();
    void showMarkCount();
    void keepWidths();
    void printClicked();
    void chooseFields();
    void chooseSort();
    void choosePrinter();
    QStringList fieldLabels() const;

    database::CardDatabase &m_cards;
    InvoiceRowModel *m_model;
    InvoiceColumns m_columns;
    database::RowMarks m_marks;
    // Columns without a stored width wait for the dialog's layout, which
    // gives the grid its width.
    QStringList m_pendingWidths;
    bool m_laidOut = false;
    QStringList m_defaultFields;
    bool m_doubleClicked = false;
    int m_shownView = 0; // the view whose rows the grid holds
};

void ShowInvoicingBasis();

} // namespace vantix::exchange

#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace vantix::database {
class CardDatabase;
}

// "Ange som levererade": active cards neither invoiced nor delivered,
// marked and given a delivery date.
namespace vantix::exchange {

class CardBatchGrid;

class DeliveryDialog : public QDialog
{
    Q_OBJECT
public:
    DeliveryDialog(database::CardDatabase &cards, QWidget *parent = nullptr);
    // Runs the query; false (with the reason) when it cannot be opened.
    bool openCards(QString *error = nullptr);
    // Marks the main window's current card alone when it is listed, else all.
    void preselect(qint64 currentCardId);
    // Writes the date into every marked card; true when one was written.
    bool markDelivered();
    bool changed() const { return m_changed; }
    QDate date() const;
    CardBatchGrid &grid() { return *m_grid; }

    QLineEdit *edDate;
    QToolButton *btDate;
    QTableView *DBGrid1;
    QLabel *lvDS1;
    QPushButton *btDelivered;
    QPushButton *btClose;

private:
    void showMarkCount();

    database::CardDatabase &m_cards;
    CardBatchGrid *m_grid;
    bool m_changed = false;
};

// True when at least one card was marked delivered.
bool ShowDeliveryDialog();

} // namespace vantix::exchange

#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

namespace vantix::database {
class CardDatabase;
}

// "Skriv ut klara för tillverkning": every card ready for production,
// marked, printed through one print button, and then on request marked
// produced.
namespace vantix::exchange {

class CardBatchGrid;

class PrintAllDialog : public QDialog
{
    Q_OBJECT
public:
    PrintAllDialog(database::CardDatabase &cards, int buttonIndex, QWidget *parent = nullptr);
    bool openCards(QString *error = nullptr);
    // OK: prints the marked cards and asks about marking them produced.
    void printMarked();
    CardBatchGrid &grid() { return *m_grid; }

    QTableView *DBGrid1;
    QLabel *lvDS1;
    QPushButton *btOK;
    QPushButton *btCancel;
    QPushButton *btMarkAll;
    QPushButton *btMarkNone;

private:
    void showMarkCount();

    database::CardDatabase &m_cards;
    int m_buttonIndex;
    CardBatchGrid *m_grid;
};

// True when the dialog was closed with OK. Without an installed print job
// it says that printing is not available and prints nothing.
bool PrintAllReadyForProduction(int buttonIndex);

} // namespace vantix::exchange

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
    // Whether OK recorded a card as printed (and so maybe produced).
    bool recordedCards() const { return m_recordedCards; }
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
    bool m_recordedCards = false;
};

// True when the dialog was closed with OK and its run recorded a card:
// only then are the person's cards changed (a run a lock stopped before
// any, read again, would wait out the same lock). Without an installed
// print job it says that printing is not available and prints nothing.
bool PrintAllReadyForProduction(int buttonIndex);

} // namespace vantix::exchange

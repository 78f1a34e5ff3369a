#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// "Skriv ut alla": how many cards a print-all run may print at most.
namespace vantix::exchange {

class PrintAllMaxDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrintAllMaxDialog(QWidget *parent = nullptr);

    QLabel *laInfo;
    QSpinBox *seMax;
    QPushButton *btOK;
    QPushButton *btCancel;
};

// Caption and info replace the dialog's own texts when not empty; true on
// OK with maxCount set (1 to 10000).
bool AskPrintAllMax(int &maxCount, const QString &caption = {}, const QString &info = {});

} // namespace vantix::exchange

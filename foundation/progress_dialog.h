#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

// The shared progress window of long loops: a title, one line of text, a bar
// and an optional Cancel button that only sets ProgressAborted.
namespace vantix {

class TdlgProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgProgress(QWidget *parent = nullptr);

    void start(const QString &caption, int maximum, bool withCancel, const QString &cancelCaption);
    void step(const QString &text);

    QLabel *lStat;
    QProgressBar *ProgressBar1;
    QPushButton *btAbort;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void abortClicked();

    QString m_caption;
    int m_position = 0;
};

// Window heights as the layout gives them, without and with Cancel.
inline constexpr int kProgressHeight = 84;
inline constexpr int kProgressHeightWithCancel = 120;

extern bool ProgressAborted;
extern QString ProgressCancelCaption; // "Cancel" until a caller sets it

// The one instance, or nullptr.
TdlgProgress *dlgProgress();

// Title and label after a step: with a text the title counts "(pos/max)" and
// the label shows the text; without one the label counts and the title stays.
struct ProgressStepTexts
{
    QString title;
    QString label;
};
ProgressStepTexts ProgressStepTextsFor(const QString &caption, const QString &currentTitle,
                                       const QString &text, int position, int maximum);

void StartProgress(const QString &caption, int maximum);
void StartProgressWithCancel(const QString &caption, int maximum, const QString &cancelCaption);
void StepProgress(const QString &text);
void AdvanceProgress();
void CloseProgress();

} // namespace vantix

#pragma once

#include <QDialog>
#include <QString>

#include <functional>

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
    // Counts one step at once; the bar, pending events and the repaint
    // follow at most every kProgressInterval ms and always at the last step.
    void step(const QString &text);
    int position() const { return m_position; }

    QLabel *lStat;
    QProgressBar *ProgressBar1;
    QPushButton *btAbort;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void abortClicked();

    QString m_caption;
    int m_position = 0;
    int m_maximum = 0;
};

// Window heights as the layout gives them, without and with Cancel.
inline constexpr int kProgressHeight = 84;
inline constexpr int kProgressHeightWithCancel = 120;

// A loop of thousands of short steps spends its time in repaints: the
// window is brought up to date this often (and Cancel is seen within it).
inline constexpr int kProgressInterval = 100;

// Milliseconds of a steady clock for the step interval; tests install a
// fake one. An empty function restores the real clock.
void SetProgressClock(std::function<qint64()> clock);
// That clock's milliseconds now: a long run times its own steps by it too
// (when to show the window, how long a unit of work lasts), so that a
// test's fake clock drives them.
qint64 ProgressClockNow();

extern bool ProgressAborted;
extern QString ProgressCancelCaption; // "Cancel" until a caller sets it

// The one instance, or nullptr.
TdlgProgress *dlgProgress();

// Title and label after a step: with a text the title counts "(pos/max)" and
// the label shows the text; without one the label counts and the title stays.
// An unknown maximum (0) counts "pos" alone.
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

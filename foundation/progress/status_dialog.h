#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// The shared status window: a word-wrapped message while the program waits
// for a device or a server, with an optional Cancel that only sets
// StatusAborted, or a notice that closes itself after a while.
namespace vantix {

class TdlgDispStatus : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgDispStatus(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    void showPlain(const QString &caption);
    void showWithCancel(const QString &caption);
    void showTimed(const QString &caption, int milliseconds);
    bool closeOnTick() const { return m_closeOnTick; }

    QFrame *pStatus;
    QLabel *lStat;
    QFrame *Bevel1;
    QPushButton *btAbort;
    QTimer *timdStat;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setHeight(int windowHeight);
    void abortClicked();
    void tick();

    bool m_closeOnTick = false;
};

// Window heights as the layout gives them, without and with Cancel.
inline constexpr int kStatusHeight = 101;
inline constexpr int kStatusHeightWithCancel = 136;

extern QString StatusCaption;      // window title of the show routines
extern QString StatusAbortCaption; // "Cancel" until a caller sets it
extern bool StatusAborted;
extern std::function<void()> StatusAbortCallback;

// The shown instance, or nullptr.
TdlgDispStatus *StatusDialog();

void SetStatusCaption(const QString &caption);
void ShowStatus(const QString &message, bool stayOnTop = true);
void ShowStatusTimed(const QString &message, int milliseconds, const QString &caption = {});
void ShowStatusWithCancel(const QString &message, bool stayOnTop = true);
void UpdateStatus(const QString &message, bool refreshCaption = false);
void CloseStatus();

} // namespace vantix

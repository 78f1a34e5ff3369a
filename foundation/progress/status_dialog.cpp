/*
 * Keeps one status window that shows a wrapped message as a plain notice, as a notice with a
 * Cancel button, or as a notice that closes itself after a timeout. The free functions reach the
 * window through a module pointer. ensureDialog fills that pointer on demand, and closeEvent
 * clears it, because the window deletes itself when closed. ShowStatusWithCancel also holds an
 * OperationGuard, so input to other windows is refused. ShowStatus, ShowStatusTimed and
 * CloseStatus drop the guard, while UpdateStatus keeps it.
 */
#include "foundation/progress/status_dialog.h"

#include "foundation/progress/beside_modal.h"
#include "foundation/progress/operation_guard.h"
#include "foundation/language/translate_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace vantix {

// Used as the title of plain and cancel notices and as the fallback for timed ones. It is empty
// until SetStatusCaption runs.
QString StatusCaption;
QString StatusAbortCaption = QStringLiteral("Cancel");
// Set by the Cancel button and cleared only by ShowStatusWithCancel. The caller's loop polls it.
bool StatusAborted = false;
std::function<void()> StatusAbortCallback;

namespace {

constexpr int kStatusClientWidth = 464;
// Title bar and borders: the layout's 65-pixel client area belongs to the
// 101-pixel window.
constexpr int kStatusFrameHeight = kStatusHeight - 65;

struct StatusModule
{
    // This is a raw, non-owning pointer: WA_DeleteOnClose frees the window. closeEvent nulls this
    // pointer before that happens, so it never refers to a deleted window.
    TdlgDispStatus *dialog = nullptr; // deletes itself when closed
    // Held from ShowStatusWithCancel until the caller closes the status or
    // turns it into a plain notice; closing by the close box does not end
    // the caller's operation, so it keeps the guard.
    std::unique_ptr<OperationGuard> guard;
};

StatusModule &statusModule()
{
    static StatusModule m;
    return m;
}

TdlgDispStatus *ensureDialog()
{
    StatusModule &m = statusModule();
    // The new window has no parent and lives until it is closed.
    if (!m.dialog)
        m.dialog = new TdlgDispStatus;
    return m.dialog;
}

QString titleOr(const QString &caption)
{
    // An empty caption falls back to StatusCaption.
    return caption.isEmpty() ? StatusCaption : caption;
}

void showPlain(const QString &message)
{
    TdlgDispStatus *dialog = ensureDialog();
    dialog->setMessage(message);
    dialog->showPlain(StatusCaption);
}

} // namespace

TdlgDispStatus::TdlgDispStatus(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , pStatus(new QFrame(this))
    , lStat(new QLabel(pStatus))
    , Bevel1(new QFrame(pStatus))
    , btAbort(new QPushButton(QStringLiteral("Cancel"), pStatus))
    , timdStat(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("dlgDispStatus"));
    setWindowTitle(QStringLiteral("Status"));
    pStatus->setObjectName(QStringLiteral("pStatus"));
    lStat->setObjectName(QStringLiteral("lStat"));
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    btAbort->setObjectName(QStringLiteral("btAbort"));
    timdStat->setObjectName(QStringLiteral("timdStat"));
    lStat->setAlignment(Qt::AlignCenter);
    lStat->setWordWrap(true);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    btAbort->setAutoDefault(false);
    timdStat->setSingleShot(false);
    connect(btAbort, &QPushButton::clicked, this, [this] { abortClicked(); });
    connect(timdStat, &QTimer::timeout, this, [this] { tick(); });
    // Without this, the guard that ShowStatusWithCancel installs would also refuse clicks on this
    // window's own Cancel button.
    AllowDuringOperation(this);
    TranslateForm(this, QString(), false);
}

void TdlgDispStatus::setHeight(int windowHeight)
{
    // The client height is the window height minus the frame. The message row fills the top 65
    // pixels, and the bevel and button are placed below it, so they fit only at the taller
    // with-cancel height.
    const int client = windowHeight - kStatusFrameHeight;
    setFixedSize(kStatusClientWidth, client);
    pStatus->setGeometry(0, 0, kStatusClientWidth, client);
    // The label keeps 8-pixel margins: it is 448 wide and 49 high.
    lStat->setGeometry(8, 8, kStatusClientWidth - 16, 65 - 16);
    Bevel1->setGeometry(8, 65, kStatusClientWidth - 16, 2);
    btAbort->resize(75, 25);
    // The button is placed at x = 464 - 75 - 16 = 373 and y = 71, just under the bevel.
    btAbort->move(kStatusClientWidth - btAbort->width() - 16, 65 + 6);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void TdlgDispStatus::setMessage(const QString &message)
{
    lStat->setText(message);
    lStat->setToolTip(message);
}

void TdlgDispStatus::showPlain(const QString &caption)
{
    setHeight(kStatusHeight);
    Bevel1->hide();
    btAbort->hide();
    setWindowTitle(caption);
    // Makes the window a transient child of any running modal dialog, so its clicks still arrive.
    FollowActiveModalDialog(this);
    show();
    repaint();
}

void TdlgDispStatus::showWithCancel(const QString &caption)
{
    btAbort->setEnabled(true);
    setHeight(kStatusHeightWithCancel);
    Bevel1->show();
    btAbort->show();
    btAbort->setText(StatusAbortCaption);
    setWindowTitle(caption);
    FollowActiveModalDialog(this);
    show();
    repaint();
}

void TdlgDispStatus::showTimed(const QString &caption, int milliseconds)
{
    m_closeOnTick = true;
    setWindowTitle(caption);
    setHeight(kStatusHeight);
    Bevel1->hide();
    btAbort->hide();
    FollowActiveModalDialog(this);
    show();
    // The timer repeats, so tick stops it before closing the window.
    timdStat->start(milliseconds);
}

void TdlgDispStatus::abortClicked()
{
    // Disabling the button first stops a second click, delivered during processEvents below, from
    // running the callback again. The repaint shows the disabled state at once.
    btAbort->setEnabled(false);
    repaint();
    StatusAborted = true;
    QCoreApplication::processEvents();
    if (StatusAbortCallback)
        StatusAbortCallback();
}

void TdlgDispStatus::tick()
{
    timdStat->stop();
    m_closeOnTick = false;
    close();
}

void TdlgDispStatus::closeEvent(QCloseEvent *event)
{
    // A pending timer tick must not reach a window that is closing. The module pointer is cleared
    // only while it still points to this window.
    timdStat->stop();
    LeaveModalDialog(this);
    if (statusModule().dialog == this)
        statusModule().dialog = nullptr;
    QDialog::closeEvent(event);
}

// Escape would hide the window without closing it; it does nothing here.
void TdlgDispStatus::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

TdlgDispStatus *StatusDialog()
{
    return statusModule().dialog;
}

void SetStatusCaption(const QString &caption)
{
    // An empty caption becomes "Status".
    StatusCaption = caption.isEmpty() ? QStringLiteral("Status") : caption;
}

void ShowStatus(const QString &message, bool)
{
    // Dropping the guard lets input reach other windows again.
    statusModule().guard.reset();
    showPlain(message);
}

void ShowStatusTimed(const QString &message, int milliseconds, const QString &caption)
{
    statusModule().guard.reset(); // a passing notice blocks nothing
    TdlgDispStatus *dialog = ensureDialog();
    dialog->setMessage(message);
    dialog->showTimed(titleOr(caption), milliseconds);
    // showTimed does not repaint, so the message is painted here before control returns.
    dialog->repaint();
}

void ShowStatusWithCancel(const QString &message, bool)
{
    StatusModule &m = statusModule();
    TdlgDispStatus *dialog = ensureDialog();
    // Cleared before showing, so that a Cancel from an earlier run does not end this one at once.
    StatusAborted = false;
    // The guard is created only once: repeated calls share it, so a single CloseStatus ends the
    // blocking.
    if (!m.guard)
        m.guard = std::make_unique<OperationGuard>();
    dialog->setMessage(message);
    dialog->showWithCancel(StatusCaption);
}

void UpdateStatus(const QString &message, bool refreshCaption)
{
    TdlgDispStatus *dialog = statusModule().dialog;
    if (!dialog) {
        // The window may have been closed by its close box. It is shown again as a plain notice,
        // and the guard is left as it is.
        showPlain(message); // keeps a running operation's guard
        return;
    }
    dialog->setMessage(message);
    if (refreshCaption)
        dialog->setWindowTitle(StatusCaption);
    dialog->repaint();
}

void CloseStatus()
{
    StatusModule &m = statusModule();
    // close() runs closeEvent, which nulls the pointer, and WA_DeleteOnClose then frees the
    // window.
    if (m.dialog)
        m.dialog->close();
    m.guard.reset();
}

} // namespace vantix

/*
 * Runs one process-wide progress window for long loops. Starting creates the dialog and an
 * OperationGuard on first use, clears ProgressAborted and shows the bar at zero. Each step
 * advances the bar, rewrites the title and label, and processes events so a Cancel click can set
 * ProgressAborted, which the caller's loop must poll. CloseProgress hides the window, hands it to
 * the event loop for deletion and drops the guard, so the next start builds both again.
 */
#include "foundation/progress_dialog.h"

#include "foundation/language.h"
#include "foundation/operation_guard.h"
#include "foundation/translate_form.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <memory>

namespace vantix {

bool ProgressAborted = false;
QString ProgressCancelCaption = QStringLiteral("Cancel");

namespace {

constexpr int kClientWidth = 392;
// Title bar and borders of a dialog frame: the layout's 50-pixel client
// area belongs to the 84-pixel window.
constexpr int kFrameHeight = kProgressHeight - 50;

// Owns the shared window and the guard; the guard lives from the first start until CloseProgress.
struct ProgressModule
{
    std::unique_ptr<TdlgProgress> dialog;
    std::unique_ptr<OperationGuard> guard;

    ~ProgressModule()
    {
        // A window left open at exit outlives the application object: leave it.
        if (!QCoreApplication::instance())
            (void)dialog.release();
    }
};

ProgressModule &module()
{
    // Built on first call and destroyed at static teardown, which is why the destructor checks for
    // the application object.
    static ProgressModule m;
    return m;
}

void centreOnScreen(QWidget *window)
{
    // Uses the full screen rectangle, not the work area; with no primary screen the window keeps
    // its position. Example: a 392-wide window on a 1920-wide screen at x 0 goes to x 764.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window->move(area.x() + (area.width() - window->width()) / 2,
                     area.y() + (area.height() - window->height()) / 2);
    }
}

void start(const QString &caption, int maximum, bool withCancel, const QString &cancelCaption)
{
    ProgressModule &m = module();
    if (!m.dialog)
        m.dialog = std::make_unique<TdlgProgress>();
    if (!m.guard)
        m.guard = std::make_unique<OperationGuard>();
    // Cleared before showing, so a Cancel from an earlier run does not stop the new loop at once.
    ProgressAborted = false;
    m.dialog->start(caption, maximum, withCancel, cancelCaption);
}

} // namespace

TdlgProgress::TdlgProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , lStat(new QLabel(this))
    , ProgressBar1(new QProgressBar(this))
    , btAbort(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("dlgProgress"));
    lStat->setObjectName(QStringLiteral("lStat"));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    btAbort->setObjectName(QStringLiteral("btAbort"));
    lStat->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lStat->setGeometry(8, 6, 375, 16);
    ProgressBar1->setGeometry(8, 26, 375, 16);
    ProgressBar1->setTextVisible(false);
    // x = 392 - 8 - 75 = 309; y 54 lies below the 50-pixel client height used without Cancel, so
    // the button only fits the taller layout.
    btAbort->setGeometry(kClientWidth - 8 - 75, 54, 75, 25);
    btAbort->setAutoDefault(false);
    connect(btAbort, &QPushButton::clicked, this, [this] { abortClicked(); });
    AllowDuringOperation(this);
    TranslateForm(this, QString(), false);
}

void TdlgProgress::start(const QString &caption, int maximum, bool withCancel, const QString &cancelCaption)
{
    m_caption = caption;
    m_position = 0;
    setWindowTitle(caption);
    lStat->clear();
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(0);
    btAbort->setVisible(withCancel);
    btAbort->setEnabled(true);
    if (withCancel)
        btAbort->setText(cancelCaption.isEmpty() ? ProgressCancelCaption : cancelCaption);
    // Client heights are 84 - 34 = 50 without Cancel and 120 - 34 = 86 with it. The size is fixed
    // before centring because centreOnScreen reads width() and height().
    setFixedSize(kClientWidth, (withCancel ? kProgressHeightWithCancel : kProgressHeight) - kFrameHeight);
    centreOnScreen(this);
    show();
    // Paints at once instead of waiting for the event loop, which the caller's loop may not reach
    // before its first step.
    repaint();
}

void TdlgProgress::step(const QString &text)
{
    // The position is not capped: steps past the maximum still count in the texts, while
    // QProgressBar ignores a value outside its range.
    ++m_position;
    ProgressBar1->setValue(m_position);
    const ProgressStepTexts texts =
        ProgressStepTextsFor(m_caption, windowTitle(), text, m_position, ProgressBar1->maximum());
    setWindowTitle(texts.title);
    lStat->setText(texts.label);
    // Lets queued input, such as a Cancel click, run between steps.
    QCoreApplication::processEvents();
    if (module().dialog.get() == this) // a handler run above may have closed it
        repaint();
}

// Escape does not hide the window; only Cancel, when shown, answers the user.
void TdlgProgress::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

void TdlgProgress::abortClicked()
{
    ProgressAborted = true;
    // Only raises the flag; the running loop has to read ProgressAborted and stop itself.
    QCoreApplication::processEvents();
}

ProgressStepTexts ProgressStepTextsFor(const QString &caption, const QString &currentTitle,
                                       const QString &text, int position, int maximum)
{
    // Example: caption "Import", text "a.txt", position 3, maximum 10 gives title "Import (3/10)"
    // and label "a.txt"; with no text the title stays and the label reads "3/10".
    const QString count = QString::number(position) + '/' + QString::number(maximum);
    if (text.isEmpty())
        return {currentTitle, count};
    return {caption + " (" + count + ')', text};
}

TdlgProgress *dlgProgress()
{
    return module().dialog.get();
}

void StartProgress(const QString &caption, int maximum)
{
    start(caption, maximum, false, QString());
}

void StartProgressWithCancel(const QString &caption, int maximum, const QString &cancelCaption)
{
    start(caption, maximum, true, cancelCaption);
}

void StepProgress(const QString &text)
{
    if (TdlgProgress *dialog = dlgProgress())
        dialog->step(text);
}

void AdvanceProgress()
{
    StepProgress(QString());
}

void CloseProgress()
{
    ProgressModule &m = module();
    // Released later by the event loop: CloseProgress may run inside a handler of the dialog.
    if (m.dialog) {
        m.dialog->hide();
        // Releasing clears the pointer, so the next start creates a fresh window; with no window,
        // only the guard is reset.
        m.dialog.release()->deleteLater();
    }
    m.guard.reset();
}

} // namespace vantix

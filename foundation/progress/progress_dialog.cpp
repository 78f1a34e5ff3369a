#include "foundation/progress/progress_dialog.h"

#include "foundation/language/language.h"
#include "foundation/progress/beside_modal.h"
#include "foundation/progress/operation_guard.h"
#include "foundation/language/translate_form.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

struct ProgressModule
{
    std::unique_ptr<TdlgProgress> dialog;
    // The closed window, hidden and kept for the next start: a print run of
    // many jobs shows one window instead of creating one per job.
    std::unique_ptr<TdlgProgress> spare;
    std::unique_ptr<OperationGuard> guard;
    std::function<qint64()> clock;
    qint64 lastUpdate = -1; // when the window was last brought up to date; -1 never

    ~ProgressModule()
    {
        // A window left at exit outlives the application object: leave it.
        if (!QCoreApplication::instance()) {
            (void)dialog.release();
            (void)spare.release();
        }
    }
};

ProgressModule &module()
{
    static ProgressModule m;
    return m;
}

void centreOnScreen(QWidget *window)
{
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
        m.dialog = m.spare ? std::move(m.spare) : std::make_unique<TdlgProgress>();
    if (!m.guard)
        m.guard = std::make_unique<OperationGuard>();
    ProgressAborted = false;
    m.dialog->start(caption, maximum, withCancel, cancelCaption);
}

qint64 now()
{
    ProgressModule &m = module();
    if (m.clock)
        return m.clock();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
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
    m_maximum = maximum;
    setWindowTitle(caption);
    lStat->clear();
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(0);
    btAbort->setVisible(withCancel);
    btAbort->setEnabled(true);
    if (withCancel)
        btAbort->setText(cancelCaption.isEmpty() ? ProgressCancelCaption : cancelCaption);
    setFixedSize(kClientWidth, (withCancel ? kProgressHeightWithCancel : kProgressHeight) - kFrameHeight);
    // Cancel must answer the user also while a modal dialog runs the loop.
    FollowActiveModalDialog(this);
    // A window already up (one job after another) stays where it is and
    // is repainted by the steps.
    if (isVisible())
        return;
    centreOnScreen(this);
    show();
    repaint();
}

void TdlgProgress::step(const QString &text)
{
    ++m_position;
    const ProgressStepTexts texts = ProgressStepTextsFor(m_caption, windowTitle(), text, m_position, m_maximum);
    setWindowTitle(texts.title);
    lStat->setText(texts.label);
    // The bar repaints itself at once when set: it waits with the rest.
    ProgressModule &m = module();
    const qint64 time = now();
    // A run of unknown length (maximum 0) or one counted past its end has
    // no last step: it is held to the interval throughout.
    if (m_position != m_maximum && m.lastUpdate >= 0 && time - m.lastUpdate < kProgressInterval)
        return;
    m.lastUpdate = time;
    ProgressBar1->setValue(m_position);
    QCoreApplication::processEvents();
    if (m.dialog.get() == this) // a handler run above may have closed it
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
    QCoreApplication::processEvents();
}

ProgressStepTexts ProgressStepTextsFor(const QString &caption, const QString &currentTitle,
                                       const QString &text, int position, int maximum)
{
    // A run of unknown length counts its steps alone, never "/0".
    const QString count =
        maximum > 0 ? QString::number(position) + '/' + QString::number(maximum) : QString::number(position);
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
    // Hidden, not freed: CloseProgress may run inside a handler of the
    // dialog, and the next start takes the same window.
    if (m.dialog) {
        m.dialog->hide();
        LeaveModalDialog(m.dialog.get());
        m.spare = std::move(m.dialog);
    }
    m.guard.reset();
}

qint64 ProgressClockNow()
{
    return now();
}

void SetProgressClock(std::function<qint64()> clock)
{
    ProgressModule &m = module();
    m.clock = std::move(clock);
    m.lastUpdate = -1;
}

} // namespace vantix

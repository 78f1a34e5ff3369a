#include "database/windows/status_window.h"

#include "foundation/controls/window_fit.h"
#include "foundation/messages/message_boxes.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace vantix::database {

QString StatusVersionText;

namespace {

QPointer<StatusWindow> g_window;

QFont smallFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(9);
    return font;
}

// A panel whose text sits at the left with a small right-aligned label.
QWidget *linePanel(QWidget *parent, const QString &name, QLabel *&text, QLabel *&right)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 1, 2, 1);
    text = new QLabel(panel);
    right = new QLabel(panel);
    right->setFont(smallFont());
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(text, 1);
    row->addWidget(right);
    return panel;
}

} // namespace

StatusWindow::StatusWindow(const QString &caption, const QString &note, const QImage &picture,
                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgImStatus"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption.isEmpty() ? ApplicationTitle() : caption);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    auto *picturePanel = new QFrame(this);
    picturePanel->setObjectName(QStringLiteral("paPicture"));
    picturePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *pictureLayout = new QVBoxLayout(picturePanel);
    pictureLayout->setContentsMargins(3, 3, 3, 3);
    m_image = new QLabel(picturePanel);
    m_image->setObjectName(QStringLiteral("imPicture"));
    // At its own size: a window widened for its status text keeps the
    // picture whole and undistorted in the middle.
    m_image->setAlignment(Qt::AlignCenter);
    pictureLayout->addWidget(m_image);
    m_picturePanel = picturePanel;
    layout->addWidget(m_picturePanel, 1);

    QLabel *noteRight = nullptr;
    m_notePanel = linePanel(this, QStringLiteral("paNote"), m_note, noteRight);
    layout->addWidget(m_notePanel);
    m_statusPanel = linePanel(this, QStringLiteral("paStatus"), m_status, m_version);
    layout->addWidget(m_statusPanel);

    QPalette palette = m_version->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    m_version->setPalette(palette);
    m_version->setText(StatusVersionText);

    m_note->setText(note);
    if (note.isEmpty())
        m_notePanel->setFixedHeight(0);

    const int panels =
        m_statusPanel->sizeHint().height() + (note.isEmpty() ? 0 : m_notePanel->sizeHint().height());
    if (!picture.isNull()) {
        m_image->setPixmap(QPixmap::fromImage(picture));
        resize(picture.width() + 8 + 16, picture.height() + panels + 8 + 16);
    } else {
        m_picturePanel->hide();
        resize(qMax(240, m_statusPanel->sizeHint().width()), panels + 16);
    }
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void StatusWindow::setStatus(const QString &text)
{
    m_status->setText(text);
    fitToStatus();
    repaint();
}

// What follows a status (a compaction, an opening) holds the event loop,
// where the window's layout would widen it later: it is widened now, up to
// its screen's width and centred again, so that the text shows whole
// beside the version text. It never narrows.
void StatusWindow::fitToStatus()
{
    const QMargins margins = layout()->contentsMargins();
    int wanted = m_statusPanel->sizeHint().width() + margins.left() + margins.right();
    const QScreen *shown = screen();
    if (shown)
        wanted = std::min(wanted, shown->availableGeometry().width());
    if (wanted <= width())
        return;
    const int centre = geometry().center().x();
    resize(wanted, height());
    if (shown)
        move(std::max(shown->availableGeometry().left(), centre - wanted / 2), y());
    layout()->activate();
}

QString StatusWindow::status() const
{
    return m_status->text();
}

QString StatusWindow::note() const
{
    return m_note->text();
}

QString StatusWindow::versionText() const
{
    return m_version->text();
}

bool StatusWindow::hasPicture() const
{
    return !m_picturePanel->isHidden();
}

void ShowStatusWindow(const QString &caption, const QString &status, const QString &note,
                      const QImage &picture)
{
    if (!g_window) {
        g_window = new StatusWindow(caption, note, picture);
        g_window->show();
    }
    SetStatusText(status);
}

void WaitUntilStatusWindowShows()
{
    // The step that follows holds the event loop: exposed now, the window
    // shows what is waited for all along.
    WaitUntilExposed(g_window);
}

void SetStatusText(const QString &text)
{
    if (!g_window) {
        ShowStatusWindow({}, text, {}, {});
        return;
    }
    g_window->setStatus(text);
}

void CloseStatusWindow()
{
    if (!g_window)
        return;
    StatusWindow *window = g_window;
    g_window = nullptr;
    window->close(); // deletes itself
}

StatusWindow *CurrentStatusWindow()
{
    return g_window;
}

} // namespace vantix::database

/*
 * Constructs the model with its start-up fonts, editor services, card panel and a window handle,
 * and sends clipboard reads and writes through the optional hooks, falling back to the system
 * clipboard.
 */
#include "layout/model/layout_model.h"

#include "layout/elements/element_controls.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>

namespace vantix::layout {

namespace {

// The process id keeps handles of different editors apart; the counter
// keeps the windows of one process apart.
qint64 NewWindowHandle()
{
    static std::atomic<int> counter{0};
    // Process 4321 with its first window gives 4321001; the 1000th window wraps to 4321000.
    return qint64(QCoreApplication::applicationPid()) * 1000 + (++counter % 1000);
}

} // namespace

LayoutModel::LayoutModel(LayoutEditorServices &editor, QWidget *cardPanel)
    : DefaultTextFont(QStringLiteral("Arial"), 11)
    , DataFieldFont(QStringLiteral("Arial"), 8)
    , m_editor(editor)
    , m_cardPanel(cardPanel)
    , m_windowHandle(NewWindowHandle())
{}

LayoutModel::~LayoutModel() = default;

void LayoutModel::writeClipboardText(const QString &text)
{
    // A set hook takes precedence over the system clipboard.
    if (writeClipboard)
        writeClipboard(text);
    else if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString LayoutModel::readClipboardText() const
{
    if (readClipboard)
        return readClipboard();
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void LayoutModel::clearPanel()
{
    if (!m_cardPanel)
        return;
    // The children list is copied first because each delete changes it.
    const QObjectList children = m_cardPanel->children();
    for (QObject *child : children)
        if (auto *w = qobject_cast<QWidget *>(child))
            delete w;
    // The current object is reset, since its control is gone.
    document().CurrentObject = nullptr;
}

} // namespace vantix::layout

#include "foundation/controls/window_fit.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace vantix {

namespace {

class DialogTitleFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show comes before the window is mapped, so the frame opens wide enough.
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isWindow())
                FitWindowToTitle(dialog);
        return false;
    }
};

} // namespace

int TitleFitWidth(const QString &title, const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Icon and the minimise, maximise and close buttons: about four squares
    // of the title bar's height, plus the frame's margins.
    const int bar = metrics.height() + 8;
    return metrics.horizontalAdvance(title) + 4 * bar + 2 * metrics.averageCharWidth() + 16;
}

void FitWindowToTitle(QWidget *window)
{
    if (!window || window->windowTitle().isEmpty())
        return;
    int wanted = TitleFitWidth(window->windowTitle(), window->font());
    if (const QScreen *screen = window->screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    if (window->maximumWidth() < wanted || window->width() >= wanted)
        return;
    window->resize(wanted, window->height());
}

void InstallDialogTitleFit()
{
    QCoreApplication *app = QCoreApplication::instance();
    // Found by name: without a meta-object of its own a cast would take any child.
    const QString name = QStringLiteral("vantixDialogTitleFit");
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new DialogTitleFit(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

void FitLineEditToText(QLineEdit *edit, int maxWidth)
{
    if (!edit)
        return;
    edit->setToolTip(edit->text());
    const QFontMetrics metrics(edit->font());
    // The text, the field's frame and margins, and room for the caret.
    const int wanted = metrics.horizontalAdvance(edit->text()) + 2 * metrics.averageCharWidth() + 12;
    edit->setMinimumWidth(std::min(wanted, maxWidth));
}

int RoomAboveCapitals(const QFont &font)
{
    const QFontMetrics metrics(font);
    return std::max(0, -metrics.boundingRect(QStringLiteral("ÅÄÖÜÉ")).top() - metrics.ascent());
}

namespace {

// Room inside the document's frame, on each side: the label sets the
// frame's margins itself whenever it lays its text out, never its padding.
void padDocument(QTextDocument *document, int room)
{
    QTextFrameFormat format = document->rootFrame()->frameFormat();
    if (format.padding() >= room)
        return;
    format.setPadding(room);
    document->rootFrame()->setFrameFormat(format);
}

} // namespace

void GiveRoomAboveCapitals(QLabel *label)
{
    if (!label)
        return;
    const int room = RoomAboveCapitals(label->font());
    // Text that can be selected is laid out as a document, whose drawing
    // the label clips at the document's top: a margin around the label
    // moves that edge with the text. The room goes inside the document,
    // where the text stays selectable and copyable.
    auto *document = label->findChild<QTextDocument *>();
    if (!document) {
        const QMargins margins = label->contentsMargins();
        label->setContentsMargins(margins.left(), std::max(margins.top(), room), margins.right(),
                                  margins.bottom());
        return;
    }
    padDocument(document, room);
    // A text set later fills the document anew.
    QObject::connect(document, &QTextDocument::contentsChanged, label,
                     [document, room] { padDocument(document, room); });
    // The label measures its text again, the room with it.
    label->setIndent(label->indent());
}

namespace {

// A row is as tall as its font's line, and its text is drawn from the
// row's top, which the row's clip cuts: the row grows by the room, and the
// text moves down into it unless centring gives that room already. A view
// asks for every row's size, so the room and the line's height are measured
// once for each font the rows use, not at every row.
class RoomAboveCapitalsStyle : public QProxyStyle
{
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
            item && type == CT_ItemViewItem)
            result.rheight() += measured(item->font).room;
        return result;
    }

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        QRect result = QProxyStyle::subElementRect(element, option, widget);
        const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
        if (!item || element != SE_ItemViewItemText)
            return result;
        const Measured measure = measured(item->font);
        const int spare = result.height() - measure.lineHeight;
        if (spare / 2 < measure.room)
            result.setTop(result.top() + std::clamp(spare, 0, measure.room));
        return result;
    }

private:
    struct Measured
    {
        int room = 0;
        int lineHeight = 0;
    };

    Measured measured(const QFont &font) const
    {
        const auto found = std::find_if(m_measured.begin(), m_measured.end(),
                                        [&font](const auto &kept) { return kept.first == font; });
        if (found != m_measured.end()) {
            // The last font asked for first: a view asks for one font at a time.
            std::rotate(m_measured.begin(), found, found + 1);
            return m_measured.front().second;
        }
        if (m_measured.size() == kFontsKept)
            m_measured.pop_back();
        const Measured measure{RoomAboveCapitals(font), QFontMetrics(font).height()};
        m_measured.insert(m_measured.begin(), {font, measure});
        return measure;
    }

    // The few fonts a program's rows use.
    static constexpr size_t kFontsKept = 8;
    mutable std::vector<std::pair<QFont, Measured>> m_measured;
};

} // namespace

void InstallRoomAboveCapitalsInRows()
{
    if (!dynamic_cast<const RoomAboveCapitalsStyle *>(QApplication::style()))
        QApplication::setStyle(new RoomAboveCapitalsStyle);
}

void WaitUntilExposed(QWidget *window)
{
    // A window system that never exposes the window is waited for so long.
    QElapsedTimer clock;
    clock.start();
    while (window && window->windowHandle() && !window->windowHandle()->isExposed() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

} // namespace vantix

/*
 * Factory functions that create child widgets for the main window's parts, each already given its
 * object name through LayoutNamed: a plain panel, a flat tool button, a one-line list without a
 * header and a read-only grid that selects rows. Alongside them is an event filter that turns a
 * double click into a callback.
 */
#include "app/frame_widgets.h"

#include "app/image_lists.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace vantix::app {

QWidget *LayoutPanel(QWidget *parent, const char *name)
{
    return LayoutNamed(new QWidget(parent), name);
}

QToolButton *LayoutToolButton(QWidget *parent, const char *name, const QString &caption, int image)
{
    auto *button = LayoutNamed(new QToolButton(parent), name);
    button->setText(caption);
    button->setAutoRaise(true);
    // A negative image, the default, leaves a text-only button. Any other index takes its icon
    // from the menu list, and an index that list lacks gives an empty icon.
    if (image >= 0) {
        button->setIcon(ListImage(ImageList::Menu, image));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

QTreeWidget *InfoList(QWidget *parent, const char *name, int columns)
{
    auto *list = LayoutNamed(new QTreeWidget(parent), name);
    list->setColumnCount(columns);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    // One line of text at full height, whatever the font: frame and item margins around it.
    list->setFixedHeight(qMax(22, list->fontMetrics().height() + 10));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

QTableView *Grid(QWidget *parent, const char *name)
{
    auto *grid = LayoutNamed(new QTableView(parent), name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are six pixels taller than the font's line height, so the row height follows the font
    // rather than a fixed pixel size.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->hide();
    grid->setAlternatingRowColors(false);
    return grid;
}

DoubleClickFilter::DoubleClickFilter(QObject *parent, std::function<void()> clicked)
    : QObject(parent)
    , m_clicked(std::move(clicked))
{}

bool DoubleClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        m_clicked();
        // Returning true consumes the double click, so the watched widget never receives it; every
        // other event goes on unchanged.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantix::app

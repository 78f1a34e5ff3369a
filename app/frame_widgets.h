#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTableView;
class QToolButton;
class QTreeWidget;
class QWidget;

// Small builders the parts of the main window share: every component gets
// the objectName its commands and the language file know it by.
namespace vantix::app {

template <class T> T *LayoutNamed(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QWidget *LayoutPanel(QWidget *parent, const char *name);
// A flat button; with an image from the menu list, its caption beside it.
QToolButton *LayoutToolButton(QWidget *parent, const char *name, const QString &caption, int image = -1);
// A one-line information list under a grid or above the card view.
QTreeWidget *InfoList(QWidget *parent, const char *name, int columns);
// A read-only grid that selects whole rows.
QTableView *Grid(QWidget *parent, const char *name);

// Runs a function on a double click of the widget it watches, and takes
// the click.
class DoubleClickFilter : public QObject
{
public:
    DoubleClickFilter(QObject *parent, std::function<void()> clicked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_clicked;
};

} // namespace vantix::app

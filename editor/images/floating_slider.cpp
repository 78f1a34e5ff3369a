/*
 * A framed slider panel, owned by the window, that edits an integer "Tag" property on a tool
 * button. showFor ties the panel to a button, positions it and loads the button's Tag. Moving the
 * slider writes the Tag back and calls moved. When the slider loses focus, the panel hides and
 * calls hidden. m_updating keeps the value changes made inside showFor from being written back.
 */
#include "editor/images/floating_slider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSlider>
#include <QToolButton>

namespace vantix::editor {

FloatingSlider::FloatingSlider(QWidget *window)
    : QFrame(window)
{
    setObjectName(QStringLiteral("paFloating"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("tbFloating"));
    m_slider->setTickPosition(QSlider::TicksBelow);
    // The panel filters the slider's events so that a focus loss can hide it.
    m_slider->installEventFilter(this);
    row->addWidget(m_slider);
    resize(160, 36);
    hide();
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // m_button is a QPointer, so it becomes null if the button is destroyed, and then the
        // value is dropped.
        if (m_updating || !m_button)
            return;
        m_button->setProperty("Tag", value);
        if (moved)
            moved(m_button);
    });
}

void FloatingSlider::showFor(QToolButton *button, int max, int frequency, int min)
{
    // setRange and setValue can emit valueChanged. The flag stops those emissions from writing the
    // Tag or calling moved.
    m_updating = true;
    m_button = button;
    const QPoint origin = button->mapTo(parentWidget(), QPoint(0, 0));
    // The right edges are aligned under the button. A button at (100,50) of size 40x20 with a
    // 160-wide panel puts the panel at (-20,70).
    move(origin.x() + button->width() - width(), origin.y() + button->height());
    m_slider->setRange(min, max);
    m_slider->setTickInterval(frequency);
    m_slider->setPageStep(frequency);
    m_slider->setValue(button->property("Tag").toInt());
    show();
    raise();
    // The slider needs focus so that a click elsewhere produces the FocusOut that hides the panel.
    m_slider->setFocus();
    m_updating = false;
}

void FloatingSlider::hideSlider()
{
    // The guard makes hidden fire only once for each showing.
    if (isHidden())
        return;
    hide();
    if (hidden)
        hidden(m_button);
}

bool FloatingSlider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_slider && event->type() == QEvent::FocusOut)
        hideSlider();
    // The event is not consumed, so the slider still handles its focus change.
    return QFrame::eventFilter(watched, event);
}

} // namespace vantix::editor

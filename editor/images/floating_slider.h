#pragma once

#include <QFrame>
#include <QPointer>
#include <QToolButton>

#include <functional>

class QSlider;

// The small slider panel ("paFloating") that opens under the tolerance and
// opacity buttons: it edits the button's "Tag" and hides when it loses the
// focus.
namespace vantix::editor {

class FloatingSlider : public QFrame
{
    Q_OBJECT
public:
    explicit FloatingSlider(QWidget *window);

    // Under the button, right edges aligned, at the button's Tag.
    void showFor(QToolButton *button, int max, int frequency, int min);
    void hideSlider();
    QToolButton *button() const { return m_button; }
    QSlider *slider() const { return m_slider; }

    // After the button's Tag took the slider's position.
    std::function<void(QToolButton *)> moved;
    // After the panel hid.
    std::function<void(QToolButton *)> hidden;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSlider *m_slider;
    QPointer<QToolButton> m_button;
    bool m_updating = false;
};

} // namespace vantix::editor

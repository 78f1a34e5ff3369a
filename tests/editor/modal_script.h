#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vantix::editor::test {

// Answers modal dialogs in the order they open, one step each, also when
// one opens inside another's step (a step may click a button that shows
// the next dialog and wait for it). A dialog no step is left for is
// cancelled and counted as unexpected.
class ModalScript
{
public:
    using Step = std::function<void(QDialog *)>;

    ModalScript()
    {
        QTimer::singleShot(0, [state = m_state] { look(state); });
    }
    ~ModalScript() { m_state->alive = false; }
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    ModalScript &then(Step step)
    {
        m_state->steps.push_back(std::move(step));
        return *this;
    }
    bool done() const { return m_state->steps.empty(); }
    int unexpected() const { return m_state->unexpected; }

private:
    struct State
    {
        bool alive = true;
        std::deque<Step> steps;
        std::vector<QPointer<QDialog>> seen;
        int unexpected = 0;
    };

    static void look(const std::shared_ptr<State> &state)
    {
        if (!state->alive)
            return;
        // The next look is booked first, so that it comes also while a step waits.
        QTimer::singleShot(5, [state] { look(state); });
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        std::erase_if(state->seen, [](const QPointer<QDialog> &d) { return d.isNull(); });
        for (const QPointer<QDialog> &d : state->seen)
            if (d == dialog)
                return;
        state->seen.push_back(dialog);
        if (state->steps.empty()) {
            ++state->unexpected;
            ADD_FAILURE() << "unexpected dialog " << dialog->objectName().toStdString() << " \""
                          << dialog->windowTitle().toStdString() << '"';
            dialog->reject();
            return;
        }
        Step step = std::move(state->steps.front());
        state->steps.pop_front();
        step(dialog);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace vantix::editor::test

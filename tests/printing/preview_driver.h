#pragma once

#include "foundation/graphics/preview_dialog.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <vector>

namespace vantix::printing::testing {

// Answers the preview windows a job shows, one scripted button each, and
// keeps what every window showed. 'n' next page, 'p' print, 'c' close.
class PreviewDriver
{
public:
    struct Shown
    {
        QImage page; // the page as the job handed it over, before any fitting
        QSize imageSize;
        bool nextOffered = false;
        bool printOffered = false;
    };

    explicit PreviewDriver(std::deque<char> answers)
        : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }

    std::vector<Shown> shown;

private:
    void poll()
    {
        auto *dialog = qobject_cast<TdlgPreview *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        Shown page;
        page.page = !dialog->imOrg.isNull()      ? dialog->imOrg
                    : !dialog->imSmooth.isNull() ? dialog->imSmooth
                                                 : dialog->Image1->pixmap().toImage();
        page.imageSize = dialog->Image1->size();
        page.nextOffered = dialog->btNext->isVisibleTo(dialog);
        page.printOffered = dialog->btPrint->isVisibleTo(dialog);
        shown.push_back(page);
        const char answer = m_answers.empty() ? 'c' : m_answers.front();
        if (!m_answers.empty())
            m_answers.pop_front();
        (answer == 'n' ? dialog->btNext : answer == 'p' ? dialog->btPrint : dialog->btClose)->click();
    }

    std::deque<char> m_answers;
    QTimer m_timer;
};

} // namespace vantix::printing::testing

#pragma once

#include "printing/printers/printer_spool.h"

#include <functional>
#include <utility>

namespace vantix::printing::testing {

// A test's function run at each step of the spool's hand-overs, installed
// as the spool's seam while the object lives.
using HandOverWatch = std::function<void(HandOverStep step, int job, bool &answerLost)>;
class ScopedHandOverWatch : private HandOverSeam
{
public:
    explicit ScopedHandOverWatch(HandOverWatch watch)
        : m_watch(std::move(watch))
        , m_installed(*this)
    {}

private:
    void at(HandOverStep step, int job, bool &answerLost) override { m_watch(step, job, answerLost); }

    HandOverWatch m_watch;
    ScopedHandOverSeam m_installed;
};

} // namespace vantix::printing::testing

#pragma once

#include "app/card_list/auto_search.h"

// The automatic search's delay on a clock the test moves by hand.
namespace vantix::test {

class FakeDelay : public app::SearchDelay
{
public:
    void restart(int milliseconds) override { deadline = now + milliseconds; }
    void stop() override { deadline = -1; }
    void advance(int milliseconds)
    {
        now += milliseconds;
        if (deadline >= 0 && now >= deadline && elapsed)
            elapsed();
    }
    int now = 0;
    int deadline = -1;
};

} // namespace vantix::test

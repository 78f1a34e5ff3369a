#pragma once

#include "exchange/permit_import/permit_import_hold.h"

#include <QString>

// A run's wait for another run that holds the import folder alone (taking
// imported applications out of a file, or removing the records of files no
// longer there): at most the database's lock wait, in the progress window
// with "Avbryt", so that no window waits without a word or without end.
namespace vantix::exchange {

class PermitHoldWait
{
public:
    // limitMilliseconds: the connection's lock wait.
    explicit PermitHoldWait(int limitMilliseconds);
    ~PermitHoldWait();
    PermitHoldWait(const PermitHoldWait &) = delete;
    PermitHoldWait &operator=(const PermitHoldWait &) = delete;

    HoldWait hold();
    int limit() const { return m_limit; }

private:
    HoldWaitAnswer next(int tries);
    void done();

    int m_limit;
    qint64 m_start = 0;
    bool m_shown = false;
};

// Between two tries: the window is brought up to date and "Avbryt" heard.
inline constexpr int kHoldTryMilliseconds = 100;

// What a run that waited in vain is told, after "Inga tillstånd har
// importerats: ".
QString FolderHeldAloneText(int waitedMilliseconds);

} // namespace vantix::exchange

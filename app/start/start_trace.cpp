/*
 * Keeps one process-wide clock; each step logs its milliseconds since that clock began, and the
 * first step starts the clock itself if nothing has.
 */
#include "app/start/start_trace.h"

#include "foundation/system/trace_log.h"

#include <QElapsedTimer>

namespace vantix::app {

namespace {

QElapsedTimer &Clock()
{
    static QElapsedTimer clock;
    return clock;
}

} // namespace

void StartTraceClock()
{
    Clock().start();
}

void TraceStartStep(const QString &step)
{
    if (!Clock().isValid())
        Clock().start();
    WriteLogIfEnabled(QStringLiteral("Start %1 ms: %2").arg(Clock().elapsed()).arg(step), false);
}

} // namespace vantix::app

/*
 * Returns one CaptureSettings per program run, created on first use and shared by reference.
 */
#include "capture/capture_settings.h"

namespace vantix::capture {

CaptureSettings &CurrentCaptureSettings()
{
    static CaptureSettings settings;
    return settings;
}

} // namespace vantix::capture

/*
 * Keeps the run's one settings object in a function-local static and reads the video method code
 * as the camera code.
 */
#include "capture/settings/capture_settings.h"

namespace vantix::capture {

CaptureSettings &CurrentCaptureSettings()
{
    static CaptureSettings settings;
    return settings;
}

int EffectiveCaptureMethod(int method)
{
    return method == MethodVideo ? MethodCamera : method;
}

} // namespace vantix::capture

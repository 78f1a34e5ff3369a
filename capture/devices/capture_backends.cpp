/*
 * Holds the one installed CaptureBackends pointer, null until SetCaptureBackends; neither function
 * owns or deletes it.
 */
#include "capture/devices/capture_backends.h"

namespace vantix::capture {
namespace {

CaptureBackends *g_backends = nullptr;

} // namespace

CaptureBackends *GetCaptureBackends()
{
    return g_backends;
}

void SetCaptureBackends(CaptureBackends *backends)
{
    g_backends = backends;
}

} // namespace vantix::capture

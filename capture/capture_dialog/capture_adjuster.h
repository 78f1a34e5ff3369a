#pragma once

// The card database re-adjusts a stored photo or signature through the
// capture dialog: this sets the card database's adjuster factory to it.
// The program calls it at start; tests call it directly.
namespace vantix::capture {

void InstallCaptureAdjuster();
void UninstallCaptureAdjuster();

} // namespace vantix::capture

#pragma once

// Fitting a picture size into a box.
namespace vantix {

// Scales width x height to fill maxWidth x maxHeight keeping the ratio
// (smaller sizes grow too); the computed side rounds halves to even.
// False and nothing changed when any of the four is below 1.
bool ScaleToFit(int &width, int &height, int maxWidth, int maxHeight);

} // namespace vantix

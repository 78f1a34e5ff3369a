#pragma once

class QImage;

// While an editor is open, layout thumbnails draw its photo placeholder for
// photo objects. The editor hands the picture over when its window is
// created and takes it back (null) when the window goes.
namespace vantix::editor {

// The one wiring step to the printing thumbnails' sample photo: it takes a
// copy of the picture, or clears the sample for null.
void PublishSamplePhoto(const QImage *picture);

} // namespace vantix::editor

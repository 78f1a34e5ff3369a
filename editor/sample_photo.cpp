#include "editor/sample_photo.h"

#include <QImage>

namespace vantix::editor {

// The printing thumbnails' sample photo is not on this branch yet; once it
// is, this copies the picture into it (and clears it for null). Until then
// thumbnails keep drawing their own placeholder.
void PublishSamplePhoto(const QImage *)
{
}

} // namespace vantix::editor

/*
 * Copies the picture into printing's shared sample photo, or empties it for null.
 */
#include "editor/window/sample_photo.h"

#include "printing/layouts/sample_photo.h"

#include <QImage>

namespace vantix::editor {

void PublishSamplePhoto(const QImage *picture)
{
    printing::SamplePhotoImage() = picture ? *picture : QImage();
}

} // namespace vantix::editor

/*
 * Keeps one shared sample photo that callers read and replace by reference.
 */
#include "printing/layouts/sample_photo.h"

namespace vantix::printing {

QImage &SamplePhotoImage()
{
    static QImage image;
    return image;
}

} // namespace vantix::printing

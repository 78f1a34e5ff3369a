#pragma once

#include <QImage>

namespace vantix::printing {

// The layout editor's sample photo: the editor sets it to its sample
// picture when its window opens and clears it (a null image) when the window
// closes. While it holds a picture, layout thumbnails draw it in their photo
// objects.
QImage &SamplePhotoImage();

} // namespace vantix::printing

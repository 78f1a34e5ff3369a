#pragma once

#include <QImage>

// The pictures dynamic images show in the editor in place of the person's
// photo (3 x 4), signature (4 x 1), a square picture (1 x 1) and a picture
// from a data field. A new photo object takes the photo picture's size.
namespace vantix::editor {

QImage PhotoPlaceholder();     // 3 x 4
QImage SignaturePlaceholder(); // 4 x 1
QImage SquarePlaceholder();    // 1 x 1
QImage DataImagePlaceholder();

} // namespace vantix::editor

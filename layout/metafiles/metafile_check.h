#pragma once

#include <QByteArray>

// The metafile libraries read every size and offset a file states without
// checking it against the bytes they were given. These walks check them
// first; a file that fails is refused as a damaged picture.
namespace vantix::layout {

// An EMF whose header sizes, record sizes and the offsets and counts inside
// its records (strings, bitmaps, points, regions, palettes, comments) all
// lie inside the data, and whose records end with EMR_EOF.
bool EmfIsSound(const QByteArray &emf);

// A WMF (placeable or standard) whose records lie inside the file, none
// larger than the header's largest record, whose object count the file
// could hold, and which draws within its own extent (below).
bool WmfIsSound(const QByteArray &wmf);

// True when every point the WMF draws to (lines, shapes, polygons, text,
// fills, clip rectangles) lies within a bounded margin round the picture's
// own extent (its placeable frame and the windows its records set), and
// every point count lies inside its record. A picture that states no
// extent is not held to one. The size the library derives for a picture
// comes from where it draws: far-off points made a 40 x 20 picture
// thousands of pixels wide.
bool WmfDrawsWithinItsExtent(const QByteArray &wmf);

} // namespace vantix::layout

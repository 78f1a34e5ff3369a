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
// larger than the header's largest record, and whose object count the file
// could hold.
bool WmfIsSound(const QByteArray &wmf);

} // namespace vantix::layout

#pragma once

#include <QString>

// Paths built from stored names (archive members, exported pictures, image
// files of a layout) must stay inside the folder they are written to.
namespace vantix {

// The cleaned absolute form of a path: a relative path is taken from the
// current folder, "." and ".." are resolved as text. A leading ":" is an
// ordinary character here, never a resource path.
QString CleanAbsolutePath(const QString &path);

// The cleaned absolute path of relativePath (parts joined by "/") inside
// folder, or an empty text when that path is not inside the folder (it
// climbs out, is absolute, or is the folder itself).
QString PathInsideFolder(const QString &folder, const QString &relativePath);

// True when path, cleaned and made absolute, lies inside folder (and is
// not the folder itself).
bool IsPathInsideFolder(const QString &path, const QString &folder);

} // namespace vantix

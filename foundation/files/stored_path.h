#pragma once

#include <QString>

// Paths as files store them (Windows form: "\" separators, "..\", UNC
// "\\server\share") and the native paths they stand for here.
namespace vantix {

// "\" becomes "/"; a UNC prefix becomes "//". Drive letters stay as text.
QString StoredToNative(const QString &stored);
// "/" becomes "\".
QString NativeToStored(const QString &native);
// True for "/x", "\x", "\\server\..." and "C:\x".
bool IsAbsoluteStoredPath(const QString &path);
// Joins a folder and a stored relative path into a native path.
QString JoinStoredPath(const QString &folder, const QString &relative);
// The existing file or folder whose path equals `path` ignoring case
// (component by component below the first existing folder); the path
// as given when it exists as written; "" when nothing matches.
QString FindPathIgnoringCase(const QString &path);
// As FindPathIgnoringCase, but returns `path` itself when nothing exists,
// so callers can still create it.
QString ResolvePathIgnoringCase(const QString &path);

} // namespace vantix

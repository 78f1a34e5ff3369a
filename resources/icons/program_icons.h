#pragma once

#include <QIcon>
#include <QString>

// The program's built-in pictures, named by their path below the icon set
// without the extension ("editor/tool-text").
namespace vantix {

// ":/icons/<name>.svg", or the PNG of that name when there is no SVG.
QString ProgramIconPath(const QString &name);
// An empty icon when the set has no picture of that name.
QIcon ProgramIcon(const QString &name);

} // namespace vantix

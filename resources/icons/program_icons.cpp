/*
 * Finds a named picture in the program's resource icon set, preferring the SVG to the PNG of the
 * same name, and makes an icon from that path. When neither exists, the icon is empty.
 */
#include "resources/icons/program_icons.h"

#include <QFile>

namespace vantix {

QString ProgramIconPath(const QString &name)
{
    const QString svg = QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
    if (QFile::exists(svg))
        return svg;
    const QString png = QStringLiteral(":/icons/") + name + QStringLiteral(".png");
    return QFile::exists(png) ? png : QString();
}

QIcon ProgramIcon(const QString &name)
{
    const QString path = ProgramIconPath(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace vantix

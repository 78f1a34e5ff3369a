/*
 * Maps an index of the field rules' image list to a program icon, found by scanning the
 * ":/icons/rules" resources for the first file whose name starts with the two-digit index and a
 * dash. Each icon found is cached in a function-static array, so that scan runs only while an
 * index has no icon yet.
 */
#include "database/fields/property_icons.h"

#include "resources/icons/program_icons.h"

#include <QDirIterator>

namespace vantix::database {

namespace {

// "rules/<nn>-<name>" of the index.
QString IconName(int index)
{
    // Index 3 gives the prefix "03-". It is matched against the file name alone (the text after
    // the last slash), and the name returned drops everything from the first dot.
    const QString prefix = QStringLiteral("%1-").arg(index, 2, 10, QLatin1Char('0'));
    QDirIterator it(QStringLiteral(":/icons/rules"));
    while (it.hasNext()) {
        const QString file = it.next().section(QLatin1Char('/'), -1);
        if (file.startsWith(prefix))
            return QStringLiteral("rules/") + file.section(QLatin1Char('.'), 0, 0);
    }
    return {};
}

} // namespace

bool GetPropertyIcon(int index, QPixmap &icon, int size)
{
    if (index < 0 || index >= kPropertyIconCount)
        return false;
    const QIcon picture = PropertyIcon(index);
    if (picture.isNull())
        return false;
    icon = picture.pixmap(size, size);
    return true;
}

QIcon PropertyIcon(int index)
{
    if (index < 0 || index >= kPropertyIconCount)
        return {};
    static QIcon icons[kPropertyIconCount];
    // Only a null entry is looked up, so an index whose lookup gave a null icon is looked up again
    // on every call.
    if (icons[index].isNull())
        icons[index] = ProgramIcon(IconName(index));
    return icons[index];
}

QIcon RuleTypeIcon(int type)
{
    // Type 1 gives icon 0 and type 9 gives icon 8.
    return type >= 1 && type <= 9 ? PropertyIcon(type - 1) : QIcon();
}

} // namespace vantix::database

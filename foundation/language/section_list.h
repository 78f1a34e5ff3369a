#pragma once

#include <QString>
#include <QStringList>

// Lines of "[section]" headers followed by name=value lines, as the
// language file keeps them.
namespace vantix {

bool HasSection(const QString &section, const QStringList &list);
bool HasListName(const QString &name, const QStringList &list);
QString GetListValue(const QString &name, const QStringList &list);
QString GetSectionText(const QString &section, const QStringList &list, bool withHeader, bool withEmptyLines);
int SetSectionValue(const QString &section, const QString &name, const QString &value, QStringList &list);

} // namespace vantix

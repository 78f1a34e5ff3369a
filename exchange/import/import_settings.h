#pragma once

#include "database/connection/data_source.h"

#include <QString>
#include <QStringList>

// The settings of one data import (ImportDataSettings): lines name=value,
// CR LF apart, a name with an empty value left out. The main window keeps
// them in its settings store; the wizard reads and rewrites them.
namespace vantix::exchange {

// The names in the order the main window loads them.
QStringList ImportDataSettingNames();

// The value of the first line of that name (ignoring case): everything
// after its first "=".
QString ImportSettingValue(const QString &settings, const QString &name);
// Replaces the line in place or appends it; an empty value removes it.
QString SetImportSettingValue(const QString &settings, const QString &name, const QString &value);
// The settings as source options (a property string: CR LF turned into TAB).
QString ImportSourceOptions(const QString &settings);

// "select * from [{Table}]", or the directory query for a directory source.
QString DefaultImportQuery(database::DatabaseKind kind);
// The directory address of an AD setting as the query names it: "LDAP://"
// put in front when it has no ":", every ";" removed, in single quotes.
QString QuotedDirectoryAddress(const QString &setting);
// The query text with "{Table}", or for a directory "{AD-Address}" and
// "{AD-Fields}", replaced.
QString ExpandImportQuery(const QString &sql, const QString &setting, const QString &table);
// The query that tries a directory connection: the default query with the
// condition sAMAccountName='zNoNamez' added and every parenthesis removed.
QString DirectoryTrialQuery(const QString &setting);

// SQL kept on one settings line: CR LF as the char 0xFF, and back.
QString StoredSqlText(const QString &sql);
QString ShownSqlText(const QString &stored);

// The connection summary shown on the wizard's first page (CR LF lines);
// empty when the settings name no Database.
QString ConnectionSummary(const QString &settings);

} // namespace vantix::exchange

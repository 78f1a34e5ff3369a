#pragma once

#include <QSqlDatabase>
#include <QString>

// SQLite's own NOCASE and LIKE fold A-Z only. These replacements fold every
// letter (Å Ä Ö included) and are registered on each SQLite connection.
namespace vantix::database {

// Registers the collation NORDIC and the functions lower, upper and like on
// the open SQLite connection. False when the handle cannot be reached.
bool RegisterNordicFunctions(const QSqlDatabase &db);

// The comparison of the NORDIC collation: case folded, Å Ä Ö after Z.
int CompareNordic(const QString &a, const QString &b);
// LIKE with % and _ ignoring case; escape is the optional escape character.
bool LikeNordic(const QString &text, const QString &pattern, QChar escape = QChar());

} // namespace vantix::database

#pragma once

#include "tests/database/test_databases.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

#include <memory>

// Another workstation on the same card database: this test program started
// again as a process of its own, running one child test that opens the
// database named by <prefix>_DATABASE, <prefix>_USER and <prefix>_PASSWORD.
namespace vantix::database {
class CardDatabase;
}

namespace vantix::test {

std::unique_ptr<QProcess> StartChild(const QString &test, const QString &prefix, const QString &setting,
                                     const QString &user, const QString &password,
                                     const QMap<QString, QString> &more = {});
inline std::unique_ptr<QProcess> StartChild(const QString &test, const QString &prefix,
                                            const TestDatabase &db, const QMap<QString, QString> &more = {})
{
    return StartChild(test, prefix, db.setting, db.user, db.password, more);
}

// Reads the child's output until it holds the text (or the child ends).
QByteArray ReadUntil(QProcess &child, QByteArray &out, const QByteArray &text, int ms = 60000);

// The child's side: the card database its parent named.
bool OpenWorkstation(database::CardDatabase &card, const QString &prefix);

// The child test "ImportChild.*" imports the rows of people(nr, first) of
// the SQLite file VANTIX_IMPORT_SOURCE into VANTIX_IMPORT_DATABASE as new
// persons, writing "row N" as it takes every tenth PersonID and
// "imported N failed N" at the end. With VANTIX_IMPORT_HOLD it writes
// "holding" at its first row and keeps its transaction open until that
// file exists or VANTIX_IMPORT_HOLD_MS (default 1500) have passed. With
// VANTIX_IMPORT_KEY it updates the cards whose column of that name holds
// the row's name, adding those it does not find; it holds at its first new
// person, or at the one VANTIX_IMPORT_HOLD_AT counts (from 1).

// The child test "ChangeChild.*" gives the card VANTIX_CHANGE_CARD of
// VANTIX_CHANGE_DATABASE the ClientName VANTIX_CHANGE_NAME in a transaction
// that takes the write lock (SQLite) or the row's lock (PostgreSQL), writes
// "holding", keeps it VANTIX_CHANGE_HOLD_MS (default 1500), commits and
// writes "committed" (or "failed: <reason>").

// A source for it: rows "Import <nr>" in a new SQLite file.
bool WriteImportSource(const QString &path, int rows);

} // namespace vantix::test

#pragma once

#include <QString>
#include <QStringList>

// Converting an old Access card database (".mdb"/".accdb", read through
// mdbtools) into a new card database made from the schema scripts.
namespace vantix::database {

class DbConnection;

struct ConversionReport
{
    bool ok = false;
    QStringList tables; // tables copied
    int rows = 0;       // rows copied
    int skipped = 0;    // rows the target refused
    QStringList messages;
    QString error;
};

// Copies the card tables of an open source into a target that holds no
// card rows yet: the schema script first, then the source's own columns,
// then every row with its keys, table by table.
ConversionReport ConvertCardDatabase(DbConnection &source, DbConnection &target);

// The same from an Access file to the database named by targetSetting (a
// new SQLite file is made when it does not exist).
ConversionReport ConvertAccessDatabase(const QString &accessFile, const QString &targetSetting,
                                       const QString &user = {}, const QString &password = {});

} // namespace vantix::database

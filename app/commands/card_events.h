#pragma once

#include "layout/images/graphic.h"

#include <QDateTime>
#include <QSqlRecord>
#include <QString>

namespace vantix::database {
class DbConnection;
class RowBuffer;
} // namespace vantix::database

// Record events: every change the main window and its batch dialogs make
// to a card is logged in table "Log" (when the project logs events) and
// handed to the event export. The main window's RaiseCardEvent fills in
// its defaults and calls these.
namespace vantix::app {

enum CardEvent : int {
    CardEventNewPerson = 1,
    CardEventNewCard = 2,
    CardEventEdit = 3,
    CardEventDeleteCard = 4,
    CardEventDeletePerson = 5,
    CardEventPrint = 6,
};

// The caption of an event code (1 to 6); "" for any other code.
QString CardEventCaption(int code);

// A value of the row as the record text carries it: dates as yyyy-mm-dd,
// date and time as yyyy-mm-dd hh:mm:ss, NULL as "".
QString FieldValueText(const QVariant &value);

// The record text: one "name=value" item per field in the row's order,
// empty values included, TAB between items. A value's TAB (and "\") is
// escaped, so it cannot shift the fields after it; line breaks stay.
QString FieldValuesText(const QSqlRecord &record);

// The row of a buffer as a record, its columns in order.
QSqlRecord RecordOfBuffer(const database::RowBuffer &buffer);

// Whether the project logs events (both the table and the setting).
struct EventLogging
{
    bool logTableExists = false;
    bool logEventsEnabled = false;
};

// Appends the "Log" row of the event: CardID of the record, the code, the
// moment and, when the table has the column, the user. False when nothing
// was written (logging off, no CardID, any database error); nothing is
// shown, a lost row is lost silently.
bool LogCardEvent(database::DbConnection *connection, const EventLogging &logging, int code,
                  const QSqlRecord &record, const QString &user, const QDateTime &now);

// Hands the event to the event export (the installed exchange services).
// False with error set when the export failed; while no exchange is
// installed there are no export layouts to run, and that is no failure.
bool ExportCardEvent(int code, const QSqlRecord &record, const QString &user, bool manual,
                     const layout::Graphic &signature, const layout::Graphic &photo, QString &error);

} // namespace vantix::app

#pragma once

#include "exchange/event_export/event_export_layouts.h"
#include "layout/images/graphic.h"

#include <QDateTime>
#include <QString>

// Running the event-export layouts for one record event. The main window's
// event sink calls ExportEvent after logging the event; a failure comes
// back to it as a text to show (print-all ignores it).
namespace vantix::exchange {

// The card events: 1 new person, 2 new card, 3 changed, 4 card deleted,
// 5 person deleted, 6 printed.
struct CardEventExport
{
    int event = 0;
    // The record text: every field of the row in order as "name=value"
    // items between TABs, values escaped as event_export_record.h says.
    QString fieldValues;
    QString userName; // the logged-in user's login name
    bool manual = false;
    layout::Graphic photo;
    layout::Graphic signature;
};

// Runs one layout for the event. True when the layout wrote its files or
// skipped the event; false with error set when a file could not be written.
bool RunEventExportLayout(const EventExportLayout &layout, const CardEventExport &input, const QDateTime &now,
                          QString &error);

// Loads the layouts on first use and runs each in load order; the first
// failure ends the run (later layouts are not run) and is returned.
bool ExportEvent(const CardEventExport &input, QString &error);

} // namespace vantix::exchange

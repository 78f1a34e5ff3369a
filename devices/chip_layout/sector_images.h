#pragma once

#include <QString>
#include <QStringList>

// The open chip layout filled with chip values (chip_values.h) and turned
// into one line per Sector, in document order. A sector record is a
// property string: "Num", "AID", "KeyA", "AC", "KeyB", "Block0" ... "Block3"
// (hex; an empty item is absent). Plans are plain lists the caller owns.
namespace vantix::devices {

// The write plan: every sector's 64 bytes, as records or (without
// asRecords) as the 64 bytes themselves, one char per byte. False when no
// layout is open or a sector cannot be built; the list holds what was
// built so far. Used as it stands for display only: writing goes through
// BuildSectorWritePlan.
bool BuildSectorImages(const QString &chipValues, QStringList &list, bool asRecords);
// Only "num", "aid", "KeyA", "AC", "KeyB", the attribute texts with their
// placeholders resolved.
bool BuildSectorReadPlan(const QString &chipValues, QStringList &list);
// The read plan with zero data blocks and the transport trailer.
bool BuildSectorBlankPlan(const QString &chipValues, QStringList &list);

// The write plan that a chip write may send: as BuildSectorImages with
// records, but refused before anything is written when a sector's KeyA,
// AC or KeyB is missing, is not 12 / 8 / 12 hex digits once resolved, or
// when its access bits lack their inverted copy. failure then names the
// sector and the fault; it stays empty when the layout itself could not be
// built (the caller shows its own message).
bool BuildSectorWritePlan(const QString &chipValues, QStringList &records, QString &failure);
// The last check before a record's blocks go to a card (also for blank
// plans): its "Block3" is 32 hex digits with valid access bits.
bool CheckSectorRecordForWrite(const QString &record, QString &failure);

// What the last BuildSectorImages left over: the bytes (hex) of the last
// Object that did not fit into its sector, and Num/AID -> hex of the bytes
// that overflowed that sector.
QString ChipDataRest();
QString ChipContinuations();

} // namespace vantix::devices

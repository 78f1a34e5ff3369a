#pragma once

#include <QString>
#include <QStringList>

// The chip operations the user and the print job start, on whichever PC/SC
// reader is connected (the external unit, or the reader in a card
// printer): show what a chip layout puts on a card, write a card from a
// chip layout and the card's values, read it back, clear it. A layoutFile
// that is empty means the chip layout open already; the layout an
// operation opened stays open.
namespace vantix::devices {

// The chip data display of the filled layout (values empty: the print
// engine's values).
bool ShowChipLayout(const QString &values, const QString &layoutFile, bool showTrailers);
// False when the preview was cancelled (previewCancelled set) or a sector
// was not written.
bool Chip_Write(const QString &values, const QString &layoutFile, bool preview, bool showTrailers,
                bool *previewCancelled = nullptr);
// True when something was read and shown.
bool ReadChip(const QString &values, const QString &layoutFile);
// True when the preview (if any) was confirmed and every sector cleared.
bool ClearChip(const QString &values, const QString &layoutFile, bool preview, bool showTrailers);

// The steps behind them, on a plan already built.
bool WriteSectorRecords(QStringList &records, bool preview, bool showTrailers, bool *previewCancelled = nullptr);
bool ClearSectorRecords(QStringList &records, bool preview, bool showTrailers);
// Each record gets "Block0" to "Block3" as read (empty when it failed).
bool ReadSectorRecords(QStringList &records);

} // namespace vantix::devices

/*
 * Runs the chip operations on a card through the PC/SC reader. Each public entry opens the layout,
 * turns the values into chip values and builds a plan of sector records in preparePlan, then
 * passes the plan to the step that shows, writes, clears or reads it. A record is a property
 * string whose "Num", "Block0" to "Block3", "KeyA", "KeyB" and "AC" items drive the reader calls;
 * a read puts the blocks back into the same records, which the data display then shows. A failure
 * is told to the user in a message box and ends the operation with false. Only the write path
 * writes to the trace file.
 */
#include "devices/chip_operations/chip_operations.h"

#include "devices/chip_operations/chip_data_display.h"
#include "devices/chip_layout/chip_values.h"
#include "devices/chip_layout/mifare_layout.h"
#include "devices/pcsc/pcsc_reader.h"
#include "devices/chip_layout/sector_images.h"
#include "devices/chip_layout/sector_trailer.h"

#include "foundation/numbers/conversion.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"
#include "foundation/system/trace_log.h"

#include <QCoreApplication>

namespace vantix::devices {

namespace {

// The key of the second read attempt, used when a sector does not open with the layout's key; a
// sector that opens with this key counts as unencoded.
constexpr char kTransportKey[] = "FFFFFFFFFFFF";

// Chooses the plan builder in preparePlan; only Write also turns on the traces in openLayout.
enum class PlanKind { Write, Read, Blank, Show };

void trace(const QString &text)
{
    AppendLineToFile(text, false, QString::fromLatin1(kTraceFileName));
}

void tell(const QString &text)
{
    ShowInfo(text);
}

QString item(const QString &name, const QString &record)
{
    return GetPropValue(name, record);
}

// Opens the layout when one is named; the traces are the write's.
bool openLayout(const QString &layoutFile, bool traced)
{
    // A named layout is opened even when a layout is already open; when no layout is named, the
    // layout already open is used.
    if (!layoutFile.isEmpty()) {
        if (OpenMifareLayout(layoutFile))
            return true;
        if (traced)
            trace(QStringLiteral("Chip_Write - No layout"));
        tell(TranslateFmt(QStringLiteral("Could not open mifare layout %s."),
                          QStringLiteral("Kunde inte öppna mifarelayout %s."), {layoutFile}));
        return false;
    }
    if (MifareLayoutOpen())
        return true;
    if (traced)
        trace(QStringLiteral("Chip_Write - No MF open"));
    tell(TranslateText(QStringLiteral("No mifare layout is open."), QStringLiteral("Ingen mifare-layout är öppen.")));
    return false;
}

// The message for a plan builder that failed without leaving text of its own.
QString formatFailureText()
{
    return TranslateText(QStringLiteral("Could not format mifare layout."),
                         QStringLiteral("Kunde inte formatera mifarelayout."));
}

// The common start: the layout, the chip values and the plan.
bool preparePlan(const QString &values, const QString &layoutFile, PlanKind kind, QStringList &plan)
{
    if (!openLayout(layoutFile, kind == PlanKind::Write))
        return false;
    QString chipValues;
    QString failure;
    // The refusal text from PrepareChipValues is shown as it stands.
    if (!PrepareChipValues(values, chipValues, failure)) {
        tell(failure);
        return false;
    }
    // Only the write builder is handed the failure text. For the other builders, or when that text
    // stays empty, the generic format message is shown below.
    bool built = false;
    switch (kind) {
    case PlanKind::Write:
        built = BuildSectorWritePlan(chipValues, plan, failure);
        break;
    case PlanKind::Show:
        built = BuildSectorImages(chipValues, plan, true);
        break;
    case PlanKind::Read:
        built = BuildSectorReadPlan(chipValues, plan);
        break;
    case PlanKind::Blank:
        built = BuildSectorBlankPlan(chipValues, plan);
        break;
    }
    if (!built) {
        tell(failure.isEmpty() ? formatFailureText() : failure);
        return false;
    }
    return true;
}

// "Num" as a sector number; a record without one stops the operation.
std::optional<int> sectorNumber(const QString &record)
{
    // A Num that does not convert, such as "" or "3a", is told to the user, and every caller then
    // ends its whole operation with false.
    const QString num = item(QStringLiteral("Num"), record);
    const auto number = ToInt32(num);
    if (!number) {
        tell(TranslateFmt(QStringLiteral("'%s' is not a valid integer value."),
                          QStringLiteral("'%s' är inte ett giltigt heltal."), {num}));
        return std::nullopt;
    }
    return number.value;
}

// Closes the progress dialog when it leaves scope, so each return in WriteSectorRecords, early
// ones included, takes the dialog down.
struct ProgressCloser
{
    ~ProgressCloser() { CloseProgress(); }
};

// The key a sector of the layout is read and cleared with: key A when its
// access bits are the transport ones, else key B.
bool usesKeyA(const QString &record)
{
    // Only the first six hex digits of "AC" are compared, ignoring case; an empty or missing AC
    // means key B.
    return item(QStringLiteral("AC"), record).startsWith(QStringLiteral("FF0780"), Qt::CaseInsensitive);
}

// Key A never reads back and key B only under some access bits: the
// zeros the card gives in their place show the layout's keys.
QString withLayoutKeys(const QString &trailer, const QString &record)
{
    // The trailer is handled as hex digits: key A in digits 0 to 11 and key B in digits 20 to 31.
    QString shown = trailer;
    const QString zeros(12, QLatin1Char('0'));
    const QString keyA = item(QStringLiteral("KeyA"), record);
    const QString keyB = item(QStringLiteral("KeyB"), record);
    // A read trailer that starts with twelve zeros gets the layout's 12-digit KeyA there; a layout
    // key of any other length leaves the zeros.
    if (keyA.size() == 12 && shown.left(12) == zeros)
        shown.replace(0, 12, keyA);
    // The size check keeps key B out of a trailer shorter than 32 digits.
    if (keyB.size() == 12 && shown.size() >= 32 && shown.mid(20, 12) == zeros)
        shown.replace(20, 12, keyB);
    return shown;
}

QString joined(const QStringList &numbers)
{
    return numbers.join(QStringLiteral(", "));
}

} // namespace

bool ShowChipLayout(const QString &values, const QString &layoutFile, bool showTrailers)
{
    QStringList plan;
    if (!preparePlan(values, layoutFile, PlanKind::Show, plan))
        return false;
    // The Show plan goes to the display with the caller's trailer choice.
    return ShowChipData(plan, showTrailers);
}

bool Chip_Write(const QString &values, const QString &layoutFile, bool preview, bool showTrailers,
                bool *previewCancelled)
{
    // Reset first, so a failure of the layout or the plan does not read as a cancelled preview.
    if (previewCancelled)
        *previewCancelled = false;
    trace(QStringLiteral("Chip_Write"));
    QStringList plan;
    if (!preparePlan(values, layoutFile, PlanKind::Write, plan))
        return false;
    trace(QStringLiteral("Chip_Write - 2"));
    return WriteSectorRecords(plan, preview, showTrailers, previewCancelled);
}

bool WriteSectorRecords(QStringList &records, bool preview, bool showTrailers, bool *previewCancelled)
{
    trace(QStringLiteral("Chip_Write2"));
    // Reset again because a caller can start here directly with a plan it already built.
    if (previewCancelled)
        *previewCancelled = false;
    // A declined preview ends the write before any sector is touched and before the progress
    // dialog starts.
    if (preview && !ShowChipDataPreview(records, showTrailers)) {
        if (previewCancelled)
            *previewCancelled = true;
        return false;
    }
    // One progress step per record.
    StartProgress(TranslateText(QStringLiteral("Encoding chip sectors"), QStringLiteral("Encoding chip sectors")),
                  int(records.size()));
    const ProgressCloser closer;
    // A sector the user chose to go past still makes the write a failure.
    bool allWritten = true;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString &record = records.at(i);
        const auto sector = sectorNumber(record);
        // A bad Num stops the write partway; the sectors already written stay written.
        if (!sector)
            return false;
        // Lets the progress dialog repaint between sector writes.
        QCoreApplication::processEvents();
        StepProgress(QStringLiteral("sector: %1").arg(*sector));
        trace(QStringLiteral("Chip_Write2 - pcscWriteSector"));
        QString refusal;
        // Each record is checked just before its own write, so a refused record stops the write
        // after the earlier sectors were written.
        if (!CheckSectorRecordForWrite(record, refusal)) {
            tell(refusal);
            return false;
        }
        // Both key arguments are empty. Sector 0 passes an empty Block0 because block 0 of sector
        // 0 holds the card's identity and is not written.
        const bool written = pcscWriteSector(
            *sector, {}, {}, *sector == 0 ? QString() : item(QStringLiteral("Block0"), record),
            item(QStringLiteral("Block1"), record), item(QStringLiteral("Block2"), record),
            item(QStringLiteral("Block3"), record));
        if (written)
            continue;
        allWritten = false;
        // A failure on the last record has no next sector to offer, so it ends the write with a
        // message. An earlier failure asks whether to go on: for example, a failure on sector 5 of
        // 16 asks whether to try sector 6.
        if (i == records.size() - 1) {
            tell(TranslateFmt(QStringLiteral("Failed to write sector %d."),
                              QStringLiteral("Misslyckades att skriva sektor %d."), {*sector}));
            return false;
        }
        const QString question = TranslateFmt(
            QStringLiteral("Failed to write sector %d. Do you want to try to write the next sector?"),
            QStringLiteral("Misslyckades att skriva sektor %d. Vill du försöka att skriva nästa sektor?"), {*sector});
        // Any answer other than Yes ends the write as a failure.
        if (ShowMessageBox(question, MbIconQuestion, MbYesNo) != IdYes)
            return false;
    }
    return allWritten;
}

bool ClearChip(const QString &values, const QString &layoutFile, bool preview, bool showTrailers)
{
    QStringList plan;
    if (!preparePlan(values, layoutFile, PlanKind::Blank, plan))
        return false;
    return ClearSectorRecords(plan, preview, showTrailers);
}

bool ClearSectorRecords(QStringList &records, bool preview, bool showTrailers)
{
    if (preview && !ShowChipDataPreview(records, showTrailers))
        return false;
    const QString zeros(32, QLatin1Char('0'));
    const QString trailer = QString::fromLatin1(kTransportTrailer);
    // Each record is blanked in place before it is written, so afterwards the records hold the
    // cleared state.
    for (QString &record : records) {
        const auto sector = sectorNumber(record);
        if (!sector)
            return false;
        // Blocks 0 to 2 become 32 zero digits each; starting at block 1 for sector 0 leaves its
        // Block0 as it was built.
        for (int block = (*sector == 0 ? 1 : 0); block < 3; ++block)
            record = SetPropValue(QStringLiteral("Block%1").arg(block), zeros, record);
        record = SetPropValue(QStringLiteral("Block3"), trailer, record);
        QString refusal;
        if (!CheckSectorRecordForWrite(record, refusal)) {
            tell(refusal);
            return false;
        }
        // The key follows the record's AC item: KeyA with the transport access bits, otherwise
        // KeyB, with the other key argument left empty.
        const bool keyA = usesKeyA(record);
        const bool cleared = pcscWriteSector(
            *sector, keyA ? item(QStringLiteral("KeyA"), record) : QString(),
            keyA ? QString() : item(QStringLiteral("KeyB"), record),
            *sector == 0 ? QString() : item(QStringLiteral("Block0"), record), item(QStringLiteral("Block1"), record),
            item(QStringLiteral("Block2"), record), trailer);
        // Unlike a write, a clear offers no way to go on: the first failed sector ends it.
        if (!cleared) {
            tell(TranslateFmt(QStringLiteral("Failed to clear sector %d."),
                              QStringLiteral("Misslyckades att tömma sector %d."), {*sector}));
            return false;
        }
    }
    return true;
}

bool ReadChip(const QString &values, const QString &layoutFile)
{
    QStringList plan;
    if (!preparePlan(values, layoutFile, PlanKind::Read, plan))
        return false;
    if (!ReadSectorRecords(plan))
        return false;
    // Trailers are always shown after a read. Nothing is shown when ReadSectorRecords found
    // nothing.
    return ShowChipData(plan, true);
}

bool ReadSectorRecords(QStringList &records)
{
    QStringList readList;
    QStringList unencodedList;
    QStringList failedList;
    for (QString &record : records) {
        const auto sector = sectorNumber(record);
        if (!sector)
            return false;
        const bool keyA = usesKeyA(record);
        QString blocks;
        // The first attempt uses the layout's key. When it fails, a retry with kTransportKey as
        // key A sorts the sector into unencoded if the retry works, or into failed if it does not.
        bool read = pcscReadSector(*sector, keyA ? item(QStringLiteral("KeyA"), record) : QString(),
                                   keyA ? QString() : item(QStringLiteral("KeyB"), record), true, blocks);
        if (read) {
            readList.append(QString::number(*sector));
        } else {
            read = pcscReadSector(*sector, QString::fromLatin1(kTransportKey), {}, false, blocks);
            (read ? unencodedList : failedList).append(QString::number(*sector));
        }
        if (!read) {
            // A failed sector's record is emptied whole, Num included.
            record.clear();
            continue;
        }
        for (int block = 0; block < 4; ++block) {
            // Block n is the n-th item of blocks. The trailer also gets the layout's keys put back
            // where the card gave zeros.
            const QString hex = GetItem(block, blocks);
            record = SetPropValue(QStringLiteral("Block%1").arg(block),
                                  block == 3 ? withLayoutKeys(hex, record) : hex, record);
        }
    }

    // Failed sectors are named only when some sector read with the layout key. When none did, the
    // failure shows no message at all.
    if (!readList.isEmpty() && !failedList.isEmpty())
        tell(TranslateFmt(QStringLiteral("Failed to read mifare sectors %s."),
                          QStringLiteral("Misslyckades att läsa mifaresektorer %s."), {joined(failedList)}));
    // With unencoded sectors and none failed, the whole card is called unencoded, even if some
    // sectors read with the layout key, and the result is true.
    if (!unencodedList.isEmpty() && failedList.isEmpty()) {
        tell(TranslateText(QStringLiteral("Card seems to be unencoded."), QStringLiteral("Kortet verkar okodat.")));
        return true;
    }
    if (!unencodedList.isEmpty()) {
        tell(TranslateFmt(QStringLiteral("Unencoded mifare sectors %s."),
                          QStringLiteral("Okodade mifaresektorer %s."), {joined(unencodedList)}));
        return true;
    }
    // Only reads with the layout key count here. For example, 16 records that all fail give false
    // with no message.
    return !readList.isEmpty();
}

} // namespace vantix::devices

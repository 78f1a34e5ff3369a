/*
 * Lays out a chip's sectors as rows of kChipGridColumns text cells and supplies the helpers around
 * that grid. fillHeaders adds one header row and empty block rows per visible sector, fillBlocks
 * fills those rows in order from the records, and convert flips cells between hex and characters.
 * rowKind derives each row's role from its position alone. The other functions read sector numbers
 * and bytes from records, keep the hidden set as a property string of num=0 items, build the
 * picker's items, and dump the grid as tab-separated text.
 */
#include "devices/chip_operations/chip_grid.h"

#include "devices/chip_layout/chip_hex.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/system/trace_log.h"
#include "foundation/files/whole_file.h"


namespace vantix::devices {

// Shown in place of a masked trailer byte; convert passes it through unchanged.
const QString kMaskedCell = QStringLiteral(" \u00D7 ");

namespace {

constexpr int kSectorBytes = 64;
constexpr int kTrailerStart = 48;
const QString kTab(QLatin1Char('\t'));

QStringList emptyRow()
{
    return QStringList(kChipGridColumns, QString());
}

QStringList headerRow(const QString &num)
{
    QStringList row = emptyRow();
    const QString word = QStringLiteral("Sektor:");
    // "Sektor:" fills columns 0 to 6 with one letter per cell, and the number goes in column 7.
    for (int i = 0; i < word.size(); ++i)
        row[i] = word.at(i);
    row[word.size()] = num;
    return row;
}

QString hexCell(quint8 byte)
{
    // Two upper-case hex digits, zero-padded: 10 becomes "0A".
    return QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void ChipGrid::fillHeaders(const QStringList &layoutSectors, const QString &hiddenSectors)
{
    m_rows.clear();
    m_sectorZeroShown = false;
    for (const QString &sector : layoutSectors) {
        const QString num = GetPropValue(QStringLiteral("Num"), sector);
        if (IsSectorHidden(num, hiddenSectors))
            continue;
        // Tracked so that rowKind marks row 1 while sector 0 is among the shown sectors.
        if (num == QLatin1String("0"))
            m_sectorZeroShown = true;
        m_rows.append(headerRow(num));
        for (int block = 0; block < kChipGridRowsPerSector - 1; ++block)
            m_rows.append(emptyRow());
    }
}

void ChipGrid::fillBlocks(const QStringList &records, const QString &hiddenSectors, bool showTrailers)
{
    // Header rows are kept, and every other row is cleared so bytes from an earlier fill do not
    // remain.
    for (int row = 0; row < rowCount(); ++row)
        if (rowKind(row) != RowKind::Header)
            m_rows[row] = emptyRow();
    int slot = 0;
    for (const QString &record : records) {
        // Records beyond the header slots are ignored, and hidden records take no slot, just as
        // they got no header.
        if (slot >= sectorCount())
            return;
        if (IsSectorHidden(RecordSectorNum(record), hiddenSectors))
            continue;
        const QByteArray bytes = SectorRecordBytes(record);
        for (int i = 0; i < kSectorBytes; ++i) {
            // Byte i lands below its slot's header. For example, slot 2, byte 50 goes to row
            // 2*kChipGridRowsPerSector+1+3, column 2, and because it is at or past 48 it is masked
            // unless showTrailers is set.
            const int row = slot * kChipGridRowsPerSector + 1 + i / kChipGridColumns;
            if (rowKind(row) == RowKind::Marked)
                continue;
            m_rows[row][i % kChipGridColumns] =
                i >= kTrailerStart && !showTrailers ? kMaskedCell : hexCell(quint8(bytes[i]));
        }
        ++slot;
    }
}

void ChipGrid::convert(bool toAnsi)
{
    for (int row = 0; row < rowCount(); ++row)
        if (rowKind(row) != RowKind::Header)
            for (QString &cell : m_rows[row])
                cell = ConvertChipCell(cell, toAnsi);
}

QString ChipGrid::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kChipGridColumns)
        return {};
    return m_rows[row][column];
}

ChipGrid::RowKind ChipGrid::rowKind(int row) const
{
    // The kind follows from the offset within a sector: offset 0 is the header and the last offset
    // is the trailer.
    const int inSector = row % kChipGridRowsPerSector;
    if (inSector == 0)
        return RowKind::Header;
    if (inSector == kChipGridRowsPerSector - 1)
        return RowKind::Trailer;
    return row == 1 && m_sectorZeroShown ? RowKind::Marked : RowKind::Data;
}

QString RecordSectorNum(const QString &record)
{
    // A record that does not start with Num= (in any case) has no sector number.
    if (!record.startsWith(QLatin1String("Num="), Qt::CaseInsensitive))
        return {};
    return GetPropValue(QStringLiteral("Num"), record);
}

QByteArray SectorRecordBytes(const QString &record)
{
    QByteArray bytes(kSectorBytes, '\0');
    // A longer property record gives Block0 to Block3 from their hex values. Anything else is
    // taken as raw text encoded with ToAnsi, up to 64 bytes.
    if (record.size() > kSectorBytes && record.startsWith(QLatin1String("Num="), Qt::CaseInsensitive)) {
        // Each block in its own place, so a missing block shows as zeros.
        for (int block = 0; block < 4; ++block)
            PlaceBytes(bytes, block * 16,
                       HexToBytes(GetPropValue(QStringLiteral("Block%1").arg(block), record)), 16);
        return bytes;
    }
    PlaceBytes(bytes, 0, ToAnsi(record), std::min<qsizetype>(record.size(), kSectorBytes));
    return bytes;
}

bool IsSectorHidden(const QString &num, const QString &hiddenSectors)
{
    // An empty number is never hidden; otherwise a sector is hidden when its item in hiddenSectors
    // is exactly 0.
    return !num.isEmpty() && GetPropValue(num, hiddenSectors) == QLatin1String("0");
}

void RemoveHiddenSectors(QStringList &records, const QString &hiddenSectors)
{
    records.removeIf(
        [&](const QString &record) { return IsSectorHidden(RecordSectorNum(record), hiddenSectors); });
}

QString ConvertChipCell(const QString &cell, bool toAnsi)
{
    if (cell.isEmpty() || cell == kMaskedCell)
        return cell;
    if (toAnsi) {
        const QByteArray byte = HexToBytes(cell);
        // A cell that does not decode as hex stays as it is.
        return byte.isEmpty() ? cell : QString(QChar(AnsiToChar(quint8(byte[0]))));
    }
    const int code = CharToAnsi(cell.at(0));
    // Characters with no ANSI code come back as the byte of '?', which is "3F".
    return hexCell(quint8(code < 0 ? '?' : code));
}

QString SectorCountCaption(const QString &caption, int count)
{
    // Keeps the caption up to its first colon, so "Sektorer:" with 3 gives "Sektorer: 3".
    return caption.section(QLatin1Char(':'), 0, 0) + QStringLiteral(": ") + QString::number(count);
}

QStringList SectorPickerItems(const QStringList &records, const QString &hiddenSectors, QList<bool> &ticked)
{
    QStringList items;
    ticked.clear();
    const QString caption = TranslateText(QStringLiteral("Sector: "), QStringLiteral("Sektor: "));
    for (const QString &record : records) {
        const QString num = RecordSectorNum(record);
        items.append(caption + num);
        ticked.append(!IsSectorHidden(num, hiddenSectors));
    }
    return items;
}

QString HiddenSectorsFromPicks(const QStringList &records, const QList<bool> &ticked)
{
    QString hidden;
    // Walks only as far as the shorter list, and unticked records without a number add nothing.
    for (qsizetype i = 0; i < records.size() && i < ticked.size(); ++i) {
        const QString num = RecordSectorNum(records[i]);
        if (!ticked[i] && !num.isEmpty())
            hidden = SetPropValue(num, QStringLiteral("0"), hidden);
    }
    return hidden;
}

QString ChipGridDumpText(const ChipGrid &grid)
{
    QString size = SetPropInt(QStringLiteral("Columns"), QString(), kChipGridColumns);
    size = SetPropInt(QStringLiteral("Rows"), size, grid.rowCount());
    QStringList lines{size};
    for (int row = 0; row < grid.rowCount(); ++row) {
        const bool trailer = grid.rowKind(row) == ChipGrid::RowKind::Trailer;
        QString line;
        for (const QString &cell : grid.rows()[row])
            line = AppendItem(trailer && !cell.isEmpty() ? kMaskedCell : cell, line, kTab);
        lines.append(line);
    }
    // Lines end in CR LF, the last one included, and the first line gives Columns and Rows.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool DumpChipGridToFile(const ChipGrid &grid, const QString &path)
{
    QString problem;
    if (WriteWholeFile(path, ToAnsi(ChipGridDumpText(grid)), &problem))
        return true;
    // A failed write is only logged, and the function returns false.
    WriteLogIfEnabled(QStringLiteral("DumpGridToFile - %1: %2").arg(path, problem), true);
    return false;
}

} // namespace vantix::devices

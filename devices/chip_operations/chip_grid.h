#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The byte grid of the chip data display, without a display: five rows
// per sector shown (a header "S e k t o r : <num>", then blocks 0 to 3,
// one byte per column), the Hex/Ansi forms of its cells and the
// "1grid.txt" dump.
namespace vantix::devices {

inline constexpr int kChipGridColumns = 16;
inline constexpr int kChipGridRowsPerSector = 5;
inline constexpr char kChipGridDumpFile[] = "1grid.txt";
// What a trailer byte shows when trailers are hidden.
extern const QString kMaskedCell; // " × "

class ChipGrid
{
public:
    enum class RowKind { Header, Data, Marked, Trailer };

    // Headers of the layout's sectors (ListMifareSectors lines) that are
    // not hidden (hiddenSectors: sector number=0 items).
    void fillHeaders(const QStringList &layoutSectors, const QString &hiddenSectors);
    // The bytes of each record that is not hidden, in order, under the
    // headers; trailer bytes masked unless showTrailers.
    void fillBlocks(const QStringList &records, const QString &hiddenSectors, bool showTrailers);
    // Every data cell to its char (toAnsi) or back to two hex digits.
    void convert(bool toAnsi);

    int rowCount() const { return int(m_rows.size()); }
    int sectorCount() const { return int(m_rows.size()) / kChipGridRowsPerSector; }
    QString cell(int row, int column) const;
    const QList<QStringList> &rows() const { return m_rows; }
    // Whether sector 0 is among the sectors shown: its first data row
    // stays empty (block 0 holds the card's identity and is never written).
    bool sectorZeroShown() const { return m_sectorZeroShown; }
    RowKind rowKind(int row) const;

private:
    QList<QStringList> m_rows;
    bool m_sectorZeroShown = false;
};

// The sector number of a record, "" for raw bytes.
QString RecordSectorNum(const QString &record);
// A record's 64 bytes: records ("Num=..." longer than 64 chars) from
// Block0 to Block3, anything else taken as the bytes; zero-filled.
QByteArray SectorRecordBytes(const QString &record);
bool IsSectorHidden(const QString &num, const QString &hiddenSectors);
// Drops the records of hidden sectors.
void RemoveHiddenSectors(QStringList &records, const QString &hiddenSectors);

// One cell in the other form: hex digits to the char of that code, a char
// to its two hex digits; empty and masked cells stay.
QString ConvertChipCell(const QString &cell, bool toAnsi);
// The label's caption before its first ":" with ": " and the count.
QString SectorCountCaption(const QString &caption, int count);

// The sector picker: "Sektor: <num>" per record, ticked unless hidden;
// and the hidden sectors that the unticked items give.
QStringList SectorPickerItems(const QStringList &records, const QString &hiddenSectors, QList<bool> &ticked);
QString HiddenSectorsFromPicks(const QStringList &records, const QList<bool> &ticked);

// "Columns" and "Rows", then one TAB-joined line per row, with every
// trailer cell masked whatever the display shows.
QString ChipGridDumpText(const ChipGrid &grid);
// Writes the dump (Windows-1252, CR LF); a failure is traced, never
// raised: the dump must not stop a chip operation.
bool DumpChipGridToFile(const ChipGrid &grid, const QString &path);

} // namespace vantix::devices

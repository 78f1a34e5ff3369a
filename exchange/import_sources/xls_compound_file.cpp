#include "exchange/import_sources/xls_compound_file.h"

#include <QString>

#include <algorithm>
#include <set>
#include <vector>

namespace vantix::exchange {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr qint64 kTableEntryMemory = 40; // the library lists each entry, and points at it from an array

class XlsCompoundFile
{
public:
    explicit XlsCompoundFile(const QByteArray &file) : m_file(file) {}

    // The workbook stream, whether the library takes it from the mini
    // stream, and what it keeps of the compound file.
    XlsVerdict workbook(QByteArray *stream, bool *mini, qint64 *memory, XlsStreamPlace *place)
    {
        const QByteArrayView header(m_file.constData(), 512);
        const quint16 shift = XlsU16(header, 30);
        if (shift != 9 && shift != 12)
            return XlsVerdict::Damaged;
        m_sectorSize = shift == 9 ? 512 : 4096;
        place->sectorSize = m_sectorSize;
        std::set<quint32> fatSectors;
        for (int i = 0; i < 109; ++i) {
            const quint32 s = XlsU32(header, 76 + 4 * i);
            if (s != kFreeSector && !addFatSector(s, fatSectors))
                return XlsVerdict::Damaged;
        }
        if (!readDifat(XlsU32(header, 68), XlsU32(header, 72), fatSectors) || m_fat.empty())
            return XlsVerdict::Damaged;
        const quint32 miniFatSectors = XlsU32(header, 64);
        const quint32 cutoff = miniFatSectors > 0 ? XlsU32(header, 56) : 0;
        if (miniFatSectors > 0) {
            // The library reads the mini allocation table as one run from
            // the sector before the one named.
            const qint64 first = qint64(XlsU32(header, 60)) - 1;
            if (first < 0 || (first + miniFatSectors) * m_sectorSize > m_file.size())
                return XlsVerdict::Damaged;
        }
        Entry book;
        Entry root;
        const XlsVerdict found = findWorkbook(XlsU32(header, 48), &book, &root);
        if (found != XlsVerdict::Sound)
            return found;
        *mini = book.size <= cutoff;
        *memory = kTableEntryMemory * (qint64(m_fat.size()) + qint64(miniFatSectors) * (m_sectorSize / 4));
        if (!*mini)
            return chain(book.start, book.size, stream, place) ? XlsVerdict::Sound : XlsVerdict::Damaged;
        // The library takes the workbook from the start of the mini stream.
        QByteArray miniStream;
        if (!root.seen || root.size == 0 || !chain(root.start, root.size, &miniStream, place) ||
            book.size > root.size)
            return XlsVerdict::Damaged;
        *stream = miniStream.left(book.size);
        *memory += root.size; // read whole
        return XlsVerdict::Sound;
    }

private:
    struct Entry
    {
        bool seen = false;
        quint32 start = 0;
        quint32 size = 0;
    };

    bool present(quint32 sector) const { return (qint64(sector) + 2) * m_sectorSize <= m_file.size(); }

    QByteArrayView sector(quint32 s) const
    {
        return QByteArrayView(m_file.constData() + (qint64(s) + 1) * m_sectorSize, m_sectorSize);
    }

    // Every sector listed as part of the table adds its entries to it: one
    // listed twice would grow the table past the file.
    bool addFatSector(quint32 s, std::set<quint32> &listed)
    {
        if (!present(s) || !listed.insert(s).second)
            return false;
        const QByteArrayView b = sector(s);
        for (qint64 at = 0; at < m_sectorSize; at += 4)
            m_fat.push_back(XlsU32(b, at));
        return true;
    }

    bool readDifat(quint32 next, quint32 count, std::set<quint32> &fatSectors)
    {
        if (count == 0)
            return true;
        const int perSector = int(m_sectorSize / 4);
        std::set<quint32> visited;
        quint32 blocks = 0;
        for (;;) {
            if (!present(next) || !visited.insert(next).second)
                return false;
            const QByteArrayView b = sector(next);
            ++blocks;
            bool end = false;
            for (int i = 0; i < perSector; ++i) {
                const quint32 v = XlsU32(b, 4 * i);
                if (v == kEndOfChain) {
                    end = true;
                    break;
                }
                if (i == perSector - 1)
                    next = v;
                else if (v != kFreeSector && !addFatSector(v, fatSectors))
                    return false;
            }
            if (blocks == count || end)
                break;
        }
        return blocks == count;
    }

    // The first directory sector's entries up to the workbook's; the
    // library converts each name by the length the entry states.
    XlsVerdict findWorkbook(quint32 directory, Entry *book, Entry *root) const
    {
        if (!present(directory))
            return XlsVerdict::Damaged;
        const QByteArrayView d = sector(directory);
        for (qint64 at = 0; at < m_sectorSize; at += 128) {
            const QByteArrayView e = d.sliced(at, 128);
            const quint16 nameBytes = XlsU16(e, 64);
            if (nameBytes > 64 || nameBytes % 2 != 0)
                return XlsVerdict::Damaged;
            QString name;
            for (qint64 i = 0; i < nameBytes / 2; ++i) {
                const char16_t c = XlsU16(e, 2 * i);
                if (c == 0)
                    break;
                name += QChar(c);
            }
            const Entry entry{true, XlsU32(e, 116), XlsU32(e, 120)};
            if (name == QLatin1String("Root Entry"))
                *root = entry;
            if ((name == QLatin1String("Workbook") || name == QLatin1String("Book")) && entry.start != kFreeSector) {
                *book = entry;
                return XlsVerdict::Sound;
            }
        }
        return XlsVerdict::NoWorkbook;
    }

    // A stream's bytes along its chain, which must hold it exactly: the
    // library reads on while the chain goes on and stops where it ends.
    bool chain(quint32 start, quint32 size, QByteArray *out, XlsStreamPlace *place) const
    {
        const qint64 sectors = (qint64(size) + m_sectorSize - 1) / m_sectorSize;
        std::vector<bool> visited(m_fat.size());
        quint32 s = start;
        out->clear();
        place->sectors.clear();
        bool inOrder = true;
        for (qint64 k = 0; k < sectors; ++k) {
            if (!present(s) || s >= m_fat.size() || visited[s])
                return false;
            visited[s] = true;
            inOrder = inOrder && qint64(s) == qint64(start) + k;
            place->sectors.push_back((qint64(s) + 1) * m_sectorSize);
            if (k == sectors - 1 && m_fat[s] != kEndOfChain)
                return false;
            s = m_fat[s];
        }
        // A stream whose sectors follow one another is read where it stands
        // in the file, not copied beside it.
        if (inOrder) {
            *out = QByteArray::fromRawData(m_file.constData() + (qint64(start) + 1) * m_sectorSize, size);
            return true;
        }
        // Room for the whole stream at once: grown a sector at a time it
        // took up to twice its size.
        out->reserve(qsizetype(sectors * m_sectorSize));
        for (const qint64 at : place->sectors)
            out->append(QByteArrayView(m_file.constData() + at, m_sectorSize));
        out->truncate(size);
        return true;
    }

    const QByteArray &m_file;
    qint64 m_sectorSize = 512;
    std::vector<quint32> m_fat;
};

} // namespace

XlsVerdict ReadXlsWorkbookStream(const QByteArray &file, QByteArray *stream, bool *miniStream,
                                 qint64 *libraryBytes, XlsStreamPlace *place)
{
    return XlsCompoundFile(file).workbook(stream, miniStream, libraryBytes, place);
}

} // namespace vantix::exchange

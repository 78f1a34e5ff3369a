#pragma once

#include <QByteArray>
#include <QIODevice>

#include <zip.h>

#include <map>

// One part of an .xlsx archive read as it is inflated, so that no part is
// unpacked whole, with the bounds that keep a crafted part from costing more
// than its file is worth.
namespace vantix::exchange {

// A part may inflate to this many times its packed size; real workbooks
// reach 10 to 20 (a sheet of rows alike without cell references under 300).
inline constexpr qint64 kPartInflationRatio = 100;
// ... and to this many bytes whatever its packed size.
inline constexpr qint64 kPartInflationFloor = qint64(16) << 20;
// The parts of a workbook together, each counted once however often it is
// read, may inflate to this many times the file's size ...
inline constexpr qint64 kWorkbookInflationRatio = 100;
// ... or to this many bytes when that is more: a few parts at the floor
// above.
inline constexpr qint64 kWorkbookInflationFloor = qint64(32) << 20;
// The XML reader holds a text, a tag, a comment or a CDATA section whole:
// none may be longer than this (Excel holds at most 32,767 characters in a
// cell, at most 10 bytes each as XML).
inline constexpr qint64 kMarkupRunLimit = qint64(1) << 20;

// The runs of XML bytes that the reader would hold whole, counted as the
// bytes come: from a "<" to the next one (a tag and the text after it), and
// a comment, CDATA section, processing instruction or declaration with all
// it holds.
class MarkupRuns
{
public:
    explicit MarkupRuns(qint64 limit)
        : m_limit(limit)
    {}
    // False once a run is longer than the limit.
    bool scan(const char *data, qint64 size);

private:
    enum class Mode { Markup, Opening, Comment, CData, Instruction, Declaration };
    void opened(char c);

    qint64 m_limit;
    qint64 m_run = 0;
    Mode m_mode = Mode::Markup;
    QByteArray m_opening; // after "<", while it says what follows
    quint16 m_last = 0;   // the two bytes before
    int m_depth = 0;      // brackets of a declaration
    char m_quote = 0;
};

// What one workbook may still unpack, shared by the devices of its parts:
// a part's bound holds for each part, this one for all of them together
// (and for the shared texts that the reader hands out again for each cell
// that names one). A part read again counts only what it inflates past
// its earlier readings.
class WorkbookInflation
{
public:
    // For a workbook file of this many bytes.
    explicit WorkbookInflation(qint64 fileBytes);
    qint64 limit() const { return m_limit; }
    // Counts bytes more; false once the count is past the limit.
    bool take(qint64 bytes);
    // The part at index has inflated this many bytes in the reading under
    // way; false once the count is past the limit.
    bool inflated(zip_int64_t part, qint64 bytes);

private:
    qint64 m_limit;
    qint64 m_taken = 0;
    std::map<zip_int64_t, qint64> m_parts; // the most each part has inflated
};

class WorkbookPartDevice : public QIODevice
{
public:
    enum class Refusal { None, TooLarge, WorkbookTooLarge, RunTooLong, Unreadable };

    // The part of the archive at index; packedBytes its packed size (at most
    // the file's); what it inflates is counted in the workbook's too. Opened
    // for reading; a part that cannot be opened reads nothing and is
    // Unreadable.
    WorkbookPartDevice(zip_t *archive, zip_int64_t index, qint64 packedBytes, WorkbookInflation &workbook);
    ~WorkbookPartDevice() override;

    bool isSequential() const override { return true; }
    Refusal refusal() const { return m_refusal; }
    // The bytes the part may inflate to.
    qint64 inflationLimit() const { return m_limit; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file = nullptr;
    zip_int64_t m_index;
    WorkbookInflation &m_workbook;
    qint64 m_limit;
    qint64 m_inflated = 0;
    MarkupRuns m_runs{kMarkupRunLimit};
    Refusal m_refusal = Refusal::None;
};

} // namespace vantix::exchange

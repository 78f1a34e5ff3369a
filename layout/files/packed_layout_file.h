#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The packed layout file: a size header (decimal numbers each followed by
// TAB: the text length, then one length per fim record), the byte 0xFE, the
// plain text and the images of the fim records in order.
namespace vantix::layout {

class TempLogoFolder;

inline constexpr qsizetype kMaxSizeHeader = 512; // header and marker together
inline constexpr char kHeaderMarker = char(0xFE);

struct SizeHeader
{
    bool present = false;    // the bytes start with a valid header
    QList<qint64> sizes;     // one per entry
    bool allNumbers = true;  // false when an entry is empty or too large
    qsizetype dataStart = 0; // first byte after the marker
};

// The one header test of every reader: a prefix counts as a header only
// when it is at most 511 bytes of digits and TABs, with at least one digit,
// directly before the first 0xFE. Anything else is a plain text.
SizeHeader ParseSizeHeader(const QByteArray &bytes);

// Where PackLayoutFile finds the image bytes of each fim record.
struct PackSources
{
    const TempLogoFolder *logoFolder = nullptr;
    QString backgroundSourceFile; // remembered when the background was chosen
};

// The packed bytes of a layout. A missing image gets a zero-length entry so
// later images keep their records. Empty with *error set when the header
// would not fit its 512 bytes.
QByteArray BuildPackedLayout(const QStringList &lines, const PackSources &sources, QString *error = nullptr);
// The names of the fim records whose images the logo folder was given but
// can no longer give back (its file removed meanwhile): a save would lose them.
QStringList LostImages(const QStringList &lines, const PackSources &sources);
// The files of the fim records whose images are neither held by the logo
// folder nor readable from their files (removed meanwhile): a save would
// write them empty.
QStringList UnreadableImages(const QStringList &lines, const PackSources &sources);
// Writes the packed file whole (WriteWholeFile); the old file stays on any
// failure, whose cause is in *problem, and a header that does not fit is
// reported to the user.
bool PackLayoutFile(const QString &fileName, const QStringList &lines, const PackSources &sources,
                    QString *problem = nullptr);
// Packed for the packed kinds, plain otherwise.
bool SaveLayoutFile(const QString &fileName, const QStringList &lines, const PackSources &sources,
                    QString *problem = nullptr);

// The print engine's store of embedded images: an index of name, position
// and size, the bytes of all images, and the stream of the last image read.
class EmbeddedFileStore
{
public:
    void clear();
    void add(const QString &name, const QByteArray &bytes);
    // True when a non-empty image of that name (ignoring case) is stored;
    // its bytes are then in stream(). An empty entry gives false.
    bool GetEmbeddedFile(const QString &name);
    const QByteArray &stream() const { return m_stream; }
    const QStringList &index() const { return m_index; }

private:
    QStringList m_index; // name TAB position TAB size
    QByteArray m_files;
    QByteArray m_stream;
};

// The print engine's process-wide store.
EmbeddedFileStore &EmbeddedFiles();
bool GetEmbeddedFile(const QString &name);

// A layout is damaged when the file was cut: its text does not end with a
// line break, or it holds fewer bytes than its size header names. Each
// reader sets *damaged (when given) and says below what it does then.

// The print engine's reader: the text into lines (replacing them; an empty
// file leaves them untouched), the images into the store. False when the
// file cannot be read or an image size is not a number. A damaged file is
// read as far as it goes, with *damaged set.
bool ReadLayoutContainer(const QString &fileName, QStringList &lines, EmbeddedFileStore &store,
                         bool *damaged = nullptr);
// The text part (packed) or the whole file (plain); false when missing or
// damaged, the lines then untouched.
bool LoadLayoutText(const QString &fileName, QStringList &lines, bool *damaged = nullptr);
// What became of a load by the print engine's loader.
enum class LayoutLoad {
    Loaded,
    Missing,    // no such file
    Unreadable, // the read failed, or a size in its header is no number
    Damaged,    // cut inside its text or its images
};
// The print engine's loader of any kind, chosen by extension, saying
// nothing. A damaged file leaves the lines empty; a missing or unreadable
// one leaves them untouched.
LayoutLoad ReadLayoutLines(const QString &fileName, QStringList &lines, EmbeddedFileStore &store);
// The loader's words for a damaged file, naming it.
QString DamagedLayoutText(const QString &fileName);
// ReadLayoutLines that reports a missing file ("Failed to open ") and a
// damaged one (with its name); false on any failure.
bool LoadLayoutLines(const QString &fileName, QStringList &lines, EmbeddedFileStore &store,
                     bool *damaged = nullptr);
// The editor's reader: empties the logo folder, reads the text (recovering
// its length from the "typ" lines when the header does not add up) and
// stores each image in the logo folder (held in memory when the folder
// cannot be made or cannot take it). A damaged file is read as far as
// it goes, a cut last record left out, with *damaged set.
bool UnpackLayoutFile(const QString &fileName, QStringList &lines, TempLogoFolder &folder,
                      bool *damaged = nullptr);

} // namespace vantix::layout

#pragma once

#include "exchange/permit_import/permit_file_stream.h"

#include <QString>
#include <QStringList>

// Applications for permits arrive as files in the project's import folder:
// delimited text or XML, one application per record. Here: the import
// settings of the project, the parse settings built from them, and the
// reading of one import file into its records.
namespace vantix::exchange {

// The "Import permit ..." values of table "System"; the main window reads
// them when a project opens and writes them after the settings dialog.
struct PermitImportSettings
{
    bool enabled = false;
    QString type;      // "Dir"
    QString directory; // full path, ends with a separator
    QString fileType;  // "text" (also for empty) or "xml"
    QString fieldDelimiter;
    QString textDelimiter;
    bool fieldNamesIncluded = false;
    // Destination column=template items of the format dialog; edited and
    // stored, not applied by the import run.
    QString formatData;

    bool operator==(const PermitImportSettings &) const = default;
};

// The project's settings, kept from project opening to closing.
PermitImportSettings &CurrentPermitImportSettings();

// The file masks of a file type.
QString ImportFileMasks(const QString &fileType);
bool IsXmlFileType(const QString &fileType);

// ImportDir, FileType, FieldDelimiter, TextDelimiter, FieldNames ("1"/"0",
// always present) and Project; items with an empty value left out.
QString GetImportParseSettings(const PermitImportSettings &settings, const QString &projectName);

// "Tab", "Semi", "Comma", "CrLf" (ignoring case), empty: TAB; "(x)": x;
// any other text itself.
QString DecodeFieldDelimiter(const QString &setting);
// The text between the first delimiter and the next one when the text
// starts and ends with the delimiter; otherwise the text unchanged.
QString StripTextDelimiter(const QString &text, const QString &delimiter);

// XML records nest at most this many elements deep (the root counted as
// one): a deeper file is refused whole, read no further.
inline constexpr int kMaxImportXmlDepth = 256;

// Where one record stands in its file, by bytes: a text line with its line
// end, an XML record element with the white space before it.
struct ImportRecordSpan
{
    qsizetype from = 0;
    qsizetype to = 0;
};

// The records of one file: each a TAB list of name=value items in file
// order. A file that cannot be read or parsed gives no records and an
// error: none of its records is imported.
struct ImportFileRecords
{
    QStringList records;
    // One per record when they can be taken out of the file one by one;
    // empty where they cannot (an XML file whose root is its one record,
    // or whose records' bytes cannot be told exactly) and for records read
    // from a text rather than a file.
    QList<ImportRecordSpan> spans;
    FileStamp stamp; // the file as it was read
    bool xml = false; // values are stored with EncodeMultiline
    TextEncoding encoding = TextEncoding::Utf8; // of a text file
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// By extension: ".xml" (ignoring case) as XML, any other as delimited text.
ImportFileRecords ParseImportFile(const QString &fileName, const QString &parseSettings);
// The bytes decoded as the data import decodes a text file (TextFileDecoder,
// the field delimiter helping to tell UTF-16 after its mark). Text holding
// a NUL character is refused, naming the file.
ImportFileRecords ParseImportText(const QByteArray &bytes, const QString &parseSettings,
                                  const QString &fileName = {});
// The file, or when no file of that name exists the argument itself as
// the XML text. A prefixed name is read as written, declared or not.
ImportFileRecords ParseImportXml(const QString &fileNameOrText);
// A text file's bytes as text, decoded as ParseImportText decodes them.
QString DecodeImportText(const QByteArray &bytes, const QString &parseSettings);

// Writes the file again without the records at the given indexes of its
// read, every other byte as it was. Refused with the reason in *error, the
// file left as it was, when its bytes changed since it was read (its size
// or the hash of its bytes), when what is left would not read back as the
// same records (in a text file, also where it would be read in another
// encoding), or when it cannot be written whole. A text file is read and
// written a piece at a time, never held whole.
bool RemoveImportRecords(const QString &fileName, const QString &parseSettings, const ImportFileRecords &read,
                         const QList<int> &taken, QString *error);

// The field names of the first record; the number of non-empty records
// (0 for a file that cannot be read).
QStringList ListImportFileFields(const QString &fileName, const QString &parseSettings);
int CountImportRecords(const QString &fileName, const QString &parseSettings);

// name and value of one record item.
QString ImportItemName(const QString &item);
QString ImportItemValue(const QString &item);

} // namespace vantix::exchange

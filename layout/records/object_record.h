#pragma once

#include <QString>

#include <optional>
#include <variant>

// The object records of a layout, one typed value per record kind, with the
// keys each kind carries, the order they are written in and the value
// assumed when one is missing. Readers and writers of records go through
// here so that each record's item order lives in one place.
namespace vantix::layout {

class FieldNameMap;

// The box of an object in millimetres, as stored ("12,50").
struct RecordBox
{
    QString lft, top, wid, hei;
};

enum class TextAlign { Left, Right, Center };
enum class TextLayout { Top, Center, Bottom };

// "ftx", "dtx" (read also from "ctx", written back as "ftx").
struct TextRecord
{
    QString typ = QStringLiteral("ftx");
    RecordBox box;
    TextAlign align = TextAlign::Left;
    int angle = 0; // 0, 90, 180, 270
    QString fontName;
    QString fsz;       // mm of character height
    QString fsp;       // points; wins over fsz when present
    int fontStyle = 0; // 0 plain, 1 bold, 2 italic, 3 both
    qint64 color = 0;
    bool printed = true;
    bool enabled = true;
    bool clip = false;
    QString group;       // written for kind 107 only
    QString showIfField; // dbl
    QString autoFit;     // afs
    int extraSpace = 0;  // fxs, always written
    int opacity = 100;   // written only below 100
    bool wordWrap = false;
    TextLayout layout = TextLayout::Top; // only with word wrap
    QString dat;
};

// "fim" and "pho".
struct ImageRecord
{
    QString typ = QStringLiteral("fim");
    RecordBox box;
    bool printed = true;
    bool enabled = true;
    QString alp; // carried unchanged
    QString opa;
    bool transparent = false; // trp present and not "0"
    QString trp, tpf, tpt;    // written only while transparent
    QString gry;              // carried unchanged
    QString imFx, imFxLineSpace, imFxLineThreshold, imFxLineColor;
    // Both kinds; for "fim" rat is always written (also empty).
    QString rat;
    QString ang;
    // "pho" only.
    QString knd; // "34", "41", "11", "DB"
    QString pos;
    QString dat; // fim: stored path; pho: data reference (knd DB)
};

// "shp".
struct ShapeRecord
{
    RecordBox box;
    qint64 fill = -1; // bcl, -1 no fill
    qint64 line = 0;  // pcl, -1 no line
    QString psz;      // mm; empty: 1 pixel
    int opacity = 100;
    int kind = 0; // record knd 0-5
    QString prn;  // written as held
    bool enabled = true;
};

// "bam".
struct BarcodeRecord
{
    RecordBox box;
    bool printed = true;
    QString btp, ang, opa, tdt, chk;
    bool enabled = true;
    QString dxt, dxw, dxh; // Datamatrix only
    QString lbk;           // QrCode only
    QString dat;           // composite form
};

// "bar".
struct TwoOfFiveRecord
{
    RecordBox box;
    int digits = 0;       // dig
    QString thick, thin;  // tic, tin in mm
    bool vertical = true; // only "0" reads as horizontal
    bool check = false;
    QString dat;
};

// "crd": the place of a whole card on a print mould.
struct CardRecord
{
    RecordBox box;
    bool backSide = false; // bak1; an old tpe "b" means the same
    QString ang;
    bool printed = true;
    bool enabled = true;
};

// "dfl": an input box of an interface layout.
struct DataFieldRecord
{
    RecordBox box; // hei only with multi-line
    qint64 backColor = -2147483643;
    QString fontName;
    QString fsz;
    QString fst;
    qint64 color = 0;
    bool printed = true;
    bool enabled = true;
    bool caption = false; // lon1
    QString captionText;  // lfx, only with lon1
    bool multiLine = false;
    QString dat;
};

// "lob": the list area of a list layout.
struct ListRecord
{
    RecordBox box;
    QString bcl, pcl, psz, fnm, rhe, fsz, fsp, fst, col, ron, con, rco, cco, cfn, cfp, cft, cnm, cwd;
};

using ObjectRecord = std::variant<TextRecord, ImageRecord, ShapeRecord, BarcodeRecord, TwoOfFiveRecord,
                                  CardRecord, DataFieldRecord, ListRecord>;

// The box every record kind carries.
RecordBox &BoxOf(ObjectRecord &record);
const RecordBox &BoxOf(const ObjectRecord &record);
// The print flag (prn): false when the record says "not printed". Records
// without one (Interleaved 2 of 5, the list area) are always printed, and
// setting it there changes nothing (false).
bool IsRecordPrinted(const ObjectRecord &record);
bool SetRecordPrinted(ObjectRecord &record, bool printed);

enum class RecordReadStatus {
    Ok,
    Skipped, // no typ or a typ no object is built from (the header included)
    Broken,  // a required value is missing or not a number: reading stops
};

struct RecordReadResult
{
    RecordReadStatus status = RecordReadStatus::Skipped;
    std::optional<ObjectRecord> record;
    QString badKey; // the key that broke the record
};

RecordReadResult ReadObjectRecord(const QString &line);
// The record line as the editor writes it. A fixed image without a file
// gives "" (no record).
QString WriteObjectRecord(const ObjectRecord &record);

// The editor's kind built from a typ (107 for every text), 0 for none.
int KindForRecordType(const QString &typ);
// Shape kinds of the record (knd) and of the shape element.
int ShapeElementKind(int recordKind);
int ShapeRecordKind(int elementKind);

// The fsz and fsp a text record carries: from fsp when held, else from fsz.
struct FontSizePair
{
    QString fsz, fsp;
};
FontSizePair TextFontSizes(const QString &fsz, const QString &fsp);

// The typ and dat of a text of the given kind (101, 102, 107) with this
// caption: one braced field reference becomes "dtx", other braces the
// composite form, line breaks 0xFF. ok false when the caption holds a
// text the composite form cannot store.
bool SetTextCaption(TextRecord &record, int kind, const QString &caption, const FieldNameMap &map);
// CR LF, then CR, then LF each become the value's line-break byte 0xFF.
QString LineBreaksToMarker(QString text);
// The caption a text record shows: references in braces with shown names.
QString TextCaption(const TextRecord &record, const FieldNameMap &map);

} // namespace vantix::layout

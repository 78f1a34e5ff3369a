/*
 * Turns object record lines into typed records and typed records back into lines. ReadObjectRecord
 * picks a reader by the lower-cased typ item; the Reader notes the first required item that is
 * missing or not a number, and such a record comes back Broken without data. WriteObjectRecord
 * dispatches on the variant to a writer built on Writer: typ comes first, every item is followed
 * by a TAB, and most kinds end with a dat item that has no TAB behind it. The rest maps editor
 * captions to stored text data, converts font sizes and shape kinds, and reaches the box and
 * printed state of any record kind.
 */
#include "layout/records/object_record.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/numbers/conversion.h"
#include "foundation/numbers/number_format.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"
#include "layout/fields/composite_text.h"
#include "layout/fields/field_name_map.h"
#include "layout/records/layout_record.h"
#include "layout/layout_units.h"

#include <type_traits>

namespace vantix::layout {

namespace {

// Items of one record line being read.
class Reader
{
public:
    // Keeps a reference, so the line must outlive the Reader.
    explicit Reader(const QString &line)
        : m_line(line)
    {}
    QString operator()(const char *key) const { return GetTaggedValueCS(QString::fromLatin1(key), m_line); }
    bool broken() const { return !m_badKey.isEmpty(); }
    const QString &badKey() const { return m_badKey; }

    // A bad or missing length is recorded, yet its text is still returned, so reading goes on and
    // a caller sees every field.
    QString length(const char *key)
    {
        const QString v = (*this)(key);
        if (v.isEmpty() || !ParseLayoutNumber(v).ok)
            fail(key);
        return v;
    }
    RecordBox box(bool needHeight = true)
    {
        RecordBox b;
        b.lft = length("lft");
        b.top = length("top");
        b.wid = length("wid");
        // When the height is optional it is read without any check.
        b.hei = needHeight ? length("hei") : (*this)("hei");
        return b;
    }
    qint64 requiredInt(const char *key)
    {
        const QString v = (*this)(key);
        // IsInteger screens the text first; otherwise the default-constructed result decides
        // whether the key fails.
        const auto n = IsInteger(v) ? ToInt64(v) : decltype(ToInt64(v)){};
        if (!n.ok)
            fail(key);
        return n.value;
    }
    qint64 intOr(const char *key, qint64 fallback) const
    {
        const QString v = (*this)(key);
        return IsInteger(v) ? ToInt64(v).valueOr(fallback) : fallback;
    }

private:
    // Only the first failing key is kept, so badKey names the earliest problem in reading order.
    void fail(const char *key)
    {
        if (m_badKey.isEmpty())
            m_badKey = QString::fromLatin1(key);
    }
    const QString &m_line;
    QString m_badKey;
};

// A record line being written: every item followed by TAB.
class Writer
{
public:
    // typ is always the first item of a written record.
    explicit Writer(const char *typ) { item("typ", QString::fromLatin1(typ)); }
    Writer &item(const char *key, const QString &value)
    {
        m_line += QString::fromLatin1(key) + value + kTab;
        return *this;
    }
    Writer &itemIf(const char *key, const QString &value)
    {
        if (!value.isEmpty())
            item(key, value);
        return *this;
    }
    // Writes a fixed key-and-value item such as "prn0". Nothing is written when off, so readers
    // fall back to their defaults.
    Writer &flag(bool on, const char *item)
    {
        if (on)
            m_line += QString::fromLatin1(item) + kTab;
        return *this;
    }
    Writer &box(const RecordBox &b, bool withHeight = true)
    {
        item("lft", b.lft).item("top", b.top).item("wid", b.wid);
        if (withHeight)
            item("hei", b.hei);
        return *this;
    }
    Writer &copy(const char *key, const QString &value) // image effect items, name ends in "="
    {
        return itemIf(key, value);
    }
    // The last item, without a TAB behind it.
    QString finish(const QString &dat) const { return m_line + "dat" + dat; }
    QString line() const { return m_line; }

private:
    QString m_line;
};

// Only 90, 180 and 270 survive; any other text, "" included, is 0.
int angleOf(const QString &text)
{
    if (text == u"90" || text == u"180" || text == u"270")
        return text.toInt();
    return 0;
}

TextRecord readText(Reader &r, const QString &typ)
{
    TextRecord t;
    // Any typ other than "dtx", "ctx" included, is read as "ftx".
    t.typ = typ == u"dtx" ? QStringLiteral("dtx") : QStringLiteral("ftx");
    t.box = r.box();
    const QString ali = r("ali");
    t.align = ali.compare(u"right", Qt::CaseInsensitive) == 0    ? TextAlign::Right
              : ali.compare(u"center", Qt::CaseInsensitive) == 0 ? TextAlign::Center
                                                                 : TextAlign::Left;
    t.angle = angleOf(r("ang"));
    t.fontName = r("fnm");
    t.fsz = r("fsz");
    t.fsp = r("fsp");
    // fsz is only checked to be a number when there is no point size; its text was already stored
    // above.
    if (t.fsp.isEmpty())
        r.length("fsz");
    t.fontStyle = static_cast<int>(r.requiredInt("fst"));
    t.color = r.intOr("col", 0);
    t.printed = r("prn") != u"0";
    t.enabled = r("ena") != u"0";
    // Item defaults: prn and ena count as on unless "0"; ctx and wwp only count when exactly "1".
    t.clip = r("ctx") == u"1";
    t.group = r("grp");
    t.showIfField = r("dbl");
    t.autoFit = r("afs");
    t.extraSpace = static_cast<int>(r.intOr("fxs", 0));
    t.opacity = static_cast<int>(r.intOr("opa", 100));
    t.wordWrap = r("wwp") == u"1";
    // The vertical layout is only read for wrapped text; otherwise the record keeps its default
    // layout.
    if (t.wordWrap) {
        const QString val = r("val");
        t.layout = val.compare(u"Bottom", Qt::CaseInsensitive) == 0   ? TextLayout::Bottom
                   : val.compare(u"Center", Qt::CaseInsensitive) == 0 ? TextLayout::Center
                                                                      : TextLayout::Top;
    }
    t.dat = r("dat");
    return t;
}

QString writeText(const TextRecord &t)
{
    Writer w(t.typ == u"dtx" ? "dtx" : "ftx");
    w.box(t.box);
    // Left alignment writes no ali item, which readText reads back as Left.
    w.flag(t.align == TextAlign::Right, "aliright").flag(t.align == TextAlign::Center, "alicenter");
    // Passing the angle through angleOf writes any angle other than 90, 180 or 270, such as 45, as
    // 0.
    w.item("ang", QString::number(angleOf(QString::number(t.angle))));
    w.item("fnm", t.fontName);
    // Both sizes are derived from one another, so the pair written always agrees.
    const FontSizePair sizes = TextFontSizes(t.fsz, t.fsp);
    w.item("fsz", sizes.fsz).item("fsp", sizes.fsp);
    // Font styles outside 0 to 3 are written as 0.
    w.item("fst", QString::number(t.fontStyle >= 0 && t.fontStyle <= 3 ? t.fontStyle : 0));
    w.item("col", QString::number(t.color));
    w.flag(!t.printed, "prn0").flag(!t.enabled, "ena0").flag(t.clip, "ctx1");
    w.itemIf("grp", t.group).itemIf("dbl", t.showIfField).itemIf("afs", t.autoFit);
    w.item("fxs", QString::number(t.extraSpace));
    // Full opacity is left out, matching the reader's default of 100.
    if (t.opacity < 100)
        w.item("opa", QString::number(t.opacity));
    if (t.wordWrap) {
        w.flag(true, "wwp1");
        w.flag(t.layout == TextLayout::Bottom, "valBottom").flag(t.layout == TextLayout::Center, "valCenter");
    }
    return w.finish(t.dat);
}

ImageRecord readImage(Reader &r, const QString &typ)
{
    ImageRecord i;
    i.typ = typ;
    i.box = r.box();
    i.printed = r("prn") != u"0";
    i.enabled = r("ena") != u"0";
    i.alp = r("alp");
    i.opa = r("opa");
    i.trp = r("trp");
    // A missing trp, or "0", means not transparent.
    i.transparent = !i.trp.isEmpty() && i.trp != u"0";
    i.tpf = r("tpf");
    i.tpt = r("tpt");
    i.gry = r("gry");
    i.imFx = r("ImFx=");
    i.imFxLineSpace = r("ImFxLineSpace=");
    i.imFxLineThreshold = r("ImFxLineThreshold=");
    i.imFxLineColor = r("ImFxLineColor=");
    i.rat = r("rat");
    i.ang = r("ang");
    i.knd = r("knd");
    i.pos = r("pos");
    i.dat = r("dat");
    return i;
}

QString writeImage(const ImageRecord &i)
{
    const bool photo = i.typ == u"pho";
    // A fixed image without data yields "", so no line is written for it.
    if (!photo && i.dat.isEmpty())
        return {};
    Writer w(photo ? "pho" : "fim");
    w.box(i.box).flag(!i.printed, "prn0").flag(!i.enabled, "ena0");
    w.itemIf("alp", i.alp).itemIf("opa", i.opa);
    if (i.transparent) {
        // A transparent image with no stored trp value gets "1", so it reads back as transparent.
        w.item("trp", i.trp.isEmpty() ? QStringLiteral("1") : i.trp);
        w.itemIf("tpf", i.tpf).itemIf("tpt", i.tpt);
    }
    w.itemIf("gry", i.gry);
    w.copy("ImFx=", i.imFx).copy("ImFxLineSpace=", i.imFxLineSpace);
    w.copy("ImFxLineThreshold=", i.imFxLineThreshold).copy("ImFxLineColor=", i.imFxLineColor);
    // Photo records end with a TAB-terminated item and carry their dat only when knd is "DB".
    if (photo) {
        w.itemIf("rat", i.rat).itemIf("knd", i.knd).flag(!i.printed, "prn0");
        w.itemIf("ang", i.ang).itemIf("pos", i.pos);
        // The data reference is set like any other item, TAB included.
        w.itemIf("dat", i.knd == u"DB" ? i.dat : QString());
        return w.line();
    }
    // Fixed images always write rat, even when empty, and keep dat as the untabbed last item.
    w.item("rat", i.rat).itemIf("ang", i.ang);
    return w.finish(i.dat);
}

ShapeRecord readShape(Reader &r)
{
    ShapeRecord s;
    s.box = r.box();
    s.fill = r.requiredInt("bcl");
    s.line = r.requiredInt("pcl");
    s.psz = r("psz");
    s.opacity = static_cast<int>(r.intOr("opa", 100));
    const QString knd = r("knd");
    // knd is optional; when present it must be an integer, and values outside 0 to 5 become 0.
    const qint64 kind = knd.isEmpty() ? 0 : r.requiredInt("knd");
    s.kind = kind >= 0 && kind <= 5 ? static_cast<int>(kind) : 0;
    s.prn = r("prn");
    s.enabled = r("ena") != u"0";
    return s;
}

QString writeShape(const ShapeRecord &s)
{
    Writer w("shp");
    w.box(s.box).item("bcl", QString::number(s.fill)).item("pcl", QString::number(s.line));
    w.item("psz", s.psz);
    // Full opacity (100) is left out of the written line.
    if (s.opacity < 100)
        w.item("opa", QString::number(s.opacity));
    w.item("knd", QString::number(s.kind)).itemIf("prn", s.prn).flag(!s.enabled, "ena0");
    return w.line();
}

BarcodeRecord readBarcode(Reader &r)
{
    BarcodeRecord b;
    b.box = r.box();
    b.printed = r("prn") != u"0";
    b.btp = r("btp");
    b.ang = r("ang");
    b.opa = r("opa");
    b.tdt = r("tdt");
    b.chk = r("chk");
    b.enabled = r("ena") != u"0";
    b.dxt = r("dxt");
    b.dxw = r("dxw");
    b.dxh = r("dxh");
    b.lbk = r("lbk");
    b.dat = r("dat");
    return b;
}

QString writeBarcode(const BarcodeRecord &b)
{
    Writer w("bam");
    w.box(b.box).flag(!b.printed, "prn0").item("btp", b.btp).item("ang", b.ang).itemIf("opa", b.opa);
    w.item("tdt", b.tdt);
    // chk is written only when it is a non-zero integer.
    if (IsInteger(b.chk) && ToInt64(b.chk).valueOr(0) != 0)
        w.item("chk", b.chk);
    w.flag(!b.enabled, "ena0");
    // The DataMatrix size items and the QR item are written only for their own barcode type,
    // ignoring case.
    if (b.btp.compare(u"Datamatrix", Qt::CaseInsensitive) == 0)
        w.item("dxt", b.dxt).item("dxw", b.dxw).item("dxh", b.dxh);
    if (b.btp.compare(u"QrCode", Qt::CaseInsensitive) == 0)
        w.item("lbk", b.lbk);
    // An empty dat is written as the composite prefix, so the record always carries data.
    const QString dat = b.dat.isEmpty() ? QString::fromLatin1(kCompositePrefix) : b.dat;
    return w.finish(dat);
}

TwoOfFiveRecord readTwoOfFive(Reader &r)
{
    TwoOfFiveRecord b;
    b.box = r.box();
    b.digits = static_cast<int>(r.requiredInt("dig"));
    b.thick = r.length("tic");
    b.thin = r.length("tin");
    // Any ang other than "0", including none at all, reads as vertical.
    b.vertical = r("ang") != u"0";
    b.check = r("chk") == u"1";
    b.dat = r("dat");
    return b;
}

QString writeTwoOfFive(const TwoOfFiveRecord &b)
{
    Writer w("bar");
    w.box(b.box).item("dig", QString::number(b.digits)).item("tic", b.thick).item("tin", b.thin);
    w.item("ang", b.vertical ? QStringLiteral("90") : QStringLiteral("0"));
    w.item("chk", b.check ? QStringLiteral("1") : QStringLiteral("0"));
    return w.finish(b.dat);
}

CardRecord readCard(Reader &r)
{
    CardRecord c;
    c.box = r.box();
    // Either the tpe "b" form or bak1 marks the back side; writeCard writes only bak1.
    c.backSide = r("tpe") == u"b" || r("bak") == u"1";
    c.ang = r("ang");
    // The card counts as printed only when it has no prn item at all.
    c.printed = r("prn").isEmpty();
    c.enabled = r("ena") != u"0";
    return c;
}

QString writeCard(const CardRecord &c)
{
    Writer w("crd");
    w.box(c.box).flag(c.backSide, "bak1").itemIf("ang", c.ang).flag(!c.printed, "prn0");
    return w.line();
}

DataFieldRecord readDataField(Reader &r)
{
    DataFieldRecord d;
    // mul is read first because only multi-line fields need a checked height.
    d.multiLine = r("mul") == u"1";
    d.box = r.box(d.multiLine);
    d.backColor = r.intOr("bcl", -2147483643);
    d.fontName = r("fnm");
    d.fsz = r("fsz");
    d.fst = r("fst");
    d.color = r.intOr("col", 0);
    d.printed = r("prn") != u"0";
    d.enabled = r("ena") != u"0";
    d.caption = r("lon") == u"1";
    // The caption text is read only when lon is "1".
    d.captionText = d.caption ? r("lfx") : QString();
    d.dat = r("dat");
    return d;
}

QString writeDataField(const DataFieldRecord &d)
{
    Writer w("dfl");
    // The height is written only for multi-line fields, matching readDataField.
    w.box(d.box, d.multiLine).item("bcl", QString::number(d.backColor)).item("fnm", d.fontName);
    w.item("fsz", d.fsz).item("fst", d.fst.isEmpty() ? QStringLiteral("0") : d.fst);
    w.item("col", QString::number(d.color)).flag(!d.printed, "prn0").flag(!d.enabled, "ena0");
    if (d.caption) {
        w.flag(true, "lon1");
        w.itemIf("lfx", d.captionText);
    }
    w.flag(d.multiLine, "mul1");
    return w.finish(d.dat);
}

// List items are kept as raw text; only the box is checked.
ListRecord readList(Reader &r)
{
    ListRecord l;
    l.box = r.box();
    l.bcl = r("bcl"), l.pcl = r("pcl"), l.psz = r("psz"), l.fnm = r("fnm"), l.rhe = r("rhe");
    l.fsz = r("fsz"), l.fsp = r("fsp"), l.fst = r("fst"), l.col = r("col"), l.ron = r("ron");
    l.con = r("con"), l.rco = r("rco"), l.cco = r("cco"), l.cfn = r("cfn"), l.cfp = r("cfp");
    l.cft = r("cft"), l.cnm = r("cnm"), l.cwd = r("cwd");
    return l;
}

QString writeList(const ListRecord &l)
{
    Writer w("lob");
    w.box(l.box).item("bcl", l.bcl).item("pcl", l.pcl).item("psz", l.psz).item("fnm", l.fnm);
    w.item("rhe", l.rhe).item("fsz", l.fsz).item("fsp", l.fsp).item("fst", l.fst).item("col", l.col);
    w.item("ron", l.ron).item("con", l.con).item("rco", l.rco).item("cco", l.cco).item("cfn", l.cfn);
    w.item("cfp", l.cfp).item("cft", l.cft).item("cnm", l.cnm).item("cwd", l.cwd);
    return w.line();
}

} // namespace

int KindForRecordType(const QString &typ)
{
    // Matched ignoring case; "ctx" counts as text, and an unknown type gives 0.
    const QString t = typ.toLower();
    if (t == u"ftx" || t == u"dtx" || t == u"ctx")
        return KindText;
    if (t == u"fim")
        return KindFixedImage;
    if (t == u"pho")
        return KindDynamicImage;
    if (t == u"shp")
        return KindShape;
    if (t == u"bar")
        return KindInterleaved2of5;
    if (t == u"bam")
        return KindBarcode;
    if (t == u"crd")
        return KindCardObject;
    if (t == u"dfl")
        return KindDataField;
    if (t == u"lob")
        return KindListObject;
    if (t == u"csz")
        return KindHeader;
    return 0;
}

// The two tables are inverse permutations of 0 to 5: record kind 1 maps to element kind 4 and
// back. Values out of range give 0.
int ShapeElementKind(int recordKind)
{
    static constexpr int table[] = {0, 4, 1, 5, 3, 2};
    return recordKind >= 0 && recordKind <= 5 ? table[recordKind] : 0;
}

int ShapeRecordKind(int elementKind)
{
    static constexpr int table[] = {0, 2, 5, 4, 1, 3};
    return elementKind >= 0 && elementKind <= 5 ? table[elementKind] : 0;
}

// fsz is a quarter of the pixel size, and fsp is in points at 96 pixels per inch. Example: fsp
// "12" gives 12 * 96 / 72 / 4 = 4 for fsz; fsz "4" gives 16 pixels, then 12 points. When fsp is
// set it wins.
FontSizePair TextFontSizes(const QString &fsz, const QString &fsp)
{
    if (!fsp.isEmpty()) {
        const double points = ToDouble(fsp).valueOr(0.0);
        return {FormatFloat(QStringLiteral("#.##"), points * 96.0 / 72.0 / 4.0), fsp};
    }
    const double pixels =
        ToDouble(FormatFloat(QStringLiteral("#.##"), ToDouble(fsz).valueOr(0.0) * 4.0)).valueOr(0.0);
    return {fsz, FloatToStr(pixels * 72.0 / 96.0)};
}

RecordReadResult ReadObjectRecord(const QString &line)
{
    RecordReadResult result;
    Reader r(line);
    // Types are compared lower-cased, so "FTX" reads like "ftx".
    const QString typ = r("typ").toLower();
    std::optional<ObjectRecord> record;
    if (typ == u"ftx" || typ == u"dtx" || typ == u"ctx")
        record = readText(r, typ);
    else if (typ == u"fim" || typ == u"pho")
        record = readImage(r, typ);
    else if (typ == u"shp")
        record = readShape(r);
    else if (typ == u"bam")
        record = readBarcode(r);
    else if (typ == u"bar")
        record = readTwoOfFive(r);
    else if (typ == u"crd")
        record = readCard(r);
    else if (typ == u"dfl")
        record = readDataField(r);
    else if (typ == u"lob")
        record = readList(r);
    else
        return result;
    // A broken record returns no record, only the first bad key.
    if (r.broken()) {
        result.status = RecordReadStatus::Broken;
        result.badKey = r.badKey();
        return result;
    }
    result.status = RecordReadStatus::Ok;
    result.record = std::move(record);
    return result;
}

QString WriteObjectRecord(const ObjectRecord &record)
{
    return std::visit(
        [](const auto &r) -> QString {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, TextRecord>)
                return writeText(r);
            else if constexpr (std::is_same_v<T, ImageRecord>)
                return writeImage(r);
            else if constexpr (std::is_same_v<T, ShapeRecord>)
                return writeShape(r);
            else if constexpr (std::is_same_v<T, BarcodeRecord>)
                return writeBarcode(r);
            else if constexpr (std::is_same_v<T, TwoOfFiveRecord>)
                return writeTwoOfFive(r);
            else if constexpr (std::is_same_v<T, CardRecord>)
                return writeCard(r);
            else if constexpr (std::is_same_v<T, DataFieldRecord>)
                return writeDataField(r);
            else
                return writeList(r);
        },
        record);
}

bool SetTextCaption(TextRecord &record, int kind, const QString &caption, const FieldNameMap &map)
{
    switch (kind) {
    // Data text stores the field name in its stored form, without braces.
    case KindDataText:
        record.typ = QStringLiteral("dtx");
        record.dat = map.DisplayToStoredFieldName(caption);
        return true;
    case KindFixedText:
        record.typ = QStringLiteral("ftx");
        record.dat = LineBreaksToMarker(caption);
        return true;
    case KindText: {
        // Exactly one reference such as "{Price[DB]}": one opening brace, a closing brace and "]"
        // just before it. It becomes a dtx record holding the inner name.
        const bool oneReference = caption.size() >= 2 && caption.startsWith('{') && caption.endsWith('}') &&
                                  caption.indexOf('{', 1) < 0 && caption[caption.size() - 2] == ']';
        if (oneReference) {
            record.typ = QStringLiteral("dtx");
            record.dat = map.DisplayToStoredFieldName(caption.mid(1, caption.size() - 2));
            return true;
        }
        record.typ = QStringLiteral("ftx");
        if (caption.contains('{')) {
            bool ok = false;
            const QString composite = ToCompositeText(caption, map, &ok);
            // The record's typ is already "ftx" when a failed composite conversion returns false;
            // dat is left as it was.
            if (!ok)
                return false;
            record.dat = LineBreaksToMarker(composite);
        } else {
            record.dat = LineBreaksToMarker(caption);
        }
        return true;
    }
    default:
        return false;
    }
}

QString LineBreaksToMarker(QString text)
{
    // "\r\n" is replaced first so each pair becomes one marker, not two.
    text.replace(QStringLiteral("\r\n"), QString(kMarkFF));
    text.replace('\r', kMarkFF);
    text.replace('\n', kMarkFF);
    return text;
}

QString TextCaption(const TextRecord &record, const FieldNameMap &map)
{
    QString caption = record.dat;
    if (record.typ == u"dtx" && !caption.isEmpty())
        caption = '{' + map.StoredToDisplayFieldName(caption) + '}';
    // The composite prefix is matched ignoring case on the first ten characters. A dtx caption was
    // wrapped in braces first.
    if (caption.left(10).compare(QLatin1String(kCompositePrefix), Qt::CaseInsensitive) == 0)
        caption = FromCompositeText(caption, map);
    // Markers turn back into "\r\n" only for word-wrapped text; otherwise they stay in the
    // caption.
    if (record.wordWrap)
        caption.replace(kMarkFF, QStringLiteral("\r\n"));
    return caption;
}

RecordBox &BoxOf(ObjectRecord &record)
{
    // Every record kind carries a box, so the visit covers all alternatives.
    return std::visit([](auto &r) -> RecordBox & { return r.box; }, record);
}

const RecordBox &BoxOf(const ObjectRecord &record)
{
    return std::visit([](const auto &r) -> const RecordBox & { return r.box; }, record);
}

bool IsRecordPrinted(const ObjectRecord &record)
{
    return std::visit(
        [](const auto &r) {
            using T = std::decay_t<decltype(r)>;
            // Shapes keep prn as text and count as printed unless it is "0". 2-of-5 barcodes and
            // lists have no printed state and always count as printed.
            if constexpr (std::is_same_v<T, ShapeRecord>)
                return r.prn != u"0";
            else if constexpr (std::is_same_v<T, TwoOfFiveRecord> || std::is_same_v<T, ListRecord>)
                return true;
            else
                return r.printed;
        },
        record);
}

bool SetRecordPrinted(ObjectRecord &record, bool printed)
{
    return std::visit(
        [printed](auto &r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, ShapeRecord>) {
                r.prn = printed ? QStringLiteral("1") : QStringLiteral("0");
                return true;
            } else if constexpr (std::is_same_v<T, TwoOfFiveRecord> || std::is_same_v<T, ListRecord>) {
                // Records without a printed state are left unchanged and report false.
                return false;
            } else {
                r.printed = printed;
                return true;
            }
        },
        record);
}

} // namespace vantix::layout

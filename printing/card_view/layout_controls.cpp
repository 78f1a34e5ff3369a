/*
 * Turns layout file lines into Qt controls on a card panel and serves the per-control data the
 * display code reads back. BuildLayoutControls takes one line at a time: a csz header records the
 * card size and becomes the panel's hint. A line whose type BuildsControl accepts is read into a
 * typed record, checked by CheckedRecord, and built as a text, fixed image, picture, shape, 2-of-5
 * or barcode control. Every built control carries three dynamic properties: its source line as the
 * hint, its tag, and the built flag that PanelControls filters the panel's children by. Geometry
 * is taken at 100 % zoom, and barcode pictures are drawn into a bitmap of the control's size.
 */
#include "printing/card_view/layout_controls.h"

#include "foundation/text/ansi_codec.h"
#include "foundation/numbers/conversion.h"
#include "foundation/text/property_string.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_utils.h"
#include "foundation/graphics/win_color.h"
#include "layout/barcodes/barcode_pack.h"
#include "layout/barcodes/barcode_painter.h"
#include "layout/barcodes/datamatrix.h"
#include "layout/images/graphic.h"
#include "layout/images/image_load.h"
#include "layout/images/image_rotate.h"
#include "layout/records/layout_record.h"
#include "layout/layout_units.h"
#include "layout/metafiles/metafile_image.h"
#include "layout/files/packed_layout_file.h"
#include "printing/card_view/card_display.h"
#include "printing/engine/object_geometry.h"
#include "printing/engine/object_renderer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace vantix::printing {
namespace {

// Dynamic property names set on built controls; a panel child without kBuiltProperty is skipped by
// PanelControls.
constexpr char kHintProperty[] = "layoutHint";
constexpr char kTagProperty[] = "layoutTag";
constexpr char kBuiltProperty[] = "layoutControl";

QString ControlValue(const char *key, const QString &line)
{
    return layout::GetLayoutValue(QString::fromLatin1(key), line);
}

int IntOr(const QString &text, int fallback)
{
    // Non-integers and failed conversions both give the fallback, e.g. IntOr("12x", 0) is 0.
    return IsInteger(text) ? ToInt32(text).valueOr(fallback) : fallback;
}

bool StartsWithNoCase(const QString &text, const QString &prefix)
{
    // A text shorter than the prefix compares only itself and so fails.
    return text.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The number after a prefix, when it is a whole number.
std::optional<int> NumberAfter(const QString &text, qsizetype prefixLength)
{
    // Example: "fält12" with a prefix length of 4 gives 12, while "fält" and "fältA" give nothing.
    const QString rest = text.mid(prefixLength);
    if (!IsInteger(rest))
        return std::nullopt;
    const Converted<std::int32_t> n = ToInt32(rest);
    return n ? std::optional<int>(n.value) : std::nullopt;
}

bool IsControlMetafileName(const QString &name)
{
    // Only the wmf and emf extensions, in any case, count as metafiles.
    const QString ext = QFileInfo(name).suffix().toLower();
    return ext == QLatin1String("wmf") || ext == QLatin1String("emf");
}

layout::NkAngle LabelAngle(const QString &ang)
{
    // Exact strings only; any other ang, an empty one included, is drawn unrotated.
    if (ang == QLatin1String("90"))
        return layout::NkAngle::ang90;
    if (ang == QLatin1String("180"))
        return layout::NkAngle::ang180;
    if (ang == QLatin1String("270"))
        return layout::NkAngle::ang270;
    return layout::NkAngle::ang0;
}

// Geometry at 4 pixels per millimetre plus the view's offsets, unzoomed.
QRect BuildRect(const QString &line, bool withOffsets)
{
    const ScreenView &view = LayoutView();
    // Shapes pass false and are placed without the view's offsets.
    return ScreenControlRect(line, ScreenView{100, withOffsets ? view.offsetX : 0, withOffsets ? view.offsetY : 0});
}

// The typed record the element controls carry. A text's style is read
// leniently on screen: anything but 1, 2 or 3 is a plain font.
std::optional<layout::ObjectRecord> ReadScreenRecord(const QString &line, QString *badKey)
{
    layout::RecordReadResult read = layout::ReadObjectRecord(line);
    const QString typ = layout::RecordType(line).toLower();
    const bool text = typ == QLatin1String("ftx") || typ == QLatin1String("dtx");
    // A text line broken only by fst is read again with fst set to 0, so a bad style gives a plain
    // font rather than no control.
    if (read.status == layout::RecordReadStatus::Broken && text && read.badKey == QLatin1String("fst"))
        read = layout::ReadObjectRecord(layout::SetLayoutValue(QStringLiteral("fst"), QStringLiteral("0"), line));
    // An Ok status without a record also fails; badKey is passed on as read, even when it is
    // empty.
    if (read.status != layout::RecordReadStatus::Ok || !read.record) {
        if (badKey)
            *badKey = read.badKey;
        return std::nullopt;
    }
    return read.record;
}

bool BuildsControl(const QString &typ)
{
    // Types are compared in lower case; any other type, csz included, builds no control here.
    static const QStringList kinds{"ftx", "dtx", "fim", "pho", "shp", "bar", "bam"};
    return kinds.contains(typ.toLower());
}

// The caption of a data text's reference: the part before "[DB]".
QString CutBeforeDataMarker(const QString &dat)
{
    const qsizetype marker = dat.indexOf(layout::kDataMarker, 0, Qt::CaseInsensitive);
    return marker < 0 ? dat : dat.left(marker);
}

// The record of a line that can become a control; otherwise nothing, with
// the key that fails: a number that is none, a data text "fält" without a
// number, a 2-of-5 text longer than its digits.
std::optional<layout::ObjectRecord> CheckedRecord(const QString &line, QString *problem)
{
    QString badKey;
    std::optional<layout::ObjectRecord> record = ReadScreenRecord(line, &badKey);
    if (!record)
        badKey = badKey.isEmpty() ? QStringLiteral("typ") : badKey;
    else if (const auto *text = std::get_if<layout::TextRecord>(&*record);
             text && text->typ == QLatin1String("dtx") &&
             !TextControlTag(text->typ, CutBeforeDataMarker(ControlValue("dat", line))))
        badKey = QStringLiteral("dat");
    else if (const auto *bars = std::get_if<layout::TwoOfFiveRecord>(&*record)) {
        // The 2-of-5 data is tried on a scratch control with the record's digit count and check; a
        // non-empty message from SetText rejects the line.
        layout::TwoOfFiveBarcode check;
        check.SetMaxSiffror(bars->digits);
        check.SetCheck(bars->check);
        if (!check.SetText(bars->dat, layout::TextOrigin::Stored).isEmpty())
            badKey = QStringLiteral("dat");
    }
    // The problem is reported in every case, and it is empty when the line passes.
    if (problem)
        *problem = badKey;
    if (!badKey.isEmpty())
        return std::nullopt;
    return record;
}

void MarkBuilt(QWidget *control, QWidget *panel, const QString &line, int tag)
{
    // The control is reparented only when needed; the built flag, hint and tag set here are what
    // the rest of the view reads.
    if (control->parentWidget() != panel)
        control->setParent(panel);
    control->setProperty(kBuiltProperty, true);
    SetControlHint(control, line);
    SetControlTag(control, tag);
}

QWidget *BuildText(const QString &line, QWidget *panel, const layout::TextRecord &record)
{
    const bool fixed = record.typ == QLatin1String("ftx");
    const bool wordWrap = ControlValue("wwp", line) == QLatin1String("1");
    QString caption = ControlValue("dat", line);
    // With word wrap, FF marks in the stored text become CrLf line breaks.
    if (wordWrap)
        caption.replace(kMarkFF, QStringLiteral("\r\n"));
    // A data text shows only the reference part before "[DB]".
    if (!fixed)
        caption = CutBeforeDataMarker(caption);
    const std::optional<TextTag> tag = TextControlTag(record.typ, caption);
    // A text whose tag cannot be found, such as an unnumbered fält data text, builds nothing.
    if (!tag)
        return nullptr;

    auto *control = new layout::TextControl(panel);
    control->record = record;
    control->setKind(fixed ? layout::KindFixedText : layout::KindDataText);
    layout::RotateLabel &label = control->label();
    label.setLoading(true);
    label.setAngle(LabelAngle(ControlValue("ang", line)));
    label.setLoading(false);
    const QString ali = ControlValue("ali", line);
    label.setAlignment(ali.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0
                           ? layout::TextAlignment::Center
                       : ali.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0
                           ? layout::TextAlignment::RightJustify
                           : layout::TextAlignment::LeftJustify);
    const QString val = ControlValue("val", line);
    // Data texts are always top-aligned; val applies only to fixed texts.
    label.setLayout(!fixed ? layout::VerticalLayout::Top
                    : val.compare(QLatin1String("Bottom"), Qt::CaseInsensitive) == 0 ? layout::VerticalLayout::Bottom
                    : val.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0 ? layout::VerticalLayout::Center
                                                                                      : layout::VerticalLayout::Top);
    control->setColorValue(IntOr(ControlValue("col", line), 0));
    QFont font = label.font();
    font.setFamily(ControlValue("fnm", line));
    // The font size is converted from millimetres and kept at 1 pixel or more.
    font.setPixelSize(std::max(1, MmToScreenPixels(ControlValue("fsz", line))));
    const int style = IntOr(ControlValue("fst", line), 0);
    // fst 1 is bold, 2 italic and 3 both; any other value gives a plain font.
    font.setBold(style == 1 || style == 3);
    font.setItalic(style == 2 || style == 3);
    label.setFont(font);
    label.setExtraSpace(IntOr(ControlValue("fxs", line), 0));
    // opa defaults to 100 and is clamped into 0 to 100, so 150 gives 100.
    label.setOpacity(std::uint8_t(std::clamp(IntOr(ControlValue("opa", line), 100), 0, 100)));
    label.setWordWrap(wordWrap);
    // Only captions that TextControlTag marks as kept are shown; numbered fields start empty and
    // take their values later.
    label.setCaption(tag->keepCaption ? caption : QString());
    label.setTransparent(true);
    MarkBuilt(control, panel, line, tag->tag);
    SetControlGeometry(control, BuildRect(line, true));
    return control;
}

void SetImageTransparent(layout::ImageControl &image, bool on)
{
    image.setTransparent(on);
    layout::Graphic picture = image.picture();
    // A bitmap that is not transparent yet takes its transparent colour from the bottom-left
    // corner; metafiles and transparent bitmaps are left as they are.
    if (on && picture.kind() == layout::GraphicKind::Bitmap && !picture.transparent()) {
        picture.makeTransparentFromBottomLeft();
        image.setPicture(picture);
    }
}

bool TransparentKey(const QString &line)
{
    // Any non-empty trp other than "0" turns transparency on.
    const QString trp = ControlValue("trp", line);
    return !trp.isEmpty() && trp != QLatin1String("0");
}

QWidget *BuildFixedImage(const QString &line, QWidget *panel, const layout::ImageRecord &record)
{
    auto *image = new ScreenImageControl(panel);
    image->record = record;
    image->setKind(layout::KindFixedImage);
    MarkBuilt(image, panel, line, kTagFixedImage);
    const QRect box = BuildRect(line, true);
    SetControlGeometry(image, box);
    const QString dat = ControlValue("dat", line);
    // Embedded files load from the layout's store; others are looked up through ScreenImageFile.
    if (layout::GetEmbeddedFile(dat))
        LoadEmbeddedImageToControl(*image, dat);
    else
        LoadImageOrMetafileIntoImage(*image, ScreenImageFile(dat));
    const QString ang = ControlValue("ang", line);
    // A non-zero ang makes a metafile load again for the angle and a bitmap rotate; the
    // program-relative path is resolved here only for the metafile test.
    if (!ang.isEmpty() && ang != QLatin1String("0")) {
        if (IsControlMetafileName(layout::ResolveProgramRelativePath(dat)))
            ReloadRotatedMetafile(*image);
        else
            layout::RotateImagePicture(IntOr(ang, 0), *image);
    }
    // Transparency is applied after rotation, so the corner colour is read from the rotated
    // picture.
    SetImageTransparent(*image, TransparentKey(line));
    image->setStretch(true);
    // The box is set again after loading, rotating and stretching, so the control ends with the
    // line's geometry.
    SetControlGeometry(image, box);
    return image;
}

QWidget *BuildPicture(const QString &line, QWidget *panel, const layout::ImageRecord &record)
{
    auto *image = new ScreenImageControl(panel);
    image->record = record;
    // A picture starts empty; its file is loaded later from its data value.
    image->setKind(layout::KindDynamicImage);
    image->setStretch(true);
    MarkBuilt(image, panel, line, kTagPicture);
    SetControlGeometry(image, BuildRect(line, true));
    image->setTransparent(TransparentKey(line));
    return image;
}

QWidget *BuildShape(const QString &line, QWidget *panel, const layout::ShapeRecord &record)
{
    auto *control = new layout::ShapeControl(panel);
    control->record = record;
    control->setKind(layout::KindShape);
    layout::ExShape &shape = control->shape();
    control->fillValue = record.fill;
    control->lineValue = record.line;
    // A fill or line of -1 means none; any other value is taken as a Windows colour.
    if (record.fill == -1) {
        shape.setBrushStyle(Qt::NoBrush);
    } else {
        shape.setBrushStyle(Qt::SolidPattern);
        shape.setBrushColor(ColorFromWin(std::int32_t(record.fill)));
    }
    if (record.line == -1) {
        shape.setPenStyle(Qt::NoPen);
    } else {
        shape.setPenStyle(Qt::SolidLine);
        shape.setPenColor(ColorFromWin(std::int32_t(record.line)));
    }
    const QString psz = ControlValue("psz", line);
    // An empty psz gives a 1-pixel pen.
    shape.setPenWidth(psz.isEmpty() ? 1 : MmToScreenPixels(psz));
    shape.setShape(layout::ShapeElementKind(record.kind));
    shape.setOpacity(std::uint8_t(std::clamp(IntOr(ControlValue("opa", line), 100), 0, 100)));
    MarkBuilt(control, panel, line, kTagShape);
    SetControlGeometry(control, BuildRect(line, false));
    return control;
}

QWidget *BuildTwoOfFive(const QString &line, QWidget *panel, const layout::TwoOfFiveRecord &record)
{
    auto *control = new layout::TwoOfFiveControl(panel);
    control->record = record;
    control->setKind(layout::KindInterleaved2of5);
    control->SetMaxSiffror(record.digits);
    control->SetThickBar(MmToScreenPixels(ControlValue("tic", line)));
    control->SetThinBar(MmToScreenPixels(ControlValue("tin", line)));
    control->SetCheck(record.check);
    // Only an ang of exactly "0" is horizontal; every other value, an empty one included, draws
    // vertically.
    control->SetOrientation(ControlValue("ang", line) == QLatin1String("0") ? layout::BarCodeOrientation::bcHorizontal
                                                                      : layout::BarCodeOrientation::bcVertical);
    control->SetText(record.dat, layout::TextOrigin::Stored);
    MarkBuilt(control, panel, line, kTagTwoOfFive);
    SetControlGeometry(control, BuildRect(line, true));
    return control;
}

QWidget *BuildBarcode(const QString &line, QWidget *panel, const layout::BarcodeRecord &record)
{
    auto *image = new ScreenImageControl(panel);
    image->record = record;
    image->setKind(layout::KindBarcode);
    image->setStretch(true);
    MarkBuilt(image, panel, line, kTagBarcode);
    // The geometry is set before drawing because the barcode bitmap takes the control's size.
    SetControlGeometry(image, BuildRect(line, true));
    DrawScreenBarcode(*image);
    return image;
}

// The card size of a header, and the header as the panel's hint.
void RecordHeader(const QString &line, QWidget *panel)
{
    // The card size is recorded even when no panel is given.
    CardDisplayState &display = CardDisplay();
    display.ViewCardWidth = MmToScreenPixels(ControlValue("wid", line));
    display.ViewCardHeight = MmToScreenPixels(ControlValue("hei", line));
    if (panel)
        SetControlHint(panel, line);
}

} // namespace

QString ControlHint(const QWidget *control)
{
    // A null control gives an empty hint and, below, tag 0.
    return control ? control->property(kHintProperty).toString() : QString();
}

void SetControlHint(QWidget *control, const QString &line)
{
    if (control)
        control->setProperty(kHintProperty, line);
}

int ControlTag(const QWidget *control)
{
    return control ? control->property(kTagProperty).toInt() : 0;
}

void SetControlTag(QWidget *control, int tag)
{
    if (control)
        control->setProperty(kTagProperty, tag);
}

QList<QWidget *> PanelControls(const QWidget *panel)
{
    // Only direct children carrying the built flag are returned, in child order; a null panel
    // gives an empty list.
    QList<QWidget *> controls;
    if (!panel)
        return controls;
    for (QObject *child : panel->children())
        if (auto *widget = qobject_cast<QWidget *>(child); widget && widget->property(kBuiltProperty).toBool())
            controls.append(widget);
    return controls;
}

void SetControlGeometry(QWidget *control, const QRect &rect)
{
    control->setGeometry(rect);
    // Hidden widgets get their move and resize events only when shown.
    if (auto *text = dynamic_cast<layout::TextControl *>(control))
        text->label().setGeometry(rect);
    else if (auto *shape = dynamic_cast<layout::ShapeControl *>(control))
        shape->shape().setGeometry(rect);
}

ScreenImageControl::ScreenImageControl(QWidget *parent)
    : layout::ImageControl(parent)
{}

QString ScreenImageControl::hint() const
{
    return ControlHint(this);
}

std::optional<TextTag> TextControlTag(const QString &typ, const QString &caption)
{
    // For dtx, löpnummer gives the serial tag and fält needs a number that becomes the tag itself,
    // e.g. "fält3" gives 3; anything else is a generic data text, and none keeps its caption.
    if (typ.compare(QLatin1String("dtx"), Qt::CaseInsensitive) == 0) {
        if (StartsWithNoCase(caption, QStringLiteral("löpnummer")))
            return TextTag{kTagSerialNumber, false};
        if (StartsWithNoCase(caption, QStringLiteral("fält"))) {
            const std::optional<int> n = NumberAfter(caption, 4);
            if (!n)
                return std::nullopt;
            return TextTag{*n, false};
        }
        return TextTag{kTagDataText, false};
    }
    // Other types try the prefixes in order: "databak2" gives kTagBackField + 2, while "baksida"
    // without a number becomes a fixed text that keeps its caption.
    if (StartsWithNoCase(caption, QStringLiteral("magkortfält")))
        return TextTag{kTagSerialNumber, false};
    const struct
    {
        const char *prefix;
        int base;
    } numbered[] = {{"datafält", 0}, {"databak", kTagBackField}, {"baksida", kTagBackField}};
    for (const auto &rule : numbered) {
        const QString prefix = QString::fromUtf8(rule.prefix);
        if (!StartsWithNoCase(caption, prefix))
            continue;
        if (const std::optional<int> n = NumberAfter(caption, prefix.size()))
            return TextTag{rule.base + *n, false};
        return TextTag{kTagFixedText, true};
    }
    return TextTag{kTagFixedText, true};
}

int ScreenSymbology(const QString &btp, bool specialValue)
{
    // barcodefile is recognised only for special values.
    if (specialValue && btp.compare(QLatin1String("barcodefile"), Qt::CaseInsensitive) == 0)
        return kScreenBarcodeFile;
    // The print engine's names, with the screen's own numbers for the two matrix codes.
    const int symbology = BarcodeSymbologyOf(btp);
    if (symbology == kSymbologyQr)
        return kScreenQrCode;
    if (symbology == kSymbologyDataMatrix)
        return kScreenDataMatrix;
    return symbology;
}

QString ResolveScreenImagePath(const QString &path)
{
    // A path starting with two backslashes is kept; one starting with a single backslash or ".."
    // is joined to the program folder, which is stored with a trailing backslash.
    if (path.startsWith(QLatin1String("\\\\")))
        return path;
    QString folder = NativeToStored(layout::GetProgramFolder());
    if (!folder.endsWith('\\'))
        folder += '\\';
    if (path.startsWith('\\'))
        return folder + path.mid(1);
    if (path.startsWith(QLatin1String("..")))
        return folder + path.mid(2);
    return path;
}

QString ScreenImageFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    // An existing path is used as given; otherwise it is resolved and then looked up ignoring
    // case.
    if (QFileInfo(path).isFile())
        return path;
    return FindPathIgnoringCase(StoredToNative(ResolveScreenImagePath(path)));
}

QString ScreenLineProblem(const QString &line)
{
    // Empty when the line's type builds no control or its record passes; otherwise the key at
    // fault.
    if (!BuildsControl(layout::RecordType(line)))
        return {};
    QString problem;
    CheckedRecord(line, &problem);
    return problem;
}

QWidget *BuildLayoutControls(const QString &line, QWidget *panel)
{
    const QString typ = layout::RecordType(line).toLower();
    // The header is handled even when the panel is null.
    if (typ == QLatin1String("csz")) {
        RecordHeader(line, panel);
        return nullptr;
    }
    if (!panel || !BuildsControl(typ))
        return nullptr;
    const std::optional<layout::ObjectRecord> record = CheckedRecord(line, nullptr);
    if (!record)
        return nullptr;
    QWidget *control = nullptr;
    if (const auto *text = std::get_if<layout::TextRecord>(&*record))
        control = BuildText(line, panel, *text);
    else if (const auto *image = std::get_if<layout::ImageRecord>(&*record))
        control = typ == QLatin1String("fim") ? BuildFixedImage(line, panel, *image)
                                              : BuildPicture(line, panel, *image);
    else if (const auto *shape = std::get_if<layout::ShapeRecord>(&*record))
        control = BuildShape(line, panel, *shape);
    else if (const auto *bars = std::get_if<layout::TwoOfFiveRecord>(&*record))
        control = BuildTwoOfFive(line, panel, *bars);
    else if (const auto *barcode = std::get_if<layout::BarcodeRecord>(&*record))
        control = BuildBarcode(line, panel, *barcode);
    // Built controls are shown at once.
    if (control)
        control->show();
    return control;
}

bool LoadImageOrMetafileIntoImage(layout::ImageHolder &image, const QString &file)
{
    // An empty file name loads nothing and reports false.
    if (file.isEmpty())
        return false;
    if (IsControlMetafileName(file))
        return layout::LoadMetafileIntoImage(image, file, false);
    return layout::LoadImageFileIntoImage(image, file);
}

void ReloadRotatedMetafile(ScreenImageControl &image)
{
    const QString line = ControlHint(&image);
    const int angle = IntOr(ControlValue("ang", line), 0);
    // The metafile is loaded with turned set for 90 and 270 and then rotated by the angle.
    const bool turned = angle == 90 || angle == 270;
    const QString dat = ControlValue("dat", line);
    if (layout::GetEmbeddedFile(dat)) {
        // Embedded data is read through a read-only buffer over a local copy of the store's
        // stream.
        QByteArray bytes = layout::EmbeddedFiles().stream();
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        layout::LoadMetafileStreamIntoImage(image, stream, turned);
    } else {
        layout::LoadMetafileIntoImage(image, ScreenImageFile(dat), turned);
    }
    if (angle != 0)
        layout::RotateImagePicture(angle, image);
}

void DrawScreenBarcode(ScreenImageControl &image)
{
    const QString line = ControlHint(&image);
    const int symbology = ScreenSymbology(ControlValue("btp", line));
    // The line's tdt sample text is drawn, and for QR codes FF marks become CrLf.
    QString sample = ControlValue("tdt", line);
    if (symbology == kScreenQrCode)
        sample.replace(kMarkFF, QStringLiteral("\r\n"));
    DrawBarcodePicture(image, sample, symbology, IntOr(ControlValue("ang", line), 0), ControlValue("lbk", line));
}

void DrawBarcodePicture(layout::ImageControl &image, const QString &text, int symbology, int angle,
                        const QString &lbk)
{
    const QSize size = image.size();
    // A control with no area gets an empty picture instead of a bitmap.
    if (size.isEmpty()) {
        image.setPicture(layout::Graphic());
        return;
    }
    QImage bitmap = layout::NewBitmap(size.width(), size.height());
    // Data Matrix skips blank text and QR skips empty text, both leaving the bitmap blank.
    if (symbology == kScreenDataMatrix) {
        QPainter painter(&bitmap);
        if (!text.trimmed().isEmpty())
            layout::DrawDataMatrix(text, painter, 0, 0, 0, 0, size.width(), size.height());
    } else if (symbology == kScreenQrCode) {
        // Without lbk the properties are just "QrCode"; with it they form a tab-separated line
        // holding Type and lbk.
        const QString props =
            lbk.isEmpty() ? QStringLiteral("QrCode") : QStringLiteral("Type=QrCode\tlbk=") + lbk + QChar('\t');
        QPainter painter(&bitmap);
        if (!text.isEmpty())
            layout::DrawBarcodeElement(text, props, painter, bitmap.rect());
    } else {
        layout::PaintBarcodeOnBitmap(LinearBarcodeText(text), symbology, angle, bitmap);
    }
    layout::Graphic picture = layout::Graphic::FromBitmap(bitmap);
    // White is made transparent, so only the bars cover what lies beneath the control.
    picture.setTransparent(true, qRgb(255, 255, 255));
    image.setPicture(picture);
    image.setTransparent(true);
}

} // namespace vantix::printing

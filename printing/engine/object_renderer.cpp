/*
 * Draws one layout record at a time onto the QPainter held in DrawContext. DrawLayoutObject builds
 * the side's geometry, widens the context's page extents and dispatches by record type to text,
 * barcode, shape, fixed image, photo or card placeholder drawing; a csz record instead draws the
 * magnetic track text. Pictures come from the embedded stream, a file, a field value or the
 * context's photo or signature. They are turned by the record's angle plus the card rotation and
 * fitted into the object box. A barcode that cannot encode its value leaves a message in
 * context.failure and makes the draw return false.
 */
#include "printing/engine/object_renderer.h"

#include "foundation/system/app_folders.h"
#include "foundation/numbers/check_digits.h"
#include "foundation/numbers/conversion.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/rounding.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"
#include "foundation/graphics/win_color.h"
#include "layout/barcodes/barcode_pack.h"
#include "layout/barcodes/barcode_painter.h"
#include "layout/barcodes/datamatrix.h"
#include "layout/fields/field_table.h"
#include "layout/images/image_effects.h"
#include "layout/images/image_load.h"
#include "layout/images/image_rotate.h"
#include "layout/records/layout_record.h"
#include "layout/metafiles/metafile_image.h"
#include "layout/elements/opacity.h"
#include "layout/files/packed_layout_file.h"
#include "layout/images/picture_limits.h"
#include "layout/barcodes/plessey.h"
#include "printing/engine/text_renderer.h"
#include "printing/engine/text_values.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

namespace vantix::printing {
namespace {

using layout::GetLayoutValue;
using layout::Graphic;

int RoundRenderer(double v)
{
    return int(RoundHalfEven(v));
}

QString RendererValue(const char *key, const QString &record)
{
    return GetLayoutValue(QString::fromLatin1(key), record);
}

// True when the key opens the record or follows a TAB, so a key with an empty value still counts,
// which testing the value alone would miss.
bool HasKey(const char *key, const QString &record)
{
    const QString k = QString::fromLatin1(key);
    return record.startsWith(k) || record.contains(QChar('\t') + k);
}

std::optional<int> IntOf(const QString &text)
{
    // A failed conversion gives nullopt, so each caller chooses its own default with value_or.
    const Converted<std::int32_t> v = ToInt32(text);
    if (!v.ok)
        return std::nullopt;
    return v.value;
}

void DrawShape(DrawContext &context, const QString &record, const QRect &box)
{
    QPainter &painter = *context.painter;
    painter.save();
    // -1 stands for no colour: no brush for bcl, no pen for pcl.
    const int bcl = IntOf(RendererValue("bcl", record)).value_or(-1);
    const int pcl = IntOf(RendererValue("pcl", record)).value_or(-1);
    const QString pszText = RendererValue("psz", record);
    // Without psz the pen is a quarter millimetre. Its width is that times pixels per mm, so 0.25
    // at 11.8 gives 3.
    const double psz = pszText.isEmpty() ? 0.25 : layout::ParseLayoutNumber(pszText).value;
    const int kind = IntOf(RendererValue("knd", record)).value_or(0);

    QBrush brush = bcl == -1 ? QBrush(Qt::NoBrush) : QBrush(ColorFromWin(bcl));
    QPen pen(Qt::NoPen);
    if (pcl != -1) {
        pen = QPen(ColorFromWin(pcl));
        pen.setWidth(RoundRenderer(psz * context.pixelsPerMmX));
        pen.setJoinStyle(Qt::MiterJoin);
        // A pen size of 0 keeps the pen but colours it like the fill, or white when there is no
        // fill.
        if (psz == 0)
            pen.setColor(bcl == -1 ? QColor(Qt::white) : ColorFromWin(bcl));
    }
    // Kinds above 1 are lines, so any fill is dropped.
    if (kind > 1)
        brush = QBrush(Qt::NoBrush);

    auto draw = [&](QPainter &p) {
        p.setBrush(brush);
        p.setPen(pen);
        const int l = box.left();
        const int t = box.top();
        const int r = box.left() + box.width();
        const int b = box.top() + box.height();
        // Kind 1 draws an ellipse; kinds 2 to 5 draw the bottom edge, the right edge and the two
        // diagonals; any other kind draws the rectangle.
        switch (kind) {
        case 1:
            p.drawEllipse(box);
            break;
        case 2:
            p.drawLine(l, b, r, b);
            break;
        case 3:
            p.drawLine(r, t, r, b);
            break;
        case 4:
            p.drawLine(l, t, r, b);
            break;
        case 5:
            p.drawLine(l, b, r, t);
            break;
        default:
            p.drawRect(box);
        }
    };
    const QString opa = RendererValue("opa", record);
    // The opacity area is widened by the pen width on each side so that a stroke over the box edge
    // is included. A present but non-numeric opa gives 100.
    if (HasKey("opa", record))
        layout::PaintWithOpacity(painter, box.adjusted(-pen.width(), -pen.width(), pen.width(), pen.width()),
                                 IntOf(opa).value_or(100), draw);
    else
        draw(painter);
    painter.restore();
}

bool IsRendererMetafileName(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    return ext == QLatin1String("wmf") || ext == QLatin1String("emf");
}

void PlaceObjectImage(DrawContext &context, layout::BasicImageHolder &image, QString fileName,
                      const QString &record, const QRect &box, int rotation)
{
    image.setGeometry(QRect(0, 0, box.width(), box.height()));
    image.setHint(record);
    // The record's angle plus the card rotation, brought back by 360 when it passes 270. For
    // example, 180 + 180 = 360 becomes 0, and 270 + 180 = 450 becomes 90.
    int angle = IntOf(RendererValue("ang", record)).value_or(0) + rotation;
    if (angle > 270)
        angle -= 360;
    const bool isFixed = layout::RecordType(record) == QLatin1String("fim");
    // Only fixed images can turn aspect keeping off, with rat 0; photos always keep it.
    const bool keepAspect = isFixed ? RendererValue("rat", record) != QLatin1String("0") : true;
    if (fileName.isEmpty())
        fileName = layout::ResolveProgramRelativePath(RendererValue("dat", record));
    // A metafile is recognised from the loaded picture or from a wmf or emf file name.
    const bool metafile = image.picture().isMetafile() || IsRendererMetafileName(fileName);
    bool converted = false;
    if (angle != 0) {
        // Before rotating, a metafile is drawn into a transparent bitmap of the box size, with
        // width and height exchanged unless the turn is 180.
        if (metafile) {
            if (angle == 180)
                layout::ImageToTransparentBitmap(box.width(), box.height(), image);
            else
                layout::ImageToTransparentBitmap(box.height(), box.width(), image);
            converted = true;
        }
        layout::RotateImagePicture(angle, image);
    } else if (metafile && layout::ControlHasImageEffects(image)) {
        layout::ImageToTransparentBitmap(box.width(), box.height(), image);
        converted = true;
    }
    // A metafile that stayed a metafile gets no pos alignment, so it is fitted at the top left.
    const bool alignable = !metafile || converted;
    const QRect target =
        FitPictureRect(image.picture().size(), box, keepAspect, alignable ? RendererValue("pos", record) : QString());
    const bool png = QFileInfo(fileName).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    // Effects are drawn only for alignable pictures that are not PNG. The picture itself is then
    // drawn into the already fitted target with aspect keeping off.
    if (!png && alignable && layout::ControlHasImageEffects(image))
        layout::DrawImageWithEffects(target.left(), target.top(), target.width(), context.background, image,
                                     target.height());
    DrawGraphicFit(target.left(), target.top(), target.width(), false, QString(), *context.painter,
                   image.picture(), target.height());
}

void DrawFixedImage(DrawContext &context, const QString &record, const QRect &box, int rotation)
{
    const QString dat = RendererValue("dat", record);
    layout::BasicImageHolder image;
    // An embedded dat is read from the packed layout's stream. Otherwise dat is tried as a path,
    // then as a program-relative stored path, and the result is matched ignoring case.
    if (layout::GetEmbeddedFile(dat)) {
        if (!LoadEmbeddedImage(image, dat))
            return;
    } else {
        QString path = dat;
        if (!QFileInfo::exists(path))
            path = StoredToNative(layout::ResolveProgramRelativePath(dat));
        path = FindPathIgnoringCase(path);
        if (!layout::LoadImageFileIntoImage(image, path)) {
            // A file that fails to load shows a message with dat and draws nothing.
            ShowInfo(TranslateText("Failed to load logo ", "Kunde inte ladda logotypen ") + dat);
            return;
        }
    }
    PlaceObjectImage(context, image, QString(), record, box, rotation);
}

QString DataImageValue(const QString &dat, bool thumbnail)
{
    // Thumbnails skip special-value expansion and go straight to the field lookup.
    if (!thumbnail && IsSpecialValue(dat))
        return ExpandSpecialValue(dat);
    // Text from the data marker on is dropped before the lookup. A length suffix then cuts a
    // longer value, or pads an integer with leading zeros, so length 5 turns 42 into 00042.
    const int length = layout::GetFieldLengthSuffix(dat);
    const qsizetype marker = dat.indexOf(layout::kDataMarker);
    const QString reference = marker < 0 ? dat : dat.left(marker);
    QString value = layout::GetExpandedFieldValue(reference);
    if (length >= 0) {
        if (value.size() > length)
            value = value.left(length);
        else if (IsInteger(value))
            value = value.rightJustified(length, QChar('0'));
    }
    return value;
}

void DrawPhoto(DrawContext &context, const QString &record, const QRect &box, int rotation)
{
    const QString kind = RendererValue("knd", record);
    layout::BasicImageHolder image;
    // This kind draws nothing at all.
    if (kind == QLatin1String("11"))
        return;
    if (kind == QLatin1String("DB")) {
        QCoreApplication::processEvents();
        const QString value = DataImageValue(RendererValue("dat", record), context.outputKind == OutputThumbnail);
        if (value == QLatin1String("stream") || value == QLatin1String("stream2"))
            return; // an empty picture
        QString path = value;
        // A value that names no findable image file, or one that fails to load, draws nothing
        // without a message.
        if (!layout::FindImageFile(path))
            return;
        if (!layout::LoadImageFileKeepMetafile(image, path))
            return;
        PlaceObjectImage(context, image, path, record, box, rotation);
        return;
    }
    // Kind 41 takes the context's signature and any other kind takes its photo; a missing or null
    // image draws nothing.
    const QImage *source = kind == QLatin1String("41") ? context.signature : context.photo;
    if (!source || source->isNull())
        return;
    image.setPicture(Graphic::FromBitmap(*source));
    PlaceObjectImage(context, image, QString(), record, box, rotation);
}

bool DrawBarcode(DrawContext &context, int index, const QString &record, const QRect &box, int rotation)
{
    const int symbology = BarcodeSymbologyOf(RendererValue("btp", record));
    const int angle = IntOf(RendererValue("ang", record)).value_or(0) + rotation;
    QString value = BarcodeValue(record, symbology, context.outputKind == OutputThumbnail);
    QPainter &painter = *context.painter;
    bool drawn = true;
    auto draw = [&](QPainter &p) {
        if (symbology == kSymbologyDataMatrix) {
            // Each U+00FF character in the value becomes CR LF before a two-dimensional code is
            // encoded.
            value.replace(QChar(0xFF), QStringLiteral("\r\n"));
            int columns = 0;
            int rows = 0;
            // Columns and rows are set only when dxw parses, and a missing dxh then gives 0 rows.
            // A value of only whitespace draws nothing and leaves drawn true.
            if (const auto w = IntOf(RendererValue("dxw", record))) {
                columns = *w;
                rows = IntOf(RendererValue("dxh", record)).value_or(0);
            }
            if (!value.trimmed().isEmpty())
                drawn = layout::DrawDataMatrix(value, p, rows, columns, box.left(), box.top(), box.width(),
                                               box.height()) == 0;
        } else if (symbology == kSymbologyQr) {
            value.replace(QChar(0xFF), QStringLiteral("\r\n"));
            QString props = QStringLiteral("QrCode");
            // When lbk is present, a property string carrying its value replaces the plain type
            // name.
            if (HasKey("lbk", record))
                props = QStringLiteral("Type=QrCode\tlbk=") + RendererValue("lbk", record) + QChar('\t');
            if (!value.isEmpty())
                drawn = layout::DrawBarcodeElement(value, props, p, box);
        } else {
            // Linear codes get upper-case text with three letters mapped to A or O, and they turn
            // by the combined angle.
            drawn = layout::PaintBarcode(LinearBarcodeText(value), symbology, box.top(), p, angle,
                                         box.height(), box.width(), box.left());
        }
    };
    const QString opa = RendererValue("opa", record);
    // Opacity is applied only when opa is present and not exactly "100".
    if (HasKey("opa", record) && opa != QLatin1String("100"))
        layout::PaintWithOpacity(painter, box, IntOf(opa).value_or(100), draw);
    else
        draw(painter);
    // An empty value never reports a failure. Otherwise the message carries the object index, btp
    // and the value, and false tells the caller the object failed.
    if (!drawn && !value.isEmpty()) {
        context.failure = TranslateText("The barcode of object %1 (%2) cannot encode the value \"%3\".",
                                        "Streckkoden i objekt %1 (%2) kan inte koda värdet \"%3\".")
                              .arg(index)
                              .arg(RendererValue("btp", record), value);
        return false;
    }
    return true;
}

void DrawPlaceholder(DrawContext &context, const QString &record, const QRect &box)
{
    QPainter &painter = *context.painter;
    painter.save();
    painter.setPen(QPen(Qt::black));
    painter.setBrush(QBrush(ColorFromWin(12632256), Qt::BDiagPattern));
    painter.drawRect(box);
    const bool back = RendererValue("bak", record) == QLatin1String("1");
    const QString text = back ? QStringLiteral("B 1") : QStringLiteral("F 1");
    QFont font(QStringLiteral("Arial"));
    // A non-positive layout scale counts as 100 percent. The font is 36 points scaled by that
    // percent and by the device's font resolution, so 100 percent at 300 gives 150 pixels.
    const double scale = layout::LayoutScalePercent() > 0 ? layout::LayoutScalePercent() : 100.0;
    font.setPixelSize(qMax(1, RoundRenderer(36 * scale / 100.0 * context.fontResolution / 72.0)));
    painter.setFont(font);
    const QFontMetrics fm(font, painter.device());
    // The label sits in the box's lower-right corner, one text height above the bottom.
    const int x = box.left() + box.width() - fm.horizontalAdvance(text);
    const int y = box.top() + box.height() - fm.height();
    // drawText takes the baseline, hence the added ascent.
    painter.drawText(QPoint(x, y + fm.ascent()), text);
    painter.restore();
}

void DrawTexts(DrawContext &context, const SideGeometry &side, const QRect &box, int index,
               const QStringList &lines)
{
    const QString &record = lines[index];
    // Hidden objects draw nothing. Each non-empty line of the text object is drawn with its
    // position i, and empty lines are skipped.
    if (!IsObjectShown(record))
        return;
    const QStringList values = TextObjectLines(record, context.outputKind == OutputThumbnail);
    for (int i = 0; i < values.size(); ++i)
        if (!values[i].isEmpty())
            DrawTextObject(context, side, box, index, lines, i, values[i]);
}

} // namespace

int BarcodeSymbologyOf(const QString &btp)
{
    // Names compare in lower case, and any unknown or empty btp falls back to Code 39.
    const QString name = btp.toLower();
    if (name == QLatin1String("ean128"))
        return layout::kPainterEan128;
    if (name == QLatin1String("code128"))
        return layout::kPainterCode128;
    if (name == QLatin1String("interleaved2of5"))
        return layout::kPainterInterleaved2of5;
    if (name == QLatin1String("qrcode"))
        return kSymbologyQr;
    if (name == QLatin1String("plessey"))
        return layout::kPainterPlessey;
    if (name == QLatin1String("datamatrix"))
        return kSymbologyDataMatrix;
    return layout::kPainterCode39;
}

QString BarcodeValue(const QString &record, int symbology, bool thumbnail)
{
    const QString dat = RendererValue("dat", record);
    QString value;
    // Thumbnails show tdt, and a special value is expanded. Otherwise the reference before the
    // data marker is looked up, and a lookup that returns the reference itself counts as not found
    // and gives an empty value.
    if (thumbnail) {
        value = RendererValue("tdt", record);
    } else if (IsSpecialValue(dat)) {
        value = ExpandSpecialValue(dat);
    } else {
        const qsizetype marker = dat.indexOf(layout::kDataMarker);
        const QString reference = marker < 0 ? dat : dat.left(marker);
        value = layout::LookupFieldValueOrName(reference, layout::FieldTableLines());
        if (value == reference)
            value.clear();
    }
    if (symbology == layout::kPainterInterleaved2of5)
        value = layout::KeepDigits(value);
    if (!value.isEmpty()) {
        const QString chk = RendererValue("chk", record);
        // chk 1 appends a Plessey check, computed from the first 255 characters, for Plessey, or a
        // Luhn digit for other codes. Any other non-zero integer is a weighting for a mod 10
        // digit. 0 or text adds nothing.
        if (symbology == layout::kPainterPlessey && chk == QLatin1String("1")) {
            QString check;
            layout::GetPlesseyCheck(value.left(255), check);
            value += check;
        } else if (chk == QLatin1String("1")) {
            value += LuhnCheckDigit(value);
        } else if (const auto weighting = IntOf(chk); weighting && *weighting != 0) {
            value += Mod10CheckDigit(value, *weighting);
        }
        // A positive length suffix pads with leading zeros but never cuts the value, unlike
        // DataImageValue.
        const int length = layout::GetFieldLengthSuffix(dat);
        if (length > 0)
            value = value.rightJustified(length, QChar('0'));
    }
    return value;
}

QString LinearBarcodeText(const QString &value)
{
    QString text = value.toUpper();
    text.replace(QChar(0xC5), QChar('A'));
    text.replace(QChar(0xC4), QChar('A'));
    text.replace(QChar(0xD6), QChar('O'));
    return text;
}

bool DrawGraphicFit(int x, int y, int boxWidth, bool keepAspect, const QString &position, QPainter &painter,
                    const layout::Graphic &graphic, int boxHeight)
{
    // An empty graphic draws nothing and returns false.
    if (graphic.isEmpty())
        return false;
    const QRect target =
        FitPictureRect(graphic.size(), QRect(x, y, boxWidth, boxHeight), keepAspect, position);
    return graphic.draw(painter, QRectF(target));
}

void LoadEmbeddedImageToControl(layout::ImageHolder &image, const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // Metafiles are read from the embedded stream through a read-only buffer and loaded turned
    // when the hint's ang is 90 or 270. Every other kind goes to LoadEmbeddedImage.
    if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) {
        QByteArray bytes = layout::EmbeddedFiles().stream();
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        const int angle = GetLayoutValue(QStringLiteral("ang"), image.hint()).toInt();
        layout::LoadMetafileStreamIntoImage(image, stream, angle == 90 || angle == 270);
        return;
    }
    LoadEmbeddedImage(image, fileName);
}

bool LoadEmbeddedImage(layout::ImageHolder &image, const QString &fileName)
{
    const QByteArray &bytes = layout::EmbeddedFiles().stream();
    const QString failed = TranslateText("Failed to open ", "Kunde inte öppna ") + fileName;
    // An empty stream shows an error box. A JPEG that fails to decode returns false without a
    // message, while bad BMP, PNG or metafile data shows one.
    if (bytes.isEmpty()) {
        ShowMessageBox(failed, MbIconError, MbOk);
        return false;
    }
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        const QImage decoded = layout::DecodePicture(bytes, "JPEG");
        if (decoded.isNull())
            return false;
        image.setPicture(Graphic::FromBitmap(decoded));
        return true;
    }
    if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) {
        const std::optional<layout::Metafile> metafile = layout::Metafile::FromBytes(bytes);
        if (!metafile) {
            ShowMessageBox(failed, MbIconError, MbOk);
            return false;
        }
        image.setPicture(Graphic::FromMetafile(*metafile));
        return true;
    }
    if (ext == QLatin1String("bmp") || ext == QLatin1String("png")) {
        const QImage decoded = layout::DecodePicture(bytes, ext == QLatin1String("bmp") ? "BMP" : "PNG");
        if (decoded.isNull()) {
            ShowMessageBox(failed, MbIconError, MbOk);
            return false;
        }
        image.setPicture(ext == QLatin1String("bmp") ? Graphic::FromBitmap(decoded)
                                                     : Graphic::FromPng(decoded));
        return true;
    }
    return false; // GIF and other kinds: nothing, no message
}

void DrawMagneticTrackText(DrawContext &context, const QString &header, double offsetXMm, double offsetYMm)
{
    QPainter &painter = *context.painter;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(qMax(1, RoundRenderer(12 * context.fontResolution / 72.0)));
    painter.setFont(font);
    // A file MagPrintRed.txt in the application folder turns the track text red instead of white.
    const bool red = QFileInfo::exists(GetAppFolder() + QStringLiteral("MagPrintRed.txt"));
    painter.setPen(red ? QColor(255, 0, 0) : QColor(255, 255, 255));
    const QFontMetrics fm(font, painter.device());
    for (int n = 1; n <= 3; ++n) {
        const QString track = RendererValue(QStringLiteral("mt%1").arg(n).toLatin1().constData(), header);
        if (track.isEmpty())
            continue;
        context.magneticTextDrawn = true;
        const QString value = IsSpecialValue(track) ? ExpandSpecialValue(track) : track;
        QString text = context.prefixList.value(n - 1) + value;
        const QString stop = context.prefixList.value(3);
        if (!stop.isEmpty())
            text += stop;
        const int x = RoundRenderer((offsetXMm + 1) * context.pixelsPerMmX);
        const int y = RoundRenderer((offsetYMm + (n - 1) * 4) * context.pixelsPerMmY);
        painter.drawText(QPoint(x, y + fm.ascent()), text);
    }
    painter.restore();
}

bool DrawLayoutObject(DrawContext &context, int index, const QStringList &lines, int rotation,
                      double cardHeightMm, double cardWidthMm, double offsetXMm, double offsetYMm)
{
    QCoreApplication::processEvents();
    const QString &record = lines[index];
    SideGeometry side{context.pixelsPerMmX,
                      context.pixelsPerMmY,
                      rotation,
                      cardHeightMm,
                      cardWidthMm,
                      offsetXMm,
                      offsetYMm};
    const QSize extents = CardExtents(side);
    // The page extents grow to the largest card extents drawn so far, after rotation.
    context.pageExtentY = qMax(context.pageExtentY, extents.height());
    context.pageExtentX = qMax(context.pageExtentX, extents.width());

    const QString type = layout::RecordType(record);
    // A csz record only draws the magnetic track text, once per context, and always succeeds.
    if (type == QLatin1String("csz")) {
        if (!context.magneticTextDrawn && !context.prefixList.isEmpty())
            DrawMagneticTrackText(context, record, offsetXMm, offsetYMm);
        return true;
    }
    // prn 0 hides the object when IsPrinterOutput holds for the output kind, but it is still drawn
    // in other outputs.
    if (RendererValue("prn", record) == QLatin1String("0") && IsPrinterOutput(context.outputKind))
        return true;
    const QRect box = ObjectBox(side, record);
    // Only the barcode branch can return false. Unknown types, and crd outside preview or
    // thumbnail output, draw nothing and return true.
    if (type == QLatin1String("ftx") || type == QLatin1String("dtx"))
        DrawTexts(context, side, box, index, lines);
    else if (type == QLatin1String("bam"))
        return DrawBarcode(context, index, record, box, rotation);
    else if (type == QLatin1String("shp"))
        DrawShape(context, record, box);
    else if (type == QLatin1String("fim"))
        DrawFixedImage(context, record, box, rotation);
    else if (type == QLatin1String("pho"))
        DrawPhoto(context, record, box, rotation);
    else if (type == QLatin1String("crd") &&
             (context.outputKind == OutputPreview || context.outputKind == OutputThumbnail))
        DrawPlaceholder(context, record, box);
    return true;
}

} // namespace vantix::printing

/*
 * Builds barcode preview images and data-field box drawings for layout records. DrawBarcodeObject
 * reads btp, ang, tdt, chk and dat, forms the text with BarcodePreviewText, and renders through
 * DrawDataMatrix, through DrawBarcodeElement for QR codes, or through PaintBarcode for the other
 * codes. The result has white keyed to transparent. ComputeDataFieldBox derives caption and box
 * placement from input-box and caption heights, such as those SampleInputBoxHeight and
 * SampleCaptionHeight measure; PaintDataFieldBox then paints a sunken input box from that
 * geometry.
 */
#include "layout/barcodes/barcode_preview.h"

#include "foundation/numbers/check_digits.h"
#include "foundation/numbers/conversion.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"
#include "layout/barcodes/barcode_pack.h"
#include "layout/barcodes/barcode_painter.h"
#include "layout/barcodes/datamatrix.h"
#include "layout/records/layout_record.h"

#include <QLabel>
#include <QLineEdit>

namespace vantix::layout {
QString PreviewRecordValue(const QString &key, const QString &record)
{
    return GetLayoutValueRaw(key, record);
}

int BarcodeTypeCode(const QString &btp)
{
    static const std::pair<const char *, int> kCodes[] = {
        {"interleaved2of5", kPainterInterleaved2of5},
        {"ean128", kPainterEan128},
        {"code128", kPainterCode128},
        {"Plessey", kPainterPlessey},
        {"DataMatrix", kPreviewDataMatrix},
        {"barcodefile", kPreviewBarcodeFile},
        {"QrCode", kPreviewQrCode},
    };
    for (const auto &[name, code] : kCodes)
        if (SameTextCI(btp, QString::fromLatin1(name)))
            return code;
    // An unknown or empty btp falls back to Code 39; matching ignores case.
    return kPainterCode39;
}

QString BarcodePreviewText(const QString &record)
{
    QString text = PreviewRecordValue(QStringLiteral("tdt"), record);
    const QString chk = PreviewRecordValue(QStringLiteral("chk"), record);
    // chk "1" uses weighting 1; any other integer is passed as the weighting, while 0 or a
    // non-integer adds no digit.
    if (chk == QLatin1String("1")) {
        text += Mod10CheckDigit(text, 1);
    } else if (IsInteger(chk)) {
        const int weighting = vantix::ToInt32(chk).valueOr(0);
        if (weighting != 0)
            text += Mod10CheckDigit(text, weighting);
    }
    // Shorter text is left-padded with zeros after the check digit is added: "42" with a length of
    // 5 becomes "00042". A negative length skips padding.
    const int length = GetBracedFieldLength(PreviewRecordValue(QStringLiteral("dat"), record));
    if (length >= 0 && text.size() < length)
        text = QString(length - text.size(), QLatin1Char('0')) + text;
    return text;
}

QImage DrawBarcodeObject(const QString &record, QSize size, bool *drawn)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const int code = BarcodeTypeCode(PreviewRecordValue(QStringLiteral("btp"), record));
    const int angle = vantix::ToInt32(PreviewRecordValue(QStringLiteral("ang"), record)).valueOr(0);
    const QString text = BarcodePreviewText(record);
    bool ok = false;
    // A null image, e.g. of zero size, is not painted and drawn reports false.
    if (!picture.isNull()) {
        QPainter painter(&picture);
        if (code == kPreviewDataMatrix) {
            // Columns from dxw, rows from dxh, as the print engine reads them.
            const QString dxw = PreviewRecordValue(QStringLiteral("dxw"), record);
            // Both stay 0 when dxw is not an integer, and dxh is then not read.
            int columns = 0, rows = 0;
            if (IsInteger(dxw)) {
                columns = vantix::ToInt32(dxw).valueOr(0);
                rows = vantix::ToInt32(PreviewRecordValue(QStringLiteral("dxh"), record)).valueOr(0);
            }
            // DrawDataMatrix signals success with 0.
            ok = DrawDataMatrix(text, painter, rows, columns, 0, 0, size.width(), size.height()) == 0;
        } else if (code == kPreviewQrCode) {
            // QR goes through the barcode-pack path with a property string built here, so only lbk
            // is carried over and the angle is not applied.
            QString props = QStringLiteral("Type=QRCode\t");
            const QString lbk = PreviewRecordValue(QStringLiteral("lbk"), record);
            if (!lbk.isEmpty())
                props += QStringLiteral("lbk=") + lbk + QLatin1Char('\t');
            ok = DrawBarcodeElement(text, props, painter, QRect(QPoint(0, 0), size));
        } else {
            // PaintBarcode returns true for empty text without drawing, so empty text is counted
            // as not drawn.
            ok = PaintBarcode(text, code, 0, painter, angle, size.height(), size.width(), 0) &&
                 !text.isEmpty();
        }
    }
    if (drawn)
        *drawn = ok;
    // Keying runs even when nothing was drawn, so a blank picture comes out fully transparent.
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
    }
    return keyed;
}

bool BarcodePictureOutdated(QSize pictureSize, QSize controlSize)
{
    // Any change of width or height means the picture must be redrawn at the new size.
    return pictureSize != controlSize;
}

int SampleInputBoxHeight(const QFont &font)
{
    // A throwaway line edit gives the height Qt assigns to an input box in this font.
    QLineEdit sample;
    sample.setFont(font);
    return sample.sizeHint().height();
}

int SampleCaptionHeight(const QFont &font)
{
    QLabel sample(QStringLiteral("Ag"));
    sample.setFont(font);
    return sample.sizeHint().height();
}

DataFieldBoxGeometry ComputeDataFieldBox(const QString &record, QSize controlSize, int inputBoxHeight,
                                         int captionHeight)
{
    DataFieldBoxGeometry geometry;
    geometry.controlSize = controlSize;
    // With lon "1" a caption sits above the box, which then starts captionHeight + 2 pixels down.
    geometry.showCaption = PreviewRecordValue(QStringLiteral("lon"), record) == QLatin1String("1");
    const bool multiLine = PreviewRecordValue(QStringLiteral("mul"), record) == QLatin1String("1");
    if (geometry.showCaption) {
        geometry.boxTop = captionHeight + 2;
        geometry.caption = PreviewRecordValue(QStringLiteral("lfx"), record);
        // Without lfx the caption falls back to dat with its data markers stripped.
        if (geometry.caption.isEmpty())
            geometry.caption = StripDataMarkers(PreviewRecordValue(QStringLiteral("dat"), record));
    }
    // Single-line fields get a fixed height, input box plus caption area, e.g. 21 + 17 = 38;
    // multi-line fields keep the control's height.
    if (!multiLine)
        geometry.controlSize.setHeight(inputBoxHeight + geometry.boxTop);
    return geometry;
}

void PaintDataFieldBox(QPainter &painter, const QString &record, const DataFieldBoxGeometry &geometry,
                       const QFont &font, const QBrush &controlBrush, const QColor &panelColour)
{
    const int w = geometry.controlSize.width();
    const int h = geometry.controlSize.height();
    const int y = geometry.boxTop;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font);
    if (geometry.showCaption) {
        // The panel colour fills the whole control; the box fill below then covers the part from
        // boxTop down.
        painter.fillRect(QRect(0, 0, w, h), panelColour);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, w, y), Qt::AlignLeft | Qt::AlignTop, geometry.caption);
    }
    painter.fillRect(QRect(0, y, w, h - y), controlBrush);
    painter.setPen(Qt::black);
    // Text is inset 3 pixels, with the rectangle clamped at 0 for very small controls.
    painter.drawText(QRect(3, y + 3, std::max(0, w - 6), std::max(0, h - y - 3)),
                     Qt::AlignLeft | Qt::AlignTop, PreviewRecordValue(QStringLiteral("dat"), record));
    // Sunken frame.
    auto line = [&](QColor colour, int x1, int y1, int x2, int y2) {
        painter.setPen(QPen(colour, 1));
        painter.drawLine(x1, y1, x2, y2);
    };
    // Grey then black on the top and left, light grey then white on the bottom and right, outer
    // line before inner.
    line(QColor(127, 127, 127), 0, y, w - 1, y);
    line(QColor(127, 127, 127), 0, y, 0, h - 1);
    line(Qt::black, 1, y + 1, w - 2, y + 1);
    line(Qt::black, 1, y + 1, 1, h - 2);
    line(QColor(223, 223, 223), 1, h - 2, w - 2, h - 2);
    line(QColor(223, 223, 223), w - 2, y + 1, w - 2, h - 2);
    line(Qt::white, 0, h - 1, w - 1, h - 1);
    line(Qt::white, w - 1, y, w - 1, h - 1);
    painter.restore();
}

} // namespace vantix::layout

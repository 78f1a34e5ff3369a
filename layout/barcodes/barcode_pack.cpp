/*
 * Maps barcode-pack type names to symbologies and renders an element's text through zint.
 * PrepareBarcodeElementText prepares the text: it converts line breaks, zero-pads EAN input, may
 * append a computed Mod 10 digit and evens out Interleaved 2 of 5 length. DrawBarcodeElement calls
 * it, fills a ZintRequest from zintChoice and the property string, then encodes. It draws the
 * symbol on a white bitmap sized to the box, turns it by a quarter-turn angle, keys white to
 * transparent and draws the result on the canvas. Both entry points convert semicolon-separated
 * properties to tab form before reading them.
 */
#include "layout/barcodes/barcode_pack.h"

#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"
#include "layout/barcodes/zint_drawing.h"

#include <QTransform>

#include <cmath>

#include <zint.h>

namespace vantix::layout {
namespace {

// Per-symbology zint settings; a default-constructed choice (symbology 0) is what zintChoice
// returns for None.
struct ZintChoice
{
    int symbology = 0;
    int inputMode = UNICODE_MODE;
    int autoCheckOption2 = 0; // option_2 that makes zint add its own check digit
    // True only for PDF417, DataMatrix and QR Code; copied into ZintRequest::matrix.
    bool matrix = false;
};

ZintChoice zintChoice(PackSymbology symbology)
{
    switch (symbology) {
    case PackSymbology::Ean8:
    case PackSymbology::Ean13:
        // EAN-8 and EAN-13 share zint's EANX, which picks the variant from the data length, so the
        // zero padding in PrepareBarcodeElementText decides what is drawn.
        return {BARCODE_EANX, UNICODE_MODE, 0, false};
    case PackSymbology::Code39Standard:
        return {BARCODE_CODE39, UNICODE_MODE, 1, false};
    case PackSymbology::Code128:
        return {BARCODE_CODE128, UNICODE_MODE, 0, false};
    case PackSymbology::Interleaved2of5:
        return {BARCODE_C25INTER, UNICODE_MODE, 1, false};
    case PackSymbology::UpcA:
        return {BARCODE_UPCA, UNICODE_MODE, 0, false};
    case PackSymbology::MsiPlessey:
        return {BARCODE_MSI_PLESSEY, UNICODE_MODE, 1, false};
    case PackSymbology::PostNet:
        return {BARCODE_POSTNET, UNICODE_MODE, 0, false};
    case PackSymbology::UccEan128:
        // GS1-128 takes application identifiers in parentheses, and zint is told not to verify the
        // GS1 data.
        return {BARCODE_GS1_128, GS1_MODE | GS1PARENS_MODE | GS1NOCHECK_MODE, 0, false};
    case PackSymbology::Pdf417:
        return {BARCODE_PDF417, UNICODE_MODE, 0, true};
    case PackSymbology::DataMatrix:
        return {BARCODE_DATAMATRIX, UNICODE_MODE, 0, true};
    case PackSymbology::QrCode:
        return {BARCODE_QRCODE, UNICODE_MODE, 0, true};
    case PackSymbology::Code93:
        return {BARCODE_CODE93, UNICODE_MODE, 0, false};
    case PackSymbology::Codabar:
        return {BARCODE_CODABAR, UNICODE_MODE, 1, false};
    case PackSymbology::None:
        break;
    }
    // None falls through to the zeroed choice; DrawBarcodeElement returns before calling this for
    // None.
    return {};
}

// Without a Type property, the whole tab-separated property text, minus a trailing tab, is taken
// as the name, so a bare "QRCode" string also resolves.
QString typeName(const QString &props)
{
    return HasProp(QStringLiteral("Type"), props) ? GetPropValue(QStringLiteral("Type"), props)
                                                  : RemoveTrailingTab(props);
}

int quarterTurn(int angle)
{
    // Brings negatives into 0..359, e.g. -90 gives 270 and 450 gives 90; any angle not a multiple
    // of 90, such as 45, becomes 0 and draws unturned.
    const int normal = ((angle % 360) + 360) % 360;
    return normal % 90 == 0 ? normal : 0;
}

} // namespace

PackSymbology SymbologyFromName(const QString &name)
{
    struct Entry
    {
        const char *name;
        PackSymbology symbology;
    };
    // Several spellings map to one symbology; comparison ignores case, and the first matching
    // entry wins.
    static constexpr Entry kNames[] = {
        {"Code 39", PackSymbology::Code39Standard},
        {"code39", PackSymbology::Code39Standard},
        {"Code 128", PackSymbology::Code128},
        {"code128", PackSymbology::Code128},
        {"DataMatrix", PackSymbology::DataMatrix},
        {"EAN-8", PackSymbology::Ean8},
        {"EAN-13", PackSymbology::Ean13},
        {"EAN-128", PackSymbology::UccEan128},
        {"ean128", PackSymbology::UccEan128},
        {"Interleaved 2 of 5", PackSymbology::Interleaved2of5},
        {"interleaved2of5", PackSymbology::Interleaved2of5},
        {"MSI Plessey", PackSymbology::MsiPlessey},
        {"plessey", PackSymbology::MsiPlessey},
        {"PDF417", PackSymbology::Pdf417},
        {"QRCode", PackSymbology::QrCode},
        {"UPC", PackSymbology::UpcA},
        {"UPC-A", PackSymbology::UpcA},
        {"Code 93", PackSymbology::Code93},
        {"Codabar", PackSymbology::Codabar},
        {"PostNet", PackSymbology::PostNet},
    };
    for (const Entry &entry : kNames)
        if (SameTextCI(name, QString::fromLatin1(entry.name)))
            return entry.symbology;
    return PackSymbology::None;
}

// Walks the digits right to left, the rightmost taking the first weight, keeping the sum mod 10.
// With "Mod 10 2:1" and "1234": 4*2=8, 3*1=3, 2*2=4, 1*1=1, sum 16 becomes 6, check (10-6)%10 = 4.
QString ComputeMod10Check(const QString &digits, const QString &checkType)
{
    if (digits.isEmpty())
        return {};
    const bool threeOne = checkType == QLatin1String("Mod 10 3:1");
    const bool twoOne = checkType == QLatin1String("Mod 10 2:1");
    const int firstWeight = threeOne ? 3 : 2;
    int weight = firstWeight;
    int sum = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const QChar ch = digits.at(i);
        // Any non-digit aborts with an empty string, so a caller that appends the result appends
        // nothing.
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return {};
        int product = (ch.unicode() - '0') * weight;
        // Only 2:1 folds products above 9, e.g. 7*2=14 becomes 5; 3:1 products up to 27 are added
        // whole.
        if (twoOne && product > 9)
            product -= 9;
        sum = (sum + product) % 10;
        weight = weight == 1 ? firstWeight : 1;
    }
    // The outer % 10 turns a zero sum into check digit 0 rather than 10.
    return QString::number((10 - sum) % 10);
}

QString ConvertLineBreaks(const QString &text, const QString &lbk)
{
    if (lbk == QLatin1String("CrLf"))
        return text;
    const QString crlf = QStringLiteral("\r\n");
    return ReplaceAll(crlf, lbk == QLatin1String("Lf") ? QStringLiteral("\n") : QStringLiteral("\r"), text);
}

QString PrepareBarcodeElementText(const QString &text, const QString &properties)
{
    // Properties may arrive semicolon-separated and are converted to tab form before any lookup.
    const QString props = SemicolonToTab(properties);
    const PackSymbology symbology = SymbologyFromName(typeName(props));
    QString data = ConvertLineBreaks(text, GetPropValue(QStringLiteral("lbk"), props));
    // Short EAN input is left-padded to the length without its check digit: "123" for EAN-13
    // becomes "000000000123". Longer input passes through unchanged.
    if (symbology == PackSymbology::Ean13 && data.size() < 12)
        data = QString(12 - data.size(), QLatin1Char('0')) + data;
    if (symbology == PackSymbology::Ean8 && data.size() < 7)
        data = QString(7 - data.size(), QLatin1Char('0')) + data;
    const QString checkType = GetPropValue(QStringLiteral("CheckType"), props);
    // A digit is computed here only when a CheckType is named; Check without a CheckType is left
    // to zint in DrawBarcodeElement. A text with a non-digit gets no digit.
    if (GetPropBool(QStringLiteral("Check"), props) && !checkType.isEmpty())
        data += ComputeMod10Check(data, checkType);
    // Runs after the check digit so the pair count includes it; "12345" becomes "012345".
    if (symbology == PackSymbology::Interleaved2of5 && data.size() % 2 == 1)
        data = QStringLiteral("0") + data;
    return data;
}

bool DrawBarcodeElement(const QString &text, const QString &properties, QPainter &canvas, QRect box)
{
    if (text.isEmpty())
        return false;
    const QString props = SemicolonToTab(properties);
    const PackSymbology symbology = SymbologyFromName(typeName(props));
    if (symbology == PackSymbology::None)
        return false;
    // An empty box at the origin, where left plus width is 0, falls back to the whole paint
    // device; with no device there is nothing to size it by.
    if (box.left() + box.width() == 0 || box.top() + box.height() == 0) {
        if (!canvas.device())
            return false;
        box = QRect(0, 0, canvas.device()->width(), canvas.device()->height());
    }
    const ZintChoice choice = zintChoice(symbology);
    ZintRequest request;
    request.symbology = choice.symbology;
    request.inputMode = choice.inputMode;
    request.matrix = choice.matrix;
    request.showText = GetPropBool(QStringLiteral("ShowText"), props);
    // Zint adds its own check digit only when Check is set without a CheckType, the opposite
    // condition from PrepareBarcodeElementText, so a digit is never added by both.
    if (GetPropBool(QStringLiteral("Check"), props) &&
        GetPropValue(QStringLiteral("CheckType"), props).isEmpty())
        request.option2 = choice.autoCheckOption2;
    // Restricts zint to square DataMatrix sizes.
    if (symbology == PackSymbology::DataMatrix)
        request.option3 = DM_SQUARE;
    // Passed the unconverted properties, since PrepareBarcodeElementText converts them itself;
    // encoded as UTF-8 for zint's Unicode input.
    request.data = PrepareBarcodeElementText(text, properties).toUtf8();
    ZintSymbol symbol;
    if (!symbol.encode(request))
        return false;

    const int angle = quarterTurn(GetPropInt(QStringLiteral("Angle"), props, 0));
    const bool across = angle == 90 || angle == 270;
    // At 90 or 270 degrees the bitmap swaps the box's width and height so it fits after turning: a
    // 200x50 box draws 50x200, then rotates back to 200x50.
    const QSize size = across ? box.size().transposed() : box.size();
    if (size.isEmpty())
        return false;
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        // Scoped so the painter is finished with the bitmap before it is rotated or converted.
        QPainter painter(&bitmap);
        // Centres the symbol across: a 120-wide fit in a 200-wide bitmap starts at floor(80/2) =
        // 40; a fit wider than the bitmap is clamped, giving offset 0.
        const double edge = std::min<double>(symbol.fittedSize(QSizeF(size)).width(), size.width());
        symbol.draw(painter, QPointF(std::floor((size.width() - edge) / 2), 0), QSizeF(size));
    }
    if (angle != 0)
        bitmap = bitmap.transformed(QTransform().rotate(angle));
    // Every pure white pixel, background or gap, becomes fully transparent so the canvas shows
    // through; near-white pixels stay opaque.
    QImage keyed = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                line[x] = 0;
    }
    // Drawn at the box's top-left at the bitmap's own size, without scaling.
    canvas.drawImage(box.topLeft(), keyed);
    return true;
}

} // namespace vantix::layout

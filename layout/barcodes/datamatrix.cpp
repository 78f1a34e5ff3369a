/*
 * Draws ECC200 DataMatrix symbols through zint. DataMatrixSymbolSize picks the smallest square
 * size for a text by counting its characters against a numeric, alphanumeric or byte capacity
 * table. DataMatrixSizeIndex turns rows and columns into zint's size index. DrawDataMatrix
 * combines both, encodes the text and paints the symbol centred in a white box.
 */
#include "layout/barcodes/datamatrix.h"

#include "foundation/text/ansi_codec.h"
#include "layout/barcodes/zint_drawing.h"

#include <array>

#include <zint.h>

namespace vantix::layout {
namespace {

// Entry i of each capacity table is the number of characters that fit the square size
// kSquareSizes[i].
constexpr std::array<int, 24> kSquareSizes = {10, 12, 14, 16, 18, 20, 22, 24, 26,  32,  36,  40,
                                              44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
constexpr std::array<int, 24> kNumericCapacity = {6,   10,  16,   24,   36,   44,   60,   72,
                                                  88,  124, 172,  228,  288,  348,  408,  560,
                                                  736, 912, 1152, 1392, 1632, 2100, 2608, 3116};
constexpr std::array<int, 24> kAlphanumericCapacity = {3,   6,   10,  16,   25,   31,   43,   52,
                                                       64,  91,  127, 169,  214,  259,  304,  418,
                                                       550, 682, 862, 1042, 1222, 1573, 1954, 2335};
constexpr std::array<int, 24> kByteCapacity = {1,   3,   6,   10,  16,  20,  28,  34,  42,  60,   84,   112,
                                               142, 172, 202, 278, 366, 454, 574, 694, 814, 1048, 1302, 1556};
// zint's size indexes 25-30: rows x columns.
constexpr std::array<std::pair<int, int>, 6> kRectangularSizes = {
    {{8, 18}, {8, 32}, {12, 26}, {12, 36}, {16, 36}, {16, 48}}};

// An empty text counts as digits only.
bool isDigitsOnly(const QString &text)
{
    for (const QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool IsSevenBitText(const QString &text)
{
    for (const QChar ch : text)
        if (ch.unicode() > 127)
            return false;
    return true;
}

bool DataMatrixSymbolSize(const QString &text, int &rows, int &columns)
{
    // rows carries the mode on input and is overwritten only on success.
    const int mode = rows;
    const std::array<int, 24> *table = &kByteCapacity;
    // In automatic mode, digits only choose the numeric table, and seven-bit text in a single case
    // chooses the alphanumeric one. Anything else uses the byte table. Example: 20 digits in
    // automatic mode first reach 24 at entry 3, giving 16 x 16.
    if (mode == kDataMatrixNumeric || (mode == kDataMatrixAuto && isDigitsOnly(text)))
        table = &kNumericCapacity;
    else if (mode == kDataMatrixAlphanumeric || (mode == kDataMatrixAuto && IsSevenBitText(text) &&
                                                 (text == text.toLower() || text == text.toUpper())))
        table = &kAlphanumericCapacity;
    for (std::size_t i = 0; i < table->size(); ++i) {
        if ((*table)[i] >= text.size()) {
            rows = columns = kSquareSizes[i];
            return true;
        }
    }
    return false;
}

int DataMatrixSizeIndex(int rows, int columns)
{
    // Square sizes map to indexes 1-24 and rectangular ones to 25-30, e.g. 10 x 10 gives 1 and 16
    // x 48 gives 30.
    if (rows == columns)
        for (std::size_t i = 0; i < kSquareSizes.size(); ++i)
            if (kSquareSizes[i] == rows)
                return static_cast<int>(i) + 1;
    for (std::size_t i = 0; i < kRectangularSizes.size(); ++i)
        if (kRectangularSizes[i] == std::pair(rows, columns))
            return static_cast<int>(i) + 25;
    return 0;
}

QString FindDataMatrixDll()
{
    return QStringLiteral("libzint");
}

int DrawDataMatrix(const QString &text, QPainter &painter, int rows, int columns, int x, int y, int width,
                   int height)
{
    if (text.trimmed().isEmpty())
        return -1;
    // With an automatic size, rows is passed on as the mode, not as a size.
    const bool automatic = rows == 0 || columns == 0;
    if (automatic && !DataMatrixSymbolSize(text, rows, columns))
        return -1;
    if (width == 0)
        width = columns;
    if (height == 0)
        height = rows;
    // A size given by the caller must be one of the 30 ECC200 sizes; any other size returns -1
    // before encoding.
    const int sizeIndex = DataMatrixSizeIndex(rows, columns);
    if (sizeIndex == 0)
        return -1;

    ZintRequest request;
    request.symbology = BARCODE_DATAMATRIX;
    request.data = ToAnsi(text);
    request.inputMode = DATA_MODE;
    request.option2 = sizeIndex;
    request.matrix = true;
    ZintSymbol symbol;
    if (!symbol.encode(request)) {
        // The capacity tables count characters, while the encoder may need
        // more room for mixed texts: an automatic size then grows to the
        // smallest square symbol that holds the text.
        if (!automatic)
            return -1;
        // Clearing option2 and asking for a square symbol lets zint choose the size itself.
        request.option2 = 0;
        request.option3 = DM_SQUARE;
        if (!symbol.encode(request))
            return -1;
    }
    const QRectF box(x, y, width, height);
    // The floor of half the room left around the fitted symbol centres it, e.g. a width of 100
    // with 96 fitted gives an offset of 2.
    const QSizeF size = symbol.fittedSize(box.size());
    painter.fillRect(box, Qt::white);
    symbol.draw(
        painter,
        QPointF(x + std::floor((width - size.width()) / 2), y + std::floor((height - size.height()) / 2)),
        box.size());
    return 0;
}

} // namespace vantix::layout

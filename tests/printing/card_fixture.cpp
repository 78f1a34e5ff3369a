/*
 * Helpers for card-printing tests. They provide an in-memory card record, writers for picture and
 * layout files, canvases and millimetre-to-pixel conversion at a resolution, and a renderer that
 * runs the card job onto the caller's bitmap. Pixel counters check what was drawn, a runner starts
 * outside tools such as pdfinfo, and the standard test card comes with its layout records and
 * record values. A typical test writes the standard card, builds its record, renders it onto a
 * canvas and counts coloured or dark pixels in regions of the result.
 */
#include "tests/printing/card_fixture.h"

#include "layout/images/graphic.h"
#include "layout/files/plain_layout_file.h"
#include "printing/card_printing/card_job.h"
#include "tests/layout/barcode_decode.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

namespace vantix::printing::testing {

// Each image is loaded only when its path is set, and a failed load leaves it null. Only the photo
// decides the result, so a missing signature does not fail.
bool MemoryCardSource::LoadPersonImages(QImage &photo, QImage &signature) const
{
    if (!photoFile.isEmpty())
        photo.load(photoFile);
    if (!signatureFile.isEmpty())
        signature.load(signatureFile);
    return !photo.isNull();
}

// A new name is appended once, while a repeated name only updates its value, so ListEditableFields
// gives each name once in the order first set.
void MemoryCardSource::set(const QString &name, const QString &value)
{
    if (!fields.contains(name))
        fields.append(name);
    values[name] = value;
}

QString WriteSolidImage(const test::TempDir &dir, const QString &name, QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    // QImage::save picks the format from the file suffix. The result is not checked, so the path
    // is returned even if writing failed.
    image.save(path);
    return path;
}

QImage NoiseImage(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    // The seed is multiplied and then raised by 1, so seed 0 still starts from state 1 and each
    // seed gives its own sequence.
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The state advances by a multiply and add for every pixel, so the same seed and size
            // always give the same picture.
            state = state * 1664525u + 1013904223u;
            // The top 24 bits of the 32-bit state become the RGB channels, and alpha is forced
            // opaque.
            line[x] = 0xff000000u | (state >> 8);
        }
    }
    return image;
}

QString WriteLayout(const test::TempDir &dir, const QString &name, const QStringList &records)
{
    const QString path = dir.filePath(name);
    layout::WritePlainLayoutFile(path, records);
    return path;
}

QImage CanvasAt(QSize size, int dpi)
{
    QImage image = layout::NewBitmap(size.width(), size.height());
    // One inch is 0.0254 m. For example, 300 dpi gives 300 / 0.0254 = 11811.02, which rounds to
    // 11811 dots per metre.
    const int dpm = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

int Px(double mm, int dpi)
{
    // For example, 86 mm at 300 dpi gives 86 * 300 / 25.4 = 1015.7, which becomes 1016 pixels.
    return int(std::nearbyint(mm * dpi / 25.4));
}

QSize CardPixels(double widthMm, double heightMm, int dpi)
{
    return {Px(widthMm, dpi), Px(heightMm, dpi)};
}

bool RenderToImage(const QString &layoutFile, QImage &image, int dpi, int sideSelection, int outputKind)
{
    // The painter must stay active for the whole job. It is handed over through SetCallerCanvas
    // and taken back before returning, because it is destroyed at the end of this function.
    QPainter painter(&image);
    SetCallerCanvas(&painter, dpi);
    const bool ok = PrintCardJob(layoutFile, outputKind, 0, false, sideSelection, false, 100, 0, 0);
    SetCallerCanvas(nullptr, 0);
    return ok;
}

bool IsNear(QRgb pixel, const QColor &colour, int tolerance)
{
    // Each of the three channels must be within the tolerance on its own; alpha is not compared.
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

int CountColour(const QImage &image, const QRect &rect, const QColor &colour, int tolerance, QRect *bounds)
{
    int count = 0;
    QRect found;
    // The rectangle is clipped to the image so that pixel() is never asked for a point outside it.
    // The bounds grow as a union of 1x1 rectangles and stay an empty QRect when nothing matched.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (IsNear(image.pixel(x, y), colour, tolerance)) {
                ++count;
                found = found.united(QRect(x, y, 1, 1));
            }
    if (bounds)
        *bounds = found;
    return count;
}

int CountDark(const QImage &image, const QRect &rect, QRect *bounds)
{
    int count = 0;
    QRect found;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // A pixel is dark only when all three channels are below 100, so a saturated colour
            // such as pure red is not counted.
            if (qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100) {
                ++count;
                found = found.united(QRect(x, y, 1, 1));
            }
        }
    if (bounds)
        *bounds = found;
    return count;
}

QString RunTool(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    // The limit is 20 s. A program that cannot start or runs over gives an empty text and leaves
    // *exitCode untouched.
    if (!process.waitForFinished(20000))
        return {};
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPageCount(const QString &pdfFile)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdfFile});
    // pdfinfo prints a "Pages:" line; -1 means the tool gave no output or no such line.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList StandardFrontRecords(const QString &extraHeader)
{
    // The first record is the card's 86 x 54 header, with extraHeader appended to its items. The
    // records that follow cover the object kinds at fixed positions that tests look up in the
    // rendered picture.
    return {
        "typcsz\twid86\thei54\t" + extraHeader,
        // Red rectangle (stored colours hold red in the low byte).
        "typshp\ttop2\tlft2\twid20\thei10\tknd0\tbcl255\tpcl0\tpsz0,25\t",
        "typftx\ttop14\tlft2\twid40\thei6\tdatVANTIX\tfnmDejaVu Sans\tfsz5\tcol0\t",
        "typdtx\ttop21\tlft2\twid40\thei6\tdatName[DB]\tfnmDejaVu Sans\tfsz4\t",
        // Turned text reading upwards in a tall box at the right edge.
        "typdtx\ttop2\tlft76\twid7\thei40\tdatCity[DB]\tfnmDejaVu Sans\tfsz4\tang90\t",
        "typpho\ttop2\tlft50\twid20\thei25\tknd\t",
        "typfim\ttop30\tlft50\twid20\thei10\tdatlogo.bmp\topa50\trat0\t",
        "typbam\ttop40\tlft2\twid60\thei12\tbtpCode128\tdatCardNumber[DB]\t",
    };
}

TestCard WriteStandardCard(const test::TempDir &dir, bool withBack, const QString &extraHeader)
{
    TestCard card;
    // Solid blue photo and solid green logo, so the tests can find each one on the card by its
    // colour.
    card.photo = WriteSolidImage(dir, "photo.png", {200, 250}, QColor(0, 0, 255));
    card.logo = WriteSolidImage(dir, "logo.bmp", {100, 50}, QColor(0, 255, 0));
    QStringList front = StandardFrontRecords(extraHeader);
    // The logo is found beside the layout when named with its full path.
    front[6].replace("datlogo.bmp", "dat" + card.logo);
    card.front = WriteLayout(dir, "card.kvb", front);
    // The back is written only when asked for, under the name Back.kvc, with its own header, a
    // text and a filled shape.
    if (withBack)
        card.back = WriteLayout(dir, "Back.kvc",
                                {"typcsz\twid86\thei54\t",
                                 "typftx\ttop5\tlft5\twid60\thei8\tdatBACK SIDE\tfnmDejaVu Sans\tfsz5\t",
                                 "typshp\ttop20\tlft5\twid30\thei20\tknd0\tbcl16711680\tpcl-1\t"});
    return card;
}

MemoryCardSource StandardRecord(const TestCard &card)
{
    // The order of the set() calls makes Name, City and CardNumber the field order. The photo
    // comes from the card's file, and no signature is given.
    MemoryCardSource source;
    source.set("Name", "Anna Berg");
    source.set("City", "Lund");
    source.set("CardNumber", "CARD123");
    source.photoFile = card.photo;
    return source;
}

QList<QByteArray> DecodeBarcodePicture(const QImage &picture)
{
    QRect where;
    // The picture is laid inside a white canvas with a margin of 40. The painter lives in its own
    // block so that it has ended before zbar reads the canvas.
    QImage canvas = layout::testing::WhiteCanvas(picture.size(), 40, &where);
    {
        QPainter painter(&canvas);
        painter.drawImage(where, picture);
    }
    QList<QByteArray> data;
    for (const layout::testing::Decoded &symbol : layout::testing::DecodeWithZbar(canvas))
        data << symbol.data;
    return data;
}

} // namespace vantix::printing::testing

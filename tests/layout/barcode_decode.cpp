/*
 * Test helpers that turn a rendered QImage back into symbol data, plus a canvas maker. Both
 * decoders first copy the image into a tightly packed 8-bit grayscale buffer of width × height
 * bytes, since QImage rows can be padded. They then give that buffer to zbar or libdmtx and
 * destroy every library object they created before returning. WhiteCanvas returns a white RGB32
 * image with the margin on all four sides and can report the inner box to draw into.
 */
#include "tests/layout/barcode_decode.h"

#include <QPainter>

#include <dmtx.h>
#include <zbar.h>

using namespace zbar;

namespace vantix::layout::testing {

QList<Decoded> DecodeWithZbar(const QImage &image, bool raw)
{
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width(), h = gray.height();
    // The product is taken as qsizetype so a large width × height does not overflow int.
    QByteArray pixels(qsizetype(w) * h, '\0');
    // Copies row by row because QImage pads each scan line to a 32-bit boundary, while zbar and
    // libdmtx expect rows exactly w bytes apart.
    for (int y = 0; y < h; ++y)
        memcpy(pixels.data() + qsizetype(y) * w, gray.constScanLine(y), static_cast<size_t>(w));

    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    // Enables every symbology zbar knows; the lines below only adjust single ones.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    // Interleaved 2 of 5 symbols as short as two characters are reported.
    zbar_image_scanner_set_config(scanner, ZBAR_I25, ZBAR_CFG_MIN_LEN, 2);
    if (raw)
        zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    // Code 39 and Code 128 symbols of a single character are reported as well.
    zbar_image_scanner_set_config(scanner, ZBAR_CODE39, ZBAR_CFG_MIN_LEN, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_CODE128, ZBAR_CFG_MIN_LEN, 1);
    zbar_image_t *zimage = zbar_image_create();
    // Y800 is plain 8-bit grayscale, matching the packed buffer.
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // No cleanup handler is given, so zbar does not free the data; pixels owns it and outlives the
    // scan.
    zbar_image_set_data(zimage, pixels.constData(), static_cast<unsigned long>(pixels.size()), nullptr);
    QList<Decoded> found;
    // A result of 0 means nothing was found and a negative one is an error; both leave the list
    // empty.
    if (zbar_scan_image(scanner, zimage) > 0) {
        for (const zbar_symbol_t *s = zbar_image_first_symbol(zimage); s; s = zbar_symbol_next(s))
            found.append({QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(s))),
                          QByteArray(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s))});
    }
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return found;
}

QByteArray DecodeDataMatrix(const QImage &image)
{
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width(), h = gray.height();
    QByteArray pixels(qsizetype(w) * h, '\0');
    for (int y = 0; y < h; ++y)
        memcpy(pixels.data() + qsizetype(y) * w, gray.constScanLine(y), static_cast<size_t>(w));
    QByteArray result;
    // libdmtx reads the packed buffer directly as 8-bit gray, so pixels must stay alive until img
    // is destroyed.
    DmtxImage *img = dmtxImageCreate(reinterpret_cast<unsigned char *>(pixels.data()), w, h, DmtxPack8bppK);
    DmtxDecode *dec = dmtxDecodeCreate(img, 1);
    // The search gives up 3000 ms from now, so an image with no symbol still returns.
    DmtxTime timeout = dmtxTimeAdd(dmtxTimeNow(), 3000);
    // Only the first region found is decoded; any further symbols are ignored.
    DmtxRegion *reg = dmtxRegionFindNext(dec, &timeout);
    if (reg) {
        DmtxMessage *msg = dmtxDecodeMatrixRegion(dec, reg, DmtxUndefined);
        if (msg) {
            // outputIdx is the number of bytes written to output.
            result = QByteArray(reinterpret_cast<const char *>(msg->output), msg->outputIdx);
            dmtxMessageDestroy(&msg);
        }
        dmtxRegionDestroy(&reg);
    }
    dmtxDecodeDestroy(&dec);
    dmtxImageDestroy(&img);
    return result;
}

QImage WhiteCanvas(QSize box, int margin, QRect *where)
{
    QImage image(box.width() + 2 * margin, box.height() + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    // where may be null when the caller only needs the image.
    if (where)
        *where = QRect(QPoint(margin, margin), box);
    return image;
}

} // namespace vantix::layout::testing

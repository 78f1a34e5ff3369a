#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace vantix::layout::testing {

// One decoded symbol: zbar's type name (e.g. "CODE-128", "I2/5") and data.
struct Decoded
{
    QString type;
    QByteArray data;
};

// Reads every linear and QR symbol zbar finds in the image.
// raw: the bytes of the symbol, without zbar guessing their character set.
QList<Decoded> DecodeWithZbar(const QImage &image, bool raw = false);
// The data of the first DataMatrix symbol libdmtx finds; empty when none.
QByteArray DecodeDataMatrix(const QImage &image);

// A white image with a margin around a box of the given size, so that
// decoders see quiet zones; box is where to draw.
QImage WhiteCanvas(QSize box, int margin, QRect *where);

} // namespace vantix::layout::testing

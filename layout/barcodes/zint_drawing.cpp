/*
 * Wraps one zint symbol so that data can be encoded once and then measured and painted with
 * QPainter. encode hands the request's options and bytes to zint and keeps its vector output.
 * fittedSize turns that output, measured in zint units, into a pixel size, and draw scales each
 * rectangle and string of it into that size. Both return early without vector output, so encode
 * must succeed before they give anything.
 */
#include "layout/barcodes/zint_drawing.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>
#include <cstring>

#include <zint.h>

namespace vantix::layout {
namespace {

// zint's vector output uses two units per module at scale 1.
constexpr double kUnitsPerModule = 2.0;

// Whole pixels per module when at least one fits, so that bars keep their ratios.
double moduleSize(double available)
{
    // A box allowing 4.7 pixels per module uses 4; below one pixel the fraction is kept, so the
    // symbol still fits.
    return available >= 1.0 ? std::floor(available) : available;
}

} // namespace

ZintSymbol::ZintSymbol()
    : symbol_(ZBarcode_Create())
{}

ZintSymbol::~ZintSymbol()
{
    ZBarcode_Delete(symbol_);
}

bool ZintSymbol::encode(const ZintRequest &request)
{
    // Clearing first drops the previous symbol's output before the new options are set.
    ZBarcode_Clear(symbol_);
    symbol_->symbology = request.symbology;
    symbol_->input_mode = request.inputMode;
    symbol_->option_1 = request.option1;
    symbol_->option_2 = request.option2;
    symbol_->option_3 = request.option3;
    symbol_->show_hrt = request.showText ? 1 : 0;
    matrix_ = request.matrix;
    error_.clear();
    if (request.data.isEmpty() || !symbol_ || !symbol_->symbology) {
        error_ = QStringLiteral("nothing to encode");
        return false;
    }
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol_, reinterpret_cast<const unsigned char *>(request.data.constData()),
        static_cast<int>(request.data.size()), 0);
    // Results below ZINT_ERROR are warnings and count as success, provided zint produced a vector
    // of positive size.
    if (result >= ZINT_ERROR || !symbol_->vector || symbol_->vector->width <= 0 ||
        symbol_->vector->height <= 0) {
        error_ = QString::fromUtf8(symbol_->errtxt);
        if (error_.isEmpty())
            error_ = QStringLiteral("zint error %1").arg(result);
        return false;
    }
    return true;
}

int ZintSymbol::rows() const
{
    return symbol_->rows;
}

int ZintSymbol::columns() const
{
    return symbol_->width;
}

QSizeF ZintSymbol::fittedSize(QSizeF box) const
{
    if (!symbol_->vector)
        return {};
    const double modulesWide = symbol_->vector->width / kUnitsPerModule;
    const double modulesHigh = symbol_->vector->height / kUnitsPerModule;
    // 2D symbols take the smaller of the two per-module sizes so modules stay square. Linear
    // symbols fit only the width and stretch their bars to the box height: a 67-module-wide symbol
    // in a 300-pixel box gets 4-pixel modules, 268 pixels wide.
    if (matrix_) {
        const double m = moduleSize(std::min(box.width() / modulesWide, box.height() / modulesHigh));
        return {m * modulesWide, m * modulesHigh};
    }
    return {moduleSize(box.width() / modulesWide) * modulesWide, box.height()};
}

void ZintSymbol::draw(QPainter &painter, QPointF origin, QSizeF box) const
{
    const zint_vector *vector = symbol_->vector;
    if (!vector)
        return;
    const QSizeF size = fittedSize(box);
    const double sx = size.width() / vector->width;
    const double sy = size.height() / vector->height;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (const zint_vector_rect *r = vector->rectangles; r; r = r->next) {
        const QColor colour = r->colour == 8 ? QColor(Qt::white) : QColor(Qt::black);
        painter.fillRect(
            QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy), colour);
    }
    painter.setPen(Qt::black);
    for (const zint_vector_string *s = vector->strings; s; s = s->next) {
        QFont font = painter.font();
        // Font sizes are in zint units too, scaled by the smaller axis scale and kept at least one
        // pixel.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(s->fsize * std::min(sx, sy)))));
        painter.setFont(font);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(s->text));
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
        const double x = origin.x() + s->x * sx;
        // halign 1 puts the text's left edge at x, 2 puts its right edge there, and anything else
        // centres it on x.
        const double left = s->halign == 1 ? x : s->halign == 2 ? x - textWidth : x - textWidth / 2;
        painter.drawText(QPointF(left, origin.y() + s->y * sy), text);
    }
    painter.restore();
}

} // namespace vantix::layout

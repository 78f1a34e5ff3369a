#pragma once

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <memory>

struct zint_symbol;

namespace vantix::layout {

// What zint is asked to encode.
struct ZintRequest
{
    int symbology = 0;
    QByteArray data;
    int inputMode = 0; // zint's DATA_MODE
    int option1 = -1;
    int option2 = 0;
    int option3 = 0;
    bool showText = false;
    bool matrix = false; // square modules (2D symbols); linear symbols fill the height
};

// One symbol encoded by zint and drawn from its vector output with
// QPainter; whole-pixel modules wherever the box allows.
class ZintSymbol
{
public:
    ZintSymbol();
    ~ZintSymbol();
    ZintSymbol(const ZintSymbol &) = delete;
    ZintSymbol &operator=(const ZintSymbol &) = delete;

    // False with error() set when zint refuses the data or options.
    bool encode(const ZintRequest &request);
    QString error() const { return error_; }
    int rows() const;
    int columns() const;

    // The size the symbol takes when fitted into a box of this size.
    QSizeF fittedSize(QSizeF box) const;
    // Draws the symbol fitted to box size at origin in black; no background.
    void draw(QPainter &painter, QPointF origin, QSizeF box) const;

private:
    zint_symbol *symbol_;
    bool matrix_ = false;
    QString error_;
};

} // namespace vantix::layout

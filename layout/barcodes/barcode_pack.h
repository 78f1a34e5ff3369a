#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace vantix::layout {

// Symbologies of the barcode-pack element. The numbers follow the pack's
// ordinals; Code 93 and Codabar have numbers of ours (nothing stores them).
enum class PackSymbology : int {
    None = 0,
    Ean8 = 1,
    Ean13 = 2,
    Code39Standard = 4,
    Code128 = 8,
    Interleaved2of5 = 11,
    UpcA = 20,
    MsiPlessey = 27,
    PostNet = 28,
    UccEan128 = 38,
    Pdf417 = 42,
    DataMatrix = 52,
    QrCode = 53,
    Code93 = 1001,
    Codabar = 1002,
};

// The symbology of a type name, compared ignoring case; None for unknown names.
PackSymbology SymbologyFromName(const QString &name);

// Check digit as text: from the right, weights 2 and 1 ("Mod 10 2:1", and
// any other type; 9 taken off products above 9 only for "Mod 10 2:1") or 3
// and 1 ("Mod 10 3:1"). Empty for an empty text or a non-digit.
QString ComputeMod10Check(const QString &digits, const QString &checkType);

// Line breaks as the record's lbk asks: "CrLf" keeps CR LF, "Lf" turns it
// into LF, anything else into CR.
QString ConvertLineBreaks(const QString &text, const QString &lbk);

// The text handed to the encoder after padding and check digits.
QString PrepareBarcodeElementText(const QString &text, const QString &properties);

// Draws the symbol of the text through zint into the box of the canvas:
// centred across, turned by Angle (quarter turns; other angles draw
// unturned), with white left transparent. A box with a right or bottom of 0
// means the whole paint device. True when a symbol was drawn.
bool DrawBarcodeElement(const QString &text, const QString &properties, QPainter &canvas, QRect box);

} // namespace vantix::layout

#pragma once

#include <QPainter>
#include <QString>

namespace vantix::layout {

// Modes that choose the capacity table of DataMatrixSymbolSize.
enum DataMatrixMode : int { kDataMatrixAuto = 0, kDataMatrixNumeric = 1, kDataMatrixAlphanumeric = 2 };

// True when no character is above 127.
bool IsSevenBitText(const QString &text);

// The smallest square ECC200 size (10 to 144) for the text; rows holds the
// mode on input. Rows and columns both receive the size and the result is
// true; a text too long for any symbol leaves both unchanged (false).
bool DataMatrixSymbolSize(const QString &text, int &rows, int &columns);

// zint's size index for an ECC200 symbol of rows x columns (the 24 square
// and 6 rectangular sizes), 0 for any other size.
int DataMatrixSizeIndex(int rows, int columns);

// DataMatrix symbols are drawn by zint, linked into the program: the result
// names it and is never empty.
QString FindDataMatrixDll();

// Draws the symbol of the text into (x, y, width, height) of the painter:
// the box is filled white and the symbol, with square modules, is centred
// in it. When rows or columns is 0 the size comes from
// DataMatrixSymbolSize with rows as the mode. A width of 0 becomes the
// columns, a height of 0 the rows. The text goes to the symbol as
// Windows-1252 bytes. Returns 0 when drawn, -1 for a blank text, a text too
// long for any symbol or for the size asked, or a size that ECC200 lacks;
// then nothing is drawn.
int DrawDataMatrix(const QString &text, QPainter &painter, int rows, int columns, int x, int y, int width,
                   int height);

} // namespace vantix::layout

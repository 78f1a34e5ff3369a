#pragma once

#include "layout/elements/element_controls.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

// One layout line as a live control on a card panel: rotated labels,
// pictures, shapes, 2-of-5 barcodes and barcode pictures. Every built
// control keeps its whole line as its hint and a tag saying what it shows;
// the display values find the controls again through both.
namespace vantix::printing {

// Tags of the built controls.
inline constexpr int kTagFixedText = 101;
inline constexpr int kTagDataText = -1;
inline constexpr int kTagFixedImage = 0;
inline constexpr int kTagTwoOfFive = 103;
inline constexpr int kTagPicture = 105; // photo, signature or data picture
inline constexpr int kTagShape = 106;
inline constexpr int kTagBarcode = 113;
inline constexpr int kTagSerialNumber = 9991;
inline constexpr int kTagBackField = 1000;   // plus the field number
inline constexpr int kTagKeptOnRebuild = 999; // survives a rebuild of its panel

// The hint and tag of a control (or a panel's header line).
QString ControlHint(const QWidget *control);
void SetControlHint(QWidget *control, const QString &line);
int ControlTag(const QWidget *control);
void SetControlTag(QWidget *control, int tag);
// The controls built on the panel, in the order they were built.
QList<QWidget *> PanelControls(const QWidget *panel);
// Moves and sizes a control, keeping a label's or shape's own box with it.
void SetControlGeometry(QWidget *control, const QRect &rect);

// A picture control whose record, for the image routines, is its line.
class ScreenImageControl : public layout::ImageControl
{
    Q_OBJECT
public:
    explicit ScreenImageControl(QWidget *parent = nullptr);
    QString hint() const override;
};

// The tag a text gets from its caption (a data text's reference cut before
// "[DB]"), and whether the caption stays shown. Nothing for a data text
// "fält" followed by no whole number: that line builds no control.
struct TextTag
{
    int tag = kTagFixedText;
    bool keepCaption = true;
};
std::optional<TextTag> TextControlTag(const QString &typ, const QString &caption);

// Symbology of a btp name for the screen: 0 Code 39, 1 Interleaved 2 of 5,
// 2 EAN-128, 3 Code 128, 4 Plessey, 5 DataMatrix, 21 QR code; special
// values also know "barcodefile" (9).
inline constexpr int kScreenDataMatrix = 5;
inline constexpr int kScreenBarcodeFile = 9;
inline constexpr int kScreenQrCode = 21;
int ScreenSymbology(const QString &btp, bool specialValue = false);

// "\\x" stays; "\x" and "..x" are taken under the program folder.
QString ResolveScreenImagePath(const QString &path);
// The file a stored picture path names here, "" when there is none.
QString ScreenImageFile(const QString &path);

// The key that keeps the line from becoming a control ("" when it can, or
// when its kind builds none): a box, size or colour that is no number, a
// data text "fält" without a number, a 2-of-5 text longer than its digits.
QString ScreenLineProblem(const QString &line);

// Builds the control of one line on the panel and returns it; a header
// records the card size and becomes the panel's hint. Lines that build no
// control, and lines that fail their checks, give nullptr.
QWidget *BuildLayoutControls(const QString &line, QWidget *panel);

bool LoadImageOrMetafileIntoImage(layout::ImageHolder &image, const QString &file);
// Redraws a metafile picture at the control's size, turned by its ang.
void ReloadRotatedMetafile(ScreenImageControl &image);
// The barcode picture of the line's sample text (tdt).
void DrawScreenBarcode(ScreenImageControl &image);
// The control's picture becomes the barcode of the text drawn on white at
// the control's size, white shown transparent.
void DrawBarcodePicture(layout::ImageControl &image, const QString &text, int symbology, int angle,
                        const QString &lbk);

} // namespace vantix::printing

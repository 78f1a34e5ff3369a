#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

namespace vantix::layout {

// The one place where the previews read an item of a layout record.
QString PreviewRecordValue(const QString &key, const QString &record);

// Barcode type codes of the editor (btp compared ignoring case).
inline constexpr int kPreviewDataMatrix = 5;
inline constexpr int kPreviewBarcodeFile = 9;
inline constexpr int kPreviewQrCode = 21;
int BarcodeTypeCode(const QString &btp);

// The text a barcode object shows in the editor: its test data with the
// check digit chk asks for, then padded with zeros to the field length of dat.
QString BarcodePreviewText(const QString &record);

// The picture of a barcode object of the given size, drawn from its record
// into white, with white left transparent. drawn (optional) tells whether a
// symbol was drawn.
QImage DrawBarcodeObject(const QString &record, QSize size, bool *drawn = nullptr);

// Whether a barcode picture must be drawn again for a control of this size.
bool BarcodePictureOutdated(QSize pictureSize, QSize controlSize);

// A data field of an interface layout drawn as an input box, with an
// optional caption above it. Sizes are computed before painting.
struct DataFieldBoxGeometry
{
    QSize controlSize; // the control's size after the box has been fitted
    int boxTop = 0;    // where the input box starts
    bool showCaption = false;
    QString caption;
};

// Heights of the editor's sample input box and caption label in a font.
int SampleInputBoxHeight(const QFont &font);
int SampleCaptionHeight(const QFont &font);

DataFieldBoxGeometry ComputeDataFieldBox(const QString &record, QSize controlSize, int inputBoxHeight,
                                         int captionHeight);
void PaintDataFieldBox(QPainter &painter, const QString &record, const DataFieldBoxGeometry &geometry,
                       const QFont &font, const QBrush &controlBrush, const QColor &panelColour);

} // namespace vantix::layout

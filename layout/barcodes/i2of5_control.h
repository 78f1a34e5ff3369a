#pragma once

#include <QPainter>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

namespace vantix::layout {

// `TBarCodeOrientation`
enum class BarCodeOrientation { bcHorizontal, bcVertical };

// Where a new text comes from: typed in the layout editor, or set from a
// stored record or card data.
enum class TextOrigin { Typed, Stored };

// Called before each drawing with the stored text itself, the drawing's top
// and left and the canvas; a change to the text is drawn without the checks
// of the Text writer.
using BarCodeDrawHandler = std::function<void(QString &text, int top, int left, QPainter &canvas)>;

// The settings and drawing of the Interleaved 2 of 5 control, without a
// window: whole-pixel bars, optional check digit and quiet zones.
class TwoOfFiveBarcode
{
public:
    BarCodeOrientation Orientation() const { return orientation_; }
    int ThinBar() const { return thinBar_; }
    int ThickBar() const { return thickBar_; }
    QString Text() const { return text_; }
    int MaxSiffror() const { return maxSiffror_; }
    bool NollUtfyll() const { return nollUtfyll_; }
    bool Check() const { return check_; }
    bool QuietZone() const { return quietZone_; }

    // While reading (a stored control being restored) the writers skip
    // their coupling and length checks.
    void SetReading(bool reading) { reading_ = reading; }
    bool Reading() const { return reading_; }

    void SetOrientation(BarCodeOrientation orientation) { orientation_ = orientation; }
    void SetThinBar(int value);
    void SetThickBar(int value);
    // Empty when stored; otherwise the message of the refusal and the text
    // is kept. A typed text leaves room for the check digit.
    QString SetText(const QString &text, TextOrigin origin = TextOrigin::Typed);
    void SetMaxSiffror(int value);
    void SetNollUtfyll(bool on);
    void SetCheck(bool on) { check_ = on; }
    void SetQuietZone(bool on) { quietZone_ = on; }
    void SetOnBarCodeDraw(BarCodeDrawHandler handler) { onBarCodeDraw_ = std::move(handler); }

    // The digits as drawn: the text with its check digit, made even.
    QString DrawnDigits() const;
    // Length of the symbol in pixels along its direction, for the digits
    // actually drawn (at least MaxSiffror).
    int SymbolLength() const;

    // Draws the bars into box (the control's size at scale 1) from
    // (left, top); scale other than 1 narrows or widens the bars.
    void DrawBars(QPainter &canvas, int left, int top, double scale, QSize box);

private:
    void pad();

    BarCodeOrientation orientation_ = BarCodeOrientation::bcHorizontal;
    int thinBar_ = 2;
    int thickBar_ = 6;
    QString text_;
    int maxSiffror_ = 8;
    bool nollUtfyll_ = true;
    bool check_ = true;
    bool quietZone_ = true;
    bool reading_ = false;
    BarCodeDrawHandler onBarCodeDraw_;
};

// The control: a widget that sizes itself from its bar widths and draws
// the symbol of its Text.
class Tnk2of5 : public QWidget
{
    Q_OBJECT
public:
    explicit Tnk2of5(QWidget *parent = nullptr);

    const TwoOfFiveBarcode &Barcode() const { return barcode_; }

    void SetReading(bool reading) { barcode_.SetReading(reading); }
    void SetOrientation(BarCodeOrientation orientation);
    void SetThinBar(int value);
    void SetThickBar(int value);
    QString SetText(const QString &text, TextOrigin origin = TextOrigin::Typed);
    void SetMaxSiffror(int value);
    void SetNollUtfyll(bool on);
    void SetCheck(bool on);
    void SetQuietZone(bool on);
    void SetOnBarCodeDraw(BarCodeDrawHandler handler) { barcode_.SetOnBarCodeDraw(std::move(handler)); }

    // Draws into another canvas, e.g. a printer's, at a scale.
    void DrawBars(QPainter &canvas, int left, int top, double scale)
    {
        barcode_.DrawBars(canvas, left, top, scale, size());
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void UpdateSymbolLength();

    TwoOfFiveBarcode barcode_;
};

} // namespace vantix::layout

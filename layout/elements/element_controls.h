#pragma once

#include "layout/barcodes/i2of5_control.h"
#include "layout/images/image_holder.h"
#include "layout/layout_units.h"
#include "layout/records/object_record.h"
#include "layout/elements/rotated_label.h"
#include "layout/elements/shape_element.h"

#include <QFont>
#include <QList>
#include <QWidget>

// The element controls of a card panel. Each carries its kind and its
// record: what the control holds in properties is written back from the
// properties, every other item from the record it was built from. The
// editor and the card display both build them.
namespace vantix::layout {

class LayoutElement
{
public:
    virtual ~LayoutElement() = default;
    LayoutElement(const LayoutElement &) = delete;
    LayoutElement &operator=(const LayoutElement &) = delete;

    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    // Unique among the controls of every process while the control lives.
    int identity() const { return m_identity; }
    ObjectRecord record;

    // What the image routines see of the control, when it is drawn on a card.
    virtual const CardItem *cardItem() const { return nullptr; }

protected:
    LayoutElement();

private:
    int m_kind = 0;
    int m_identity = 0;
};

LayoutElement *AsElement(QWidget *control);
const LayoutElement *AsElement(const QWidget *control);
// The element controls of the panel, in stacking order (bottom first).
QList<QWidget *> ElementControls(const QWidget *panel);
QWidget *FindElementByIdentity(const QWidget *panel, int identity);

// Texts (kinds 101, 102, 107).
class TextControl : public QWidget, public LayoutElement
{
    Q_OBJECT
public:
    explicit TextControl(QWidget *parent = nullptr);
    RotateLabel &label() { return m_label; }
    const RotateLabel &label() const { return m_label; }
    const CardItem *cardItem() const override { return &m_label; }

    // Font colour as stored (BGR integer).
    qint64 colorValue() const { return m_colorValue; }
    void setColorValue(qint64 value);
    // Turns the label; a quarter turn swaps the control's width and height.
    void setAngle(NkAngle angle);
    TextRecord &text() { return std::get<TextRecord>(record); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    RotateLabel m_label;
    qint64 m_colorValue = 0;
};

// Fixed and dynamic images (104, 105) and barcode pictures (113).
class ImageControl : public QWidget, public LayoutElement, public ImageHolder
{
    Q_OBJECT
public:
    explicit ImageControl(QWidget *parent = nullptr);
    ~ImageControl() override;

    const CardItem *cardItem() const override { return this; }

    QRect geometry() const override { return QWidget::geometry(); }
    Graphic picture() const override { return m_picture; }
    void setPicture(const Graphic &graphic) override;
    // The record as its items, for the image routines.
    QString hint() const override;
    bool stretch() const override { return m_stretch; }
    void setStretch(bool on) override;
    bool transparent() const override { return m_transparent; }
    void setTransparent(bool on) override;
    QList<ImageHolder *> ownedImages() const override;
    ImageHolder *createOwnedImage(const QString &hint) override;
    void freeOwnedImage(ImageHolder *image) override;
    QList<const CardItem *> itemsBefore() const override;
    QSize parentSize() const override;

    // The file the picture came from, as the record names it (fln).
    QString fileReference;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Graphic m_picture;
    bool m_stretch = true;
    bool m_transparent = false;
    BasicImageHolder m_owned; // keeps the hidden images this one owns
};

// Shapes (106).
class ShapeControl : public QWidget, public LayoutElement
{
    Q_OBJECT
public:
    explicit ShapeControl(QWidget *parent = nullptr);
    ExShape &shape() { return m_shape; }
    const ExShape &shape() const { return m_shape; }
    const CardItem *cardItem() const override { return &m_shape; }
    // Fill and line as stored: -1 for none.
    qint64 fillValue = -1;
    qint64 lineValue = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ExShape m_shape;
};

// The place of a card on a print mould (121): grey hatching.
class CardControl : public QWidget, public LayoutElement
{
    Q_OBJECT
public:
    explicit CardControl(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Input boxes of interface layouts (131).
class DataFieldControl : public QWidget, public LayoutElement
{
    Q_OBJECT
public:
    explicit DataFieldControl(QWidget *parent = nullptr);
    qint64 backColorValue = -2147483643;
    qint64 colorValue = 0;
    // Without multi-line the box takes the height its font needs.
    void fitBox();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Interleaved 2 of 5 (103).
class TwoOfFiveControl : public Tnk2of5, public LayoutElement
{
    Q_OBJECT
public:
    explicit TwoOfFiveControl(QWidget *parent = nullptr);
};

// The record's items of the control as they stand (a fixed image without a
// file still shows its items), for descriptions and previews.
QString ElementHint(const QWidget *control);
// What the object list's texts read of the control.
ObjectDescriptionInput ElementDescriptionInput(const QWidget *control, double zoom);
// The object list's description of the control.
QString DescribeElement(const QWidget *control, double zoom);

} // namespace vantix::layout

/*
 * Implements the element controls of a card panel, the helpers that find them, and the conversion
 * of a control into record text and object-list input. Each control mixes a QWidget with
 * LayoutElement, which supplies an identity, a kind and a record. AsElement recognises controls by
 * dynamic_cast, and ElementControls collects them from a panel's direct children. Texts and shapes
 * keep a RotateLabel or ExShape in step with the widget geometry and paint through it. ElementHint
 * writes a record as items, and ElementDescriptionInput adds font, size and picture details for
 * DescribeLayoutObject.
 */
#include "layout/elements/element_controls.h"

#include "foundation/text/text_utils.h"
#include "foundation/graphics/win_color.h"
#include "layout/barcodes/barcode_preview.h"
#include "layout/layout_units.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QPainter>

#include <atomic>

namespace vantix::layout {

namespace {

// Identities start from the process id so that two editors never share one.
int NextIdentity()
{
    // The counter is seeded with the process id modulo 20000, times 100000, so process 12345 hands
    // out 1234500001, 1234500002 and so on. The largest seed, 1999900000, still fits an int, and
    // the atomic increment keeps ids distinct across threads.
    static std::atomic<int> next{static_cast<int>((QCoreApplication::applicationPid() % 20000) * 100000)};
    return ++next;
}

} // namespace

LayoutElement::LayoutElement()
    : m_identity(NextIdentity())
{}

LayoutElement *AsElement(QWidget *control)
{
    return dynamic_cast<LayoutElement *>(control);
}

const LayoutElement *AsElement(const QWidget *control)
{
    return dynamic_cast<const LayoutElement *>(control);
}

QList<QWidget *> ElementControls(const QWidget *panel)
{
    QList<QWidget *> result;
    if (!panel)
        return result;
    for (QObject *child : panel->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && AsElement(w))
            result.append(w);
    }
    return result;
}

QWidget *FindElementByIdentity(const QWidget *panel, int identity)
{
    // This is a linear scan: the first control with the identity wins, and the result is null when
    // there is none or no panel.
    for (QWidget *w : ElementControls(panel))
        if (AsElement(w)->identity() == identity)
            return w;
    return nullptr;
}

// ---- texts

TextControl::TextControl(QWidget *parent)
    : QWidget(parent)
{
    // The record's alternative fixes the control's type: text() reads it with std::get, which
    // throws if another alternative were stored.
    record = TextRecord{};
    setAttribute(Qt::WA_TranslucentBackground);
}

void TextControl::setColorValue(qint64 value)
{
    m_colorValue = value;
    // A stored value that ColorFromWin cannot turn into a valid colour falls back to black.
    const QColor c = ColorFromWin(static_cast<std::int32_t>(value));
    m_label.setFontColor(c.isValid() ? c : QColor(Qt::black));
}

void TextControl::setAngle(NkAngle angle)
{
    // The label must hold the widget's current geometry before turning, because it derives its
    // rotated geometry from it; the widget then adopts that geometry.
    m_label.setGeometry(QWidget::geometry());
    m_label.setAngle(angle);
    setGeometry(m_label.geometry());
}

void TextControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintRotateLabel(m_label, painter);
}

void TextControl::moveEvent(QMoveEvent *)
{
    // This keeps the label's geometry in the parent's coordinates, which is where cardItem()
    // callers draw it.
    m_label.setGeometry(QWidget::geometry());
}

void TextControl::resizeEvent(QResizeEvent *)
{
    m_label.setGeometry(QWidget::geometry());
}

// ---- images

ImageControl::ImageControl(QWidget *parent)
    : QWidget(parent)
{
    record = ImageRecord{};
}

ImageControl::~ImageControl() = default;

void ImageControl::setPicture(const Graphic &graphic)
{
    m_picture = graphic;
    update();
}

QString ImageControl::hint() const
{
    return ElementHint(this);
}

void ImageControl::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void ImageControl::setTransparent(bool on)
{
    m_transparent = on;
    update();
}

QList<ImageHolder *> ImageControl::ownedImages() const
{
    return m_owned.ownedImages();
}

ImageHolder *ImageControl::createOwnedImage(const QString &hint)
{
    return m_owned.createOwnedImage(hint);
}

void ImageControl::freeOwnedImage(ImageHolder *image)
{
    m_owned.freeOwnedImage(image);
}

QList<const CardItem *> ImageControl::itemsBefore() const
{
    QList<const CardItem *> result;
    // Collects the visible elements stacked below this one. The loop stops at this control, so
    // controls above it never count.
    for (QWidget *w : ElementControls(parentWidget())) {
        if (w == this)
            break;
        // Controls without a card item, such as card and data-field controls, are left out.
        if (const CardItem *item = AsElement(w)->cardItem(); item && w->isVisible())
            result.append(item);
    }
    return result;
}

QSize ImageControl::parentSize() const
{
    return parentWidget() ? parentWidget()->size() : QSize();
}

void ImageControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A stretched picture fills the whole control; otherwise the picture keeps its own size at the
    // top-left corner, cropped by the widget.
    if (m_stretch)
        m_picture.draw(painter, QRectF(rect()));
    else
        m_picture.draw(painter, QRectF(QPointF(0, 0), QSizeF(m_picture.size())));
}

// ---- shapes, cards, data fields, 2 of 5

ShapeControl::ShapeControl(QWidget *parent)
    : QWidget(parent)
{
    record = ShapeRecord{};
    setAttribute(Qt::WA_TranslucentBackground);
}

void ShapeControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintExShape(m_shape, painter);
}

void ShapeControl::moveEvent(QMoveEvent *)
{
    m_shape.setGeometry(QWidget::geometry());
}

void ShapeControl::resizeEvent(QResizeEvent *)
{
    m_shape.setGeometry(QWidget::geometry());
}

CardControl::CardControl(QWidget *parent)
    : QWidget(parent)
{
    record = CardRecord{};
}

void CardControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(QBrush(QColor(0x80, 0x80, 0x80), Qt::BDiagPattern));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

DataFieldControl::DataFieldControl(QWidget *parent)
    : QWidget(parent)
{
    record = DataFieldRecord{};
}

void DataFieldControl::fitBox()
{
    // The box is computed from the current size and the hint, so the record must be up to date;
    // only the control size of the result is used.
    const DataFieldBoxGeometry g = ComputeDataFieldBox(
        ElementHint(this), size(), SampleInputBoxHeight(font()), SampleCaptionHeight(font()));
    resize(g.controlSize);
}

void DataFieldControl::paintEvent(QPaintEvent *)
{
    const QString hint = ElementHint(this);
    const DataFieldBoxGeometry g =
        ComputeDataFieldBox(hint, size(), SampleInputBoxHeight(font()), SampleCaptionHeight(font()));
    QPainter painter(this);
    // An invalid stored colour paints white. The panel colour comes from the parent's palette, or
    // is white without a parent.
    const QColor back = ColorFromWin(static_cast<std::int32_t>(backColorValue));
    const QColor panel =
        parentWidget() ? parentWidget()->palette().color(QPalette::Window) : QColor(Qt::white);
    PaintDataFieldBox(painter, hint, g, font(), QBrush(back.isValid() ? back : QColor(Qt::white)), panel);
}

TwoOfFiveControl::TwoOfFiveControl(QWidget *parent)
    : Tnk2of5(parent)
{
    record = TwoOfFiveRecord{};
}

// ---- hints and descriptions

QString ElementHint(const QWidget *control)
{
    const LayoutElement *element = AsElement(control);
    if (!element)
        return {};
    // Works on a copy, so the fileless rename below never changes the control's own record.
    ObjectRecord copy = element->record;
    QString extra;
    bool fileless = false;
    // Only fixed images (fim) held by an ImageControl get a trailing fln item naming the file.
    if (auto *image = std::get_if<ImageRecord>(&copy); image && image->typ == u"fim") {
        if (const auto *holder = dynamic_cast<const ImageControl *>(control))
            extra = QStringLiteral("fln") + holder->fileReference + kTab;
        // A fixed image without a file writes no line; its items still count.
        fileless = image->dat.isEmpty();
        // The record is written as pho so that its items appear, and the first six characters of
        // the line are then overwritten with typfim.
        if (fileless)
            image->typ = QStringLiteral("pho");
    }
    QString line = WriteObjectRecord(copy);
    if (fileless)
        line.replace(0, 6, QStringLiteral("typfim"));
    if (!line.isEmpty() && !line.endsWith(kTab))
        line += kTab;
    return line + extra;
}

ObjectDescriptionInput ElementDescriptionInput(const QWidget *control, double zoom)
{
    const LayoutElement *element = AsElement(control);
    ObjectDescriptionInput in;
    if (!element)
        return in;
    in.kind = element->kind();
    in.record = ElementHint(control);
    in.toolHint = DefaultToolHint(in.kind);
    in.zoom = zoom;
    in.boxWidthPixels = control->width();
    in.fontName = control->font().family();
    in.fontPixelHeight = QFontInfo(control->font()).pixelSize();
    // Text controls report their label's caption and font instead of the widget's own font.
    if (const auto *text = dynamic_cast<const TextControl *>(control)) {
        in.isLabel = true;
        in.text = text->label().caption();
        in.fontName = text->label().font().family();
        in.fontPixelHeight = QFontInfo(text->label().font()).pixelSize();
    }
    if (const auto *image = dynamic_cast<const ImageControl *>(control)) {
        in.pictureSize = image->picture().size();
        in.transparent = image->transparent();
    }
    return in;
}

QString DescribeElement(const QWidget *control, double zoom)
{
    if (!AsElement(control))
        return {};
    return DescribeLayoutObject(ElementDescriptionInput(control, zoom));
}

} // namespace vantix::layout

// The rulers beside the card with their markers, the zoom menu, and the
// card drawn again at a new zoom from the records' millimetres.
#include "editor/canvas/card_canvas.h"
#include "editor/window/editor_window.h"
#include "editor/canvas/ruler.h"
#include "editor/canvas/zoom_scale.h"
#include "foundation/numbers/conversion.h"
#include "foundation/numbers/rounding.h"
#include "layout/barcodes/barcode_preview.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "layout/layout_units.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// The strips beside the card hold the rulers; their corner is this wide.
constexpr int kRulerStrip = 24;

// A small pointer towards the card: down on the top ruler (5 x 7), right on
// the left one (8 x 5).
QPixmap markerPicture(bool top, const QColor &colour)
{
    QPixmap picture(top ? QSize(5, 7) : QSize(8, 5));
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QPolygon pointer = top ? QPolygon({QPoint(0, 0), QPoint(5, 0), QPoint(5, 4), QPoint(2, 7), QPoint(0, 4)})
                                 : QPolygon({QPoint(0, 0), QPoint(5, 0), QPoint(8, 2), QPoint(5, 5), QPoint(0, 5)});
    // The pixmap was filled transparent, so only the pointer shape shows.
    painter.drawPolygon(pointer);
    return picture;
}

// Indexes 0 to 3 sit on the top ruler and 4 to 7 on the left one; 0 to 2 and 4 to 6 show an
// object's edges and centre, 3 and 7 follow the mouse.
const char *const kMarkerNames[8] = {"ImPosLeftTop", "ImPosMidTop",  "ImPosWidthTop",   "ImPosMouseTop",
                                     "ImPosTopLeft", "ImPosMidLeft", "ImPosHeightLeft", "ImPosMouseLeft"};

} // namespace

void TMain::buildCardArea(QBoxLayout *row)
{
    // Row 0 holds the top strip; row 1 holds the left strip and the scroll area.
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("paCardArea"));
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_paTopRuler = new QWidget(area);
    m_paTopRuler->setObjectName(QStringLiteral("paTopRuler"));
    m_paTopRuler->setFixedHeight(kRulerStrip);
    m_paLeftRuler = new QWidget(area);
    m_paLeftRuler->setObjectName(QStringLiteral("paLeftRuler"));
    m_paLeftRuler->setFixedWidth(kRulerStrip);
    // Linjalx2 is the top ruler and Linjalx1 the left one.
    m_linjalx2 = new TLinjalx(m_paTopRuler);
    m_linjalx2->setObjectName(QStringLiteral("Linjalx2"));
    m_linjalx2->SetSida(TLinjalxSida::lsTop);
    m_linjalx1 = new TLinjalx(m_paLeftRuler);
    m_linjalx1->setObjectName(QStringLiteral("Linjalx1"));
    m_linjalx1->SetSida(TLinjalxSida::lsLeft);
    for (int i = 0; i < 8; ++i) {
        const bool top = i < 4;
        auto *marker = new QLabel(top ? m_paTopRuler : m_paLeftRuler);
        marker->setObjectName(QString::fromLatin1(kMarkerNames[i]));
        // The mouse markers (3 and 7) are red, the others black.
        marker->setPixmap(markerPicture(top, i % 4 == 3 ? QColor(Qt::red) : QColor(Qt::black)));
        marker->setFixedSize(marker->pixmap().size());
        marker->setAttribute(Qt::WA_TransparentForMouseEvents);
        marker->setVisible(false);
        m_rulerMarkers[i] = marker;
    }
    m_scrollBox = new QScrollArea(area);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    m_scrollBox->setBackgroundRole(QPalette::Dark);
    m_canvas = new CardCanvas;
    // The scroll area takes ownership of the canvas it is given.
    m_scrollBox->setWidget(m_canvas);
    m_scrollBox->setVisible(false);
    // The top strip spans the corner too; its ruler starts where the card does.
    grid->addWidget(m_paTopRuler, 0, 0, 1, 2);
    grid->addWidget(m_paLeftRuler, 1, 0);
    grid->addWidget(m_scrollBox, 1, 1);
    // Only the scroll area's row and column stretch; the strips keep their fixed sizes.
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    row->addWidget(area, 1);
    // Scrolling moves the card, so each scroll bar change realigns the rulers with it.
    for (QScrollBar *bar : {m_scrollBox->horizontalScrollBar(), m_scrollBox->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollBox1CanResize(); });
}

void TMain::buildZoomMenu()
{
    m_pmZoom = new QMenu(this);
    m_pmZoom->setObjectName(QStringLiteral("pmZoom"));
    // Each item's tag is a percentage; 50 % exists but is hidden, and 100 % starts checked.
    for (const auto &[name, tag] : {std::pair{"N501", 50}, std::pair{"N1001", 100}, std::pair{"N2001", 200},
                                    std::pair{"N4001", 400}}) {
        QAction *item = m_pmZoom->addAction(QString::number(tag) + QStringLiteral(" %"));
        item->setObjectName(QString::fromLatin1(name));
        item->setProperty("Tag", tag);
        item->setCheckable(true);
        item->setChecked(tag == 100);
        item->setVisible(tag != 50);
        connect(item, &QAction::triggered, this, [this, tag = tag] { N1001Click(tag); });
    }
}

// ---- rulers and their markers

QPoint TMain::rulerOrigin() const
{
    const QPoint card = cardPanel()->mapTo(this, QPoint(0, 0));
    // The card's top-left is taken relative to each strip: card at window x 140 and top strip at x
    // 100 gives origin x = 40.
    return {card.x() - m_paTopRuler->mapTo(this, QPoint(0, 0)).x(),
            card.y() - m_paLeftRuler->mapTo(this, QPoint(0, 0)).y()};
}

void TMain::ScrollBox1CanResize()
{
    // Zero on both rulers lies at the card's top-left corner; each reaches
    // to the end of its strip.
    const QPoint origin = rulerOrigin();
    // A card scrolled left gives a negative origin, so the ruler starts before the strip and is
    // wider; the width never goes below 0.
    const QRect top(origin.x(), 0, std::max(0, m_paTopRuler->width() - origin.x()), m_paTopRuler->height());
    const QRect left(0, origin.y(), m_paLeftRuler->width(), std::max(0, m_paLeftRuler->height() - origin.y()));
    // Geometry is set only when it changes, since this runs on every scroll step.
    if (m_linjalx2->geometry() != top)
        m_linjalx2->setGeometry(top);
    if (m_linjalx1->geometry() != left)
        m_linjalx1->setGeometry(left);
}

void TMain::HideRulerMarkers()
{
    for (QLabel *marker : m_rulerMarkers)
        marker->setVisible(false);
}

void TMain::PlaceRulerMarkers(const QRect &bounds)
{
    const PositionMarkerPlaces p = PlacePositionMarkers(bounds, rulerOrigin());
    // The pointers sit against the card's side of each strip: the bottom of the top strip and the
    // right side of the left one.
    const int topY = m_paTopRuler->height() - m_rulerMarkers[0]->height();
    const int leftX = m_paLeftRuler->width() - m_rulerMarkers[4]->width();
    const int xs[3] = {p.left, p.centreX, p.right};
    const int ys[3] = {p.top, p.centreY, p.bottom};
    for (int i = 0; i < 3; ++i) {
        m_rulerMarkers[i]->move(xs[i], topY);
        m_rulerMarkers[4 + i]->move(leftX, ys[i]);
        m_rulerMarkers[i]->setVisible(true);
        m_rulerMarkers[4 + i]->setVisible(true);
        m_rulerMarkers[i]->raise();
        m_rulerMarkers[4 + i]->raise();
    }
}

void TMain::MoveMouseMarkers(const QPoint &pos)
{
    const QPoint p = PlaceMouseMarkers(pos, rulerOrigin());
    m_rulerMarkers[3]->move(p.x(), m_paTopRuler->height() - m_rulerMarkers[3]->height());
    m_rulerMarkers[7]->move(m_paLeftRuler->width() - m_rulerMarkers[7]->width(), p.y());
    for (QLabel *marker : {m_rulerMarkers[3], m_rulerMarkers[7]}) {
        marker->setVisible(true);
        marker->raise();
    }
}

// ---- zoom

void TMain::SpeedButton4Click()
{
    // The menu opens just below the zoom button.
    m_pmZoom->popup(m_btZoom->mapToGlobal(QPoint(0, m_btZoom->height())));
}

void TMain::N1001Click(int tag)
{
    SetZoom(tag);
    // Only the item whose Tag matches stays checked.
    for (QAction *item : m_pmZoom->actions())
        item->setChecked(item->property("Tag").toInt() == tag);
}

void TMain::SetZoom(int percent)
{
    LayoutDocument &doc = document();
    // The same zoom again changes nothing and skips the rescale.
    if (percent == doc.ZoomPercent)
        return;
    // A layout without a header record keeps the panel's size.
    if (doc.CardWidthMm <= 0 || doc.CardHeightMm <= 0) {
        // The panel's pixels at the old zoom are turned into millimetres on the pixel grid, so the
        // rescale below has a size to work from.
        doc.CardWidthMm = MmOnPixelGrid(PixelsToMm(cardPanel()->width(), doc.ZoomFactor));
        doc.CardHeightMm = MmOnPixelGrid(PixelsToMm(cardPanel()->height(), doc.ZoomFactor));
    }
    // 200 gives 2.0, stored in the document and in the editor state, whose zoom the marker drag
    // grid uses.
    doc.ZoomFactor = percent / 100.0;
    m_state.EditorZoom = doc.ZoomFactor;
    doc.ZoomPercent = percent;
    m_linjalx1->SetZr(doc.ZoomFactor);
    m_linjalx2->SetZr(doc.ZoomFactor);
    RescaleCardPanel();
}

void TMain::setTextFontSize(QWidget *control, double points)
{
    auto *text = dynamic_cast<TextControl *>(control);
    if (!text || points <= 0)
        return;
    QFont font = text->label().font();
    // Until the first zoom command texts keep their point sizes as built.
    if (document().ZoomPercent == 0)
        font.setPointSize(int(RoundHalfEven(points)));
    else
        font.setPixelSize(std::max(1, ZoomedFontPixels(points, document().ZoomFactor)));
    text->label().setFont(font);
    text->update();
}

void TMain::zoomTextFont(QWidget *control)
{
    auto *text = dynamic_cast<TextControl *>(control);
    // Nothing happens before the first zoom; a point size in fsp is used first, and fsz only when
    // fsp does not convert.
    if (!text || document().ZoomPercent == 0)
        return;
    const TextRecord &record = text->text();
    if (const auto points = ToDouble(record.fsp); points.ok) {
        setTextFontSize(text, points.value);
    } else if (!record.fsz.isEmpty()) {
        // A text stored with its height in millimetres only.
        QFont font = text->label().font();
        font.setPixelSize(std::max(1, RescaledLength(record.fsz, document().ZoomFactor)));
        text->label().setFont(font);
        text->update();
    }
}

void TMain::RescaleCardPanel()
{
    LayoutDocument &doc = document();
    const double z = doc.ZoomFactor;
    // The card's pixels are computed from its millimetres at the new zoom.
    doc.cardPixels = QSize(RescaledLength(doc.CardWidthMm, z), RescaledLength(doc.CardHeightMm, z));
    cardPanel()->resize(doc.cardPixels);
    if (!doc.BackgroundName.isEmpty())
        doc.BackgroundBox = QRect(QPoint(0, 0), doc.cardPixels);
    drawPageBackground();
    // Each control is rebuilt from its record's millimetres, not from its current pixels, so
    // repeated zooms do not add up rounding.
    for (QWidget *control : ElementControls(cardPanel())) {
        LayoutElement *element = AsElement(control);
        zoomTextFont(control);
        const RecordBox &box = BoxOf(element->record);
        QRect bounds(RescaledLength(box.lft, z), RescaledLength(box.top, z), RescaledLength(box.wid, z),
                     RescaledLength(box.hei, z));
        auto *image = dynamic_cast<ImageControl *>(control);
        switch (element->kind()) {
        case KindBarcode:
            control->setGeometry(bounds);
            // A barcode's picture is drawn again at its new size.
            if (image)
                image->setPicture(Graphic::FromPng(DrawBarcodeObject(ElementHint(control), control->size())));
            break;
        case KindFixedImage: {
            control->setGeometry(bounds);
            const QString file = image ? image->fileReference.toLower() : QString();
            // The lowercased name matches upper-case extensions too, so a metafile such as
            // "logo.EMF" is reloaded.
            if (file.endsWith(QStringLiteral("wmf")) || file.endsWith(QStringLiteral("emf")))
                m_model->LoadMetafileObject(*image);
            break;
        }
        case KindShape:
            control->setGeometry(bounds);
            if (auto *shape = dynamic_cast<ShapeControl *>(control)) {
                const QString &psz = std::get<ShapeRecord>(element->record).psz;
                // The pen width scales with the zoom from psz, and is 1 pixel when psz is empty.
                shape->shape().setPenWidth(psz.isEmpty() ? 1 : RescaledLength(psz, z));
                shape->update();
            }
            break;
        case KindDataField:
            // A one-line box keeps the height its font needs.
            if (auto *field = dynamic_cast<DataFieldControl *>(control);
                field && !std::get<DataFieldRecord>(element->record).multiLine) {
                bounds.setHeight(control->height());
                control->setGeometry(bounds);
                // Only a one-line field is fitted here; a multi-line field takes its rescaled
                // bounds unchanged.
                field->fitBox();
                break;
            }
            control->setGeometry(bounds);
            break;
        default:
            control->setGeometry(bounds);
            break;
        }
    }
    // Once every control has its new bounds, the markers are fitted, the position is shown and the
    // rulers are realigned.
    FitMarkersToObjects();
    ShowObjectPosition();
    ScrollBox1CanResize();
}

} // namespace vantix::editor

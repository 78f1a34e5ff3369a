/*
 * Gives image holders their drawing and gives BasicImageHolder ownership of hidden images. drawOn
 * paints the picture either stretched or at its natural size. The basic holder keeps its owned
 * holders in a vector of unique pointers and hands out raw pointers, which stay valid until
 * freeOwnedImage erases them or the owner is destroyed.
 */
#include "layout/images/image_holder.h"

#include <QPainter>

namespace vantix::layout {

bool ImageHolder::drawOn(QPainter &painter) const
{
    const Graphic g = picture();
    if (g.isEmpty())
        return false;
    const QRect r = geometry();
    if (stretch())
        return g.draw(painter, r);
    // Save and restore keep the clip rectangle from reaching later drawing on the same painter.
    painter.save();
    painter.setClipRect(r, Qt::IntersectClip);
    const bool drawn = g.draw(painter, QRectF(r.topLeft(), QSizeF(g.width(), g.height())));
    painter.restore();
    return drawn;
}

BasicImageHolder::BasicImageHolder(const QRect &geometry, const QString &hint)
    : m_geometry(geometry)
    , m_hint(hint)
{}

QList<ImageHolder *> BasicImageHolder::ownedImages() const
{
    QList<ImageHolder *> result;
    for (const auto &owned : m_owned)
        result.append(owned.get());
    return result;
}

ImageHolder *BasicImageHolder::createOwnedImage(const QString &hint)
{
    auto image = std::make_unique<BasicImageHolder>(QRect(), hint);
    ImageHolder *raw = image.get();
    m_owned.push_back(std::move(image));
    return raw;
}

void BasicImageHolder::freeOwnedImage(ImageHolder *image)
{
    // A pointer this holder does not own matches nothing and erases nothing.
    std::erase_if(m_owned, [image](const auto &owned) { return owned.get() == image; });
}

} // namespace vantix::layout

#pragma once

#include <QRect>

class QPainter;

namespace vantix::layout {

// Anything drawn on a card panel: images, rotated labels, shapes and the
// other element controls.
class CardItem
{
public:
    virtual ~CardItem() = default;
    // Position and size in the parent.
    virtual QRect geometry() const = 0;
    // Draws the item at its own position onto a canvas of the parent's
    // coordinates; false when it has nothing that can be drawn there.
    virtual bool drawOn(QPainter &painter) const = 0;

protected:
    CardItem() = default;
    CardItem(const CardItem &) = default;
    CardItem &operator=(const CardItem &) = default;
};

} // namespace vantix::layout

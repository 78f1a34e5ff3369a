#pragma once

#include "layout/elements/card_item.h"
#include "layout/images/graphic.h"

#include <QList>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

// What the image routines need of an element control: its picture, record
// (Hint), geometry, the hidden images it owns (alpha copies, picture cache)
// and the items drawn before it on the same parent. The element controls
// and the card display implement it; BasicImageHolder is a plain one.
namespace vantix::layout {

class ImageHolder : public CardItem
{
public:
    virtual Graphic picture() const = 0;
    virtual void setPicture(const Graphic &graphic) = 0;
    virtual QString hint() const = 0;
    virtual bool stretch() const = 0;
    virtual void setStretch(bool on) = 0;
    virtual bool transparent() const = 0;
    virtual void setTransparent(bool on) = 0;

    // Hidden image holders owned by this one, in creation order.
    virtual QList<ImageHolder *> ownedImages() const = 0;
    virtual ImageHolder *createOwnedImage(const QString &hint) = 0;
    virtual void freeOwnedImage(ImageHolder *image) = 0;

    // The items on the same parent that come before this one, in owner order.
    virtual QList<const CardItem *> itemsBefore() const = 0;
    virtual QSize parentSize() const = 0;

    // An image draws its graphic stretched into its rectangle when it
    // stretches, else at its top-left corner in its own size, clipped.
    bool drawOn(QPainter &painter) const override;
};

// A plain image holder owning its hidden images; the card display and tests use it.
class BasicImageHolder : public ImageHolder
{
public:
    BasicImageHolder() = default;
    explicit BasicImageHolder(const QRect &geometry, const QString &hint = {});

    QRect geometry() const override { return m_geometry; }
    void setGeometry(const QRect &r) { m_geometry = r; }
    Graphic picture() const override { return m_picture; }
    void setPicture(const Graphic &graphic) override { m_picture = graphic; }
    QString hint() const override { return m_hint; }
    void setHint(const QString &hint) { m_hint = hint; }
    bool stretch() const override { return m_stretch; }
    void setStretch(bool on) override { m_stretch = on; }
    bool transparent() const override { return m_transparent; }
    void setTransparent(bool on) override { m_transparent = on; }

    QList<ImageHolder *> ownedImages() const override;
    ImageHolder *createOwnedImage(const QString &hint) override;
    void freeOwnedImage(ImageHolder *image) override;

    QList<const CardItem *> itemsBefore() const override { return m_itemsBefore; }
    void setItemsBefore(const QList<const CardItem *> &items) { m_itemsBefore = items; }
    QSize parentSize() const override { return m_parentSize; }
    void setParentSize(const QSize &size) { m_parentSize = size; }

private:
    QRect m_geometry;
    Graphic m_picture;
    QString m_hint;
    bool m_stretch = false;
    bool m_transparent = false;
    std::vector<std::unique_ptr<BasicImageHolder>> m_owned;
    QList<const CardItem *> m_itemsBefore;
    QSize m_parentSize;
};

} // namespace vantix::layout

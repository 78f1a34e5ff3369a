#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// What the card print job reads of the card being printed: the record's
// editable columns with their texts and the person's photo and signature.
// The card database implements it on its card query.
namespace vantix::printing {

class CardDataSource
{
public:
    virtual ~CardDataSource() = default;
    // The modifiable columns of the card record, bare names.
    virtual QStringList ListEditableFields() const = 0;
    // The column's value of the current record as text; "" on any error.
    virtual QString GetFieldText(const QString &column) const = 0;
    // The person's photo and signature (left null when missing); true when
    // a photo was loaded.
    virtual bool LoadPersonImages(QImage &photo, QImage &signature) const = 0;
};

// Fills the engine's field table (one line per editable field) and its
// photo and signature images from the record.
void FillCardRecord(const CardDataSource &source);

} // namespace vantix::printing

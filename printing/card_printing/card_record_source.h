#pragma once

#include "printing/card_printing/card_data_source.h"

namespace vantix::database {
class RowBuffer;
}

namespace vantix::printing {

// The card being printed as the card database holds it: one row of "Data"
// read into a buffer, with the person's pictures from "Images".
class CardRecordSource final : public CardDataSource
{
public:
    explicit CardRecordSource(const database::RowBuffer &record);

    // Every column of the row except its key and the photo-exists column.
    QStringList ListEditableFields() const override;
    QString GetFieldText(const QString &column) const override;
    bool LoadPersonImages(QImage &photo, QImage &signature) const override;

private:
    const database::RowBuffer &m_record;
};

} // namespace vantix::printing

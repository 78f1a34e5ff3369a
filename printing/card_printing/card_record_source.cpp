/*
 * Adapts one buffered card row to the card data source that the printing code reads. Field names
 * come from the row's columns, field text comes through the database helper, and the person's
 * photo and signature are loaded through the row's own connection. The row is held by reference,
 * so it must outlive this source.
 */
#include "printing/card_printing/card_record_source.h"

#include "database/images/person_images.h"
#include "database/cards/record_operations.h"
#include "foundation/text/text_case.h"

namespace vantix::printing {

CardRecordSource::CardRecordSource(const database::RowBuffer &record)
    : m_record(record)
{}

QStringList CardRecordSource::ListEditableFields() const
{
    QStringList names;
    for (const QString &column : m_record.columns()) {
        // The key and the photo-exists column are matched case-insensitively, so "cardid" is left
        // out too.
        if (SameTextCI(column, QStringLiteral("CardID")) ||
            SameTextCI(column, QStringLiteral("Calc_PhotoExists")))
            continue;
        names.append(column);
    }
    return names;
}

QString CardRecordSource::GetFieldText(const QString &column) const
{
    // An empty row or an unknown column gives empty text without reaching the database helper.
    if (m_record.isEmpty() || !m_record.hasField(column))
        return {};
    return database::GetFieldText(column, m_record);
}

bool CardRecordSource::LoadPersonImages(QImage &photo, QImage &signature) const
{
    database::DbConnection *connection = m_record.connection();
    // Without a connection or a row there is nothing to load from, so both pictures are left
    // untouched and false is returned.
    if (!connection || m_record.isEmpty())
        return false;
    return database::LoadRecordPersonImages(*connection, m_record, &photo, &signature);
}

} // namespace vantix::printing

/*
 * Collects the distinct non-blank texts of a column's values for a drop-down, and builds the
 * message shown when they could not be read. DistinctTexts appends straight into the caller's list
 * until a value could repeat an earlier text. From then on it keeps a set of every listed text.
 */
#include "database/card_list/distinct_values.h"

#include "foundation/language/language.h"

#include <QDate>

#include <utility>

namespace vantix::database {

namespace {

// Types whose values of one type never share a text.
bool TextIsOneToOne(const QMetaType &type)
{
    // Types whose distinct values give distinct texts; any other type makes add switch to the set.
    switch (type.id()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QDate:
        return true;
    default:
        return false;
    }
}

} // namespace

void DistinctTexts::add(const QVariant &value)
{
    // Dates are written as yyyy-MM-dd, whatever the locale.
    QString text = value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                      : value.toString();
    // Read through the const text: the text still shares the value's.
    qsizetype end = text.size();
    while (end > 0 && std::as_const(text).at(end - 1).isSpace())
        --end;
    // A value that is empty or only blanks is never listed.
    if (end == 0)
        return;
    const bool trimmed = end < text.size();
    if (trimmed)
        text.truncate(end);
    if (!m_listed) {
        if (!m_type.isValid())
            m_type = value.metaType();
        // The first value's type sets m_type. An untrimmed value of that same one-to-one type
        // cannot repeat a text the database already made distinct, so it is appended without a
        // lookup.
        if (!trimmed && value.metaType() == m_type && TextIsOneToOne(m_type)) {
            m_values << text;
            return;
        }
        // The set starts with everything listed so far. From here on every value is looked up, so
        // "ab " trimmed to "ab" is not listed twice.
        m_listed.emplace(m_values.cbegin(), m_values.cend());
    }
    const qsizetype before = m_listed->size();
    m_listed->insert(text);
    if (m_listed->size() != before)
        m_values << text;
}

QString DistinctValuesNotReadText(const QString &label, const DistinctValues &values)
{
    return TranslateText(QStringLiteral("The values of the field %1 could not be read from the database %2."),
                         QStringLiteral("Värdena i fältet %1 kunde inte läsas från databasen %2."))
               .arg(label, values.databaseName) +
           QStringLiteral("\r\n\r\n") + values.reason;
}

} // namespace vantix::database

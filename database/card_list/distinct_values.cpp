#include "database/card_list/distinct_values.h"

#include "foundation/language/language.h"

namespace vantix::database {

QString DistinctValuesNotReadText(const QString &label, const DistinctValues &values)
{
    return TranslateText(QStringLiteral("The values of the field %1 could not be read from the database %2."),
                         QStringLiteral("Värdena i fältet %1 kunde inte läsas från databasen %2."))
               .arg(label, values.databaseName) +
           QStringLiteral("\r\n\r\n") + values.reason;
}

} // namespace vantix::database

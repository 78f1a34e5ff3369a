/*
 * Builds the translated messages for a workbook that cannot be read or is too large, each naming
 * the path and a reason, plus the reason text for too many sheets.
 */
#include "exchange/import_sources/workbook_limits.h"

#include "foundation/language/language.h"

namespace vantix::exchange {

// The path fills %1 and the reason fills %2.
QString WorkbookCannotBeRead(const QString &path, const QString &why)
{
    return TranslateText(QStringLiteral("The workbook %1 cannot be read: %2"),
                         QStringLiteral("Arbetsboken %1 kan inte läsas: %2"))
        .arg(path, why);
}

QString WorkbookTooLarge(const QString &path, const QString &why)
{
    return TranslateText(QStringLiteral("The workbook %1 is too large to import: %2"),
                         QStringLiteral("Arbetsboken %1 är för stor för att importeras: %2"))
        .arg(path, why);
}

QString TooManySheetsText()
{
    // kWorkbookSheetLimit fills %1; the text begins in lower case, like a reason given after a
    // colon.
    return TranslateText(QStringLiteral("it has more than %1 sheets."),
                         QStringLiteral("den har fler än %1 blad."))
        .arg(kWorkbookSheetLimit);
}

} // namespace vantix::exchange

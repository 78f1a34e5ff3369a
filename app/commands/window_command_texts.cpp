/*
 * Builds the Swedish user texts and small display rules of the replace, magnetic-read, report and
 * reader-setup commands from plain strings, with no window or database involved. TranslateText
 * supplies the words that follow the language.
 */
#include "app/commands/window_command_texts.h"

#include "foundation/files/file_listing.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

namespace vantix::app {

QString ReplaceQuestion(const QString &fieldLabel, const QString &fromValue, const QString &toValue,
                        const QString &wholeValue, const QString &partial)
{
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    // A wholeValue of "1" wins, giving the whole-value question whatever partial is.
    if (wholeValue == one)
        return QStringLiteral("När värdet i fältet %1 är \"%2\" ersätts det med värdet \"%3\".")
            .arg(fieldLabel, fromValue, toValue);
    // fromValue is quoted twice: once as what the field contains and once as the part that is
    // replaced.
    if (partial == one)
        return QStringLiteral("Om fältet %1 innehåller \"%2\" ersätts endast \"%3\" med \"%4\".\r\n"
                              "Resten av innehållet i fältet förändras ej.")
            .arg(fieldLabel, fromValue, fromValue, toValue);
    // Both flags must be "0" for this question; for example, wholeValue "x" with partial "0" falls
    // through to "fel".
    if (wholeValue == zero && partial == zero)
        return QStringLiteral("Om fältet %1 innehåller \"%2\" ersätts fältets hela innehåll med \"%3\".")
            .arg(fieldLabel, fromValue, toValue);
    return QStringLiteral("fel");
}

QString ReplaceResultText(int changedRows)
{
    // 1 gives "1 post har ändrats.", while 0 and 2 give "poster".
    return QString::number(changedRows) +
           (changedRows == 1 ? QStringLiteral(" post ") : QStringLiteral(" poster ")) +
           QStringLiteral("har ändrats.");
}

std::optional<QString> MagReadDisplayText(const QString &readResult)
{
    if (readResult == QLatin1String("-1"))
        return std::nullopt;
    const QString track = TranslateText(QStringLiteral("Track"), QStringLiteral("Spår"));
    const QStringList items = readResult.split(QLatin1Char('\t'));
    // A leading "x" marks a read with tracks, and items 1 to 3 are the tracks; an item missing
    // from the list shows as nothing after its label.
    if (items.value(0) == QLatin1String("x"))
        return track + QStringLiteral(" 1: ") + items.value(1) + QStringLiteral("\r\n") + track +
               QStringLiteral(" 2: ") + items.value(2) + QStringLiteral("\r\n") + track +
               QStringLiteral(" 3: ") + items.value(3);
    return track + QStringLiteral(" 2: ") + readResult;
}

QStringList ReportFileNames(const QString &reportFolder)
{
    // FoundFiles returns the result of this listing, so the two calls must stay in this order.
    ListFileBaseNames(reportFolder, QStringLiteral("*.rep"));
    QStringList names = FoundFiles();
    names.sort(Qt::CaseInsensitive);
    // Duplicates are removed after sorting; only exact duplicates go, and names that differ only
    // in case both stay.
    names.removeDuplicates();
    return names;
}

QString ReaderFieldInfoLine(const QString &column, const QString &typeText)
{
    // Only a column named "Status", in any case, gets the status values.
    if (column.compare(QLatin1String("Status"), Qt::CaseInsensitive) != 0)
        return column + QLatin1Char('=') + typeText;
    const QString values =
        QStringLiteral("1=%1;2=%2;3=%3;4=%4;10=%5")
            .arg(TranslateText(QStringLiteral("Active"), QStringLiteral("Aktivt")),
                 TranslateText(QStringLiteral("Not printed"), QStringLiteral("Ej utskrivet")),
                 TranslateText(QStringLiteral("Inhibited"), QStringLiteral("Spärrat")),
                 TranslateText(QStringLiteral("Destroyed"), QStringLiteral("Makulerat")),
                 TranslateText(QStringLiteral("Printed"), QStringLiteral("Utskrivet")));
    // The status values are set as the "StatusValues" property of the type text.
    return column + QLatin1Char('=') + SetPropValue(QStringLiteral("StatusValues"), values, typeText);
}

} // namespace vantix::app

/*
 * Checks a text before it is written to a column and words the refusal. ColumnTextProblem tests
 * the declared size and then the engine rules of TextFault. Every message goes through
 * CannotStoreValue, which shows the value shortened by ValueForMessage. TextColumnSize and
 * UndecodedTextProblem give callers the size limit and a check for text an import could not
 * decode.
 */
#include "database/sql/text_value_rules.h"

#include "database/connection/db_connection.h"
#include "database/sql/column_catalogue.h"
#include "database/sql/field_types.h"
#include "database/sql/sql_dialect.h"
#include "foundation/language/language.h"

namespace vantix::database {

namespace {

constexpr qsizetype kShownCharacters = 40;

} // namespace

QString ValueForMessage(const QString &value)
{
    const bool cut = value.size() > kShownCharacters;
    QString shown = cut ? value.left(kShownCharacters) : value;
    // A high surrogate cut from its pair would itself be a broken character.
    if (cut && shown.back().isHighSurrogate())
        shown.chop(1);
    // NULs are replaced after the cut, so each "\0" adds a character beyond the 40. A cut that
    // ends on a high surrogate leaves 39 before the "...".
    shown.replace(QChar(0), QStringLiteral("\\0"));
    return cut ? shown + QStringLiteral("...") : shown;
}

QString CannotStoreValue(const QString &column, const QString &value, const QString &reason)
{
    QString text = TranslateText(QStringLiteral("Value can not be stored"),
                                 QStringLiteral("Värdet \"%1\" kan inte sparas i fältet \"%2\"."))
                       .arg(ValueForMessage(value), column);
    if (!reason.isEmpty()) {
        // The translated sentence ends in a period, which is dropped so that the reason follows a
        // colon: '... "x": reason'.
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        text += QStringLiteral(": ") + reason;
    }
    return text;
}

QString TextFault(const QString &text, const SqlDialect &dialect)
{
    // The PostgreSQL client library ends a text at its first NUL.
    if (dialect.kind() == DialectKind::PostgreSql && text.contains(QChar(0)))
        return TranslateText(QStringLiteral("it holds a NUL character (code 0), which the database server does "
                                            "not accept."),
                             QStringLiteral("det innehåller ett NUL-tecken (kod 0), som databasservern inte tar "
                                            "emot."));
    // Lone surrogates are refused on every engine. Because the NUL test comes first, a PostgreSQL
    // text with both faults reports only the NUL.
    if (!QStringView(text).isValidUtf16())
        return TranslateText(QStringLiteral("it holds half of a character pair (a lone surrogate), which is not "
                                            "valid text and would be stored altered."),
                             QStringLiteral("det innehåller ett halvt teckenpar (ett ensamt surrogattecken), som "
                                            "inte är giltig text och skulle sparas ändrat."));
    return {};
}

QString ColumnTextProblem(const ColumnInfo &column, const QString &text, const SqlDialect &dialect)
{
    if (!IsTextFieldType(column.fieldType))
        return {};
    // The length counts UTF-16 units as QString::size does, so a character outside the Basic
    // Multilingual Plane counts as two. A size of 0 or less sets no limit. Because length is
    // checked first, a text that is both too long and faulty reports only its length.
    if (column.size > 0 && text.size() > column.size)
        return CannotStoreValue(
            column.name, text,
            TranslateText(QStringLiteral("it has %1 characters and the field holds %2."),
                          QStringLiteral("det har %1 tecken och fältet rymmer %2."))
                .arg(text.size())
                .arg(column.size));
    const QString fault = TextFault(text, dialect);
    return fault.isEmpty() ? QString() : CannotStoreValue(column.name, text, fault);
}

int TextColumnSize(DbConnection &connection, const QString &table, const QString &column)
{
    const ColumnInfo *info = connection.catalogue().column(table, column);
    // A column that holds no text reports 0 even when it declares a size.
    return info && IsTextFieldType(info->fieldType) ? info->size : 0;
}

QString UndecodedTextProblem(const QString &column, const QString &value)
{
    // Any U+FFFD in the value triggers the message.
    if (!value.contains(QChar(QChar::ReplacementCharacter)))
        return {};
    return CannotStoreValue(
        column, value,
        TranslateText(QStringLiteral("the source holds bytes that are not valid text in its encoding (shown "
                                     "as \uFFFD); check the file's character set."),
                      QStringLiteral("källan innehåller byte som inte är giltig text i dess teckenkodning (visas "
                                     "som \uFFFD); kontrollera filens teckenuppsättning.")));
}

} // namespace vantix::database

/*
 * Runs the OK checks on a CardForm before it is written. The card number must be digits and, when
 * the project asks for it, unique; each editable column that has a field rule is checked for a
 * required value and, for counters, for format and uniqueness. Hard failures return Refuse with
 * the column to focus, while missing required values and layout check failures become an Ask
 * message whose Yes saves anyway. Also builds the person-match pairs from the configured check
 * fields.
 */
#include "app/card_editor/card_form_checks.h"

#include "database/tables/card_schema.h"
#include "database/connection/db_connection.h"
#include "database/fields/field_rules.h"
#include "database/cards/record_operations.h"
#include "database/sql/sql_dialect.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

namespace vantix::app {

namespace {

// Only ASCII 0 to 9 count, and an empty text passes.
bool DigitsOnly(const QString &text)
{
    for (const QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

// Properties are "column=rule" lines; the first line whose name before the first '=' matches wins,
// a line starting with '=' never matches, and no match gives an empty rule.
QString RuleOf(const QStringList &properties, const QString &column)
{
    for (const QString &line : properties) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).compare(column, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

CardCheckResult Refuse(const QString &message, const QString &column)
{
    CardCheckResult r;
    r.outcome = CardCheckResult::Refuse;
    r.message = message;
    r.focusColumn = column;
    return r;
}

} // namespace

// Counts cards in Data whose number equals the given one, ignoring case; in edit mode the edited
// card is left out so its own number does not count.
qint64 CountCardNumber(database::DbConnection &connection, const QString &number, qint64 exceptCardId)
{
    const database::SqlDialect &d = connection.dialect();
    database::SqlFragment where;
    where.text = d.equalsIgnoringCase(d.quoteIdentifier(QStringLiteral("CardNumber")));
    where.values << number;
    if (exceptCardId >= 0) {
        where.text += QStringLiteral(" AND %1 <> ?").arg(d.quoteIdentifier(QStringLiteral("CardID")));
        where.values << exceptCardId;
    }
    return database::CountRows(connection, where, QStringLiteral("Data"));
}

qint64 CountColumnValue(database::DbConnection &connection, const QString &column, const QString &value)
{
    const auto quoted = connection.quotedColumn(QStringLiteral("Data"), column);
    // -1 when Data has no such column.
    if (!quoted)
        return -1;
    database::SqlFragment where;
    where.text = connection.dialect().equalsIgnoringCase(*quoted);
    where.values << value;
    return database::CountRows(connection, where, QStringLiteral("Data"));
}

CardCheckResult CheckCardForm(const CardForm &form, database::DbConnection &connection,
                              const CardCheckSettings &settings, const CardCheckInputs &inputs)
{
    const QString number = form.cardNumber;
    // A non-numeric number is refused even when the uniqueness check is off.
    if (!number.isEmpty() && !DigitsOnly(number))
        return Refuse(TranslateText(QStringLiteral("Card number not numeric."),
                                    QStringLiteral("Kortnummer är inte numeriskt.")),
                      QStringLiteral("CardNumber"));
    if (settings.cardNumberCheck && !number.isEmpty()) {
        const qint64 except = form.mode == CardEditMode::Edit ? form.cardId : -1;
        if (CountCardNumber(connection, number, except) != 0)
            return Refuse(TranslateText(QStringLiteral("Card number not unique."),
                                        QStringLiteral("Detta kortnummer är inte unikt.")),
                          QStringLiteral("CardNumber"));
    }

    CardCheckResult result;
    QStringList missing;
    // Only columns that have both a rule and an input in the editor are checked; missing required
    // values are gathered rather than refused.
    for (const QString &column : inputs.editableColumns) {
        const QString rule = RuleOf(inputs.fieldProperties, column);
        if (rule.isEmpty())
            continue;
        const std::optional<QString> text = form.inputText(column);
        if (!text)
            continue;
        if (GetPropValue(QStringLiteral("Required"), rule) == QLatin1String("1") && text->isEmpty()) {
            missing << column;
            result.requiredMissing = true;
        }
        // Anything beyond the required check applies only to counter inputs.
        if (database::RuleInputType(rule) != database::InputCounter)
            continue;
        if (!text->isEmpty() && !DigitsOnly(*text))
            return Refuse(TranslateText(QStringLiteral("Counter value not numeric."),
                                        QStringLiteral("Detta löpnummer är inte numeriskt.")),
                          column);
        // Uniqueness is checked for new and copied cards only, on the permit input's text before
        // the client input's.
        if (GetPropValue(QStringLiteral("CounterCheck"), rule) == QLatin1String("1") &&
            form.mode != CardEditMode::Edit) {
            const QString value = form.fieldInputText(column);
            // A count that fails is not a unique value either.
            if (!value.isEmpty() && CountColumnValue(connection, column, value) != 0)
                return Refuse(TranslateText(QStringLiteral("Counter value not unique."),
                                            QStringLiteral("Detta löpnummer är inte unikt.")),
                              column);
        }
    }

    QStringList lines;
    for (const QString &column : std::as_const(missing)) {
        const QString label = inputs.inputLabel ? inputs.inputLabel(column) : QString();
        lines << TranslateText(QStringLiteral("Field \"%s\" can not be blank."),
                               QStringLiteral("Fältet \"%s\" måste fyllas i."))
                     .replace(QLatin1String("%s"), label.isEmpty() ? column : label);
    }
    const int status = StatusFromIndex(form.statusIndex);
    // For example, a ready-to-print card with layout code 1 (no layout) and an empty layout list
    // adds no line; with nothing missing, lines stays empty and the result returns unchanged
    // below.
    if (status == database::CardReadyToPrint && settings.checkIfReady) {
        const int code = inputs.cardCheckCode ? inputs.cardCheckCode() : 0;
        if (code != 0 && (code != 1 || inputs.layoutListHasItems))
            lines << CardCheckText(code);
        if (code == 0 && missing.isEmpty())
            return result;
    } else if (missing.isEmpty()) {
        return result;
    }
    if (lines.isEmpty())
        return result;
    result.outcome = CardCheckResult::Ask;
    // One line per problem, then the question whose Yes lets btOKClick save anyway.
    result.message = lines.join(QStringLiteral("\r\n")) + QStringLiteral(".\r\n\r\n") +
                     TranslateText(QStringLiteral("Du you want to save the card anyway?"),
                                   QStringLiteral("Vill du spara kortet ändå?"));
    return result;
}

QString PersonCheckPairs(const CardForm &form, const QString &checkFields)
{
    QString pairs;
    bool anyValue = false;
    // Check fields are tab-separated; each gives "field=value" plus a tab, so "A\tB" with only B
    // filled as "x" gives "A=\tB=x\t". When every value is empty the result is empty and no search
    // runs.
    for (const QString &field : checkFields.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        const QString value = form.fieldInputText(field);
        anyValue = anyValue || !value.isEmpty();
        pairs += field + QLatin1Char('=') + value + QLatin1Char('\t');
    }
    return anyValue ? pairs : QString();
}

} // namespace vantix::app

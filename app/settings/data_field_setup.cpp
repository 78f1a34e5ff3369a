/*
 * Converts between the built-in permit field rules and the property strings the data-field dialog
 * reads and writes. PermitDataFieldSettings encodes the current card-number and validity rules
 * together with each fixed column's kind. ApplyPermitDataFieldSettings reads back only the fields
 * the dialog marks as changed, giving new rules, System name/value pairs and an optional counter,
 * and StorePermitRulesChange then writes these. ApplyVisibilityChanges and ApplyLabelChanges merge
 * the dialog's edits into the TAB lists of hidden columns and captions. Dates travel as text in
 * the current short date format.
 */
#include "app/settings/data_field_setup.h"

#include "database/projects/settings_store.h"

#include "foundation/dates/date_parse.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/dates/date_time_value.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"

namespace vantix::app {

namespace {

// The property strings mark "on" with this value. When read back, any other text, including empty,
// counts as off.
const QString kOne = QStringLiteral("1");

QString SetupFlag(bool on)
{
    // Off is written as an empty value, not "0".
    return on ? kOne : QString();
}

QString SetupShortDate(const QDate &date)
{
    // An invalid (unset) date gives empty text. A valid date is formatted at midnight in the
    // current short date format.
    return date.isValid() ? FormatDateTime(CurrentFormat().shortDateFormat, QDateTime(date, QTime(0, 0)))
                          : QString();
}

std::optional<QDate> DateOfText(const QString &text)
{
    // Text that does not parse, or that parses to an invalid date, gives nullopt, so callers keep
    // the date they already hold.
    const auto parsed = LocaleStrToDate(text.trimmed());
    if (!parsed.ok)
        return std::nullopt;
    const QDate date = DateOfValue(parsed.value);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString Item(const QString &settings, const QString &name)
{
    // Takes the settings first and the name second, the reverse of GetPropValue.
    return GetPropValue(name, settings);
}

} // namespace

// Each built-in field gets its kind number, a ".settings" entry holding its rules as a nested
// property string, and a ".data" entry holding its current value. Both nested values go through
// EncodeMultiline so they fit in one property value. The other fixed columns get only a kind
// number.
QString PermitDataFieldSettings(const database::CardNumberOptions &numbers,
                                const database::ValidityRules &validity, const QString &nextNumber)
{
    QString s;
    s = SetPropValue(QStringLiteral("CardNumber"), QStringLiteral("1"), s);
    QString number;
    if (numbers.counterDisabled)
        number = SetPropValue(QStringLiteral("CounterDisabled"), kOne, number);
    if (numbers.check)
        number = SetPropValue(QStringLiteral("CounterCheck"), kOne, number);
    if (numbers.required)
        number = SetPropValue(QStringLiteral("Required"), kOne, number);
    s = SetPropValue(QStringLiteral("CardNumber.settings"), EncodeMultiline(number), s);
    s = SetPropValue(QStringLiteral("CardNumber.data"), EncodeMultiline(nextNumber), s);

    s = SetPropValue(QStringLiteral("ValidFrom"), QStringLiteral("2"), s);
    QString from;
    // Type 1 is "Today", type 2 is "Last", and any other type, including 0, is "None".
    const QString fromType = validity.validFromType == 1   ? QStringLiteral("Today")
                             : validity.validFromType == 2 ? QStringLiteral("Last")
                                                           : QStringLiteral("None");
    from = SetPropValue(QStringLiteral("DateType"), fromType, from);
    if (validity.validFromRequired)
        from = SetPropValue(QStringLiteral("Required"), kOne, from);
    s = SetPropValue(QStringLiteral("ValidFrom.settings"), EncodeMultiline(from), s);
    s = SetPropValue(QStringLiteral("ValidFrom.data"), EncodeMultiline(SetupShortDate(validity.validFromLast)), s);

    s = SetPropValue(QStringLiteral("ValidTo"), QStringLiteral("3"), s);
    QString to;
    // Only types 3 and 2 write a DateType. For any other type the key is left out, and DatePlus is
    // written only with "Plus".
    if (validity.validToType == 3) {
        to = SetPropValue(QStringLiteral("DateType"), QStringLiteral("Plus"), to);
        to = SetPropValue(QStringLiteral("DatePlus"), QString::number(validity.validToPlusMonths), to);
    } else if (validity.validToType == 2) {
        to = SetPropValue(QStringLiteral("DateType"), QStringLiteral("Last"), to);
    }
    if (validity.validToRequired)
        to = SetPropValue(QStringLiteral("Required"), kOne, to);
    s = SetPropValue(QStringLiteral("ValidTo.settings"), EncodeMultiline(to), s);
    s = SetPropValue(QStringLiteral("ValidTo.data"), EncodeMultiline(SetupShortDate(validity.validToLast)), s);

    for (const char *plain : {"Layout", "Status"})
        s = SetPropValue(QLatin1String(plain), QStringLiteral("4"), s);
    for (const char *stamp : {"Created", "Changed", "Printed"})
        s = SetPropValue(QLatin1String(stamp), QStringLiteral("5"), s);
    s = SetPropValue(QStringLiteral("User"), QStringLiteral("4"), s);
    return s;
}

QString ClientDataFieldSettings()
{
    return SetPropValue(QStringLiteral("-AllFixedFields"), QStringLiteral("4"), QString());
}

// Traced: "0042" gives 42 and then "0041". "100" gives "099", keeping the width of 3. "abc" counts
// as 1 and gives "000". An empty text gives "0", because rightJustified never shortens.
QString CounterBeforeNumber(const QString &entered)
{
    const QString text = entered.trimmed();
    bool ok = false;
    qlonglong n = text.toLongLong(&ok);
    if (!ok)
        n = 1;
    return QString::number(n - 1).rightJustified(text.size(), QLatin1Char('0'));
}

// A value of "1" removes every occurrence, and the loop also clears duplicates. A value of "0"
// appends the column only when it is absent, adding a TAB first if the list lacks a trailing one:
// "A" with C="0" becomes "A\tC\t".
QString ApplyVisibilityChanges(const QString &hiddenFields, const QString &changes)
{
    QString hidden = hiddenFields;
    for (int i = 0; i < CountItems(changes); ++i) {
        const QString column = GetPropNameAt(i, changes);
        const QString value = GetPropValueAt(i, changes);
        if (column.isEmpty())
            continue;
        if (value == kOne) {
            while (IndexOfItem(column, hidden) >= 0)
                hidden = DeleteItemAt(IndexOfItem(column, hidden), hidden);
        } else if (value == QLatin1String("0") && IndexOfItem(column, hidden) < 0) {
            if (!hidden.isEmpty() && !hidden.endsWith(QLatin1Char('\t')))
                hidden += QLatin1Char('\t');
            hidden += column + QLatin1Char('\t');
        }
    }
    return hidden;
}

QString ApplyLabelChanges(const QString &fieldCaptions, const QString &changes)
{
    // Each named column's caption is added or replaced with the dialog's value. Items with an
    // empty name are skipped.
    QString captions = fieldCaptions;
    for (int i = 0; i < CountItems(changes); ++i) {
        const QString column = GetPropNameAt(i, changes);
        if (!column.isEmpty())
            captions = SetPropValue(column, GetPropValueAt(i, changes), captions);
    }
    return captions;
}

PermitRulesChange ApplyPermitDataFieldSettings(const QString &settings,
                                               const database::CardNumberOptions &numbers,
                                               const database::ValidityRules &validity)
{
    // Starts from the current rules, so fields without "<field>.changed" equal to "1" keep their
    // values and add no System values.
    PermitRulesChange change{numbers, validity, {}, std::nullopt};
    auto changed = [&](const char *field) {
        return Item(settings, QLatin1String(field) + QStringLiteral(".changed")) == kOne;
    };
    auto rules = [&](const char *field) {
        return DecodeMultiline(Item(settings, QLatin1String(field) + QStringLiteral(".settings")));
    };
    auto data = [&](const char *field) {
        return DecodeMultiline(Item(settings, QLatin1String(field) + QStringLiteral(".data")));
    };
    auto write = [&](const char *name, const QString &value) {
        change.systemValues.emplace_back(QLatin1String(name), value);
    };

    if (changed("CardNumber")) {
        const QString r = rules("CardNumber");
        const QString disabled = GetPropValue(QStringLiteral("CounterDisabled"), r);
        const QString check = GetPropValue(QStringLiteral("CounterCheck"), r);
        const QString required = GetPropValue(QStringLiteral("Required"), r);
        change.numbers.counterDisabled = disabled == kOne;
        change.numbers.check = check == kOne;
        change.numbers.required = required == kOne;
        write("CardNumberDisabled", SetupFlag(change.numbers.counterDisabled));
        write("CardNumberCheck", SetupFlag(change.numbers.check));
        write("CardNumberRequired", SetupFlag(change.numbers.required));
        // The counter is set only when CardNumber changed, and comes from its data text. For
        // example, "0100" stores "0099" so that the next card gets 0100.
        change.counter = CounterBeforeNumber(data("CardNumber"));
    }
    if (changed("ValidFrom")) {
        const QString r = rules("ValidFrom");
        const QString type = GetPropValue(QStringLiteral("DateType"), r);
        // An unrecognised type leaves the current type as it is. The type text is still written to
        // ValidFromType as read.
        if (SameTextCI(type, QStringLiteral("None")))
            change.validity.validFromType = 0;
        else if (SameTextCI(type, QStringLiteral("Today")))
            change.validity.validFromType = 1;
        else if (SameTextCI(type, QStringLiteral("Last"))) {
            change.validity.validFromType = 2;
            // The date is taken only for "Last" and only when it parses. Otherwise the previous
            // validFromLast stays and is the date written below.
            if (const auto date = DateOfText(data("ValidFrom")))
                change.validity.validFromLast = *date;
        }
        const QString required = GetPropValue(QStringLiteral("Required"), r);
        change.validity.validFromRequired = required == kOne;
        write("ValidFromType", type);
        write("ValidFromLast", SetupShortDate(change.validity.validFromLast));
        write("ValidFromRequired", required);
    }
    if (changed("ValidTo")) {
        const QString r = rules("ValidTo");
        const QString type = GetPropValue(QStringLiteral("DateType"), r);
        const QString plus = GetPropValue(QStringLiteral("DatePlus"), r);
        if (SameTextCI(type, QStringLiteral("None")))
            change.validity.validToType = 0;
        else if (SameTextCI(type, QStringLiteral("Plus"))) {
            change.validity.validToType = 3;
            // A DatePlus that is not a number gives 0 months. The raw DatePlus text is written to
            // ValidToPlus whatever the type.
            change.validity.validToPlusMonths = plus.trimmed().toInt();
        } else if (SameTextCI(type, QStringLiteral("Last"))) {
            change.validity.validToType = 2;
            if (const auto date = DateOfText(data("ValidTo")))
                change.validity.validToLast = *date;
        }
        const QString required = GetPropValue(QStringLiteral("Required"), r);
        change.validity.validToRequired = required == kOne;
        write("ValidToType", type);
        write("ValidToPlus", plus);
        write("ValidToLast", SetupShortDate(change.validity.validToLast));
        write("ValidToRequired", required);
    }
    return change;
}

bool StorePermitRulesChange(database::DbConnection &connection, const PermitRulesChange &change)
{
    database::SettingsStore store(connection);
    bool ok = true;
    // The call comes before && so that every value is attempted even after an earlier write fails;
    // the result is false if any write fails.
    for (const auto &[name, value] : change.systemValues)
        ok = store.SetSystemValue(name, value) && ok;
    // The plain set: the user chose the number, whatever the counter held.
    if (change.counter)
        ok = database::SetCardNumberCounter(connection, *change.counter) && ok;
    return ok;
}

} // namespace vantix::app

/*
 * Turns card values into chip values and looks them up. PrepareChipValues starts from the given
 * values, or from the print field table when they are empty, and lets the open layout's key-file
 * lines fill in values from field tokens. normalize then converts every item to hex, keeps key
 * items as text, and collects the items it cannot convert; only those the open layout uses make
 * the step fail. GetChipValue reads the result and can try kFallbackPrefixes, which are the same
 * prefixes layoutUses matches placeholders against.
 */
#include "devices/chip_layout/chip_values.h"

#include "database/field_tokens/field_tokens.h"
#include "devices/chip_layout/chip_hex.h"
#include "devices/chip_layout/layout_tokens.h"
#include "devices/chip_layout/mifare_layout.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "layout/fields/field_table.h"

#include <vector>

namespace vantix::devices {

namespace {

// Order matters: GetChipValue returns the value of the first prefix that has a non-empty one.
const QString kFallbackPrefixes[] = {QStringLiteral("RuduvuDarado."),
                                     QStringLiteral("RuduvuDarado.Kundinfo "),
                                     QStringLiteral("RuduvuDarado.Kundinfo Extra ")};

bool startsWithCI(const QString &text, const QString &head)
{
    return text.startsWith(head, Qt::CaseInsensitive);
}

bool isKeyItem(const QString &name)
{
    return startsWithCI(name, QStringLiteral("Key_")) || startsWithCI(name, QStringLiteral("Key "));
}

struct Unusable
{
    QString name;
    bool badHex = false; // else a char without a Windows-1252 byte
};

QString normalize(const QString &values, std::vector<Unusable> &unusable)
{
    QString out;
    for (const QString &item : SplitItems(values)) {
        const qsizetype eq = item.indexOf('=');
        // Items without '=', with an empty name, or with nothing after '=' are dropped silently
        // and are not reported as unusable.
        if (eq <= 0 || eq == item.size() - 1)
            continue;
        const QString name = item.left(eq);
        // raw() is expanded before the checks, so the chars it produces are then converted to hex
        // like any other text.
        QString value = ExpandRawFunction(item.mid(eq + 1));
        if (isKeyItem(name)) {
            // Key items are kept as text, cut to 12 chars, with no hex check.
            value = value.left(12);
        } else if (startsWithCI(value, QStringLiteral("hex:")) ||
                   startsWithCI(value, QStringLiteral("raw:"))) {
            // The prefix is removed and the rest is kept as given: "hex:0a1B" stores "0a1B", while
            // plain text is re-encoded.
            value = value.mid(4);
            if (!IsHexText(value)) {
                unusable.push_back({name, true});
                continue;
            }
        } else if (const auto hex = TextToHex(value)) {
            value = *hex;
        } else {
            unusable.push_back({name, false});
            continue;
        }
        out = SetPropValue(name, value, out);
    }
    return out;
}

// Whether the open layout looks name up, directly or as a fallback name.
bool layoutUses(const QString &name)
{
    QString keyNames;
    QString fieldNames;
    // With no open layout nothing counts as used, so PrepareChipValues ignores every fault.
    if (!ListLayoutPlaceholders(keyNames, fieldNames))
        return false;
    for (const QString &placeholder : SplitItems(keyNames) + SplitItems(fieldNames)) {
        if (SameTextCI(name, placeholder))
            return true;
        for (const QString &prefix : kFallbackPrefixes)
            if (SameTextCI(name, prefix + placeholder))
                return true;
    }
    return false;
}

} // namespace

QString GetPrintDataValues()
{
    QString out;
    for (QString line : layout::FieldTableLines()) {
        // Every TAB in the line becomes '=', which turns "name TAB value" into a name=value item.
        line.replace('\t', '=');
        out = AppendItem(line, out, QString('\t'));
    }
    return out;
}

QString ExpandRawFunction(const QString &text)
{
    // The replacer never returns nothing, so the result of ReplaceFunctionCalls always holds a
    // value to dereference.
    return *ReplaceFunctionCalls(text, QStringLiteral("raw("), [](const QString &hex) {
        return std::optional<QString>(BytesToChars(HexToBytes(hex)));
    });
}

QString NormalizeChipValues(const QString &values, QString *unusable)
{
    std::vector<Unusable> faults;
    const QString out = normalize(values, faults);
    if (unusable) {
        unusable->clear();
        for (const Unusable &fault : faults)
            *unusable = AppendItem(fault.name, *unusable, QString('\t'));
    }
    return out;
}

bool PrepareChipValues(const QString &values, QString &chipValues, QString &failure)
{
    // On success failure is left empty.
    failure.clear();
    QString work = values.isEmpty() ? GetPrintDataValues() : values;
    for (const QString &line : SplitItems(MifareLayoutKeys())) {
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        // Each template is expanded against work as it stands, so a later key-file line sees the
        // values set by earlier ones; an empty expansion keeps the existing value.
        const QString value = database::ExpandFieldTokens(line.mid(eq + 1), work);
        if (!value.isEmpty())
            work = SetPropValue(line.left(eq), value, work);
    }
    std::vector<Unusable> faults;
    // chipValues is written even when the step then fails.
    chipValues = normalize(work, faults);
    for (const Unusable &fault : faults) {
        // A value the layout does not use cannot stop the operation; only the first used fault is
        // reported.
        if (!layoutUses(fault.name))
            continue;
        failure =
            fault.badHex
                ? TranslateFmt("The value of %s is not valid hex.", "Värdet i %s är inte giltig hex.",
                               {fault.name})
                : TranslateFmt("The value of %s has a character that cannot be written to the chip.",
                               "Värdet i %s har ett tecken som inte kan skrivas till chipet.", {fault.name});
        return false;
    }
    return true;
}

QString GetChipValue(const QString &name, const QString &chipValues, bool withFallback)
{
    QString value = GetPropValue(name, chipValues);
    // An exact non-empty match wins. Without the fallback an empty value is returned as it is.
    if (!value.isEmpty() || !withFallback)
        return value;
    for (const QString &prefix : kFallbackPrefixes) {
        value = GetPropValue(prefix + name, chipValues);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool UsesFallbackNames(const QString &chipValues)
{
    // This is a case-insensitive match anywhere in the text, values included.
    return chipValues.contains(QStringLiteral("RuduvuDarado."), Qt::CaseInsensitive);
}

} // namespace vantix::devices

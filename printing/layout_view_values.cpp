/*
 * Keeps the card view's values in one process-wide property string that puts, lookups and
 * special-text expansion share. Stored values have CR LF and TAB replaced by single marker
 * characters. Lookups expand {placeholders} against the same string.
 */
#include "printing/layout_view_values.h"

#include "foundation/placeholders.h"
#include "foundation/property_string.h"
#include "layout/layout_record.h"
#include "printing/text_values.h"

namespace vantix::printing {

QString &LayoutViewValues()
{
    // Function-local static, created on first use and shared by all callers.
    static QString values;
    return values;
}

void ClearLayoutViewValues()
{
    LayoutViewValues().clear();
}

void PutLayoutViewValue(const QString &name, const QString &value)
{
    QString stored = value;
    // The replacements leave the stored value with no tab or line break. Lookups return the
    // markers as stored.
    stored.replace(QStringLiteral("\r\n"), QString(QChar(0xFF)));
    stored.replace(QChar('\t'), QChar(0xFE));
    LayoutViewValues() = PutPropValue(name, stored, LayoutViewValues());
}

QString LookupLayoutViewValue(const QString &name)
{
    const QString &values = LayoutViewValues();
    QString value = layout::GetNameValue(name, values);
    // Expansion runs only when both braces occur in the value.
    if (value.contains('{') && value.contains('}'))
        value = ExpandPlaceholders(value, values);
    return value;
}

QString ExpandScreenSpecialText(const QString &text)
{
    // With no values stored, a special text is returned raw instead of expanding to empty fields.
    if (LayoutViewValues().isEmpty() || !IsSpecialValue(text))
        return text;
    return ExpandSpecialValueWith(text, [](const QString &name) { return LookupLayoutViewValue(name); });
}

} // namespace vantix::printing

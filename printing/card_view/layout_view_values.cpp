/*
 * Keeps one process-wide list of name and value pairs for the card view and answers lookups
 * against it or against a given list. Names match ignoring case, and the first match wins on
 * lookup. PutLayoutViewValue updates that same first match in place, so the list keeps the order
 * in which names were first put. A found value holding both braces has its placeholders filled
 * from the same list, one level deep. The line-break helpers bring every break to CR LF for
 * display.
 */
#include "printing/card_view/layout_view_values.h"

#include "foundation/text/placeholders.h"
#include "printing/engine/text_values.h"

namespace vantix::printing {
namespace {

// A linear scan that returns the first item whose name equals name ignoring case, or null, so a
// later item of the same name is never reached.
const LayoutViewValue *Find(const LayoutViewValueList &values, const QString &name)
{
    for (const LayoutViewValue &item : values)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

QString LookupIn(const LayoutViewValueList &values, const QString &name)
{
    const LayoutViewValue *item = Find(values, name);
    if (!item)
        return {};
    const QString &value = item->value;
    // Only a value holding both a '{' and a '}' goes through placeholder expansion; a name that is
    // not found gives an empty string, not the name.
    if (!value.contains('{') || !value.contains('}'))
        return value;
    // Each inner name gets the raw value found for it, so a placeholder inside that value is not
    // expanded again, and a missing inner name becomes empty.
    return ExpandPlaceholdersWith(value, [&values](const QString &inner) {
        const LayoutViewValue *found = Find(values, inner);
        return found ? found->value : QString();
    });
}

} // namespace

LayoutViewValueList &LayoutViewValues()
{
    // A function-local static, created on first use and shared by every caller in the process.
    static LayoutViewValueList values;
    return values;
}

void ClearLayoutViewValues()
{
    LayoutViewValues().clear();
}

void PutLayoutViewValue(const QString &name, const QString &value)
{
    LayoutViewValueList &values = LayoutViewValues();
    for (LayoutViewValue &item : values) {
        if (item.name.compare(name, Qt::CaseInsensitive) == 0) {
            item.value = value;
            return;
        }
    }
    values.append({name, value});
}

QString LookupLayoutViewValue(const QString &name)
{
    return LookupIn(LayoutViewValues(), name);
}

QString LookupViewValue(const LayoutViewValueList &values, const QString &name)
{
    // An empty list returns the name unchanged, without line-break conversion.
    if (values.isEmpty())
        return name;
    return WithCrLfLineBreaks(LookupIn(values, name));
}

QString ExpandScreenSpecialText(const QString &text)
{
    if (LayoutViewValues().isEmpty() || !IsSpecialValue(text))
        return text;
    return ExpandSpecialValueWith(text, [](const QString &name) { return LookupLayoutViewValue(name); });
}

QString WithCrLfLineBreaks(const QString &text)
{
    if (!text.contains('\r') && !text.contains('\n'))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    // Example: "a\rb\r\nc\nd" becomes a, CR LF, b, CR LF, c, CR LF, d. A CR followed by LF
    // consumes both characters, so the pair is not doubled.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == '\r') {
            out += QStringLiteral("\r\n");
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString ShownViewText(const QString &value)
{
    QString text = WithCrLfLineBreaks(value);
    text.replace('\t', ' ');
    return text;
}

} // namespace vantix::printing

/*
 * Converts between braced text with {field} references and the stored composite form.
 * ToCompositeText writes an ft segment for each fixed run and a kd segment for each braced field,
 * with the shown name mapped to its stored name. FromCompositeText reads the segments back,
 * mapping stored names to shown names. A field's format sits between "kd" and the opening quote.
 */
#include "layout/fields/composite_text.h"

#include "layout/fields/field_name_map.h"

namespace vantix::layout {

bool IsCompositeFixedTextValid(const QString &text)
{
    return !text.contains('"') && !text.contains('!');
}

QString ToCompositeText(const QString &braced, const FieldNameMap &map, bool *ok)
{
    if (ok)
        *ok = true;
    // Even empty input comes back as the prefix alone.
    QString result = QString::fromLatin1(kCompositePrefix);
    QString rest = braced;
    const auto fixed = [&](const QString &text) {
        if (!IsCompositeFixedTextValid(text)) {
            if (ok)
                *ok = false;
            return false;
        }
        result += "ft\"" + text + "\"!";
        return true;
    };
    while (!rest.isEmpty()) {
        if (!rest.startsWith('{')) {
            // Fixed text runs up to the next '{', or to the end.
            const qsizetype open = rest.indexOf('{');
            const QString text = open < 0 ? rest : rest.left(open);
            if (!fixed(text))
                return {};
            rest = open < 0 ? QString() : rest.mid(open);
            continue;
        }
        const qsizetype close = rest.indexOf('}');
        // Without a closing brace, the rest, '{' included, becomes fixed text.
        if (close < 0) {
            if (!fixed(rest))
                return {};
            break;
        }
        const QString inner = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
        QString name = inner;
        QString format;
        // The format follows ']', and a one-character format gets a leading 0. The name is the
        // part before '[' (or before ']' if there is none), so "Kortnummer[DB]5" gives the name
        // Kortnummer and the format 05; read back it becomes "{Kortnummer[DB]05}".
        if (inner.contains(']')) {
            format = inner.mid(inner.indexOf(']') + 1);
            if (format.size() == 1)
                format.prepend('0');
            name = inner.left(inner.indexOf('['));
            if (!inner.contains('['))
                name = inner.left(inner.indexOf(']'));
        } else if (inner.contains('[')) {
            name = inner.left(inner.indexOf('['));
        }
        const QString stored = map.DisplayToStoredFieldName(name);
        // A quote in the stored name would end the segment early.
        if (stored.contains('"')) {
            if (ok)
                *ok = false;
            return {};
        }
        result += "kd" + format + '"' + stored + "\"!";
    }
    return result;
}

QString FromCompositeText(const QString &text, const FieldNameMap &map)
{
    const qsizetype prefixLength = qsizetype(qstrlen(kCompositePrefix));
    // The prefix is matched in any case; text without it is returned unchanged.
    if (text.left(prefixLength).toLower() != QLatin1String(kCompositePrefix))
        return text;
    QString result;
    qsizetype pos = prefixLength;
    // Reading stops at the first malformed segment, and the text built so far is returned.
    while (pos + 2 <= text.size()) {
        const QString kind = text.mid(pos, 2).toLower();
        if (kind != u"ft" && kind != u"kd")
            break;
        const qsizetype open = text.indexOf('"', pos + 2);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf('"', open + 1);
        // The closing quote must be followed directly by '!'.
        if (close < 0 || close + 1 >= text.size() || text[close + 1] != '!')
            break;
        const QString value = text.mid(open + 1, close - open - 1);
        if (kind == u"ft") {
            // ft needs its quote right after the kind; kd may have format characters in between.
            if (open != pos + 2)
                break;
            result += value;
        } else {
            const QString format = text.mid(pos + 2, open - pos - 2);
            result += '{' + map.StoredToDisplayFieldName(value) + format + '}';
        }
        pos = close + 2;
    }
    return result;
}

} // namespace vantix::layout

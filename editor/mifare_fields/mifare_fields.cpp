/*
 * Helpers for the chip field editor that turn a layout's placeholder name lists and its
 * "name=value" key list into editor rows, and turn the edited rows back into a key list.
 * BuildChipFieldRows puts the rows in order, ChipFieldShownValue gives each row's displayed text,
 * and ChipKeyList turns the rows back into a key list. ChipFieldChoices builds the data-field menu
 * from the same fieldList that ChipFieldShownValue uses for display names. ChipPasswordMatches
 * checks a typed password against the layout's stored digest.
 */
#include "editor/mifare_fields/mifare_fields.h"

#include "foundation/crypto/md5.h"
#include "foundation/text/property_string.h"

namespace vantix::editor {

namespace {

const QString kMaskedKey = QStringLiteral("************");

} // namespace

QList<ChipFieldRow> BuildChipFieldRows(const QString &keyNames, const QString &fieldNames,
                                       const QString &keyList)
{
    QList<ChipFieldRow> rows;
    for (const QString &name : SplitItems(keyNames))
        rows.append({name, GetPropValue(name, keyList), true});
    // The separator goes in only when at least one key row exists, so a layout without keys starts
    // straight with its data rows.
    if (!rows.isEmpty())
        rows.append({QStringLiteral("-"), {}, false});
    for (const QString &name : SplitItems(fieldNames))
        rows.append({name, GetPropValue(name, keyList), false});
    return rows;
}

QString ChipFieldShownValue(const ChipFieldRow &row, const QString &fieldList)
{
    // A token value is shown even on a key row, so it is never masked. For example, with item
    // "Nr=Number" the value "{Nr}-A" becomes "{Number}-A"; matching is case-sensitive.
    if (row.value.contains('{')) {
        QString shown = row.value;
        for (const QString &item : SplitItems(fieldList)) {
            const qsizetype eq = item.indexOf('=');
            if (eq < 0)
                continue;
            shown.replace('{' + item.left(eq) + '}', '{' + item.mid(eq + 1) + '}', Qt::CaseSensitive);
        }
        return shown;
    }
    // A set key is masked, and an empty key stays empty.
    if (row.key && !row.value.isEmpty())
        return kMaskedKey;
    return row.value;
}

QString ChipKeyList(const QList<ChipFieldRow> &rows)
{
    QStringList lines;
    // Rows with an empty value are dropped, so clearing a row removes its line from the list.
    for (const ChipFieldRow &row : rows)
        if (!row.value.isEmpty() && !row.separator())
            lines << row.name + '=' + row.value;
    return lines.join('\t');
}

bool ChipPasswordMatches(const QString &answer, const QString &storedDigest)
{
    // An empty answer fails before any hashing is done.
    return !answer.isEmpty() && MD5OfText(answer).compare(storedDigest, Qt::CaseInsensitive) == 0;
}

QList<ChipFieldChoice> ChipFieldChoices(const QString &fieldList)
{
    QList<ChipFieldChoice> choices;
    for (const QString &item : SplitItems(fieldList)) {
        const qsizetype eq = item.indexOf('=');
        // An item without "=" uses its own text as both the field and the caption. For example,
        // "Nr=Number" gives caption "{Number}" with field "Nr", while "Nr" alone gives caption
        // "{Nr}" with field "Nr".
        if (eq < 0)
            choices.append({'{' + item + '}', item});
        else
            choices.append({'{' + item.mid(eq + 1) + '}', item.left(eq)});
    }
    return choices;
}

} // namespace vantix::editor

/*
 * Builds and adapts the mapping of an import: each destination field becomes a MappingRow with a
 * caption, type text, icon and formula, a text in which {column} tokens name source columns.
 * BuildMappingRows reads the rows from name=value lists, and CollectFieldDefinitions writes the
 * formulas back as one tab-separated list. AdaptMappingToColumns fits the formulas to a source's
 * columns: it cuts tokens for columns the source lacks and fills empty formulas whose caption is a
 * column. MappingCutText then words those cuts. The update choices are drawn only from rows that
 * have a formula.
 */
#include "exchange/import/import_mapping.h"

#include "database/field_tokens/field_tokens.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"

namespace vantix::exchange {

namespace {

// Name and value of an item "name=value"; a bare item is both.
std::pair<QString, QString> splitItem(const QString &item)
{
    // Splits at the first '=': "Name=First name" gives ("Name", "First name"), and "Name" alone
    // gives ("Name", "Name").
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {item, item};
    return {item.left(eq), item.mid(eq + 1)};
}

QString mappingValueOf(const QString &list, const QString &name, QChar separator)
{
    for (const QString &item : list.split(separator, Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // eq > 0 skips items without a name, such as "=x"; names match ignoring case, the first
        // match wins, and no match gives an empty string.
        if (eq > 0 && item.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return {};
}

QString descriptionOf(const QString &descriptions, const QString &name)
{
    QString lines = descriptions;
    // CRLF becomes LF so that no value keeps a trailing '\r' after the split on '\n'.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return mappingValueOf(lines, name, QLatin1Char('\n'));
}

MappingIcon iconOf(const QString &description)
{
    // The image property is checked first, so a Photo field gets the Photo icon whatever its
    // simple type; image names ignore case, while type names must match exactly.
    const QString image = GetPropValue(QStringLiteral("dtImage"), description);
    if (image.compare(QLatin1String("Photo"), Qt::CaseInsensitive) == 0)
        return MappingIcon::Photo;
    if (image.compare(QLatin1String("Signature"), Qt::CaseInsensitive) == 0)
        return MappingIcon::Signature;
    if (image.compare(QLatin1String("Notes"), Qt::CaseInsensitive) == 0)
        return MappingIcon::Note;
    const QString simple = GetPropValue(QStringLiteral("FieldTypeSimpleEng"), description);
    if (simple == QLatin1String("String"))
        return MappingIcon::Text;
    if (simple == QLatin1String("Integer"))
        return MappingIcon::Integer;
    if (simple == QLatin1String("DateTime"))
        return MappingIcon::DateTime;
    if (simple == QLatin1String("Bit"))
        return MappingIcon::Bit;
    return MappingIcon::None;
}

// Each token as its position and length.
struct TokenSpan
{
    qsizetype start;
    qsizetype length;
    QString column;
};

std::vector<TokenSpan> tokenSpans(const QString &formula)
{
    std::vector<TokenSpan> spans;
    qsizetype from = 0;
    for (;;) {
        // Tokens are found left to right without nesting: a '{' with no later '}' ends the scan,
        // so "{a}-{b" yields only a, and "{x{y}" is one token running from the first '{' to the
        // '}'.
        const qsizetype open = formula.indexOf(QLatin1Char('{'), from);
        if (open < 0)
            break;
        const qsizetype close = formula.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        const QString token = formula.mid(open, close - open + 1);
        spans.push_back({open, close - open + 1, database::GetFieldTokenName(token).trimmed()});
        from = close + 1;
    }
    return spans;
}

} // namespace

MappingRows BuildMappingRows(const QString &destinationFields, const QString &fieldDescriptions,
                             const QString &fieldDefinitions)
{
    MappingRows rows;
    for (const QString &item : SplitItems(destinationFields)) {
        // Empty items make no row.
        if (item.isEmpty())
            continue;
        const auto [name, caption] = splitItem(item);
        MappingRow row;
        row.name = name;
        row.caption = caption;
        const QString description = descriptionOf(fieldDescriptions, name);
        // A String field shows FieldTypeSimple followed by the size in brackets, " [50]" for size
        // 50; other types show FieldType, and a field without a description keeps an empty type
        // text.
        if (!description.isEmpty()) {
            if (GetPropValue(QStringLiteral("FieldTypeSimpleEng"), description) == QLatin1String("String"))
                row.typeText = GetPropValue(QStringLiteral("FieldTypeSimple"), description) + QStringLiteral(" [") +
                               GetPropValue(QStringLiteral("FieldSize"), description) + QLatin1Char(']');
            else
                row.typeText = GetPropValue(QStringLiteral("FieldType"), description);
        }
        row.icon = iconOf(description);
        row.formula = mappingValueOf(fieldDefinitions, name, QLatin1Char('\t'));
        rows.push_back(row);
    }
    return rows;
}

QString CollectFieldDefinitions(const MappingRows &rows)
{
    QStringList items;
    // Rows without a formula are left out, so BuildMappingRows reads them back with an empty
    // formula.
    for (const MappingRow &row : rows)
        if (!row.formula.isEmpty())
            items << row.name + QLatin1Char('=') + row.formula;
    return items.join(QLatin1Char('\t'));
}

QStringList FormulaColumns(const QString &formula)
{
    QStringList columns;
    for (const TokenSpan &span : tokenSpans(formula))
        columns << span.column;
    return columns;
}

QString RemoveMissingColumns(const QString &formula, const QStringList &sourceColumns)
{
    const std::vector<TokenSpan> spans = tokenSpans(formula);
    std::vector<size_t> kept;
    for (size_t i = 0; i < spans.size(); ++i)
        if (sourceColumns.contains(spans[i].column, Qt::CaseInsensitive))
            kept.push_back(i);
    if (kept.size() == spans.size())
        return formula;
    // With every token gone, only the tokens are removed, from the last backwards so that earlier
    // start positions stay valid: "{a} - {b}" becomes " - ".
    if (kept.empty()) {
        QString out = formula;
        for (auto it = spans.rbegin(); it != spans.rend(); ++it)
            out.remove(it->start, it->length);
        return out;
    }
    // Each kept token with the text after it up to the next token, that
    // text only when another kept token follows.
    QString out = formula.left(spans.front().start);
    // Text before the first token and after the last is always kept. For example, "{a} {b}, {c}!"
    // without b builds "{a}", the " " up to b, "{c}", then "!", giving "{a} {c}!"; the ", " after
    // the cut token is lost.
    for (size_t k = 0; k < kept.size(); ++k) {
        const TokenSpan &span = spans[kept[k]];
        out += formula.mid(span.start, span.length);
        if (k + 1 < kept.size()) {
            const qsizetype end = span.start + span.length;
            out += formula.mid(end, spans[kept[k] + 1].start - end);
        }
    }
    const TokenSpan &last = spans.back();
    return out + formula.mid(last.start + last.length);
}

bool AdaptMappingToColumns(MappingRows &rows, const QStringList &sourceColumns, QList<MappingCut> *cuts)
{
    bool cut = false;
    for (MappingRow &row : rows) {
        if (!row.formula.isEmpty()) {
            const QString cleaned = RemoveMissingColumns(row.formula, sourceColumns);
            if (cleaned != row.formula) {
                // A formula left with no token is emptied whole, even when text remains, and its
                // cut is recorded with an empty formula, which MappingCutText reads as an emptied
                // field.
                const bool anyLeft = !tokenSpans(cleaned).empty();
                if (cuts) {
                    QStringList lost;
                    // Each missing column is listed once, ignoring case, in the order it appears
                    // in the formula.
                    for (const QString &column : FormulaColumns(row.formula))
                        if (!sourceColumns.contains(column, Qt::CaseInsensitive) &&
                            !lost.contains(column, Qt::CaseInsensitive))
                            lost << column;
                    *cuts << MappingCut{row.caption, lost, anyLeft ? cleaned : QString()};
                }
                row.formula = anyLeft ? cleaned : QString();
                cut = true;
            }
            // A row that had a formula is never given a new one, even when nothing was cut.
            continue;
        }
        // There is no break: with columns "Name" and "NAME" and caption "name", the last match
        // wins and the formula becomes "{NAME}".
        for (const QString &column : sourceColumns)
            if (column.compare(row.caption, Qt::CaseInsensitive) == 0)
                row.formula = QLatin1Char('{') + column + QLatin1Char('}');
    }
    // True only when a formula was cut; fillings alone leave it false.
    return cut;
}

QString EmptiedMappingText(const QList<MappingCut> &emptied)
{
    // Three wordings: one field missing one column, one field missing several, or several fields
    // named by caption and joined with ", ".
    if (emptied.size() == 1 && emptied.first().columns.size() == 1)
        return TranslateText(QStringLiteral("The source lacks the column of the import data of the field %1: "
                                            "the field is not imported."),
                             QStringLiteral("Källan saknar kolumnen i importdata för fältet %1: "
                                            "fältet importeras inte."))
            .arg(emptied.first().caption);
    if (emptied.size() == 1)
        return TranslateText(QStringLiteral("The source lacks the columns of the import data of the field %1: "
                                            "the field is not imported."),
                             QStringLiteral("Källan saknar kolumnerna i importdata för fältet %1: "
                                            "fältet importeras inte."))
            .arg(emptied.first().caption);
    QStringList captions;
    for (const MappingCut &cut : emptied)
        captions << cut.caption;
    return TranslateText(QStringLiteral("The source lacks the columns of the import data of the fields %1: "
                                        "the fields are not imported."),
                         QStringLiteral("Källan saknar kolumnerna i importdata för fälten %1: "
                                        "fälten importeras inte."))
        .arg(captions.join(QStringLiteral(", ")));
}

QString MappingCutText(const QList<MappingCut> &cuts)
{
    QList<MappingCut> emptied;
    QStringList lines;
    for (const MappingCut &cut : cuts) {
        // A cut with an empty formula lost every token; all such cuts share one sentence that
        // leads the text, while each other cut gets its own line saying what is still imported.
        if (cut.formula.isEmpty()) {
            emptied << cut;
            continue;
        }
        const QString text =
            cut.columns.size() == 1
                ? TranslateText(QStringLiteral("The source lacks the column %2 of the import data of the field %1: "
                                               "the field is imported as %3."),
                                QStringLiteral("Källan saknar kolumnen %2 i importdata för fältet %1: "
                                               "fältet importeras som %3."))
                : TranslateText(QStringLiteral("The source lacks the columns %2 of the import data of the field %1: "
                                               "the field is imported as %3."),
                                QStringLiteral("Källan saknar kolumnerna %2 i importdata för fältet %1: "
                                               "fältet importeras som %3."));
        lines << text.arg(cut.caption, cut.columns.join(QStringLiteral(", ")), cut.formula);
    }
    if (!emptied.isEmpty())
        lines.prepend(EmptiedMappingText(emptied));
    return lines.join(QStringLiteral("\r\n"));
}

QString ValidateMapping(const MappingRows &rows, const QStringList &sourceColumns)
{
    bool any = false;
    for (const MappingRow &row : rows) {
        if (row.formula.isEmpty())
            continue;
        any = true;
        // The first formula naming an absent column stops the check with that column's name; an
        // empty result means the mapping passes.
        for (const QString &column : FormulaColumns(row.formula))
            if (!sourceColumns.contains(column, Qt::CaseInsensitive))
                return TranslateText(QStringLiteral("The field %1 cannot be found."),
                                     QStringLiteral("Fältet %1 kan inte hittas."))
                    .arg(column);
    }
    if (!any)
        return TranslateText(QStringLiteral("Import data must be given for at least one field."),
                             QStringLiteral("Importdata måste anges i minst ett fält."));
    return {};
}

UpdateChoices InitialUpdateChoices(const MappingRows &rows, const QString &updateId, const QString &updateFields)
{
    UpdateChoices choices;
    const QStringList fields = SplitItems(updateFields);
    for (const MappingRow &row : rows) {
        if (row.formula.isEmpty())
            continue;
        choices.captions << row.caption;
        choices.names << row.name;
        // An empty update list ticks every mapped field; otherwise only the fields named in it are
        // ticked, ignoring case.
        choices.ticked << (fields.isEmpty() || fields.contains(row.name, Qt::CaseInsensitive));
    }
    choices.key = updateId;
    // The key is shown by caption: a row whose name equals updateId, with or without a formula,
    // gives its caption, or else updateId stays as given.
    for (const MappingRow &row : rows)
        if (row.name.compare(updateId, Qt::CaseInsensitive) == 0) {
            choices.key = row.caption;
            break;
        }
    return choices;
}

UpdateChoices RebuildUpdateChoices(const MappingRows &rows, const UpdateChoices &before)
{
    UpdateChoices choices;
    const bool noneBefore = !before.anyTicked();
    for (const MappingRow &row : rows) {
        if (row.formula.isEmpty())
            continue;
        choices.captions << row.caption;
        choices.names << row.name;
        const qsizetype was = before.names.indexOf(row.name);
        // When nothing was ticked before, all rows are ticked; otherwise a row keeps its old tick,
        // found by exact name, and a row new to the list starts unticked.
        choices.ticked << (noneBefore || (was >= 0 && before.ticked[was]));
    }
    // A key whose caption is no longer among the mapped rows is not carried over.
    if (choices.captions.contains(before.key))
        choices.key = before.key;
    return choices;
}

QString KeyFieldName(const MappingRows &rows, const QString &keyCaption)
{
    // Matches the exact caption back to its name; a caption that matches no row, such as an
    // updateId kept as given, comes back unchanged.
    for (const MappingRow &row : rows)
        if (row.caption == keyCaption)
            return row.name;
    return keyCaption;
}

QString UpdateFieldList(const UpdateChoices &choices)
{
    // Everything ticked, or no choices at all, gives an empty list, the form that
    // InitialUpdateChoices reads as every field ticked.
    if (!choices.ticked.contains(false))
        return {};
    QStringList names;
    for (qsizetype i = 0; i < choices.names.size(); ++i)
        if (choices.ticked[i])
            names << choices.names[i];
    return names.join(QLatin1Char('\t'));
}

} // namespace vantix::exchange

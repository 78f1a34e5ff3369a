/*
 * Converts a user type's settings string to and from AdvancedSettings, and gives the display names
 * used when rules and variables are shown. ReadAdvancedSettings takes the "DbRules" and
 * "Variables" items apart. WriteAdvancedSettings puts edited lists back through BuildDbRulesText
 * and BuildVariablesText and leaves the other items as they were. RuleDisplayContext holds
 * AdvancedDefaults lists that ListOf has turned into TAB lists, and it looks up labels and codes
 * in both directions.
 */
#include "app/rights/advanced_rights.h"

#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"

namespace vantix::app {

using database::FilterRule;

namespace {

const QString kDbRules = QStringLiteral("DbRules");
const QString kVariables = QStringLiteral("Variables");
// Character that takes the place of ';' inside a variable name or value, because ';' separates the
// items.
constexpr QChar kStoredSemicolon{0x00FE};

QString ListOf(const QString &name, const QString &defaults)
{
    // Turns a ';' list from AdvancedDefaults into a TAB list, the form that GetPropValue and
    // SplitItems read.
    return SemicolonToTab(GetPropValue(name, defaults));
}

bool InList(const QString &column, const QString &list)
{
    for (const QString &item : SplitItems(list))
        if (item.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

RuleDisplayContext RuleDisplayContext::FromAdvancedDefaults(const QString &defaults)
{
    RuleDisplayContext context;
    context.fieldDisplayNames = ListOf(QStringLiteral("FieldDisplayNames"), defaults);
    context.statusDisplayNames = ListOf(QStringLiteral("StatusDisplayNames"), defaults);
    context.statusColors = ListOf(QStringLiteral("StatusColors"), defaults);
    context.statusFields = ListOf(QStringLiteral("StatusFields"), defaults);
    context.dateFields = ListOf(QStringLiteral("DateFields"), defaults);
    return context;
}

QString RuleDisplayContext::FieldDisplayName(const QString &column) const
{
    const QString label = GetPropValue(column, fieldDisplayNames);
    return label.isEmpty() ? column : label;
}

QString RuleDisplayContext::FieldOfDisplayName(const QString &label) const
{
    for (const QString &item : SplitItems(fieldDisplayNames)) {
        // Items without '=' are skipped; the first item whose label matches exactly, case
        // included, gives the column.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq >= 0 && item.mid(eq + 1) == label)
            return item.left(eq);
    }
    return label;
}

QString RuleDisplayContext::StatusDisplayName(const QString &code) const
{
    const QString name = GetPropValue(code, statusDisplayNames);
    return name.isEmpty() ? code : name;
}

QString RuleDisplayContext::StatusOfDisplayName(const QString &name) const
{
    for (const QString &item : SplitItems(statusDisplayNames)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // Unlike FieldOfDisplayName, the name here is compared ignoring case.
        if (eq >= 0 && item.mid(eq + 1).compare(name, Qt::CaseInsensitive) == 0)
            return item.left(eq);
    }
    return name;
}

bool RuleDisplayContext::IsStatusField(const QString &column) const
{
    return InList(column, statusFields);
}

bool RuleDisplayContext::IsDateField(const QString &column) const
{
    return InList(column, dateFields);
}

QString RuleDisplayContext::DisplayValue(const FilterRule &rule) const
{
    return IsStatusField(rule.column) ? StatusDisplayName(rule.value) : rule.value;
}

AdvancedSettings ReadAdvancedSettings(const QString &settings)
{
    AdvancedSettings result;
    result.rules = database::ReadFilterRules(GetPropValue(kDbRules, settings), QLatin1Char(';'));
    const QString variables = GetPropValue(kVariables, settings);
    for (const QString &item : variables.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString decoded = item;
        decoded.replace(kStoredSemicolon, QLatin1Char(';'));
        const qsizetype eq = decoded.indexOf(QLatin1Char('='));
        result.variables.push_back(
            eq < 0 ? TypeVariable{decoded, QString()} : TypeVariable{decoded.left(eq), decoded.mid(eq + 1)});
    }
    return result;
}

QString BuildDbRulesText(const std::vector<FilterRule> &rules)
{
    return database::WriteFilterRules(rules, QLatin1Char(';'));
}

QString BuildVariablesText(const std::vector<TypeVariable> &variables)
{
    QString props;
    for (const TypeVariable &variable : variables)
        props = SetPropValue(variable.name, variable.value, props);
    props = RemoveTrailingTab(props);
    // ';' must be encoded before TabToSemicolon: done afterwards, the item separators it makes
    // would be encoded too.
    props.replace(QLatin1Char(';'), kStoredSemicolon);
    return TabToSemicolon(props);
}

QString WriteAdvancedSettings(const QString &settings, const AdvancedSettings &edited)
{
    QString result = SetPropValue(kDbRules, BuildDbRulesText(edited.rules), settings);
    // The variables are written onto the result that already carries the new DbRules, so both
    // items change in one string.
    return SetPropValue(kVariables, BuildVariablesText(edited.variables), result);
}

} // namespace vantix::app

#pragma once

#include "database/card_list/filter_rule.h"

#include <QString>

#include <vector>

// The advanced settings of a user type: database rules that restrict the
// cards its users see ("DbRules") and named variables ("Variables"), two
// items of the type's settings (a property string). Other items are kept.
namespace vantix::app {

// How columns and status codes are shown, from AdvancedDefaults. Every
// list is a TAB list here (";" in AdvancedDefaults).
struct RuleDisplayContext
{
    QString fieldDisplayNames;  // column=label
    QString statusDisplayNames; // code=name
    QString statusColors;       // code=colour icon number
    QString statusFields;       // columns holding status codes
    QString dateFields;         // columns holding dates

    static RuleDisplayContext FromAdvancedDefaults(const QString &defaults);

    // The label of a column; the column itself when it has none.
    QString FieldDisplayName(const QString &column) const;
    // The column whose label this is; the text itself when none matches.
    QString FieldOfDisplayName(const QString &label) const;
    // The name of a status code; the code itself when it has none.
    QString StatusDisplayName(const QString &code) const;
    // The first code whose name matches ignoring case; else the text.
    QString StatusOfDisplayName(const QString &name) const;
    bool IsStatusField(const QString &column) const;
    bool IsDateField(const QString &column) const;
    // The value shown for a rule: a status column shows the status name.
    QString DisplayValue(const database::FilterRule &rule) const;
};

struct TypeVariable
{
    QString name;
    QString value;

    bool operator==(const TypeVariable &) const = default;
};

struct AdvancedSettings
{
    std::vector<database::FilterRule> rules;
    std::vector<TypeVariable> variables;
};

AdvancedSettings ReadAdvancedSettings(const QString &settings);
// "DbRules" and "Variables" of settings replaced (an empty list removes
// its item); the other items stay.
QString WriteAdvancedSettings(const QString &settings, const AdvancedSettings &edited);
// The "DbRules" value: rules joined by ";", a ";" in a value stored as 0xFE.
QString BuildDbRulesText(const std::vector<database::FilterRule> &rules);
// The "Variables" value: name=value items joined by ";", a ";" inside a
// name or value stored as 0xFE. A name given twice keeps its first place
// and the later value; an empty value drops the variable.
QString BuildVariablesText(const std::vector<TypeVariable> &variables);

} // namespace vantix::app

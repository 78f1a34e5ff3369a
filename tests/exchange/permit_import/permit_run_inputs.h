#pragma once

#include "exchange/permit_import/permit_import_files.h"
#include "exchange/permit_import/permit_import_run.h"

#include <QString>

// The settings and rules of a plain run of the application import: fields
// split at semicolons, every application a new person with a card number and
// "Field1" required, so that no question is asked.
namespace vantix::test {

inline QString SemicolonPermitSettings(const QString &importDir)
{
    exchange::PermitImportSettings s;
    s.directory = importDir;
    s.fieldDelimiter = QStringLiteral("Semi");
    return exchange::GetImportParseSettings(s, QStringLiteral("Demo"));
}

inline exchange::NewCardRules NewPersonRules()
{
    exchange::NewCardRules rules;
    rules.fieldProperties = {QStringLiteral("Field1=Required=1")};
    rules.cardNumbers.required = true;
    return rules;
}

} // namespace vantix::test

#pragma once

#include "app/services/exchange_services.h"

#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>

// The import wizard's answer for the main window's import command: every
// row of a source query as a new person, its first column as the name.
namespace vantix::test {

class ImportWizardAnswer : public app::ExchangeServices
{
public:
    bool Offers(app::ExchangeEntry) const override { return true; }
    bool ImportDataWizard(const QString &, const QString &, app::ImportWizardValues &values, QString &) override
    {
        values.settingsText = settingsText;
        values.fieldDefinitions = QStringLiteral("ClientName={first}");
        values.importData = true;
        values.emptyDatabase = emptyDatabase;
        values.updateData = !updateId.isEmpty();
        values.updateId = updateId;
        values.sourceName = sourceName;
        return true;
    }
    QSqlQuery *ImportSourceQuery() override
    {
        if (sourceAsked)
            sourceAsked();
        return source.get();
    }
    void FreeImportDataWizard() override {}

    QString settingsText = QStringLiteral("Table=people\r\n");
    // The source as the wizard names it.
    QString sourceName;
    // "Töm databas" ticked.
    bool emptyDatabase = false;
    // An update run matching on this destination field, when not empty.
    QString updateId;
    // Runs once the wizard has finished, when the command takes its source.
    std::function<void()> sourceAsked;
    std::unique_ptr<QSqlQuery> source;
};

} // namespace vantix::test

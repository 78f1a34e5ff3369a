#pragma once

#include "exchange/reports/report_query.h"
#include "tests/database/card_db_fixture.h"

#include <QDate>

// A card database on each engine with a few cards and a report context
// over it, as the main window sets one before a report.
namespace vantix::test {

class ReportDbTest : public CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exchange::SetReportToday(QDate(2025, 3, 7));
        exchange::ReportListFilterOffered() = true;
        setContext();
    }
    void TearDown() override
    {
        exchange::SetReportToday({});
        exchange::ReportListFilterOffered() = false;
        exchange::CurrentReportContext() = {};
        exchange::ReportDirectory().clear();
        exchange::ReportProjectFolder().clear();
    }

    void setContext()
    {
        exchange::SetReportContext(fieldNames, QStringLiteral("ClientName=120\tGroup=60"), {}, false, {}, 3, card,
                                   QStringLiteral("Data"));
    }

    // Cards in CardID order: Anna (Stab, active), Örjan (Umeå, active),
    // Carl_Ek (Luleå, application), Bo (no group, printed).
    void addSample()
    {
        anna = addCard({{"PersonID", 1}, {"ClientName", "Anna Berg"}, {"Status", 1}, {"Group", "Stab"},
                        {"ValidTo", QDate(2025, 3, 7)}, {"Field1", "ANDERSSON"}});
        orjan = addCard({{"PersonID", 2}, {"ClientName", "Örjan Åström"}, {"Status", 1}, {"Group", "Umeå"},
                         {"ValidTo", QDate(2025, 2, 10)}, {"Field1", "andersen"}});
        carl = addCard({{"PersonID", 3}, {"ClientName", "Carl_Ek"}, {"Status", 5}, {"Group", "Luleå"},
                        {"ValidTo", QDate(2024, 12, 31)}, {"Field1", "Ek"}});
        bo = addCard({{"PersonID", 4}, {"ClientName", "Bo"}, {"Status", 10}, {"ValidTo", QDate(2026, 1, 1)}});
    }

    QString fieldNames = QStringLiteral("ClientName=Namn\tStatus=Status\tGroup=Grupp\tValidTo=Giltig till\t"
                                        "Field1=Efternamn\tInvoiced=Fakturerad");
    qint64 anna = 0, orjan = 0, carl = 0, bo = 0;
};

} // namespace vantix::test

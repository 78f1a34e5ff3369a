// The lists a user sees order names alike on both engines: case ignored,
// a-z then å ä ö, as SQLite's NORDIC collation orders them. PostgreSQL's
// own collation (C.UTF-8 here) would give "Beta, Zeta, alfa" and
// "Ärtan, Åsa, ärla".
#include "database/card_list/card_list_model.h"
#include "database/card_list/filter_rule.h"
#include "database/sql/query_runner.h"
#include "database/sql/sql_conditions.h"
#include "exchange/invoicing/invoice_row_model.h"
#include "exchange/invoicing/invoicing.h"
#include "exchange/reports/report_query.h"
#include "tests/exchange/report_fixture.h"

#include <algorithm>

using namespace vantix::exchange;
using vantix::database::SqlFragment;
using vantix::test::ReportDbTest;

namespace {

// The names in the order the user expects; inserted in another order.
const QStringList kOrdered = {"Adam", "alfa", "Beta", "bo", "cesar", "Zeta", "zorro",
                              "åke", "Åsa", "ärla", "Ärtan", "örjan", "Örn"};
const QStringList kInserted = {"Örn", "alfa", "Åsa", "zorro", "Beta", "ärla", "Adam",
                               "örjan", "Zeta", "åke", "cesar", "Ärtan", "bo"};

class TextSortOrderTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        qint64 person = 1;
        for (const QString &name : kInserted)
            addCard({{"PersonID", person++}, {"ClientName", name}, {"Status", 1}});
    }

    // Names that differ only in case, kept out of the lists of active cards
    // (Status 5).
    void addCaseTwins()
    {
        for (const char *name : {"BO", "ÅSA", "Åsa"})
            addCard({{"PersonID", 100}, {"ClientName", QString::fromUtf8(name)}, {"Status", 5}});
    }

    QStringList cardList(const QString &sortText)
    {
        card.showAllRecords = true;
        card.fields().sortText = sortText;
        EXPECT_TRUE(card.RefreshCardList());
        QStringList names;
        const auto &list = card.cardList();
        for (int row = 0; row < list.rowCount(); ++row)
            names << list.record(row).value(QStringLiteral("ClientName")).toString();
        return names;
    }

    static QStringList column(const ReportDataSet &data)
    {
        QStringList names;
        for (int row = 0; row < data.rowCount(); ++row)
            names << data.text(row, QStringLiteral("ClientName"));
        return names;
    }

    SqlFragment active() const
    {
        return {c->dialect().quoteIdentifier(QStringLiteral("Status")) + QStringLiteral(" = ?"), {1}, {}};
    }
};

TEST_P(TextSortOrderTest, TheCardListSortsNamesIgnoringCaseWithNordicLettersAfterZ)
{
    EXPECT_EQ(cardList(QStringLiteral("ClientName")), kOrdered);
    QStringList reversed = kOrdered;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(cardList(QStringLiteral("ClientName DESC")), reversed);
}

// Both engines tie them and the card list's next term, the key, decides,
// so that the order is the same on each.
TEST_P(TextSortOrderTest, NamesDifferingOnlyInCaseHaveAFixedOrderOnEachEngine)
{
    addCaseTwins();
    QStringList expected = kOrdered;
    expected.insert(expected.indexOf("bo") + 1, "BO");
    const QStringList twins{"ÅSA", "Åsa"};
    expected.insert(expected.indexOf("Åsa") + 1, twins[0]);
    expected.insert(expected.indexOf("Åsa") + 2, twins[1]);
    EXPECT_EQ(cardList(QStringLiteral("ClientName")), expected);
    QStringList reversed = expected;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(cardList(QStringLiteral("ClientName DESC")), reversed);
    // A sort by a column that is not text orders it as it is.
    EXPECT_EQ(cardList(QStringLiteral("Status DESC")).mid(0, 3), (QStringList{"Åsa", "ÅSA", "BO"}));
}

TEST_P(TextSortOrderTest, TheInvoicingBasisSortsNamesAsTheCardListDoes)
{
    addCaseTwins(); // not in the basis: their cards are not active
    const InvoiceColumns columns = InvoiceQueryColumns(card, {QStringLiteral("ClientName")});
    const auto names = [&](const QStringList &sort) {
        QString error;
        const auto query = BuildInvoiceQuery(card, columns, NewInvoicesView(), sort, false, &error);
        EXPECT_TRUE(query.has_value()) << error.toStdString();
        InvoiceRowModel model;
        EXPECT_TRUE(query && model.setQuery(*c, *query)) << model.queryError().text().toStdString();
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.data(model.index(row, model.columnIndex(QStringLiteral("ClientName")))).toString();
        return shown;
    };
    EXPECT_EQ(names({QStringLiteral("ClientName")}), kOrdered);
    QStringList reversed = kOrdered;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(names({QStringLiteral("Status"), QStringLiteral("ClientName DESC")}), reversed);
}

TEST_P(TextSortOrderTest, AReportSortsNamesAsTheCardListDoes)
{
    addCaseTwins();
    ReportQueryRequest request;
    request.rules = vantix::database::ReadFilterRules(QStringLiteral("Status:=:1"), QLatin1Char(';'));
    request.sorting = {QStringLiteral("[Status]"), QStringLiteral("ClientName")};
    QString error;
    const auto data = OpenReportQuery(request, &error);
    ASSERT_TRUE(data.has_value()) << error.toStdString();
    EXPECT_EQ(column(*data), kOrdered);
}

TEST_P(TextSortOrderTest, DistinctValueListsSortAsTheCardListDoes)
{
    addCard({{"PersonID", 50}, {"ClientName", "Beta"}, {"Status", 1}}); // a repeated value is listed once
    EXPECT_EQ(card.GetDistinctValues(QStringLiteral("ClientName"), active(), true).lines().split(QStringLiteral("\r\n")),
              kOrdered);
    EXPECT_EQ(vantix::database::SelectDistinctValues(*c, QStringLiteral("ClientName"), active(),
                                                     QStringLiteral("Data"), 0, true)
                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              kOrdered);
    // The first rows only, after ordering; with a number column beside.
    EXPECT_EQ(vantix::database::SelectDistinctValues(*c, QStringLiteral("ClientName\tStatus"), active(),
                                                     QStringLiteral("Data"), 3, true)
                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              (QStringList{"Adam\t1", "alfa\t1", "Beta\t1"}));
    // Ordering a number column needs no collation.
    EXPECT_EQ(card.GetDistinctValues(QStringLiteral("Status"), {}, true).lines(), QStringLiteral("1"));
}

TEST_P(TextSortOrderTest, LessAndGreaterThanCompareInTheSameOrder)
{
    const vantix::database::SqlNames names(c->dialect(), c->catalogue(), QStringLiteral("Data"));
    struct Case
    {
        const char *op, *value;
        QStringList expected; // in the sorted order
    };
    const Case cases[] = {
        {"<", "B", {"Adam", "alfa"}},
        {">", "ZETA", {"zorro", "åke", "Åsa", "ärla", "Ärtan", "örjan", "Örn"}},
        {"<", "ä", {"Adam", "alfa", "Beta", "bo", "cesar", "Zeta", "zorro", "åke", "Åsa"}},
        {">", "ÄRLA", {"Ärtan", "örjan", "Örn"}},
        {">", "å", {"åke", "Åsa", "ärla", "Ärtan", "örjan", "Örn"}},
        {"<", "Ö", {"Adam", "alfa", "Beta", "bo", "cesar", "Zeta", "zorro", "åke", "Åsa", "ärla", "Ärtan"}},
    };
    for (const Case &t : cases) {
        const SqlFragment where =
            vantix::database::BuildValueCondition(names, QStringLiteral("ClientName"),
                                                  QString::fromUtf8(t.op) + QString::fromUtf8(t.value), true);
        ASSERT_TRUE(where.ok()) << where.error.toStdString();
        QStringList found = card.GetDistinctValues(QStringLiteral("ClientName"), where, true).lines()
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_EQ(found, t.expected) << t.op << t.value;
    }
}

INSTANTIATE_ON_ENGINES(TextSortOrderTest);

} // namespace

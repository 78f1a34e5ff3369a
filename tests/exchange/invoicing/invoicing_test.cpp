/*
 * Tests the invoicing basis without its window: the query built from settings, the views it
 * offers, the marks kept by card key, writing the invoiced date, storing settings and exporting
 * rows. Each fixture test builds a query from `columns` with BuildInvoiceQuery, loads it into the
 * shared `model` and compares the model's keys. Marks live in a separate RowMarks that is fed
 * those keys through setRows, so a new sort hands it the same cards in a new order. The last test
 * drives RowMarks alone, without a database.
 */
#include "database/card_list/card_filters.h"
#include "database/projects/settings_store.h"
#include "exchange/invoicing/invoice_output.h"
#include "exchange/invoicing/invoice_row_model.h"
#include "exchange/invoicing/invoicing.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/report_fixture.h"

#include <QFile>

using namespace vantix::exchange;
using vantix::test::Exec;
using vantix::test::ReportDbTest;
using vantix::test::TempDir;

namespace {

class InvoicingTest : public ReportDbTest
{
protected:
    // Active cards: Anna and Örjan (not invoiced), Ulla (invoiced before);
    // Carl is an application, Bo printed.
    void addInvoiceSample()
    {
        // Anna, Örjan, Carl and Bo, with their keys `anna` and `orjan`, come from the shared
        // sample; only Ulla is added here.
        addSample();
        ulla = addCard({{"PersonID", 5}, {"ClientName", "Ulla"}, {"Status", 1}, {"Group", "Stab"},
                        {"Invoiced", QDate(2025, 1, 15)}, {"Delivered", QDate(2025, 1, 10)}});
        // Örjan is the only sample card given a Delivered date here, which the delivery filter in
        // the first test depends on.
        Exec(*c, QStringLiteral("UPDATE \"Data\" SET \"Delivered\" = ? WHERE \"CardID\" = ?"),
             {c->dialect().dateValue(QDate(2025, 2, 1)), orjan});
    }

    // The view's cards in the grid's order; the model keeps the view open.
    QList<qint64> view(const QString &name, const QStringList &sort = {QStringLiteral("CardID")},
                       bool delivery = false)
    {
        QString error;
        // On failure the query is empty and `error` holds the reason, so the expectation prints it
        // before the early return.
        const auto query = BuildInvoiceQuery(card, columns, name, sort, delivery, &error);
        EXPECT_TRUE(query.has_value()) << error.toStdString();
        if (!query)
            return {};
        EXPECT_TRUE(model.setQuery(*c, *query)) << model.queryError().text().toStdString();
        return model.keys();
    }

    // Set by addInvoiceSample; tests that never call it leave it at zero.
    qint64 ulla = 0;
    InvoiceColumns columns;
    InvoiceRowModel model;
};

TEST_P(InvoicingTest, TheNewViewListsActiveCardsNotYetInvoicedAndDatesListTheirCards)
{
    addInvoiceSample();
    columns = InvoiceQueryColumns(card, {QStringLiteral("ClientName"), QStringLiteral("Group")});
    EXPECT_EQ((view(NewInvoicesView())), (QList<qint64>{anna, orjan}));
    // With the delivery flag on, Anna drops out and only Örjan, who has a Delivered date, remains.
    EXPECT_EQ((view(NewInvoicesView(), {QStringLiteral("CardID")}, true)), QList<qint64>{orjan});
    // The list is "Nya" followed by each date some card was invoiced on, here only Ulla's.
    EXPECT_EQ(InvoiceViews(card), (QStringList{QStringLiteral("Nya"), QStringLiteral("2025-01-15")}));
    EXPECT_EQ((view(QStringLiteral("2025-01-15"))), QList<qint64>{ulla});
}

TEST_P(InvoicingTest, TheKeyAndAnAppendedInvoicedColumnAreHiddenAndUnknownNamesDropped)
{
    // The lowercase "clientname" is matched to the column's real name, and PersonID is kept in the
    // list although it ends up hidden.
    columns = InvoiceQueryColumns(card, {QStringLiteral("clientname"), QStringLiteral("Bogus\"; --"),
                                         QStringLiteral("PersonID")});
    // Invoiced and CardID are appended after the requested fields even though neither was asked
    // for.
    EXPECT_EQ(columns.fields, (QStringList{"ClientName", "PersonID", "Invoiced", "CardID"}));
    EXPECT_EQ(columns.hidden, (QStringList{"PersonID", "Invoiced", "CardID"}));
    EXPECT_EQ(columns.dropped, QStringList{QStringLiteral("Bogus\"; --")});

    // A sort name that is not a card column is left out, not sent to SQL.
    addInvoiceSample();
    EXPECT_EQ((view(NewInvoicesView(), {QStringLiteral("CardID desc"), QStringLiteral("x; DROP TABLE Data")})),
              (QList<qint64>{orjan, anna}));
}

TEST_P(InvoicingTest, MarksStayOnTheirCardsAfterAResortAndOnlyThoseAreInvoiced)
{
    addInvoiceSample();
    const qint64 extra = addCard({{"PersonID", 6}, {"ClientName", "Åsa"}, {"Status", 1}});
    columns = InvoiceQueryColumns(card, {QStringLiteral("ClientName")});
    database::RowMarks marks;
    // The keys in CardID order are anna, orjan, extra; the plain click marks row 0 and the Ctrl
    // click adds row 1.
    marks.setRows(view(NewInvoicesView())); // anna, orjan, extra
    marks.click(0, false, false);
    marks.click(1, false, true);
    ASSERT_EQ(marks.markedKeys(), (QList<qint64>{anna, orjan}));

    // After the descending sort the marks follow their keys: rows 1 and 2 now hold Örjan and Anna,
    // and row 0, Åsa, stays unmarked.
    marks.setRows(view(NewInvoicesView(), {QStringLiteral("CardID desc")})); // extra, orjan, anna
    EXPECT_FALSE(marks.isMarked(0));
    EXPECT_TRUE(marks.isMarked(1));
    EXPECT_TRUE(marks.isMarked(2));

    const InvoiceMarkResult result = MarkAsInvoiced(*c, marks.markedKeys(), QDate(2025, 3, 7));
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ((view(NewInvoicesView())), QList<qint64>{extra});
    EXPECT_TRUE(InvoiceViews(card)->contains(QStringLiteral("2025-03-07")));
    EXPECT_EQ((view(QStringLiteral("2025-03-07"))), (QList<qint64>{anna, orjan}));
}

TEST_P(InvoicingTest, AMarkOnACardThatIsGoneIsCountedAsAFailure)
{
    addInvoiceSample();
    // Key 99999 matches no card, so nothing is written for it and it counts as one failure, while
    // Anna is still written.
    const InvoiceMarkResult result = MarkAsInvoiced(*c, {anna, 99999}, QDate(2025, 3, 7));
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(result.failed, 1);
}

TEST_P(InvoicingTest, ARestrictedUserSeesOnlyTheirCardsInEveryView)
{
    addInvoiceSample();
    // The rule's SQL text is built with the engine's own identifier quoting and takes its value as
    // a bound parameter.
    card.userDbRules = {c->dialect().quoteIdentifier(QStringLiteral("Group")) + QStringLiteral(" = ?"),
                        {QStringLiteral("Umeå")},
                        {}};
    columns = InvoiceQueryColumns(card, {QStringLiteral("ClientName")});
    EXPECT_EQ((view(NewInvoicesView())), QList<qint64>{orjan});
    // Ulla is in group Stab, so her invoice date is hidden from this user as well, and only "Nya"
    // is left.
    EXPECT_EQ(InvoiceViews(card), QStringList{QStringLiteral("Nya")});
}

TEST_P(InvoicingTest, AZeroDateCountsAsNotInvoiced)
{
    addInvoiceSample();
    // A card dated 1899-12-30 counts as not invoiced, so it appears in the new view after the
    // others in CardID order.
    const qint64 zero = addCard({{"PersonID", 7}, {"ClientName", "Noll"}, {"Status", 1},
                                 {"Invoiced", QDate(1899, 12, 30)}});
    columns = InvoiceQueryColumns(card, {QStringLiteral("ClientName")});
    EXPECT_EQ((view(NewInvoicesView())), (QList<qint64>{anna, orjan, zero}));
}

TEST_P(InvoicingTest, SettingsRoundTripAndADefaultFieldListIsStoredEmpty)
{
    InvoiceSettings s;
    s.fields = {QStringLiteral("ClientName"), QStringLiteral("Group")};
    s.fieldWidths = {QStringLiteral("ClientName=140")};
    s.sort = {QStringLiteral("Group desc"), QStringLiteral("ClientName")};
    s.printerSettings = QStringLiteral("Printer=PrintFile\tFixedLayout=Faktura");
    ASSERT_TRUE(WriteInvoiceSettings(*c, s, {}));
    const InvoiceSettings back = ReadInvoiceSettings(*c);
    EXPECT_EQ(back.fields, s.fields);
    EXPECT_EQ(back.fieldWidths, s.fieldWidths);
    EXPECT_EQ(back.sort, s.sort);
    EXPECT_EQ(back.printerSettings, s.printerSettings);

    // The third argument is the default field list; because `s.fields` equals it, the fields are
    // stored empty, while the other settings are still kept.
    ASSERT_TRUE(WriteInvoiceSettings(*c, s, s.fields));
    EXPECT_TRUE(ReadInvoiceSettings(*c).fields.isEmpty());
    EXPECT_EQ(ReadInvoiceSettings(*c).printerSettings, s.printerSettings);
}

TEST_P(InvoicingTest, TheExportOfMarkedRowsWritesTheirColumnsInTheKeysOrder)
{
    addInvoiceSample();
    columns = InvoiceQueryColumns(card, {QStringLiteral("ClientName"), QStringLiteral("Group")});
    view(NewInvoicesView());
    TempDir out;
    QString file = out.filePath("rader.txt");
    const QList<InvoiceOutputColumn> shown{{model.columnIndex("ClientName"), QStringLiteral("Namn"), 0},
                                           {model.columnIndex("Group"), QStringLiteral("Grupp"), 0}};
    ASSERT_TRUE(ExportInvoiceRows(file, model, {orjan, anna}, shown));
    // Rows follow the order of the key list, Örjan before Anna, under the given titles, separated
    // by tabs and ended by CRLF.
    EXPECT_EQ(out.read("rader.txt"), QByteArray("Namn\tGrupp\r\n\xd6rjan \xc5str\xf6m\tUme\xe5\r\nAnna Berg\tStab\r\n"));
}

TEST(InvoiceMarks, ShiftCtrlAndEqualValuesMarkAsTheGridExpects)
{
    database::RowMarks marks;
    marks.setRows({10, 11, 12, 13, 14, 15});
    marks.click(4, false, false);
    // A plain click on row 4 sets the anchor, and Shift+click on row 1 marks the whole range 1 to
    // 4 whichever direction it runs.
    marks.click(1, true, false);
    EXPECT_EQ(marks.markedRows(), (QList<int>{1, 2, 3, 4}));
    marks.click(2, false, true);
    EXPECT_EQ(marks.markedRows(), (QList<int>{1, 3, 4}));
    marks.click(5, false, false);
    EXPECT_EQ(marks.markedRows(), QList<int>{5});
    // Row 0 holds "Stab", so the rows equal to it ignoring case, 0, 2 and 4, are added to the
    // existing mark on row 5 rather than replacing it.
    marks.markEqual({"Stab", "x", "STAB", "y", "stab", "z"}, 0);
    EXPECT_EQ(marks.markedRows(), (QList<int>{0, 2, 4, 5}));
    marks.markAll();
    EXPECT_EQ(marks.count(), 6);
    // Key 15 keeps the mark it got from markAll, while the new key 99 starts unmarked.
    marks.setRows({15, 99});
    EXPECT_EQ(marks.markedKeys(), QList<qint64>{15});
}

INSTANTIATE_ON_ENGINES(InvoicingTest);

} // namespace

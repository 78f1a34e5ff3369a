// The grids that read the register a page at a time (the card list, the
// invoicing basis, the event log viewer) beside a page that cannot be
// read: told once in the lock's words, its rows shown as not read and
// never as empty values, a double click over them refused in the same
// words with the marks unchanged, and the rows shown by a later read.
#include "database/connection/db_connection.h"
#include "exchange/event_log/event_log_dialog.h"
#include "exchange/event_log/event_log_model.h"
#include "exchange/invoicing/invoice_row_model.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "tests/common/temp_dir.h"
#include "tests/database/card_db_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <functional>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::Engine;
using vantix::test::Exec;

namespace {

constexpr int kRows = 50;
const QString kLockWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");

// One grid opened over the rows: its model, the column compared, the text
// a row of it shows when read, and its double click where it has one.
struct OpenGrid
{
    database::PagedTableModel *model = nullptr;
    int column = -1;
    std::function<QString(int row)> expected;
    std::function<void(int row)> doubleClick;
    std::function<int()> markCount;
};

struct GridKind
{
    const char *name;
    const char *table; // what another workstation holds locked
};

class PagedGridsTest : public test::CardDbTest
{
protected:
    void SetUp() override
    {
        CardDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Active cards "Kund 000" ... in CardID order, and as many log rows.
        ASSERT_TRUE(c->database().transaction());
        for (int i = 0; i < kRows; ++i) {
            addCard({{"PersonID", i + 1},
                     {"ClientName", QStringLiteral("Kund %1").arg(i, 3, 10, QLatin1Char('0'))},
                     {"Status", 1}});
            Exec(*c, "INSERT INTO \"Log\" (\"CardID\", \"Event\", \"LogUser\") VALUES (?, 3, ?)",
                 {i + 1, QStringLiteral("u%1").arg(i, 3, 10, QLatin1Char('0'))});
        }
        ASSERT_TRUE(c->database().commit());
        InvoiceSettingsLoaded() = true;
        CurrentInvoiceSettings() = {};
        CurrentInvoiceSettings().fields = {QStringLiteral("ClientName"), QStringLiteral("Group")};
        SetInvoicingContext(&card, folder.path());
    }
    void TearDown() override
    {
        invoicing.reset();
        log.reset();
        SetInvoicingContext(nullptr, {});
        InvoiceSettingsLoaded() = false;
        CurrentInvoiceSettings() = {};
    }

    static QString kund(int row) { return QStringLiteral("Kund %1").arg(row, 3, 10, QLatin1Char('0')); }

    OpenGrid open(const std::string &kind)
    {
        OpenGrid grid;
        if (kind == "cards") {
            card.showAllRecords = true;
            EXPECT_TRUE(card.RefreshCardList()) << messages.lastText().toStdString();
            grid.model = &card.cardList();
            grid.expected = kund;
        } else if (kind == "invoices") {
            invoicing = std::make_unique<InvoicingDialog>(card);
            invoicing->openBasis();
            invoicing->btMarkNone->click();
            grid.model = qobject_cast<InvoiceRowModel *>(invoicing->DBGrid1->model());
            grid.expected = kund;
            grid.doubleClick = [this](int row) {
                invoicing->highlightValue(row, invoicing->gridColumn(QStringLiteral("ClientName")));
            };
            grid.markCount = [this] { return invoicing->marks().count(); };
        } else {
            log = std::make_unique<EventLogDialog>();
            EXPECT_TRUE(log->load(*c));
            grid.model = log->model();
            // Newest first.
            grid.expected = [](int row) { return QStringLiteral("u%1").arg(kRows - 1 - row, 3, 10, QLatin1Char('0')); };
        }
        if (grid.model) {
            grid.model->setPaging(7, 3);
            grid.column = grid.model->fieldColumn(kind == "log" ? QStringLiteral("LogUser") : QStringLiteral("ClientName"));
        }
        return grid;
    }

    std::unique_ptr<database::DbConnection> hold(const char *table)
    {
        auto other = db.open();
        if (!other)
            return other;
        if (GetParam() == Engine::PostgreSql) {
            Exec(*other, "BEGIN");
            Exec(*other, QStringLiteral("LOCK TABLE \"%1\" IN ACCESS EXCLUSIVE MODE").arg(QLatin1String(table)));
        } else {
            Exec(*other, "BEGIN EXCLUSIVE");
        }
        return other;
    }

    test::TempDir folder;
    std::unique_ptr<InvoicingDialog> invoicing;
    std::unique_ptr<EventLogDialog> log;
};

TEST_P(PagedGridsTest, APageThatCannotBeReadIsToldOnceShownAsNotReadAndShownWhenReadLater)
{
    for (const GridKind &kind : {GridKind{"cards", "Data"}, GridKind{"invoices", "Data"}, GridKind{"log", "Log"}}) {
        SCOPED_TRACE(kind.name);
        const OpenGrid grid = open(kind.name);
        ASSERT_TRUE(grid.model);
        ASSERT_EQ(grid.model->rowCount(), kRows);
        ASSERT_GE(grid.column, 0);
        const auto text = [&](int row) { return grid.model->index(row, grid.column).data().toString(); };
        EXPECT_EQ(text(0), grid.expected(0));
        // Not read again before the lock is gone, so that the double click
        // below meets a page the database could give now.
        grid.model->setRetryWait(600000);
        const int marked = grid.markCount ? grid.markCount() : 0;
        const std::size_t before = messages.shown().size();
        {
            database::ShortLockWait shortWait(*c, 200);
            auto other = hold(kind.table);
            ASSERT_TRUE(other);
            for (const int row : {30, 31, 36, 30})
                EXPECT_EQ(text(row), database::PagedTableModel::NotReadText()) << row;
            EXPECT_EQ(text(0), grid.expected(0)) << "a page held stays shown";
            Exec(*other, "ROLLBACK");
        }
        EXPECT_EQ(messages.shown().size(), before) << "told after, never while the grid asks";
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.shown().size(), before + 1) << "told once";
        EXPECT_TRUE(messages.lastText().contains(kLockWords)) << messages.lastText().toStdString();
        EXPECT_EQ(text(31), database::PagedTableModel::NotReadText());
        EXPECT_FALSE(grid.model->isRowRead(31));
        if (grid.doubleClick) {
            grid.doubleClick(31);
            ASSERT_EQ(messages.shown().size(), before + 2) << "the double click refused";
            EXPECT_TRUE(messages.lastText().contains(kLockWords)) << messages.lastText().toStdString();
            EXPECT_EQ(grid.markCount(), marked);
        }
        const std::size_t told = messages.shown().size();
        grid.model->setRetryWait(0);
        for (const int row : {30, 31, 36})
            EXPECT_EQ(text(row), grid.expected(row)) << row;
        EXPECT_TRUE(grid.model->isRowRead(31));
        EXPECT_EQ(messages.shown().size(), told);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PagedGridsTest, testing::Values(Engine::Sqlite, Engine::PostgreSql),
                         test::EngineName);

} // namespace

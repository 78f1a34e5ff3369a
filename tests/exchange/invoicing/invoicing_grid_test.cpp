// The invoicing basis in its window over a register larger than a page of
// the grid: marks by card through a re-sort, the value highlight, marks
// kept after a recording that failed beside another workstation's lock,
// the default column widths, and the marked rows exported and printed.
#include "database/connection/db_connection.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "exchange/reports/report_runner.h"
#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "layout/files/plain_layout_file.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/report_fixture.h"
#include "tests/exchange/reports/xlsx_reader.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <set>

using namespace vantix::exchange;
using vantix::test::Exec;
using vantix::test::ReportDbTest;
using vantix::test::TempDir;

namespace {

constexpr int kCards = 600; // more than two of the grid's pages

class InvoicingGridTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InvoiceSettingsLoaded() = true;
        CurrentInvoiceSettings() = {};
        CurrentInvoiceSettings().fields = {QStringLiteral("ClientName"), QStringLiteral("Group"),
                                           QStringLiteral("ValidTo")};
        SetInvoicingContext(&card, folder.path());
    }
    void TearDown() override
    {
        SetReportFileChooser({});
        SetInvoicingContext(nullptr, {});
        InvoiceSettingsLoaded() = false;
        CurrentInvoiceSettings() = {};
        ReportDbTest::TearDown();
    }

    // Active cards "Kund 000" ... in CardID order; Group Stab, STAB, Umeå
    // in turn; ValidTo the 7th of March on odd numbers, else the 8th.
    void addRegister(int count = kCards)
    {
        Exec(*c, "BEGIN");
        for (int first = 0; first < count; first += 100) {
            QStringList rows;
            QVariantList values;
            for (int i = first; i < std::min(count, first + 100); ++i) {
                rows << QStringLiteral("(?, ?, ?, ?, ?)");
                values << i + 1 << QStringLiteral("Kund %1").arg(i, 3, 10, QLatin1Char('0')) << 1
                       << QStringList{"Stab", "STAB", "Umeå"}[i % 3]
                       << c->dialect().dateValue(QDate(2025, 3, i % 2 ? 7 : 8));
            }
            Exec(*c,
                 QStringLiteral("INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"Status\", \"Group\", "
                                "\"ValidTo\") VALUES ") +
                     rows.join(QStringLiteral(", ")),
                 values);
        }
        Exec(*c, "COMMIT");
        QSqlQuery q(c->database());
        q.exec("SELECT \"CardID\" FROM \"Data\" ORDER BY \"CardID\"");
        while (q.next())
            keys << q.value(0).toLongLong();
    }

    QString cell(const InvoicingDialog &dialog, int row, const char *field)
    {
        const InvoiceRowModel &model = dialog.data();
        return model.data(model.index(row, model.columnIndex(QLatin1String(field)))).toString();
    }

    static std::set<qint64> asSet(const QList<qint64> &list) { return {list.cbegin(), list.cend()}; }

    // Holds the cards as another workstation's write would, past the lock
    // wait; released by the returned connection's ROLLBACK.
    std::unique_ptr<vantix::database::DbConnection> holdLock()
    {
        const bool postgres = GetParam() == vantix::test::Engine::PostgreSql;
        Exec(*c, postgres ? "SET lock_timeout = 200" : "PRAGMA busy_timeout = 200");
        auto other = db.open();
        if (!other)
            return other;
        Exec(*other, postgres ? "BEGIN" : "BEGIN IMMEDIATE");
        if (postgres)
            Exec(*other, "SELECT 1 FROM \"Data\" FOR UPDATE");
        return other;
    }

    // Holds the cards so that they cannot even be read, with a write
    // pending: the whole file on SQLite, the table on PostgreSQL.
    std::unique_ptr<vantix::database::DbConnection> holdReads()
    {
        auto other = db.open();
        if (!other)
            return other;
        if (GetParam() == vantix::test::Engine::PostgreSql) {
            Exec(*other, "BEGIN");
            Exec(*other, "LOCK TABLE \"Data\" IN ACCESS EXCLUSIVE MODE");
        } else {
            Exec(*other, "BEGIN EXCLUSIVE");
        }
        Exec(*other, "UPDATE \"Data\" SET \"Group\" = 'held'");
        return other;
    }
    // A key pressed on the view list while another workstation holds the
    // cards: the one message told, with the lock's words and a warning.
    void chooseBesideTheLock(InvoicingDialog &dialog, Qt::Key key)
    {
        const std::size_t before = messages.shown().size();
        {
            vantix::database::ShortLockWait shortWait(*c, 200);
            const auto other = holdReads();
            ASSERT_TRUE(other);
            QTest::keyClick(dialog.cbShow, key);
            QApplication::processEvents();
            Exec(*other, "ROLLBACK");
        }
        ASSERT_EQ(messages.shown().size(), before + 1) << messages.lastText().toStdString();
        const vantix::MessageRequest &told = messages.shown().back();
        EXPECT_TRUE(told.text.startsWith(QStringLiteral("Fakturaunderlaget kunde inte läsas från databasen %1; "
                                                        "listan är som den var.\r\n\r\n")
                                             .arg(c->details().databaseName)))
            << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("En annan arbetsstation höll uppgifterna låsta")))
            << told.text.toStdString();
        EXPECT_EQ(told.icon(), vantix::MbIconWarning);
    }

    TempDir folder;
    QList<qint64> keys; // CardID order
};

TEST_P(InvoicingGridTest, MarksOfARegisterLargerThanAPageStayOnTheirCardsAfterAResort)
{
    addRegister();
    InvoicingDialog dialog(card);
    dialog.openBasis();
    ASSERT_EQ(dialog.data().rowCount(), kCards);
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("600 markerade av 600"));
    EXPECT_EQ(dialog.data().keys(), keys);
    // Rows 5 to 300 by Shift, row 590 added and row 100 taken away by Ctrl.
    dialog.marks().click(5, false, false);
    dialog.marks().click(300, true, false);
    dialog.marks().click(590, false, true);
    dialog.marks().click(100, false, true);
    std::set<qint64> marked = asSet(keys.mid(5, 296));
    marked.insert(keys[590]);
    marked.erase(keys[100]);
    ASSERT_EQ(asSet(dialog.marks().markedKeys()), marked);

    CurrentInvoiceSettings().sort = {QStringLiteral("ClientName desc")};
    dialog.refreshQuery();
    QList<qint64> reversed(keys.crbegin(), keys.crend());
    ASSERT_EQ(dialog.data().keys(), reversed);
    EXPECT_EQ(asSet(dialog.marks().markedKeys()), marked);
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("296 markerade av 600"));
    // Kund 590 is row 9 now, Kund 100 row 499 and Kund 005 row 594, on the
    // grid's third page: each shows its own card and mark.
    for (const auto &[row, name, on] :
         {std::tuple{9, "Kund 590", true}, std::tuple{499, "Kund 100", false},
          std::tuple{594, "Kund 005", true}, std::tuple{595, "Kund 004", false}}) {
        EXPECT_EQ(cell(dialog, row, "ClientName"), QString::fromLatin1(name));
        EXPECT_EQ(dialog.marks().isMarked(row), on) << row;
        const QModelIndex index = dialog.data().index(row, 0);
        EXPECT_EQ(dialog.data().data(index, Qt::BackgroundRole).isValid(), on) << row;
    }
    dialog.btMarkNone->click();
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("0 markerade av 600"));
    dialog.btMarkAll->click();
    EXPECT_EQ(asSet(dialog.marks().markedKeys()), asSet(keys));
}

TEST_P(InvoicingGridTest, ADoubleClickMarksTheRowsShowingTheSameTextIgnoringCase)
{
    addRegister();
    InvoicingDialog dialog(card);
    dialog.openBasis();
    dialog.show();
    QApplication::processEvents();
    dialog.btMarkNone->click();
    // A double click on "Stab" of the first row marks Stab and STAB, on
    // every page, and not Umeå.
    const int group = dialog.gridColumn(QStringLiteral("Group"));
    QTableView *grid = dialog.DBGrid1;
    const QPoint at = grid->visualRect(dialog.data().index(0, group)).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    std::set<qint64> expected;
    for (int i = 0; i < kCards; ++i)
        if (i % 3 != 2)
            expected.insert(keys[i]);
    EXPECT_EQ(asSet(dialog.marks().markedKeys()), expected);
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("400 markerade av 600"));

    // A date as shown: the 7th on the odd cards, however the engine keeps it.
    dialog.btMarkNone->click();
    ASSERT_EQ(cell(dialog, 1, "ValidTo"), QStringLiteral("2025-03-07"));
    dialog.highlightValue(1, dialog.gridColumn(QStringLiteral("ValidTo")));
    expected.clear();
    for (int i = 1; i < kCards; i += 2)
        expected.insert(keys[i]);
    EXPECT_EQ(asSet(dialog.marks().markedKeys()), expected);
}

TEST_P(InvoicingGridTest, MarksStayAfterARecordingThatFailedBesideAnotherWorkstationsLock)
{
    addRegister(3);
    InvoicingDialog dialog(card);
    dialog.openBasis();
    ASSERT_FALSE(dialog.btInvoiced->isHidden());
    dialog.marks().click(0, false, false);
    dialog.marks().click(2, false, true);
    {
        const auto other = holdLock();
        ASSERT_TRUE(other);
        dialog.btInvoiced->click();
        Exec(*other, "ROLLBACK");
    }
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("2 kort kunde inte anges som fakturerade.")))
        << messages.lastText().toStdString();
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"Invoiced\" IS NOT NULL"), 0);
    EXPECT_EQ(dialog.marks().markedKeys(), (QList<qint64>{keys[0], keys[2]}));
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("2 markerade av 3"));

    // Tried again once the lock is gone: the cards leave the view.
    dialog.btInvoiced->click();
    EXPECT_EQ(dialog.data().keys(), QList<qint64>{keys[1]});
    EXPECT_EQ(dialog.marks().count(), 0);
}

// A view chosen while another workstation holds the cards keeps the rows,
// marks and view the grid showed, and says so; the count line and the
// button stay the grid's, and once the lock is gone a view is read at once.
TEST_P(InvoicingGridTest, AViewThatCannotBeReadKeepsTheRowsMarksAndViewShown)
{
    addRegister();
    // The first ten cards were invoiced on the 7th of March.
    Exec(*c, "UPDATE \"Data\" SET \"Invoiced\" = ? WHERE \"CardID\" <= ?",
         {c->dialect().dateValue(QDate(2025, 3, 7)), keys[9]});
    const QList<qint64> fresh = keys.mid(10);
    InvoicingDialog dialog(card);
    ASSERT_TRUE(dialog.openBasis());
    dialog.show();
    QApplication::processEvents();
    ASSERT_EQ(dialog.cbShow->count(), 2);
    ASSERT_EQ(dialog.data().keys(), fresh);
    // Two rows marked by the mouse.
    QTableView *grid = dialog.DBGrid1;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(dialog.data().index(2, 0)).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      grid->visualRect(dialog.data().index(4, 0)).center());
    const QList<qint64> marked{fresh[2], fresh[4]};
    ASSERT_EQ(dialog.marks().markedKeys(), marked);
    const QString count = QStringLiteral("2 markerade av %1").arg(fresh.size());
    ASSERT_EQ(dialog.lvDS1->text(), count);

    // "Nya" to the date beside the lock: nothing of the grid changes.
    ASSERT_NO_FATAL_FAILURE(chooseBesideTheLock(dialog, Qt::Key_Down));
    EXPECT_EQ(dialog.cbShow->currentText(), QStringLiteral("Nya"));
    EXPECT_EQ(dialog.data().keys(), fresh);
    EXPECT_EQ(dialog.marks().markedKeys(), marked);
    EXPECT_EQ(dialog.lvDS1->text(), count);
    EXPECT_EQ(cell(dialog, 2, "ClientName"), QStringLiteral("Kund 012"));
    EXPECT_TRUE(dialog.btInvoiced->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.btInvoiced->isEnabled());

    // The lock gone, the date is chosen again: its cards, all marked.
    QTest::keyClick(dialog.cbShow, Qt::Key_Down);
    EXPECT_EQ(dialog.cbShow->currentText(), QStringLiteral("2025-03-07"));
    EXPECT_EQ(dialog.data().keys(), keys.mid(0, 10));
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("10 markerade av 10"));
    EXPECT_FALSE(dialog.btInvoiced->isVisibleTo(&dialog));

    // Back to "Nya" beside the lock: the date's cards stay.
    ASSERT_NO_FATAL_FAILURE(chooseBesideTheLock(dialog, Qt::Key_Up));
    EXPECT_EQ(dialog.cbShow->currentText(), QStringLiteral("2025-03-07"));
    EXPECT_EQ(dialog.data().keys(), keys.mid(0, 10));
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("10 markerade av 10"));
    EXPECT_FALSE(dialog.btInvoiced->isVisibleTo(&dialog));
    QTest::keyClick(dialog.cbShow, Qt::Key_Up);
    EXPECT_EQ(dialog.data().keys(), fresh);
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("%1 markerade av %1").arg(fresh.size()));

    // No row marked: "Ange som fakturerade" is off, and a click writes nothing.
    QTest::mouseClick(dialog.btMarkNone, Qt::LeftButton);
    EXPECT_EQ(dialog.lvDS1->text(), QStringLiteral("0 markerade av %1").arg(fresh.size()));
    EXPECT_FALSE(dialog.btInvoiced->isEnabled());
    const std::size_t told = messages.shown().size();
    QTest::mouseClick(dialog.btInvoiced, Qt::LeftButton);
    EXPECT_EQ(messages.shown().size(), told);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"Invoiced\" IS NOT NULL"), 10);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(dialog.data().index(0, 0)).center());
    EXPECT_TRUE(dialog.btInvoiced->isEnabled());
}

// The dates cards were invoiced on that cannot be read are no list of "Nya"
// alone: nothing, and the reason.
TEST_P(InvoicingGridTest, InvoicedDatesThatCannotBeReadGiveNoViewList)
{
    addRegister(3);
    Exec(*c, "UPDATE \"Data\" SET \"Invoiced\" = ? WHERE \"CardID\" = ?",
         {c->dialect().dateValue(QDate(2025, 3, 7)), keys[0]});
    ASSERT_EQ(InvoiceViews(card), (QStringList{QStringLiteral("Nya"), QStringLiteral("2025-03-07")}));
    vantix::database::ShortLockWait shortWait(*c, 200);
    const auto other = holdReads();
    ASSERT_TRUE(other);
    QSqlError error;
    EXPECT_FALSE(InvoiceViews(card, &error).has_value());
    EXPECT_TRUE(vantix::database::DbFailureReason(*c, error, error.text())
                    .startsWith(QStringLiteral("En annan arbetsstation höll uppgifterna låsta")))
        << error.text().toStdString();
    Exec(*other, "ROLLBACK");
}

TEST_P(InvoicingGridTest, ColumnsOpenAtTheDefaultWidthOfTheLaidOutGridAndKeepIt)
{
    addRegister(3);
    CurrentInvoiceSettings().fieldWidths = {QStringLiteral("Group=77")};
    InvoicingDialog dialog(card);
    dialog.openBasis();
    dialog.show();
    QApplication::processEvents();
    QHeaderView *header = dialog.DBGrid1->horizontalHeader();
    const int fields = dialog.data().columnCount();
    const int expected = (dialog.DBGrid1->width() - fields - 32) / fields;
    EXPECT_GT(expected, 100);
    EXPECT_EQ(header->sectionSize(dialog.gridColumn(QStringLiteral("ClientName"))), expected);
    EXPECT_EQ(header->sectionSize(dialog.gridColumn(QStringLiteral("Group"))), 77);
    dialog.closeAndStore();
    EXPECT_TRUE(CurrentInvoiceSettings().fieldWidths.contains(QStringLiteral("ClientName=%1").arg(expected)))
        << CurrentInvoiceSettings().fieldWidths.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(CurrentInvoiceSettings().fieldWidths.contains(QStringLiteral("Group=77")));
}

// Every column (the default list: every visible, changeable column)
// without a stored width opens wide enough for its title and the values
// shown, none cut to "…"; a stored width is kept as stored.
TEST_P(InvoicingGridTest, ColumnsWithoutAStoredWidthOpenWideEnoughForTitleAndValues)
{
    addRegister(3);
    const QString longName = QStringLiteral("Kund 000 Långnamnsson-Efternamnsdotter af Ytterlänge");
    Exec(*c, "UPDATE \"Data\" SET \"ClientName\" = ? WHERE \"CardID\" = ?", {longName, keys[0]});
    CurrentInvoiceSettings().fields.clear();
    CurrentInvoiceSettings().fieldWidths = {QStringLiteral("ValidTo=77")};
    InvoicingDialog dialog(card);
    dialog.openBasis();
    dialog.show();
    QApplication::processEvents();
    QHeaderView *header = dialog.DBGrid1->horizontalHeader();
    ASSERT_GT(dialog.data().columnCount(), 8) << "the default list";
    const int name = dialog.gridColumn(QStringLiteral("ClientName"));
    ASSERT_GE(name, 0);
    EXPECT_GT(header->sectionSize(name), dialog.DBGrid1->fontMetrics().horizontalAdvance(longName));
    for (int column = 0; column < dialog.data().columnCount(); ++column) {
        if (dialog.DBGrid1->isColumnHidden(column) || column == dialog.gridColumn(QStringLiteral("ValidTo")))
            continue;
        SCOPED_TRACE(dialog.data().headerData(column, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "the title";
        EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView *>(dialog.DBGrid1)->sizeHintForColumn(column)) << "the values";
    }
    EXPECT_EQ(header->sectionSize(dialog.gridColumn(QStringLiteral("ValidTo"))), 77);
    dialog.closeAndStore();
    EXPECT_TRUE(CurrentInvoiceSettings().fieldWidths.contains(QStringLiteral("ValidTo=77")));
}

// "Inställningar" and its menu's arrow, as the dialog draws them, stand
// apart: between the text's last dark column and the arrow's first lies
// at least the arrow's own width.
TEST_P(InvoicingGridTest, TheSettingsButtonsTextStandsClearOfItsArrow)
{
    InvoicingDialog dialog(card);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QToolButton *button = dialog.btSettings;
    const auto drawn = [button] {
        QImage image(button->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        button->render(&image);
        return image;
    };
    const QString text = button->text();
    const QImage withText = drawn();
    button->setText(QString());
    const QImage arrowOnly = drawn();
    button->setText(text);
    // Dark columns inside the frame: of the arrow alone, and of the text.
    constexpr int kFrame = 3;
    int arrowLeft = withText.width(), arrowRight = -1, textRight = -1;
    for (int x = kFrame; x < withText.width() - kFrame; ++x)
        for (int y = kFrame; y < withText.height() - kFrame; ++y) {
            if (qGray(arrowOnly.pixel(x, y)) < 128) {
                arrowLeft = std::min(arrowLeft, x);
                arrowRight = std::max(arrowRight, x);
            } else if (qGray(withText.pixel(x, y)) < 128) {
                textRight = std::max(textRight, x);
            }
        }
    ASSERT_GE(arrowRight, arrowLeft) << "an arrow drawn";
    ASSERT_GE(textRight, 0) << "a text drawn";
    EXPECT_GE(arrowLeft - textRight - 1, arrowRight - arrowLeft + 1)
        << "text to " << textRight << ", arrow " << arrowLeft << "-" << arrowRight;
}

TEST_P(InvoicingGridTest, TheMarkedRowsAreExportedInTheGridsOrder)
{
    addRegister();
    CurrentInvoiceSettings().printerSettings = QStringLiteral("Printer=PrintFile\tFixedLayout=Rapport");
    CurrentInvoiceSettings().sort = {QStringLiteral("ClientName desc")};
    SetReportFileChooser([&](const QString &) { return folder.filePath("underlag.txt"); });
    InvoicingDialog dialog(card);
    dialog.openBasis();
    // Rows 250 to 260 (Kund 349 down to Kund 339) and row 5 (Kund 594).
    dialog.marks().click(250, false, false);
    dialog.marks().click(260, true, false);
    dialog.marks().click(5, false, true);
    ASSERT_TRUE(dialog.printBasis(false));
    QByteArray expected = "Kundnamn\tGroup\tGiltigt tom\r\nKund 594\tStab\t2025-03-08\r\n";
    for (int i = 349; i >= 339; --i)
        expected += QStringLiteral("Kund %1\t%2\t2025-03-%3\r\n")
                        .arg(i)
                        .arg(QStringList{"Stab", "STAB", "Ume\u00e5"}[i % 3])
                        .arg(i % 2 ? "07" : "08")
                        .toLatin1();
    EXPECT_EQ(folder.read("underlag.txt"), expected);

    // The same rows to a workbook: a typed ".xls" is written as ".xlsx".
    SetReportFileChooser([&](const QString &) { return folder.filePath("underlag.xls"); });
    ASSERT_TRUE(dialog.printBasis(false)) << messages.lastText().toStdString();
    const QString sheet = QString::fromUtf8(vantix::test::ReadZipPart(
        folder.filePath("underlag.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml")));
    QStringList names;
    for (qsizetype at = sheet.indexOf(QLatin1String("Kund ")); at >= 0;
         at = sheet.indexOf(QLatin1String("Kund "), at + 1))
        names << sheet.mid(at, 8);
    QStringList expectedNames{QStringLiteral("Kund 594")};
    for (int i = 349; i >= 339; --i)
        expectedNames << QStringLiteral("Kund %1").arg(i);
    EXPECT_EQ(names, expectedNames);

    // Again to the typed ".xls": its ".xlsx" is there now, and "Nej" keeps it.
    const QByteArray written = folder.read("underlag.xlsx");
    const std::size_t shown = messages.shown().size();
    messages.answer(vantix::IdNo);
    EXPECT_FALSE(dialog.printBasis(false));
    ASSERT_EQ(messages.shown().size(), shown + 1);
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("underlag.xlsx finns redan.")))
        << messages.lastText().toStdString();
    EXPECT_EQ(folder.read("underlag.xlsx"), written);
}

TEST_P(InvoicingGridTest, TheMarkedRowsArePrintedThroughTheListLayout)
{
    addRegister();
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Report")));
    vantix::layout::WritePlainLayoutFile(
        folder.filePath(QStringLiteral("Report/Faktura.kvl")),
        {"typcsz\twid210\thei297\t",
         "typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu Sans\tfsp10\tfst0\tpsz0,25\tron1\tcon1\t"
         "bcl16777215\tpcl0\tcol0\t"});
    const QString pdf = folder.filePath(QStringLiteral("underlag.pdf"));
    vantix::printing::PdfSettings() = vantix::SetPropValue("Filename", pdf, QString());
    vantix::printing::SetPdfFileChooser([&](const QString &, const QString &) { return pdf; });
    vantix::printing::FreeLayoutCache();
    CurrentInvoiceSettings().printerSettings = QStringLiteral("Printer=pdf\tFixedLayout=Faktura");
    InvoicingDialog dialog(card);
    dialog.openBasis();
    dialog.marks().click(250, false, false);
    dialog.marks().click(262, true, false);
    dialog.marks().click(7, false, true);
    const bool printed = dialog.printBasis(true);
    vantix::printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
    vantix::printing::PdfSettings().clear();
    vantix::printing::SelectPrinterByName({});
    vantix::printing::FreeLayoutCache();
    vantix::layout::ClearFieldTable();
    ASSERT_TRUE(printed) << messages.lastText().toStdString();
    // Said once, naming the file.
    ASSERT_EQ(messages.shown().size(), std::size_t(1));
    EXPECT_EQ(messages.lastText(), QStringLiteral("Fakturaunderlaget skrevs till %1").arg(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    QStringList names;
    for (const QString &line : shown.split(QLatin1Char('\n')))
        if (const qsizetype at = line.indexOf(QLatin1String("Kund ")); at >= 0)
            names << line.mid(at, 8);
    QStringList expected{QStringLiteral("Kund 007")};
    for (int i = 250; i <= 262; ++i)
        expected << QStringLiteral("Kund %1").arg(i);
    EXPECT_EQ(names, expected) << shown.toStdString();
}

INSTANTIATE_ON_ENGINES(InvoicingGridTest);

} // namespace

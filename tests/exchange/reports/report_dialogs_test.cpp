/*
 * Exercises the report dialogs and their helpers: the text prompt, sort items, field choices,
 * print-line shading, the rule editor, the report editor, the report list and the invoicing basis.
 * Pure helpers are called directly. Dialog tests queue a callback with OnNextModal that drives the
 * next modal dialog and then accepts or rejects it; they then check what the opening call returned
 * and what was written to the report folder. ReportDialogsTest runs once per database engine,
 * points ReportDirectory at its own temporary folder, and uses the fixture's sample cards and
 * scripted message sink.
 */
#include "database/grid_pages/keyed_page_model.h"
#include "editor/canvas/ruler.h"
#include "exchange/invoicing/invoicing_dialog.h"
#include "exchange/reports/report_editing.h"
#include "exchange/reports/report_editor_dialog.h"
#include "exchange/reports/report_list_dialog.h"
#include "exchange/reports/report_runner.h"
#include "exchange/reports/report_small_dialogs.h"
#include "exchange/reports/rule_editor_dialog.h"
#include "foundation/format_settings.h"
#include "printing/engine/print_engine.h"
#include "tests/common/temp_dir.h"
#include "tests/database/modal_runner.h"
#include "tests/exchange/report_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include <unistd.h>

using namespace vantix::exchange;
using vantix::database::FilterRule;
using vantix::test::OnNextModal;
using vantix::test::ReportDbTest;
using vantix::test::TempDir;

namespace {

TEST(ReportTextDialog, CancelIsNotATextEvenWhenTheOldSentinelIsTyped)
{
    OnNextModal([](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("-999xxx");
        d->reject();
    });
    // The dialog's result decides, not the typed text: a reject gives no value even when the field
    // holds -999xxx.
    EXPECT_FALSE(AskString("Ny rapport", "Namn", "x").has_value());
    OnNextModal([](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->setText("-999xxx");
        d->accept();
    });
    EXPECT_EQ(AskString("Ny rapport", "Namn", "x"), std::optional<QString>(QStringLiteral("-999xxx")));
    OnNextModal([](QDialog *d) {
        d->findChild<QLineEdit *>("Edit1")->clear();
        d->accept();
    });
    // An accepted empty field still has a value, an empty QString, so callers can tell
    // OK-with-nothing from Cancel by has_value alone.
    EXPECT_EQ(AskString("Ny rapport", "Namn", "x"), std::optional<QString>(QString()));
}

TEST(ReportSortItems, DescendingItemsReadInAnyCaseAndWriteBackLowerCase)
{
    EXPECT_EQ(ReadSortItem("Field1 desc"), std::make_pair(QStringLiteral("Field1"), true));
    // Reading accepts desc in either case and sets the descending flag, while writing gives
    // lower-case desc. A file holding DESC therefore reads the same but is saved back as desc.
    EXPECT_EQ(ReadSortItem("Field1 DESC"), std::make_pair(QStringLiteral("Field1"), true));
    EXPECT_EQ(WriteSortItem("Field1", true), QStringLiteral("Field1 desc"));
    EXPECT_EQ(ReadSortItem("Field1"), std::make_pair(QStringLiteral("Field1"), false));
}

TEST(ReportFieldChoice, SelectedFirstThenTheOthersThenHiddenOnesDisabled)
{
    // X is selected but has no name=label pair, so it does not appear, and the four choices come
    // from the four pairs. The selected B comes first and checked, then A and C in their given
    // order unchecked, then the hidden H last and disabled.
    const QList<FieldChoice> choices =
        FieldChoices({"B", "X"}, {"A=Alfa", "B=Beta", "C=Cesar", "H=Hemlig"}, {"H"}, {"X"});
    ASSERT_EQ(choices.size(), 4);
    EXPECT_EQ(choices[0].name, "B");
    EXPECT_TRUE(choices[0].checked);
    EXPECT_EQ(choices[1].label, "Alfa");
    EXPECT_FALSE(choices[1].checked);
    EXPECT_EQ(choices[2].name, "C");
    EXPECT_EQ(choices[3].name, "H");
    EXPECT_FALSE(choices[3].enabled);
    // With nothing selected, the lone field A comes out checked.
    EXPECT_TRUE(FieldChoices({}, {"A=Alfa"}, {}, {})[0].checked);
}

TEST(ReportPrintLine, ColumnsReachingThePrintWidthAreShaded)
{
    EXPECT_EQ(ShadedColumns({300, 300, 200}, 720), (QList<bool>{false, false, true}));
    // The two 359 columns total 718, yet the second is shaded, so a column ending just short of
    // 720 counts as reaching it.
    EXPECT_EQ(ShadedColumns({359, 359}, 720), (QList<bool>{false, true}));
    EXPECT_EQ(ShadedColumns({100}, 9999), QList<bool>{false});
}

class ReportDialogsTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Returns early when the engine is skipped. Otherwise report files are read and written in
        // the per-test folder, given with a trailing slash.
        ReportDirectory() = folder.path() + QLatin1Char('/');
    }
    TempDir folder;
};

TEST_P(ReportDialogsTest, RuleRowsShowAlternativesAndStatusNamesAndStoreThemBack)
{
    // The stored alternatives A+=B appear in the row as A;B, beside the column caption and the
    // operator's caption. RowToRule turns the row back into A+=B.
    const RuleRow row = RuleToRow({"Group", "=", QStringLiteral("A+=B")});
    EXPECT_EQ(row, (RuleRow{"Grupp", "= (lika med)", "A;B"}));
    EXPECT_EQ(RowToRule(row), (FilterRule{"Group", "=", "A+=B"}));
    const RuleRow status = RuleToRow({"Status", "<>", "5"});
    // A status code is shown by its name in the row and turned back into the code 5 when stored.
    EXPECT_EQ(status.value, QStringLiteral("Ansökan"));
    EXPECT_EQ(RowToRule(status), (FilterRule{"Status", "<>", "5"}));
    // The caption Borttaget maps to no column, so the rule comes back with an empty column name.
    EXPECT_EQ(RowToRule({"Borttaget", "=", "x"}).column, QString());
    // The value editor page depends on the column: 2 for ValidTo, 1 for status written in any
    // case, and 0 for other columns such as Group.
    EXPECT_EQ(RuleValuePage("ValidTo"), 2);
    EXPECT_EQ(RuleValuePage("status"), 1);
    EXPECT_EQ(RuleValuePage("Group"), 0);
}

TEST_P(ReportDialogsTest, TheRuleEditorGivesTheStatusCodeOfTheChosenName)
{
    OnNextModal([](QDialog *d) {
        auto *field = d->findChild<QComboBox *>("cbField");
        field->setCurrentIndex(field->findText("Status"));
        auto *status = d->findChild<QComboBox *>("cbStatus");
        status->setCurrentIndex(status->findText(QStringLiteral("Ansökan")));
        d->accept();
    });
    // The rule comes back as column, operator and value joined by tabs, with the chosen status
    // name turned into its code 5.
    EXPECT_EQ(EditFilterRule({}, {}, {}), QStringLiteral("Status\t=\t5"));
    OnNextModal([](QDialog *d) {
        d->findChild<QComboBox *>("cbCondition")->setEditText("=");
        d->accept();
    });
    // Typing = into the editable condition replaces the given >=, while the caption and the value
    // pass through unchanged.
    EXPECT_EQ(EditFilterRule("Giltig till", ">=", "{Dagens datum}+1"), QStringLiteral("Giltig till\t=\t{Dagens datum}+1"));
    OnNextModal([](QDialog *d) { d->reject(); });
    // A rejected rule editor gives an empty string.
    EXPECT_EQ(EditFilterRule("Grupp", "=", "x"), QString());
}

TEST_P(ReportDialogsTest, TheRuleEditorsDateFieldTakesTheDateKeys)
{
    addSample();
    QString typed;
    OnNextModal([&typed](QDialog *d) {
        auto *editor = static_cast<ReportEditorDialog *>(d);
        // This second callback is queued before btNew is clicked, so it drives the rule dialog
        // that the button opens inside the report editor.
        OnNextModal([&typed](QDialog *rule) {
            auto *field = rule->findChild<QComboBox *>("cbField");
            field->setCurrentIndex(field->findText("Giltig till"));
            auto *date = rule->findChild<QLineEdit *>("edDate");
            ASSERT_TRUE(date->isVisibleTo(rule));
            date->clear();
            // The blank gives today (the fixture's clock) with the day
            // selected, Up steps that day.
            QTest::keyClick(date, Qt::Key_Space);
            EXPECT_EQ(date->text(), vantix::Today().toString("yyyy-MM-dd"));
            EXPECT_EQ(date->selectedText(), vantix::Today().toString("dd"));
            QTest::keyClick(date, Qt::Key_Up);
            typed = date->text();
            rule->accept();
        });
        editor->btNew->click();
        d->accept();
    });
    EXPECT_EQ(EditReportDefinition("Datum"), 0);
    EXPECT_EQ(typed, vantix::Today().addDays(1).toString("yyyy-MM-dd"));
    // The saved rule names the column ValidTo, not the caption Giltig till, uses ":" between its
    // parts, and ends with CR LF.
    EXPECT_TRUE(folder.read("Datum.rep").contains("Rules=ValidTo:=:" + typed.toUtf8() + "\r\n"))
        << folder.read("Datum.rep").toStdString();
}

TEST_P(ReportDialogsTest, ANewReportSavesFieldsPrintOutAndLayoutInThatOrder)
{
    addSample();
    OnNextModal([](QDialog *d) { d->accept(); });
    // OK alone on a new report saves the sample's fields with the Printer method and the Standard
    // layout, in the order Fields, PrintOut, Layout.
    EXPECT_EQ(EditReportDefinition("Ny"), 0);
    EXPECT_EQ(folder.read("Ny.rep"), QByteArray("Fields=ClientName;Status;Group;ValidTo;Field1;Invoiced\r\n"
                                                "PrintOut=Method=Printer\r\nLayout=Standard\r\n"));
}

TEST_P(ReportDialogsTest, ACopyOpensUnderTheNewCaptionAndLeavesTheSourceAlone)
{
    addSample();
    const QByteArray source = "Fields=Group;ClientName\r\nSorting=[ClientName]\r\nRules=Status:=:5\r\n"
                              "PrintOut=Method=Printer;Printer=Saknas\r\nLayout=Standard\r\n";
    folder.write("Källa.rep", source);
    QString caption;
    int rows = -1;
    OnNextModal([&](QDialog *d) {
        caption = d->windowTitle();
        rows = d->findChild<QTableView *>("DBGrid1")->model()->rowCount();
        auto *printer = d->findChild<QComboBox *>("cbPrinter");
        // The stored printer Saknas is not among the choices, so the combo starts at index 0.
        // Choosing index 1 makes the copy save Method=File with no printer name.
        EXPECT_EQ(printer->currentIndex(), 0);
        printer->setCurrentIndex(1);
        d->accept();
    });
    // A copy returns 1, a saved edit 0, and a cancel -1, as the other tests here show. The source
    // file stays byte for byte the same.
    EXPECT_EQ(EditReportDefinition(QStringLiteral("Källa"), "Kopia"), 1);
    EXPECT_EQ(caption, QStringLiteral("Ny rapport - Källa"));
    // The rule Status:=:5 leaves one sample card in the grid.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(folder.read(QStringLiteral("Källa.rep")), source);
    EXPECT_EQ(folder.read("Kopia.rep"), QByteArray("Fields=Group;ClientName\r\nSorting=[ClientName]\r\n"
                                                   "Rules=Status:=:5\r\nPrintOut=Method=File\r\nLayout=Standard\r\n"));
}

TEST_P(ReportDialogsTest, MovingTheFirstFieldBehindTheThirdKeepsListAndSavedFieldsParallel)
{
    addSample();
    folder.write("Ordning.rep", "Fields=ClientName;Status;Group\r\n");
    OnNextModal([](QDialog *d) {
        auto *editor = static_cast<ReportEditorDialog *>(d);
        // The saved Fields order shows that the stored field list moved together with the visible
        // list item.
        editor->moveField(0, 2);
        EXPECT_EQ(editor->cklFields->item(2)->text(), "Namn");
        d->accept();
    });
    EXPECT_EQ(EditReportDefinition("Ordning"), 0);
    EXPECT_TRUE(folder.read("Ordning.rep").startsWith("Fields=Status;Group;ClientName\r\n"));
}

TEST_P(ReportDialogsTest, TheRulerAndThePrintLineScrollWithTheColumns)
{
    addSample();
    folder.write("Linjal.rep", "Fields=ClientName;Status;Group\r\n");
    OnNextModal([](QDialog *d) {
        auto *editor = static_cast<ReportEditorDialog *>(d);
        EXPECT_EQ(editor->Linjalx1->Sida(), vantix::editor::TLinjalxSida::lsTop);
        EXPECT_EQ(editor->Linjalx1->width(), 4001);
        editor->DBGrid1->setColumnWidth(0, 3000);
        editor->resize(600, 500);
        QApplication::processEvents();
        QScrollBar *scroll = editor->DBGrid1->horizontalScrollBar();
        // A 3000-pixel column in a 600-pixel dialog makes the grid scroll sideways. On failure the
        // column count is printed.
        EXPECT_GT(scroll->maximum(), 100) << editor->DBGrid1->model()->columnCount();
        const int lineAtZero = editor->paColPrintLine->x();
        scroll->setValue(100);
        // The ruler sits at the grid's frame width minus the scroll value, so scrolling to 100
        // moves it 100 pixels to the left.
        EXPECT_EQ(editor->Linjalx1->x(), editor->DBGrid1->frameWidth() - scroll->value());
        // The red print line moves with the columns too.
        EXPECT_EQ(editor->paColPrintLine->x(), lineAtZero - 100);
        EXPECT_EQ(scroll->value(), 100);
        scroll->setValue(0);
        EXPECT_EQ(editor->Linjalx1->x(), editor->DBGrid1->frameWidth());
        d->reject();
    });
    EXPECT_EQ(EditReportDefinition("Linjal"), -1);
}

// The preview over more cards than a page: the keys in the report's order,
// the rows a page at a time by key as they are shown, a few pages held.
TEST_P(ReportDialogsTest, ThePreviewOverMoreCardsThanAPageShowsEveryRowInTheReportsOrder)
{
    addSample();
    QStringList expected{QStringLiteral("Anna Berg")};
    // Card i is named Namn (60 - i), so the names are inserted from 60 down to 35 but sort from 35
    // up to 60. They fall between the two status-1 sample cards, Anna Berg and Örjan Åström,
    // giving 28 rows.
    for (int i = 0; i < 26; ++i) {
        addCard({{"PersonID", 10 + i},
                 {"ClientName", QStringLiteral("Namn %1").arg(60 - i)},
                 {"Group", QStringLiteral("Lag %1").arg(i)},
                 {"Status", 1}});
        expected << QStringLiteral("Namn %1").arg(35 + i);
    }
    expected << QStringLiteral("Örjan Åström");
    folder.write("Sidor.rep", "Fields=Group;ClientName\r\nSorting=[ClientName]\r\nRules=Status:=:1\r\n");
    ReportEditorDialog editor;
    editor.load(QStringLiteral("Sidor"), {});
    // The preview is paged in small steps so that 28 rows span several pages. The last check keeps
    // the held rows within 8, the product of the two paging numbers.
    editor.preview().setPaging(4, 2);
    editor.refreshPreview();
    EXPECT_EQ(editor.laStat->text(), QStringLiteral("28 poster"));
    const QAbstractItemModel *grid = editor.DBGrid1->model();
    ASSERT_EQ(grid->rowCount(), 28);
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Namn"));
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row)
        names << grid->index(row, 1).data().toString();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(grid->index(27, 0).data().toString(), QStringLiteral("Umeå"));
    // Row 26 is Namn 60, the first card added (i = 0), so its group is Lag 0. Row 27, Örjan
    // Åström, is in Umeå.
    EXPECT_EQ(grid->index(26, 0).data().toString(), QStringLiteral("Lag 0"));
    EXPECT_LE(editor.preview().heldRows(), 8);
}

// OK with a definition that cannot be written (its name taken by a folder,
// and, where file modes bind the test, a folder without write permission)
// tells it, naming the file, and keeps the editor open with the edit; once
// the obstacle is gone, OK saves that edit.
TEST_P(ReportDialogsTest, ASaveThatCannotBeWrittenIsToldAndTheEditorStaysOpenWithTheEdit)
{
    addSample();
    // A process running as root is not bound by the folder's write permission, so the permission
    // case is skipped then.
    const bool modesBind = geteuid() != 0;
    for (const bool byMode : {false, true}) {
        if (byMode && !modesBind)
            continue;
        SCOPED_TRACE(byMode ? "a folder without write permission" : "a folder in the file's place");
        const QString file = folder.filePath(QStringLiteral("Fast.rep"));
        // Each pass starts without the file, because the previous pass ended by saving one.
        QFile::remove(file);
        if (byMode) {
            folder.write("Fast.rep", "Fields=ClientName;Status\r\nPrintOut=Method=Printer\r\n");
            ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Fast.rep")));
        }
        const std::size_t before = messages.shown().size();
        bool stayed = false;
        bool editKept = false;
        OnNextModal([&](QDialog *d) {
            auto *editor = static_cast<ReportEditorDialog *>(d);
            editor->cklFields->item(1)->setCheckState(Qt::Unchecked);
            d->accept();
            // The first accept cannot save. The dialog must still be visible and not Accepted, and
            // the unchecked field must still be unchecked.
            stayed = d->isVisible() && d->result() != QDialog::Accepted;
            editKept = editor->cklFields->item(1)->checkState() == Qt::Unchecked;
            // Once the obstacle is removed, the second accept saves, so EditReportDefinition
            // returns 0 and the file lacks Status.
            if (byMode)
                QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
            else
                QDir(folder.path()).rmdir(QStringLiteral("Fast.rep"));
            d->accept();
        });
        EXPECT_EQ(EditReportDefinition(QStringLiteral("Fast")), 0);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(editKept);
        // Each failed save shows exactly one message, naming Fast.rep and the cause.
        ASSERT_EQ(messages.shown().size(), before + 1);
        EXPECT_EQ(messages.lastText(),
                  byMode ? QStringLiteral("Filen Fast.rep kunde inte skrivas: mappen \"%1\" går inte att skriva i.")
                               .arg(QDir::toNativeSeparators(folder.path()))
                         : QStringLiteral("Filen Fast.rep kunde inte skrivas: namnet är upptaget av en mapp."));
        EXPECT_TRUE(folder.read("Fast.rep").startsWith("Fields=ClientName;"));
        EXPECT_FALSE(folder.read("Fast.rep").contains("Status")) << folder.read("Fast.rep").toStdString();
    }
}

// The column strip's titles of the columns that print are drawn on the
// strip's own face, readable: mostly light pixels with dark text on them.
TEST_P(ReportDialogsTest, ThePrintedColumnsTitlesAreReadable)
{
    addSample();
    folder.write("Titlar.rep", "Fields=ClientName;Status;Group\r\n");
    OnNextModal([](QDialog *d) {
        auto *editor = static_cast<ReportEditorDialog *>(d);
        editor->resize(900, 600);
        QApplication::processEvents();
        QHeaderView *header = editor->DBGrid1->horizontalHeader();
        const QImage strip = header->grab().toImage();
        int checked = 0;
        for (int column = 0; column < header->count(); ++column) {
            SCOPED_TRACE(column);
            // Only the columns left of the print line print.
            if (header->sectionViewportPosition(column) + header->sectionSize(column) + 1 >= editor->printWidth())
                continue;
            ++checked;
            // A two-pixel inset on each side leaves the section borders out of the count.
            const QRect section(header->sectionViewportPosition(column) + 2, 2, header->sectionSize(column) - 4,
                                header->height() - 4);
            int dark = 0;
            int light = 0;
            for (int y = section.top(); y <= section.bottom(); ++y)
                for (int x = section.left(); x <= section.right(); ++x) {
                    // Gray values under 80 count as text and over 170 as background; values in
                    // between count as neither.
                    const int gray = qGray(strip.pixel(x, y));
                    dark += gray < 80;
                    light += gray > 170;
                }
            // More than half light pixels shows the face is not dark, and more than five dark
            // pixels shows a title was drawn.
            EXPECT_GT(light, section.width() * section.height() / 2) << dark;
            EXPECT_GT(dark, 5); // the title's text
        }
        EXPECT_GT(checked, 0);
        d->reject();
    });
    EXPECT_EQ(EditReportDefinition("Titlar"), -1);
}

TEST_P(ReportDialogsTest, RenamingToAnExistingReportKeepsTheOldName)
{
    folder.write("A.rep", "PrintOut=Method=File\r\n");
    folder.write("B.rep", "PrintOut=Method=Printer\r\n");
    // Renaming A to b returns 1 because B.rep already exists under another case. Renaming A to C
    // returns 0 and moves the file.
    EXPECT_EQ(RenameReportFile(folder.path(), "A", "b"), 1);
    EXPECT_EQ(RenameReportFile(folder.path(), "A", "C"), 0);
    EXPECT_TRUE(QFile::exists(folder.filePath("C.rep")));
    EXPECT_FALSE(QFile::exists(folder.filePath("A.rep")));

    ReportListDialog list;
    list.fill();
    ASSERT_EQ(list.lvReports->count(), 2);
    // With no item selected, Edit is disabled.
    EXPECT_FALSE(list.btEdit->isEnabled());
    // Renaming item C to the existing B in place is refused: the item reverts to C, a message
    // names B, and the list does not count as changed.
    list.lvReports->item(1)->setText("B");
    EXPECT_EQ(list.lvReports->item(1)->text(), "C");
    EXPECT_TRUE(messages.lastText().contains("B"));
    EXPECT_FALSE(list.changed());
}

TEST_P(ReportDialogsTest, TheInvoicingBasisExportsTheMarkedRowsAndMarksThemOnYes)
{
    addSample();
    // The invoice settings are global, so the test sets them directly, marks them loaded, and
    // resets both at the end.
    InvoiceSettingsLoaded() = true;
    CurrentInvoiceSettings() = {};
    CurrentInvoiceSettings().fields = {QStringLiteral("ClientName")};
    CurrentInvoiceSettings().printerSettings = QStringLiteral("Printer=PrintFile\tFixedLayout=Rapport");
    TempDir out;
    // The chooser returns a path in the temporary folder. The proposed name must start with
    // Fakturaunderlag.
    SetReportFileChooser([&](const QString &proposed) {
        EXPECT_TRUE(proposed.startsWith(QStringLiteral("Fakturaunderlag ")));
        return out.filePath("faktura.txt");
    });
    InvoicingDialog dialog(card);
    dialog.openBasis();
    EXPECT_TRUE(dialog.btInvoiced->isHidden());
    ASSERT_EQ(dialog.data().rowCount(), 2); // Anna and Örjan are active
    EXPECT_EQ(dialog.marks().count(), 2);
    // After one click on row 1, the exported file holds only Örjan Åström.
    dialog.marks().click(1, false, false);
    // The scripted Yes answers the question that follows the export. The row then leaves the
    // basis, and one database row gets Invoiced set.
    messages.answer(vantix::IdYes);
    dialog.btPrint->click();
    // The file holds the caption Kundnamn and the name in a one-byte encoding rather than UTF-8,
    // with each line ended by CR LF.
    EXPECT_EQ(out.read("faktura.txt"), QByteArray("Kundnamn\r\n\xd6rjan \xc5str\xf6m\r\n"));
    EXPECT_EQ(dialog.data().rowCount(), 1);
    EXPECT_EQ(vantix::test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"Invoiced\" IS NOT NULL"), 1);
    SetReportFileChooser({});
    InvoiceSettingsLoaded() = false;
    CurrentInvoiceSettings() = {};
}

// Instantiates each TEST_P of this fixture once per database engine.
INSTANTIATE_ON_ENGINES(ReportDialogsTest);

} // namespace

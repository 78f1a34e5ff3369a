// A list report from the report menu, printed from its preview on the
// program's PDF printer with no file named yet: the save dialog comes up
// while the report's "Laddar layout" status window is up, stands above it
// with the keyboard, offers PDF files in the program's language, and the
// name typed is the file written.
#include "app/main_window/main_window_ui.h"
#include "exchange/reports/report_definition.h"
#include "foundation/progress/status_dialog.h"
#include "layout/files/plain_layout_file.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/modal_closer.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWindow>

namespace vantix::app {
namespace {

class ReportFileDialogRoad : public test::DemoWindowTest
{
protected:
    // The fixture writes a one-page list layout with a single ClientName column and a report
    // "Lista" that prints on the PDF printer, clears any test chooser and stored PDF settings so
    // that no file is named and the program's own save dialog must ask, and only then starts and
    // shows the window.
    void SetUp() override
    {
        ASSERT_TRUE(created);
        const QDir reports(dir.filePath(QStringLiteral("Project/Demo/Report")));
        ASSERT_TRUE(layout::WritePlainLayoutFile(
            reports.filePath(QStringLiteral("Lista.kvl")),
            {QStringLiteral("typcsz\twid210\thei297\t"),
             QStringLiteral(
                 "typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu Sans\tfsp10\tfst0\tpsz0,25\tron1\t"
                 "con1\tbcl16777215\tpcl0\tcol0\tcnmClientName=Namn\tcwd80\t")}));
        exchange::ReportDefinition report;
        report.fields = QStringList{QStringLiteral("ClientName")};
        report.printOut = QStringList{QStringLiteral("Method=Printer"), QStringLiteral("Printer=PDF")};
        report.hasPrintOut = true;
        report.layout = QStringLiteral("Lista.kvl");
        ASSERT_TRUE(exchange::WriteReportDefinition(reports.filePath(QStringLiteral("Lista.rep")), report));
        // No chooser of the test's: the program's own dialog asks.
        printing::SetPdfFileChooser({});
        printing::PdfSettings().clear();
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        showAtNormalSize();
    }
    void TearDown() override
    {
        // Leaves behind a chooser that answers every ask with an empty name, instead of the
        // program's dialog that this test put in place.
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
    }
};

TEST_F(ReportFileDialogRoad, TheSaveDialogStandsAboveTheStatusWindowAndOffersPdfFilesInTheProgramsLanguage)
{
    // The last action whose text matches wins; a null result fails the assertion below.
    QAction *item = nullptr;
    for (QAction *action : window->ui.pmReport->actions())
        if (action->text() == QLatin1String("Lista"))
            item = action;
    ASSERT_TRUE(item) << "the report menu offers the list report";
    const QString typed = dir.filePath(QStringLiteral("lista.pdf"));

    // Filled in by the dialog handler while the modal loops run inside trigger(), and checked only
    // after trigger() has returned.
    QString statusShown;
    QWindow *status = nullptr;
    QWindow *stoodOn = nullptr;
    bool staysOnTop = false;
    bool keysInDialog = false;
    QStringList filters;
    const auto save = [&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        ASSERT_TRUE(files);
        // The status window is recorded only if it is visible at the moment the dialog is handled;
        // otherwise status stays null and the first assertion after trigger() fails.
        if (TdlgDispStatus *shown = StatusDialog(); shown && shown->isVisible()) {
            status = shown->windowHandle();
            statusShown = shown->lStat->text();
        }
        stoodOn = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
        staysOnTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        filters = files->nameFilters();
        // The window system activates a shown window a moment later.
        QDeadlineTimer activation(2000);
        // Polls in 20 ms slices for at most 2000 ms until the dialog is the active window and some
        // widget has focus.
        while (!activation.hasExpired() &&
               !(QApplication::focusWidget() && QApplication::activeWindow() == dialog))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QWidget *keys = QApplication::focusWidget();
        keysInDialog = keys && keys->window() == dialog;
        // If no widget has focus, the keys go to the dialog itself and keysInDialog stays false.
        QWidget *target = keys ? keys : dialog;
        // Ctrl+A selects any name already in the field, so the typed path replaces it instead of
        // being appended.
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, typed);
        QTest::keyClick(target, Qt::Key_Return);
        // Return normally accepts and closes the dialog; rejecting one that is still shown keeps
        // the report from waiting on it forever.
        if (dialog->isVisible())
            dialog->reject();
    };
    // The preview is the first modal. The save dialog's handler is armed before PrintFromPreview
    // runs, so it is already in place when printing opens the dialog.
    test::OnNextModal([&](QDialog *preview) {
        test::OnNextModal(save);
        test::PrintFromPreview(preview);
    });
    const std::size_t before = messages.shown().size();
    item->trigger();

    ASSERT_TRUE(status) << "the status window was up while the dialog asked";
    EXPECT_EQ(statusShown, QStringLiteral("Laddar layout"));
    EXPECT_EQ(stoodOn, status) << "the dialog stands above the status window";
    EXPECT_TRUE(staysOnTop);
    EXPECT_TRUE(keysInDialog);
    EXPECT_EQ(filters, QStringList{QStringLiteral("PDF-filer (*.pdf)")});
    ASSERT_TRUE(QFileInfo::exists(typed)) << messages.lastText().toStdString();
    EXPECT_GT(printing::testing::PdfPageCount(typed), 0);
    QStringList said;
    for (std::size_t i = before; i < messages.shown().size(); ++i)
        said << messages.shown()[i].text;
    // Exactly one message, naming the typed path in native separators; any error text would make
    // the list differ.
    EXPECT_EQ(said, QStringList{QStringLiteral("Rapporten skrevs till ") + QDir::toNativeSeparators(typed)});
}

} // namespace
} // namespace vantix::app

// "Importera data" through the real wizard: the import's progress window
// counts to the rows that page 1 counted, and its Cancel reads as the card
// database's progress windows say it.
#include "app/commands/import_command_group.h"
#include "app/commands/import_data_settings.h"
#include "app/services/exchange_services.h"
#include "database/projects/settings_store.h"
#include "exchange/import/import_wizard_dialog.h"
#include "foundation/progress/progress_dialog.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/modal_runner.h"
#include "tests/database/test_databases.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace vantix::app {
namespace {

class ImportProgressTotal : public test::DemoWindowTest
{
protected:
    ~ImportProgressTotal() override
    {
        // Resets the window before clearing the exchange services the test installed, so the next
        // test starts without them.
        window.reset();
        SetExchangeServices(nullptr);
    }
};

TEST_F(ImportProgressTotal, TheProgressCountsToTheRowsPageOneCountedWithAvbryt)
{
    ASSERT_TRUE(created);
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    InstallExchangeAdapter();
    // Five data rows follow the header line, which FieldNamesIncluded=1 takes as field names, so
    // page one counts 5.
    const QString csv = dir.write("personer.csv", "Nr;Namn\r\n1;Anna\r\n2;Bo\r\n3;Cia\r\n4;Dan\r\n5;Eva\r\n");
    database::SettingsStore store(*window->cards().connection());
    ASSERT_TRUE(
        SaveImportSettings(store, "Database=" + csv +
                                      "\r\nDataType=Text\r\nFieldNamesIncluded=1\r\nDelimiter=(;)\r\n"
                                      "ImportMethod=Import\r\nFieldDefinitions=ClientName={Namn}\r\n"));
    // The user goes through the four pages as they stand.
    test::OnNextModal([](QDialog *dialog) {
        auto *wizard = qobject_cast<exchange::ImportDataWizardDialog *>(dialog);
        ASSERT_TRUE(wizard);
        // One press per page at most; processEvents lets the page settle before Next is checked,
        // and a disabled Next is not pressed.
        for (int press = 0; press < 4 && wizard->isVisible(); ++press) {
            QCoreApplication::processEvents();
            if (wizard->nextButton()->isEnabled())
                wizard->next();
        }
        // A wizard still open after four presses is rejected so the modal ends instead of hanging
        // the test.
        if (wizard->isVisible())
            wizard->reject();
    });
    // What the progress window shows whenever the import lets the window draw.
    QStringList counts;
    QString cancel;
    QTimer watch;
    // A zero interval fires each time the event loop runs, which during the import happens when
    // the progress window lets events through.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TdlgProgress *progress = dlgProgress();
        if (!progress || !progress->isVisible() ||
            progress->windowTitle() != QStringLiteral("Importera data"))
            return;
        // Repeated texts are dropped, so counts holds each distinct text in order, e.g. "1/5"
        // through "5/5".
        if (counts.isEmpty() || counts.back() != progress->lStat->text())
            counts << progress->lStat->text();
        // Keeps the caption from the latest sample, or an empty string if the button was hidden
        // then.
        cancel = progress->btAbort->isVisible() ? progress->btAbort->text() : QString();
    });
    watch.start();
    const int before = listed();
    window->importCommands().miImportDataClick();
    watch.stop();

    EXPECT_EQ(listed(), before + 5) << messages.lastText().toStdString();
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.back(), QStringLiteral("5/5"));
    // Every sample must carry the total 5, not only the last, so a total that changes mid-import
    // fails here.
    for (const QString &count : counts)
        EXPECT_TRUE(count.endsWith(QStringLiteral("/5"))) << count.toStdString();
    EXPECT_EQ(cancel, QStringLiteral("Avbryt"));
}

} // namespace
} // namespace vantix::app

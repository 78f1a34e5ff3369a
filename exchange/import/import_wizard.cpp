/*
 * Keeps one wizard dialog and one ImportWizardState alive across runs and runs the dialog either
 * modally or by pressing its Next button from code. ImportDataWizard creates the dialog on first
 * use, hands it the state's settings text, and on OK lets the dialog write its results and open
 * source query into the state. FreeImportDataWizard clears the state's query pointer and row count
 * before destroying the dialog that owns the query, so the state never points into a freed dialog.
 */
#include "exchange/import/import_wizard.h"

#include "exchange/connection/connection_choice.h"
#include "exchange/import/import_wizard_dialog.h"

#include <QCoreApplication>
#include <QPushButton>

#include <memory>

namespace vantix::exchange {

namespace {

// The wizard lives from its first run until FreeImportDataWizard, because
// its source query is what the import command reads.
std::unique_ptr<ImportDataWizardDialog> &form()
{
    static std::unique_ptr<ImportDataWizardDialog> dialog;
    return dialog;
}

} // namespace

ImportWizardState &ImportWizard()
{
    static ImportWizardState state;
    return state;
}

ImportDataWizardDialog *ImportDataWizardForm()
{
    return form().get();
}

bool ImportDataWizard(const QString &destinationFields, const QString &fieldDescriptions, bool continueCaption,
                      const QString &caption, bool unattended)
{
    if (!form())
        form() = std::make_unique<ImportDataWizardDialog>();
    ImportDataWizardDialog &dialog = *form();
    ImportWizardState &state = ImportWizard();
    // The chooser reads this global flag only while the wizard runs; it is reset after either
    // path.
    OfferActiveDirectory = state.offerActiveDirectory;
    dialog.prepare(destinationFields, fieldDescriptions, continueCaption, caption, state.settingsText);
    dialog.setResult(QDialog::Rejected);
    bool ok = false;
    if (unattended) {
        // Four presses cover the three page moves and the final accept; a press is skipped while
        // Next is disabled, and if the last page is never reached the result stays Rejected from
        // setResult above.
        for (int press = 0; press < 4; ++press) {
            QCoreApplication::processEvents();
            if (dialog.nextButton()->isEnabled())
                dialog.next();
        }
        QCoreApplication::processEvents();
        ok = dialog.result() == QDialog::Accepted;
    } else {
        ok = dialog.exec() == QDialog::Accepted;
    }
    OfferActiveDirectory = false;
    state.sourceRows = -1;
    if (ok) {
        dialog.finish(state);
        if (state.sourceQuery && dialog.rowCount() > 0)
            state.sourceRows = dialog.rowCount();
    }
    return ok;
}

void FreeImportDataWizard()
{
    ImportWizard().sourceQuery = nullptr;
    ImportWizard().sourceRows = -1;
    form().reset();
}

} // namespace vantix::exchange

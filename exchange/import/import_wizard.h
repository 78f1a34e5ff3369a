#pragma once

#include <QString>

class QSqlQuery;

// The data import wizard "Importera data": the user chooses and opens an
// outside source, a table or query over it, maps its columns to the card
// fields and chooses between appending and updating. The wizard writes
// nothing into the card database: on OK it leaves its source query open for
// the main window's import command, which runs ImportRowsIntoData on it and
// then calls FreeImportDataWizard.
namespace vantix::exchange {

class ImportDataWizardDialog;

// What the main window's import command sets before the call and reads
// after a true result. The texts keep their values between runs.
struct ImportWizardState
{
    // ImportDataSettings, CR LF lines: the caller loads it before the call
    // (the source password in it in plain text; the caller enciphers it
    // when it stores the text) and stores it after OK.
    QString settingsText;
    // Results of OK: the mapping (TAB list of field=formula), and for an
    // update run the key field and the fields to update (TAB list; empty
    // means every mapped field). Both are empty for an import run.
    QString fieldDefinitions;
    QString updateId;
    QString updateFields;
    // Set by the caller: true while the main window's import command runs,
    // so that the connection chooser offers Active Directory.
    bool offerActiveDirectory = false;
    // The choices of the last page as OK left them.
    bool importData = true;     // "Importera data"
    bool updateData = false;    // "Uppdatera data"
    bool emptyDatabase = false; // "Töm databas"
    // The source query after OK: open, its next row the first. Valid until
    // FreeImportDataWizard.
    QSqlQuery *sourceQuery = nullptr;
    // Its rows as page 1 counted them (the import's progress total), so
    // that the import need not count them again; -1 when unknown.
    qint64 sourceRows = -1;
    // The source as the user named it (its Database setting), for the
    // import's messages.
    QString sourceName;
};
ImportWizardState &ImportWizard();

// Runs the wizard (created on the first call, kept until
// FreeImportDataWizard). destinationFields: TAB list of name=caption;
// fieldDescriptions: lines name=field type description (may be empty);
// continueCaption: the last button reads "Fortsätt" instead of "Slutför";
// caption: replaces the window title when not empty; unattended: presses
// "Nästa >" up to four times without showing the window. True on OK.
bool ImportDataWizard(const QString &destinationFields, const QString &fieldDescriptions, bool continueCaption,
                      const QString &caption, bool unattended);
// Closes the source query and connection and frees the wizard.
void FreeImportDataWizard();
// The live wizard, or nullptr.
ImportDataWizardDialog *ImportDataWizardForm();

} // namespace vantix::exchange

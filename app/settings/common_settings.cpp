/*
 * Moves the project's common settings between a SettingsStore and a CommonSettings value. Most
 * values are system values under fixed names, stored as text: "1" or "0" for flags, decimal
 * numbers, and field lists with semicolons in storage but tabs in memory. Only the
 * automatic-search flag lives in the "Search" section. Folders are stored through MakeStoredPath
 * and expanded against the project folder on reading, with a default inside the project folder
 * when none is stored. HideSwitchedOffColumns applies the delivery and invoice flags to the hidden
 * columns, and NewStatusItem and NewStatusOfItem map the new-card status to a two-item choice and
 * back.
 */
#include "app/settings/common_settings.h"

#include "database/fields/card_fields.h"
#include "database/projects/settings_store.h"
#include "foundation/files/file_names.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"

namespace vantix::app {

namespace {

const QString kSearchSection = QStringLiteral("Search");
const QString kAutomatic = QStringLiteral("Automatic");

QString BoolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString Folder(const database::SettingsStore &store, const QString &name, const QString &projectFolder,
               const QString &defaultName)
{
    const QString stored = store.GetSystemValue(name);
    // Nothing stored gives a folder inside the project folder, ending in the project folder's
    // separator. For example, "/p/" with separator "/" gives "/p/Layout/".
    if (stored.isEmpty())
        return projectFolder + defaultName + PathSeparatorOf(projectFolder);
    return ExpandStoredPath(stored, projectFolder);
}

} // namespace

// CardApplication maps to item 0 and every other status to item 1. Item 1 maps back to
// CardReadyToPrint, so only those two statuses survive a round trip unchanged.
int NewStatusItem(int newCardStatus)
{
    return newCardStatus == database::CardApplication ? 0 : 1;
}

int NewStatusOfItem(int item)
{
    return item == 0 ? database::CardApplication : database::CardReadyToPrint;
}

CommonSettings ReadCommonSettings(const database::SettingsStore &store, const QString &projectFolder,
                                  bool logTableExists)
{
    CommonSettings s;
    s.LayoutDirectory = Folder(store, QStringLiteral("Layout directory"), projectFolder, QStringLiteral("Layout"));
    s.ReportDirectory = Folder(store, QStringLiteral("Report directory"), projectFolder, QStringLiteral("Report"));
    s.ShowAllRecords = store.GetSystemBool(QStringLiteral("Show all records"), true);
    s.PersonCheckFields = SemicolonToTab(store.GetSystemValue(QStringLiteral("PersonCheckFields")));
    // A stored value that is not a number reads as 0, the same as the default.
    s.PersonCheckType = store.GetSystemValueDef(QStringLiteral("PersonCheckType"), QStringLiteral("0")).toInt();
    s.AutoCompleteEnabled = store.GetSystemBool(QStringLiteral("AutoComplete"), false);
    s.CheckIfReady = store.GetSystemBool(QStringLiteral("CheckIfReady"), true);
    s.AutomaticSearch = store.GetSettingBool(kSearchSection, kAutomatic, false);
    // The stored flag counts only when the log table exists. A later WriteCommonSettings therefore
    // stores "0" for a project without the table.
    s.LogEventsEnabled = logTableExists && store.GetSystemBool(QStringLiteral("Log events"), false);
    s.DeliveryEnabled = store.GetSystemBool(QStringLiteral("Delivery"), false);
    s.InvoiceEnabled = store.GetSystemBool(QStringLiteral("Invoice"), false);
    bool ok = false;
    // A missing or non-numeric NewStatus leaves ok false and falls back to CardReadyToPrint.
    const int status = store.GetSystemValue(QStringLiteral("NewStatus")).toInt(&ok);
    s.NewCardStatus = ok ? status : database::CardReadyToPrint;
    return s;
}

bool WriteCommonSettings(database::SettingsStore &store, const QString &projectFolder, const CommonSettings &s)
{
    // The names must match the ones ReadCommonSettings reads, or a written value would never be
    // read back.
    const std::pair<const char *, QString> values[] = {
        {"Layout directory", MakeStoredPath(s.LayoutDirectory, projectFolder)},
        {"Report directory", MakeStoredPath(s.ReportDirectory, projectFolder)},
        {"Show all records", BoolText(s.ShowAllRecords)},
        {"PersonCheckFields", TabToSemicolon(s.PersonCheckFields)},
        {"PersonCheckType", QString::number(s.PersonCheckType)},
        {"AutoComplete", BoolText(s.AutoCompleteEnabled)},
        {"CheckIfReady", BoolText(s.CheckIfReady)},
        {"Log events", BoolText(s.LogEventsEnabled)},
        {"Delivery", BoolText(s.DeliveryEnabled)},
        {"Invoice", BoolText(s.InvoiceEnabled)},
        {"NewStatus", QString::number(s.NewCardStatus)},
    };
    bool written = true;
    for (const auto &[name, value] : values)
        written = store.SetSystemValue(QString::fromLatin1(name), value) && written;
    // Written the same way as the system values: the search flag is always stored, and the result
    // is false if any write failed.
    return store.SetSettingBool(kSearchSection, kAutomatic, s.AutomaticSearch) && written;
}

void HideSwitchedOffColumns(database::CardFields &fields, const CommonSettings &settings)
{
    // Passes !DeliveryEnabled as the include flag for "Delivered". With delivery off, the column
    // goes into systemHiddenFields, and with it on, it comes out. "Invoiced" follows the invoice
    // flag the same way.
    fields.systemHiddenFields =
        SetItemIncluded(QStringLiteral("Delivered"), fields.systemHiddenFields, !settings.DeliveryEnabled);
    fields.systemHiddenFields =
        SetItemIncluded(QStringLiteral("Invoiced"), fields.systemHiddenFields, !settings.InvoiceEnabled);
}

} // namespace vantix::app

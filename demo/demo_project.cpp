/*
 * Builds a complete demo program folder on disk in one fixed sequence: the program-level files
 * (INI, user list, customer details), then the project folder with its card layout and report
 * files, then the project's database filled with generated cards. CreateDemoProgramFolder drives
 * every step and stops at the first one that fails, reporting it through Fail; nothing written
 * before that failure is removed. The database writers all share the one connection the
 * CardDatabase opened. They must run after GenerateCards, because each reads or changes the
 * generated rows: their count, the highest card number, or the Data table's columns.
 */
#include "demo/demo_project.h"

#include "app/users/user_file.h"
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/cards/card_numbers.h"
#include "database/projects/projects.h"
#include "database/projects/settings_store.h"
#include "foundation/system/client_info.h"
#include "foundation/system/ini_file.h"
#include "database/fields/card_fields.h"
#include "exchange/reports/default_report_layout.h"
#include "exchange/reports/report_definition.h"
#include "foundation/text/property_string.h"
#include "foundation/system/system_account.h"
#include "layout/fields/composite_text.h"
#include "layout/model/editor_services.h"
#include "layout/fields/field_name_map.h"
#include "layout/records/layout_header.h"
#include "layout/layout_units.h"
#include "layout/records/object_record.h"
#include "layout/files/packed_layout_file.h"
#include "printing/print_buttons/print_button_storage.h"
#include "printing/printers/printer_selection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <climits>

namespace vantix::demo {

namespace {

// Passes the four values on unparsed, as text, which is the form the layout records keep; a
// decimal comma as in "3,5" stays as written.
layout::RecordBox Box(const char *lft, const char *top, const char *wid, const char *hei)
{
    return {QLatin1String(lft), QLatin1String(top), QLatin1String(wid), QLatin1String(hei)};
}

// fsz is the character height in millimetres; each size leaves its text
// room inside its box.
layout::TextRecord Text(layout::RecordBox box, const QString &caption, const char *fsz, int style = 0,
                        qint64 color = 0)
{
    // All texts share one font. The caption is stored through SetTextCaption as a KindText caption
    // with an empty field-name map, so the same call serves plain captions and field references
    // such as {ClientName[DB]}.
    layout::TextRecord text;
    text.box = box;
    text.fontName = QStringLiteral("DejaVu Sans");
    text.fsz = QLatin1String(fsz);
    text.fontStyle = style;
    text.color = color;
    layout::SetTextCaption(text, layout::KindText, caption, layout::FieldNameMap());
    return text;
}

// The card layout "Kort", written as the layout editor writes it.
QStringList CardLayoutLines(const QString &file)
{
    // Only the card size, 86 by 54, is set on an otherwise default editor state. The page records
    // it yields come first, and the object records are appended after them.
    layout::EditorState state;
    state.document.CardWidthMm = 86;
    state.document.CardHeightMm = 54;
    QStringList lines = layout::BuildPageRecords(state, file);

    layout::ShapeRecord band; // a blue band across the top (stored colours hold red in the low byte)
    band.box = Box("0", "0", "86", "12");
    band.fill = 10510368;
    band.line = -1;
    layout::ImageRecord photo;
    photo.typ = QStringLiteral("pho");
    photo.box = Box("4", "15", "24", "32");
    layout::BarcodeRecord number;
    number.box = Box("32", "38", "50", "10");
    number.btp = QStringLiteral("Code128");
    number.dat = layout::ToCompositeText(QStringLiteral("{CardNumber[DB]}"), layout::FieldNameMap());
    number.tdt = QStringLiteral("100001"); // what the layout editor draws

    // The records are written in array order. The band comes before the title whose box (4,3 sized
    // 60 by 7) lies inside the band's box (0,0 sized 86 by 12).
    const layout::ObjectRecord records[] = {
        band,
        Text(Box("4", "3", "60", "7"), QStringLiteral("VANTIX DEMO"), "5", 1, 16777215),
        photo,
        Text(Box("32", "16", "52", "6"), QStringLiteral("{ClientName[DB]}"), "3,5", 1),
        Text(Box("32", "23", "52", "5"), QStringLiteral("{Field2[DB]}"), "3"),
        Text(Box("32", "30", "22", "4"), QStringLiteral("Giltigt t.o.m."), "2,6"),
        Text(Box("55", "30", "29", "4"), QStringLiteral("{ValidTo[DB]}"), "2,6"),
        number,
    };
    for (const layout::ObjectRecord &record : records)
        lines << layout::WriteObjectRecord(record);
    return lines;
}

// Sets *error only when the caller passed one, and always returns false, so a caller can write
// return Fail(...).
bool Fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool WritePrintButton(database::DbConnection &connection)
{
    // One print button is stored as six lists under "Printbuttons", each holding a single encoded
    // value: its name, the PDF printer, zero left and top offsets, orientation 0 and change status
    // 1.
    database::SettingsStore store(connection);
    const std::pair<const char *, QString> lists[] = {
        {"Names", QStringLiteral("Skriv ut kort")},
        {"Printers", printing::kPdfPrinterName},
        {"Left offsets", QStringLiteral("0")},
        {"Top offsets", QStringLiteral("0")},
        {"Orientations", QStringLiteral("0")},
        {"Change status", QStringLiteral("1")},
    };
    bool ok = true;
    // The call is placed before "&& ok" so that every setting is still attempted after one fails;
    // the result is false if any of them failed.
    for (const auto &[name, value] : lists)
        ok = store.SetSetting(QStringLiteral("Printbuttons"), QLatin1String(name),
                              printing::EncodePrintButtonList(value)) &&
             ok;
    return ok;
}

// The cards were made by whoever made the demo: the account the demo's
// system-user mode logs in with.
bool WriteCardUser(database::DbConnection &connection)
{
    QSqlQuery update(connection.database());
    // The department in a field the clerk edits ("Avdelning"): the card
    // prints nothing the clerk cannot change.
    update.prepare(QStringLiteral("UPDATE \"Data\" SET \"User\" = ?, \"Field2\" = \"Group\""));
    update.addBindValue(GetUserNameText());
    // Requiring exactly kDemoCards changed rows (15) makes this fail unless the table holds just
    // the generated cards.
    return update.exec() && update.numRowsAffected() == kDemoCards;
}

// The card-number counter stands at the demo's last card number, so that
// the next new card continues its numbers at their width (0000016).
bool WriteCardNumberCounter(database::DbConnection &connection)
{
    QSqlQuery last(connection.database());
    // On an empty table MAX gives one row holding NULL. Its text is empty, so the check below
    // fails rather than setting the counter.
    if (!last.exec(QStringLiteral("SELECT MAX(\"CardNumber\") FROM \"Data\"")) || !last.next())
        return false;
    const QString number = last.value(0).toString();
    return !number.isEmpty() && database::SetCardNumberCounter(connection, number);
}

// Captions of the free fields, so that the list shows no column names.
bool WriteFieldCaptions(database::DbConnection &connection)
{
    // The captions are folded into one property string, with each SetPropValue call returning the
    // updated string.
    database::CardFields fields;
    const std::pair<const char *, const char *> captions[] = {
        {"Field1", "Anställningsnr"}, {"Field2", "Avdelning"}, {"Field3", "Befattning"},
        {"Field4", "Kostnadsställe"}, {"Field5", "Övrigt"},
    };
    for (const auto &[name, caption] : captions)
        fields.fieldCaptions =
            SetPropValue(QLatin1String(name), QString::fromUtf8(caption), fields.fieldCaptions);
    // Every column keeps the width and place the list gives it without settings.
    const database::TableInfo *data = connection.catalogue().table(QStringLiteral("Data"));
    // Without a Data table in the catalogue there are no columns to plan, so the captions are not
    // saved either.
    if (!data)
        return false;
    // The person's name and card first, as a user looks for them.
    QStringList widths{QStringLiteral("Status=20"), QStringLiteral("ClientName=90"), QStringLiteral("CardNumber=50"),
                       QStringLiteral("Group=60"), QStringLiteral("ValidTo=60")};
    // Each planned column is appended with its planned width unless its name is already in the
    // list. The search runs on the list as joined at that moment, so the five fixed entries keep
    // their widths and their place at the front, and no column is added twice.
    for (const database::GridColumnPlan &column : fields.PlanGridColumns(data->columnNames(), INT_MAX))
        if (IndexOfPropName(column.name, widths.join(QLatin1Char('\t'))) < 0)
            widths << column.name + QLatin1Char('=') + QString::number(column.width);
    // Stored tab-separated, the same form IndexOfPropName searched above.
    fields.fieldWidths = widths.join(QLatin1Char('\t'));
    // Any result of zero or more from SaveFieldSettings counts as success.
    return fields.SaveFieldSettings(connection) >= 0;
}

// "Kortlista": every card, as a text file or on paper through the
// standard report layout.
bool WriteReport(const QString &folder)
{
    // The report lists four fields sorted by card number, is printed out to a file, and uses the
    // layout "Standard". It is saved as kDemoReport plus ".rep" in folder, for example
    // Report/Kortlista.rep.
    exchange::ReportDefinition report;
    report.fields = QStringList{QStringLiteral("ClientName"), QStringLiteral("CardNumber"), QStringLiteral("Field2"),
                                QStringLiteral("ValidTo")};
    report.sorting = QStringList{QStringLiteral("[CardNumber]")};
    // Screen pixels, as the report editor stores them: room for each value.
    report.columnWidths = QStringList{QStringLiteral("ClientName=200"), QStringLiteral("CardNumber=100"),
                                      QStringLiteral("Field2=120"), QStringLiteral("ValidTo=100")};
    report.printOut = QStringList{QStringLiteral("Method=File")};
    report.hasPrintOut = true;
    report.layout = QStringLiteral("Standard");
    // The folder is made if missing, and the definition is written only when that succeeded.
    return QDir().mkpath(folder) &&
           exchange::WriteReportDefinition(QDir(folder).filePath(QLatin1String(kDemoReport) + QStringLiteral(".rep")),
                                           report);
}

} // namespace

bool CreateDemoProgramFolder(const QString &programFolder, QString *error)
{
    const QDir folder(programFolder);
    const QString projects = folder.filePath(QStringLiteral("Project"));
    const QString project = QDir(projects).filePath(QLatin1String(kDemoProject));
    // This check comes before any write, so a folder that already holds the demo gets no new INI,
    // user list or customer file.
    if (QFileInfo(project).exists())
        return Fail(error, QStringLiteral("%1 holds a demo project already.").arg(programFolder));
    if (!QDir().mkpath(projects))
        return Fail(error, QStringLiteral("The folder %1 cannot be made.").arg(projects));

    IniFile ini(folder.filePath(QStringLiteral("vantix.ini")));
    if (!ini.writeString(QStringLiteral("Settings"), QStringLiteral("CurrentProject"), QLatin1String(kDemoProject)) ||
        !ini.writeString(QStringLiteral("Settings"), QStringLiteral("CurrentProjectOpen"), QStringLiteral("1")))
        return Fail(error, QStringLiteral("The program's INI file cannot be written."));
    // The user list is written with no entries, given as {}.
    if (!app::WriteUserFile(folder.filePath(QLatin1String(app::kUserFileName)), {}))
        return Fail(error, QStringLiteral("The user list cannot be written."));
    TClientInfo customer;
    customer.Number = QStringLiteral("1234");
    customer.Company = QStringLiteral("Demo AB");
    customer.Contact = QStringLiteral("Eva Ek");
    if (!SaveClientInfo(folder.filePath(QStringLiteral("demo.clt")), customer))
        return Fail(error, QStringLiteral("The customer details cannot be written."));

    // The project is made from the program folder's new-project template. Its Layout subfolder is
    // made separately, because the card layout is saved into it next.
    if (!database::CreateProject(projects, QLatin1String(kDemoProject),
                                 database::NewProjectTemplateFolder(programFolder)) ||
        !QDir().mkpath(QDir(project).filePath(QStringLiteral("Layout"))))
        return Fail(error, QStringLiteral("The project folder %1 cannot be made.").arg(project));
    // For example <project>/Layout/Kort.kvb. The same path is also handed to CardLayoutLines,
    // since BuildPageRecords takes the file name.
    const QString cardLayout =
        QDir(project).filePath(QStringLiteral("Layout/%1.kvb").arg(QLatin1String(kDemoLayout)));
    if (!layout::SaveLayoutFile(cardLayout, CardLayoutLines(cardLayout), {}))
        return Fail(error, QStringLiteral("The card layout cannot be written."));
    // The report layout is written into the program folder, not the project.
    if (!exchange::WriteDefaultReportLayout(programFolder))
        return Fail(error, QStringLiteral("The report layout cannot be written."));
    if (!WriteReport(QDir(project).filePath(QStringLiteral("Report"))))
        return Fail(error, QStringLiteral("The report cannot be written."));

    database::CardDatabase cards;
    // The database belongs to the project just made, and every later step works on
    // cards.connection().
    cards.setProject(project + QLatin1Char('/'), QLatin1String(kDemoProject), programFolder);
    if (!cards.OpenCardDatabase(false))
        return Fail(error, QStringLiteral("The demo database cannot be made."));
    // The generator makes 15 cards for 12 persons, all with full photos, all active and all on
    // layout Kort. kDemoCards is also the row count that WriteCardUser requires.
    bench::CardSetOptions options;
    options.persons = kDemoPersons;
    options.cards = kDemoCards;
    options.layout = QLatin1String(kDemoLayout);
    options.fullPhotos = true;
    options.activeCards = true;
    QString why;
    if (!bench::GenerateCards(*cards.connection(), options, &why))
        return Fail(error, QStringLiteral("The demo cards cannot be written: %1").arg(why));
    // These writers have to follow GenerateCards, since each depends on the generated rows.
    if (!WriteCardUser(*cards.connection()))
        return Fail(error, QStringLiteral("The cards' user cannot be written."));
    if (!WriteCardNumberCounter(*cards.connection()))
        return Fail(error, QStringLiteral("The card-number counter cannot be written."));
    if (!WriteFieldCaptions(*cards.connection()))
        return Fail(error, QStringLiteral("The field captions cannot be written."));
    if (!WritePrintButton(*cards.connection()))
        return Fail(error, QStringLiteral("The print button cannot be written."));
    return true;
}

} // namespace vantix::demo

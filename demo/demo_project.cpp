#include "demo/demo_project.h"

#include "app/user_file.h"
#include "benchmarks/card_generator.h"
#include "database/card_database.h"
#include "database/projects.h"
#include "database/settings_store.h"
#include "foundation/client_info.h"
#include "foundation/ini_file.h"
#include "layout/plain_layout_file.h"
#include "printing/print_button_storage.h"

#include <QDir>
#include <QFileInfo>

namespace vantix::demo {

namespace {

QStringList CardLayoutRecords()
{
    return {
        QStringLiteral("typcsz\twid86\thei54\t"),
        // A blue band across the top (stored colours hold red in the low byte).
        QStringLiteral("typshp\ttop0\tlft0\twid86\thei12\tknd0\tbcl10510368\tpcl-1\t"),
        QStringLiteral("typftx\ttop3\tlft4\twid60\thei7\tdatVANTIX DEMO\tfnmDejaVu Sans\tfsz11\tcol16777215\t"),
        QStringLiteral("typpho\ttop15\tlft4\twid24\thei32\tknd\t"),
        QStringLiteral("typdtx\ttop16\tlft32\twid52\thei6\tdatClientName[DB]\tfnmDejaVu Sans\tfsz9\t"),
        QStringLiteral("typdtx\ttop23\tlft32\twid52\thei5\tdatGroup[DB]\tfnmDejaVu Sans\tfsz7\t"),
        QStringLiteral("typftx\ttop30\tlft32\twid20\thei4\tdatGiltigt t.o.m.\tfnmDejaVu Sans\tfsz6\t"),
        QStringLiteral("typdtx\ttop30\tlft54\twid30\thei4\tdatValidTo[DB]\tfnmDejaVu Sans\tfsz6\t"),
        QStringLiteral("typbam\ttop38\tlft32\twid50\thei10\tbtpCode128\tdatCardNumber[DB]\t"),
    };
}

bool Fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

bool WritePrintButton(database::DbConnection &connection)
{
    database::SettingsStore store(connection);
    const std::pair<const char *, QString> lists[] = {
        {"Names", QStringLiteral("Skriv ut kort")},
        {"Printers", QStringLiteral("PrintFile")},
        {"Left offsets", QStringLiteral("0")},
        {"Top offsets", QStringLiteral("0")},
        {"Orientations", QStringLiteral("0")},
        {"Change status", QStringLiteral("1")},
    };
    bool ok = true;
    for (const auto &[name, value] : lists)
        ok = store.SetSetting(QStringLiteral("Printbuttons"), QLatin1String(name),
                              printing::EncodePrintButtonList(value)) &&
             ok;
    return ok;
}

} // namespace

bool CreateDemoProgramFolder(const QString &programFolder, QString *error)
{
    const QDir folder(programFolder);
    const QString projects = folder.filePath(QStringLiteral("Project"));
    const QString project = QDir(projects).filePath(QLatin1String(kDemoProject));
    if (QFileInfo(project).exists())
        return Fail(error, QStringLiteral("%1 holds a demo project already.").arg(programFolder));
    if (!QDir().mkpath(projects))
        return Fail(error, QStringLiteral("The folder %1 cannot be made.").arg(projects));

    IniFile ini(folder.filePath(QStringLiteral("vantix.ini")));
    if (!ini.writeString(QStringLiteral("Settings"), QStringLiteral("CurrentProject"), QLatin1String(kDemoProject)) ||
        !ini.writeString(QStringLiteral("Settings"), QStringLiteral("CurrentProjectOpen"), QStringLiteral("1")))
        return Fail(error, QStringLiteral("The program's INI file cannot be written."));
    if (!app::WriteUserFile(folder.filePath(QLatin1String(app::kUserFileName)), {}))
        return Fail(error, QStringLiteral("The user list cannot be written."));
    TClientInfo customer;
    customer.Number = QStringLiteral("1234");
    customer.Company = QStringLiteral("Demo AB");
    customer.Contact = QStringLiteral("Eva Ek");
    if (!SaveClientInfo(folder.filePath(QStringLiteral("demo.clt")), customer))
        return Fail(error, QStringLiteral("The customer details cannot be written."));

    if (!database::CreateProject(projects, QLatin1String(kDemoProject),
                                 database::NewProjectTemplateFolder(programFolder)) ||
        !QDir().mkpath(QDir(project).filePath(QStringLiteral("Layout"))))
        return Fail(error, QStringLiteral("The project folder %1 cannot be made.").arg(project));
    if (!layout::WritePlainLayoutFile(
            QDir(project).filePath(QStringLiteral("Layout/%1.kvb").arg(QLatin1String(kDemoLayout))),
            CardLayoutRecords()))
        return Fail(error, QStringLiteral("The card layout cannot be written."));

    database::CardDatabase cards;
    cards.setProject(project + QLatin1Char('/'), QLatin1String(kDemoProject), programFolder);
    if (!cards.OpenCardDatabase(false))
        return Fail(error, QStringLiteral("The demo database cannot be made."));
    bench::CardSetOptions options;
    options.persons = kDemoPersons;
    options.cards = kDemoCards;
    options.layout = QLatin1String(kDemoLayout);
    options.fullPhotos = true;
    options.activeCards = true;
    QString why;
    if (!bench::GenerateCards(*cards.connection(), options, &why))
        return Fail(error, QStringLiteral("The demo cards cannot be written: %1").arg(why));
    if (!WritePrintButton(*cards.connection()))
        return Fail(error, QStringLiteral("The print button cannot be written."));
    return true;
}

} // namespace vantix::demo

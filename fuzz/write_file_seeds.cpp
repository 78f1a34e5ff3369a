// The first inputs of the readers of tests/outside/outside_files.cpp, made
// by the program's own writers where it has one.
#include "fuzz/write_file_seeds.h"

#include "app/rights/advanced_rights.h"
#include "app/users/password_hash.h"
#include "app/rights/rights.h"
#include "app/users/user_file.h"
#include "database/card_list/filter_rule.h"
#include "devices/chip_layout/mifare_layout.h"
#include "exchange/event_export/event_export_editing.h"
#include "exchange/reports/report_definition.h"
#include "exchange/reports/table_export.h"
#include "foundation/text/ansi_codec.h"
#include "foundation/system/ini_file.h"
#include "layout/files/plain_layout_file.h"
#include "printing/print_buttons/print_button_storage.h"
#include "printing/print_buttons/print_buttons.h"
#include "tests/common/program_folder_guard.h"
#include "tests/exchange/import_sources/xls_builder.h"

#include <QDir>
#include <QFile>

namespace vantix::fuzz {
namespace {

// A missing or unreadable file gives empty bytes rather than an error.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray crlf(const QStringList &lines)
{
    // Every line, the last one included, ends in CRLF, and the whole text is turned into bytes by
    // ToAnsi.
    return ToAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// One length byte and the bytes, as the PC/SC reader takes its parts.
QByteArray framed(const QList<QByteArray> &parts)
{
    QByteArray out;
    for (const QByteArray &part : parts)
        out += char(part.size()) + part;
    return out;
}

void chipLayoutSeeds(const SeedWriter &seed, const QDir &work)
{
    // One layout with two sectors. Sector 1's KeyA refers to {Key_A}, which the key list set below
    // supplies, and the objects mix placeholders, widths and the rcl, hex, org, continue and raw
    // forms.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mifarelayout>"
        "<Sector Num=\"1\" AID=\"app\" KeyA=\"{Key_A}\" AC=\"FF078069\" KeyB=\"FFFFFFFFFFFF\">"
        "<Object Block=\"0\" Byte=\"0\">rcl(1,{Name})</Object>"
        "<Object Block=\"1\">hex(1,{Nr})FF</Object>"
        "<Object Block=\"2\" Byte=\"10\">org({Id}){Name:8}</Object></Sector>"
        "<Sector Num=\"2\" KeyA=\"FFFFFFFFFFFF\" AC=\"FF078069\" KeyB=\"FFFFFFFFFFFF\">"
        "<Object Block=\"0\">continue(1){mfdatarest}raw({Raw})</Object></Sector></mifarelayout>");
    // If the layout does not open, no chip layout seed is written, and the key list and password
    // are left as they were.
    if (!devices::OpenMifareLayout({}, xml))
        return;
    // The key list and the password are shared state used while saving. The keys are cleared after
    // the layout is closed, so later code does not inherit them.
    devices::MifareLayoutKeys() = QStringLiteral("Key_A=A0A1A2A3A4A5");
    devices::SetLayoutPassword(QStringLiteral("lösen"));
    // Both names are saved from the same open layout, and each is seeded only when its own save
    // succeeds.
    for (const char *name : {"written.xml", "written.kvx"}) {
        const QString path = work.filePath(QString::fromLatin1(name));
        if (devices::SaveMifareLayout(path))
            seed("chip_layout", QString::fromLatin1(name), readAll(path));
    }
    devices::CloseMifareLayout();
    devices::MifareLayoutKeys().clear();
}

void deviceSeeds(const SeedWriter &seed)
{
    // Interface files are key=value lines. There is one file with the Generic type and one with
    // the MagEncoder type, each carrying serial settings plus start, stop and command values
    // written as lists.
    seed("ifc", "reader.ifc",
         crlf({"Type=Generic", "Baud=9600", "Parity=None", "Bits=8", "StopBits=1", "Stx=#2", "Etx=#3", "Ok=#6",
               "StartID1=%", "StopID1=?", "StartID=;", "StopID=?", "StartID3=+", "CanTr1=1", "CanTr3=1",
               "Stop=Timer:300", "Ignore=#13,#10", "Pause=50"}));
    seed("ifc", "encoder.ifc",
         crlf({"Type=MagEncoder", "Baud=19200", "Parity=Even", "Bits=7", "Open=#27,o", "Read=#27,r",
               "Write=#27,w", "WriteID1=#27,s,#1", "WriteID2=#27,s,#2", "WriteStop=?,#28", "Reset=#27,a",
               "Printer=1", "Start1=#27,p", "Stop=#12"}));
    const QByteArray atr = QByteArray::fromHex("3B8F8001804F0CA000000306030001000000006A");
    // The first part holds NUL-separated reader names, so its length is given outright. Built from
    // a plain char pointer, it would stop at the first NUL. One part per reply follows it.
    seed("pcsc_reply", "reader-card-and-blocks",
         framed({QByteArray("ACS ACR122U 00 00\0Reader 1\0\0", 29), atr, QByteArray::fromHex("04A1B2C39000"),
                 QByteArray::fromHex("9000"), QByteArray::fromHex("9000"),
                 QByteArray::fromHex("00112233445566778899AABBCCDDEEFF9000"), QByteArray::fromHex("6300"),
                 QByteArray::fromHex("9000")}));
    // A second reply set with a single reader name and only two further parts.
    seed("pcsc_reply", "uid-in-the-atr",
         framed({QByteArray("Reader 0\0\0", 10),
                 QByteArray::fromHex("3B8A800180318065B00701020304058300900005"), QByteArray::fromHex("6A82")}));
}

// A dBASE III table of a text, a number, a date and a logical field, with
// one deleted record; the program writes none, so its bytes are laid out here.
QByteArray dbaseTable()
{
    // Each field is (name, (type letter, width)). The widths 20, 6, 8 and 1 must match the padding
    // in record below.
    const QList<QPair<QByteArray, QPair<char, int>>> fields = {
        {"NAMN", {'C', 20}}, {"NR", {'N', 6}}, {"FODD", {'D', 8}}, {"AKTIV", {'L', 1}}};
    const auto record = [](char flag, const QByteArray &name, const QByteArray &nr, const QByteArray &born,
                           char active) {
        // A record is the deletion flag followed by each value padded to its width: 1 + 20 + 6 + 8
        // + 1 = 36 bytes. Values must not exceed their widths, because leftJustified and
        // rightJustified only pad and never cut.
        return flag + name.leftJustified(20, ' ') + nr.rightJustified(6, ' ') + born.leftJustified(8, ' ') + active;
    };
    // The middle record carries the '*' deletion flag. The third leaves the number and date blank
    // and puts '?' in the logical field.
    const QList<QByteArray> records = {record(' ', "\xC5sa Ek", "12", "19900517", 'T'),
                                       record('*', "Borta", "13", "", 'F'), record(' ', "Bo Berg", "", "", '?')};
    const auto little = [](QByteArray &out, quint32 value, int bytes) {
        // Appends the low bytes of value, least significant first, for as many bytes as asked.
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xFF);
    };
    QByteArray out;
    // The dBASE III version byte starts the 32-byte header.
    out += char(0x03);
    out += QByteArray("\x7C\x06\x0A", 3); // 2024-06-10
    // The record count takes four bytes: 3 here, the deleted record included.
    little(out, quint32(records.size()), 4);
    // Header length is 32 fixed bytes, plus 32 per field descriptor, plus the 0x0D terminator: 32
    // + 128 + 1 = 161.
    little(out, quint32(32 + 32 * fields.size() + 1), 2);
    // Every record has the same length, so the first record's 36 bytes stand for all of them.
    little(out, quint32(records.first().size()), 2);
    // Reserved bytes fill the header up to offset 29, where the language byte goes.
    out += QByteArray(17, '\0');
    out += char(0x57); // Windows ANSI
    // Two more reserved bytes complete the 32-byte header.
    out += QByteArray(2, '\0');
    for (const auto &[name, type] : fields) {
        // Field names are NUL-padded to 11 bytes.
        QByteArray descriptor = name.leftJustified(11, '\0');
        descriptor += type.first;
        descriptor += QByteArray(4, '\0');
        // The width takes one byte. The 15 zeros after it cover the decimal count and the reserved
        // rest, so each descriptor is 11 + 1 + 4 + 1 + 15 = 32 bytes.
        descriptor += char(type.second);
        descriptor += QByteArray(15, '\0');
        out += descriptor;
    }
    // 0x0D ends the descriptor array, and the records start right after it, at offset 161.
    out += char(0x0D);
    for (const QByteArray &record : records)
        out += record;
    // 0x1A is the end-of-file mark after the last record.
    out += char(0x1A);
    return out;
}

void exchangeSeeds(const SeedWriter &seed, const QDir &work)
{
    // A listing of tab-separated name, size and date lines. The lines vary the size and date forms
    // and include a '..' name. The second seed holds key=value package details.
    seed("update_listing", "customer-listing",
         crlf({"1234 Layout.kvb\t2048\t2024-06-10 08:00:00", "1234-same.kvc\t10\t2024-06-10",
               "b.jpg\tx\t10.06.2024", "1234-mess.txt\t8\t2024-06-10", "..\t1\t2024-06-10"}));
    seed("update_listing", "package-info", crlf({"Version=2.1", "Date=2024-06-10"}));

    // One table feeds both the text writer and the .xlsx writer, so both seeds carry the same
    // cells. These include a quoted value holding ';' and an empty cell.
    exchange::ExportTable table;
    table.labels = {QStringLiteral("Nr"), QStringLiteral("Namn"), QStringLiteral("Född"), QStringLiteral("Ort")};
    table.rows = {{QStringLiteral("7"), QStringLiteral("Åsa Ek"), QStringLiteral("1990-05-17"), QStringLiteral("Umeå")},
                  {QStringLiteral("8"), QStringLiteral("\"Berg; Bo\""), QString(), QStringLiteral("Luleå")}};
    const QString text = work.filePath(QStringLiteral("table.txt"));
    // As throughout this file, a writer-made seed is added only when its writer reports success. A
    // failure drops the seed without any message.
    if (exchange::WriteTextTable(text, table))
        seed("import_text", "written-table.txt", readAll(text));
    // schema.ini is seeded on its own, with a ';' delimiter and a header-row setting.
    seed("import_text", "schema.ini", crlf({"[Personer.csv]", "Format=Delimited(;)", "ColNameHeader=True"}));
    const QString book = work.filePath(QStringLiteral("table.xlsx"));
    if (exchange::WriteXlsxTable(book, table))
        seed("import_workbook", "written-table.xlsx", readAll(book));
    // The program writes no .xls: the tests' builder makes one.
    seed("import_workbook", "built-table.xls",
         test::BuildXlsWorkbook({{QStringLiteral("Personer"),
                                  {test::XlsCell{0, 0, QStringLiteral("Nr")}, test::XlsCell{0, 1, QStringLiteral("Namn")},
                                   test::XlsCell{0, 2, QStringLiteral("Född")}, test::XlsCell{1, 0, 7.0},
                                   test::XlsCell{1, 1, QStringLiteral("Åsa")}, test::XlsCell{1, 2, 45292.0, true}}}}));
    seed("import_dbase", "personer.dbf", dbaseTable());

    exchange::ReportDefinition report;
    report.fields = {QStringLiteral("Field1"), QStringLiteral("Status"), QStringLiteral("ValidTo")};
    report.sorting = {QStringLiteral("[Field1]")};
    // The rules come from the program's own rule reader, split on ';', so the report writer gets
    // them in the form it stores.
    report.rules = database::ReadFilterRules(
        QStringLiteral("Field1:=:1*;Status:<>:;ValidTo:<=:{Dagens datum}+30;Field1:=:Umeå+=\"11\"+=;Group:=:"),
        QLatin1Char(';'));
    report.columnWidths = {QStringLiteral("Field1=120")};
    report.printOut = {QStringLiteral("Method=Printer"), QStringLiteral("Printer=Kortskrivare")};
    report.hasPrintOut = true;
    report.layout = QStringLiteral("Standard");
    const QString rep = work.filePath(QStringLiteral("Kort.rep"));
    if (exchange::WriteReportDefinition(rep, report))
        seed("report_definition", "written.rep", readAll(rep));

    // The same editor state is written twice: first numbered, then with numbering off and a single
    // file name. This gives both .eex forms a seed.
    exchange::EexEditorState eex;
    eex.numbered = true;
    eex.extension = QStringLiteral("exp");
    eex.prefix = QStringLiteral("ev");
    eex.digits = 6;
    eex.withNames = true;
    eex.textSeparator = QStringLiteral("\"");
    eex.fields = {{QStringLiteral("A"), QStringLiteral("{CardID}"), QStringLiteral("the card"), 1},
                  {QStringLiteral("B"), QStringLiteral("{Name}-{Nr:6}"), {}, 2}};
    eex.rules = database::ReadFilterRules(QStringLiteral("Name:=:Åsa*,Eva"), QLatin1Char(';'));
    eex.replacements = {{QStringLiteral("Name"), QStringLiteral("Åsa"), QStringLiteral("Eva"), false, true, false}};
    eex.events[4] = false;
    seed("event_export_layout", "numbered.eex", crlf(exchange::WriteEexLines(eex, {})));
    eex.numbered = false;
    eex.fileName = QStringLiteral("events.txt");
    seed("event_export_layout", "single-file.eex", crlf(exchange::WriteEexLines(eex, {})));
}

void appSeeds(const SeedWriter &seed, const QDir &work)
{
    // The guard is given work, with a trailing '/', as the program folder for the user and rights
    // files below. It lives until the function returns.
    test::ProgramFolderGuard program(work.path() + QLatin1Char('/'));
    // Digests of 1,000 rounds keep each check quick; the writer keeps them.
    const app::UserRecords users = {{QStringLiteral("Eva"), app::HashPassword(QStringLiteral("pw"), 1000),
                                     QStringLiteral("Eva Ek"), 0},
                                    {QStringLiteral("Ola"), {}, QStringLiteral("Ola Berg"), 2},
                                    {QStringLiteral("kalle"), QString::fromLatin1(app::kSystemAccountMarker), {}, 1}};
    // Three users: one with a password digest, one with none and one holding the system account
    // marker. Each file is read back before the next write reuses the path, so each seed keeps its
    // own bytes. The second write, with no users, gives the empty-list form.
    if (app::WriteUserFile(app::UserFilePath(), users))
        seed("users_file", "written-users", readAll(app::UserFilePath()));
    if (app::WriteUserFile(app::UserFilePath(), {}))
        seed("users_file", "system-user-mode", readAll(app::UserFilePath()));

    // Rights state is shared. It is reset here so earlier state does not leak into the file, and
    // reset again at the end so later code starts clean.
    app::ResetRightsState();
    app::AdvancedSettings operatorRights;
    operatorRights.rules = database::ReadFilterRules(QStringLiteral("Group:=:Umeå;Status:<>:9;ValidTo:>=:{Detta år}"),
                                                     QLatin1Char(';'));
    operatorRights.variables = {{QStringLiteral("LayoutFilter"), QStringLiteral("*.kvb")}};
    // Each right is a tab-separated line of a name and three values. The same list serves both the
    // type settings and the table.
    QStringList rights = {QStringLiteral("Print\t1\t1\t0"), QStringLiteral("Delete\t1\t0\t0")};
    app::SetTypeSettings(QStringLiteral("Operatör"), app::WriteAdvancedSettings({}, operatorRights), rights);
    // Type names form a tab-terminated list, and only Operatör gets advanced settings above.
    app::SetRightsTable(QStringLiteral("Administratör\tOperatör\tLäsare\t"), rights);
    // The table is saved to RightsFilePath and seeded only if the save succeeds.
    if (app::SaveRightsTable())
        seed("rights_file", "written-rights", readAll(app::RightsFilePath()));
    app::ResetRightsState();
}

void printingSeeds(const SeedWriter &seed, const QDir &work)
{
    // Plain layouts are lists of tab-terminated items, each a three-letter key followed by its
    // value. The typcsz record comes first in each layout.
    seed("list_layout", "list.kvl",
         layout::PlainLayoutBytes(
             {QStringLiteral("typcsz\twid210\thei297\t"),
              QStringLiteral("typftx\ttop5\tlft20\twid120\thei8\tfnmDejaVu Sans\tfsz4\tdat!!special:ft\"Sida \"!kd\"PageNo\"!\t"),
              QStringLiteral("typlob\ttop20\tlft20\twid170\thei250\tfnmDejaVu Sans\tfsp10\tfst0\tpsz0,25\tron1\t"
                             "con1\trhe6\trco30\tbcl16777215\tpcl0\tcol0\t")}));
    seed("label_layout", "sheet.kve",
         layout::PlainLayoutBytes(
             {QStringLiteral("typcsz\twid210\thei297\tetk3\tetr8\teml5\temt10\temr5\temb10\tori1\t"),
              QStringLiteral("typshp\ttop2\tlft5\twid20\thei5\tknd0\tbcl16711680\tpcl-1\t"),
              QStringLiteral("typdtx\ttop12\tlft8\twid50\thei6\tfnmDejaVu Sans\tfsz4\tdatNamn\t"),
              QStringLiteral("typftx\ttop1\tlft150\twid50\thei6\tfnmDejaVu Sans\tfsz4\tdat!!special:ft\"Sida \"!kd\"Sida\"!\t")}));

    // Each field is a tab-terminated list with one item per button, matched by position: the first
    // item of every list belongs to Kort, the second to Lista and the third to Kopia. Some items
    // are empty or not plain numbers, such as "x" and "1,5".
    printing::PrintButtonListSet lists;
    lists.PrintButtonNames = QStringLiteral("Kort\tLista\tKopia\t");
    lists.PrintButtonPrinters = QStringLiteral("Kortskrivare\thttp://proxy:8080/skrivare\tpdf\t");
    lists.PrintButtonFixedLayouts = QStringLiteral("Kort.kvb\tLista.kvl\t\t");
    lists.PrintButtonLeftOffsets = QStringLiteral("0\t1,5\tx\t");
    lists.PrintButtonTopOffsets = QStringLiteral("0\t-2\t\t");
    lists.PrintButtonOrientations = QStringLiteral("1\t2\t0\t");
    lists.PrintButtonChangeStatus = QStringLiteral("1\t0\t1\t");
    // Only the third button has copy-printer settings. They are packed with kItemTabMarker and sit
    // between the second tab and the closing tab.
    lists.PrintButtonCopyPrinters =
        QStringLiteral("\t\t") + printing::PackSettings(QStringLiteral("Printer=pdf\tLayout=Kopia.kvb\t"),
                                                        printing::kItemTabMarker) + QStringLiteral("\t");
    lists.PrintButtonMifare = QStringLiteral("1\t0\t0\t");
    lists.PrintButtonMagEncode = QStringLiteral("0\t0\t1\t");
    lists.PrintButtonPrePrintImages = QStringLiteral("\t\t\t");
    IniFile ini(work.filePath(QStringLiteral("station.ini")));
    // Every setting name for which PrintButtonListOf finds a list is written, encoded, under the
    // Printbuttons section. Names it does not find are skipped.
    for (const QString &name : printing::PrintButtonSettingNames())
        if (const QString *list = printing::PrintButtonListOf(lists, name))
            ini.writeString(QStringLiteral("Printbuttons"), name, printing::EncodePrintButtonList(*list));
    seed("print_buttons", "station.ini", readAll(ini.fileName()));
}

} // namespace

void WriteFileReaderSeeds(const SeedWriter &seed, const QDir &work)
{
    // The groups share work. chipLayoutSeeds clears its keys and appSeeds resets the rights state,
    // so neither leaves that shared state to the groups after it.
    chipLayoutSeeds(seed, work);
    deviceSeeds(seed);
    exchangeSeeds(seed, work);
    appSeeds(seed, work);
    printingSeeds(seed, work);
}

} // namespace vantix::fuzz

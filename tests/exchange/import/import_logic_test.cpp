/*
 * Pins the pure import helpers the wizard builds on: the CRLF-separated Key=Value settings text,
 * one-line storage of SQL, query expansion and the connection summary, then the mapping rows. The
 * mapping tests follow one path. BuildMappingRows turns destinations, descriptions and saved
 * definitions into rows. AdaptMappingToColumns cuts the tokens a new source lacks and fills empty
 * rows by caption. The cut, validation and update-choice helpers then read those rows, all on
 * plain strings with no database or dialog.
 */
#include "exchange/import/import_mapping.h"
#include "exchange/import/import_settings.h"
#include "foundation/text/ansi_codec.h"

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::exchange;

namespace {

const QString kCrLf = "\r\n";

TEST(ImportSettings, LinesAreReplacedInPlaceAppendedOrRemoved)
{
    // Each setting is a Key=Value line ended by CRLF; the lookup of "table" finding "Table" shows
    // that keys match without regard to case.
    QString s = "Database=C:\\in.csv\r\nTable=in.csv\r\n";
    EXPECT_EQ(ImportSettingValue(s, "table"), "in.csv");
    // An existing key is rewritten in place, and only the first '=' splits key from value, so
    // "x=y.mdb" reads back whole.
    s = SetImportSettingValue(s, "Database", "x=y.mdb");
    // A key not yet present is appended as a new last line with its own CRLF.
    s = SetImportSettingValue(s, "SQL", "a");
    EXPECT_EQ(s, "Database=x=y.mdb\r\nTable=in.csv\r\nSQL=a\r\n");
    EXPECT_EQ(ImportSettingValue(s, "Database"), "x=y.mdb");
    // An empty value removes the line rather than leaving "Table=".
    s = SetImportSettingValue(s, "Table", {});
    EXPECT_EQ(s, "Database=x=y.mdb\r\nSQL=a\r\n");
    // The remaining lines come back joined by tabs, with no trailing separator.
    EXPECT_EQ(ImportSourceOptions(s), "Database=x=y.mdb\tSQL=a");
    // Pins the count of data setting names at 12, so adding or dropping one must change this
    // check.
    EXPECT_EQ(ImportDataSettingNames().size(), 12);
}

TEST(ImportSettings, SqlOfSeveralLinesIsKeptOnOneLine)
{
    const QString sql = "select *\r\nfrom [People]";
    // Line breaks become kMarkFF so the query fits on one settings line; ShownSqlText turns the
    // mark back into CRLF, making the two a round trip.
    const QString stored = StoredSqlText(sql);
    EXPECT_EQ(stored, QString("select *") + kMarkFF + "from [People]");
    EXPECT_EQ(ShownSqlText(stored), sql);
}

TEST(ImportSettings, QueriesGetTheirTableOrDirectory)
{
    // A file source's default query names its table through the {Table} placeholder, which
    // ExpandImportQuery fills from the table argument; the path "C:\a.mdb" does not enter the
    // result.
    EXPECT_EQ(DefaultImportQuery(database::KindFile), "select * from [{Table}]");
    EXPECT_EQ(ExpandImportQuery("select * from [{Table}]", "C:\\a.mdb", "Kort"), "select * from [Kort]");
    const QString ad = ExpandImportQuery(DefaultImportQuery(database::KindActiveDirectory), "AD=srv;", "ignored");
    EXPECT_TRUE(ad.startsWith("select whenCreated, "));
    EXPECT_TRUE(ad.endsWith(" from 'LDAP://srv' WHERE objectClass='user' and userPrincipalName > '_' "));
}

TEST(ImportSettings, TheSummaryDescribesEachKindOfSource)
{
    struct Case
    {
        QString settings;
        QString summary;
    };
    // The kind of source is read from Database alone: a file path by its extension, a plain name
    // as an ODBC DSN, the MsSqlServer=, PgServer= and AD= prefixes as their own methods, and any
    // other string with '=' as a custom connection string. Delimiter "(;)" is named Semi while
    // "(|)" shows the character itself, a missing FieldNamesIncluded reads as yes, and the
    // password shows one asterisk per character: 7 for "hemligt", 2 for "ab".
    const Case cases[] = {
        {"", ""},
        {"Database=/in/list.csv\r\nDelimiter=(;)\r\nFieldNamesIncluded=0\r\n",
         "Anslutningsmetod: Fil\r\nFiltyp: Textfil\r\nFil: /in/list.csv\r\n\r\nFältnamn inkluderade: Nej\r\n"
         "Fältavränsare: Semi\r\n\r\n"},
        {"Database=/in/list.txt\r\nDelimiter=(|)\r\n",
         "Anslutningsmetod: Fil\r\nFiltyp: Textfil\r\nFil: /in/list.txt\r\n\r\nFältnamn inkluderade: Ja\r\n"
         "Fältavränsare: |\r\n\r\n"},
        {"Database=/in/p.xlsx\r\nFieldNamesIncluded=1\r\n",
         "Anslutningsmetod: Fil\r\nFiltyp: Excell\r\nFil: /in/p.xlsx\r\n\r\nFältnamn inkluderade: Ja\r\n"},
        {"Database=/in/db.mdb\r\nUserID=admin\r\nPassword=hemligt\r\n",
         "Anslutningsmetod: Fil\r\nFiltyp: DB Access (mdb)\r\nFil: /in/db.mdb\r\n\r\nFil: /in/db.mdb\r\n\r\n"
         "AnvändarID: admin\r\nLösenord: *******\r\n"},
        {"Database=/in/x.sqlite\r\n",
         "Anslutningsmetod: Fil\r\nFiltyp: DB sqlite\r\nFil: /in/x.sqlite\r\n\r\nFil: /in/x.sqlite\r\n\r\n"
         "AnvändarID: \r\nLösenord: \r\n"},
        {"Database=Kortdata\r\nUserID=u\r\n", "Anslutningsmetod: DSN (ODBC)\r\nDSN: Kortdata\r\n\r\nAnvändarID: u\r\nLösenord: \r\n"},
        {"Database=MsSqlServer=SRV;MsSqlDatabase=Cards;\r\n",
         "Anslutningsmetod: MS SQL-Server\r\nServer: SRV Databas: Cards\r\n\r\nAnvändarID: \r\nLösenord: \r\n"},
        {"Database=PgServer=db:5433;PgDatabase=kort;\r\nPassword=ab\r\n",
         "Anslutningsmetod: PostgreSQL\r\nServer: db:5433 Databas: kort\r\n\r\nAnvändarID: \r\nLösenord: **\r\n"},
        {"Database=Provider=MSDASQL.1;DSN=x;\r\n",
         "Anslutningsmetod: Egen\r\nAnslutningssträng: Provider=MSDASQL.1;DSN=x;\r\n\r\nAnvändarID: \r\nLösenord: \r\n"},
        {"Database=AD=dc1/DC=firm,DC=se;\r\n",
         "Anslutningsmetod: Active Directory\r\nAdress: dc1/DC=firm,DC=se\r\n\r\nAnvändarID: \r\nLösenord: \r\n"},
    };
    // Streaming the settings into the failure tells which case broke.
    for (const Case &c : cases)
        EXPECT_EQ(ConnectionSummary(c.settings), c.summary) << c.settings.toStdString();
}

// Destinations are tab-separated Name=Caption pairs; "NotesCard" has no '=' and so becomes a row
// whose caption is its name.
const QString kDestinations = "ClientNumber=Kundnummer\tField1=Namn\tField2=E-post\tPhoto=Foto\tNotesCard";
// Descriptions are CRLF lines of Name=attributes, the attributes tab-separated; Field2 has none,
// which gives a row with no type text and no icon.
const QString kDescriptions = "ClientNumber=FieldType=Heltal\tFieldTypeSimple=Heltal\tFieldTypeSimpleEng=Integer\r\n"
                              "Field1=FieldType=Text(40)\tFieldTypeSimple=Text\tFieldTypeSimpleEng=String\tFieldSize=40\r\n"
                              "Photo=FieldType=Bild\tdtImage=Photo\r\n";

TEST(ImportMapping, RowsCarryCaptionsTypesIconsAndFormulas)
{
    // "photo" meets the row Photo regardless of case, while "Gone" has no destination and is
    // dropped.
    const MappingRows rows =
        BuildMappingRows(kDestinations, kDescriptions, "Field1={first} {last}\tphoto={pic}\tGone={x}");
    // One row per destination, in destination order, whatever the definitions hold.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].caption, "Kundnummer");
    EXPECT_EQ(rows[0].typeText, "Heltal");
    EXPECT_EQ(rows[0].icon, MappingIcon::Integer);
    // The simple type and the size combine: Text with FieldSize 40 gives "Text [40]".
    EXPECT_EQ(rows[1].typeText, "Text [40]");
    EXPECT_EQ(rows[1].formula, "{first} {last}");
    EXPECT_EQ(rows[2].typeText, "");
    EXPECT_EQ(rows[2].icon, MappingIcon::None);
    // The icon follows the dtImage attribute of the Photo description.
    EXPECT_EQ(rows[3].icon, MappingIcon::Photo);
    EXPECT_EQ(rows[3].formula, "{pic}");
    EXPECT_EQ(rows[4].name, "NotesCard");
    EXPECT_EQ(rows[4].caption, "NotesCard");
    // Only rows with a formula are collected, in row order, each under the row's own name, so
    // "photo" comes back as "Photo".
    EXPECT_EQ(CollectFieldDefinitions(rows), "Field1={first} {last}\tPhoto={pic}");
}

TEST(ImportMapping, ANewSourceDropsMissingTokensAndMatchesCaptions)
{
    MappingRows rows = BuildMappingRows(kDestinations, {}, "Field1={first} and {gone[DB]1,2}!\tField2={gone}");
    // Column names match ignoring case, but a kept token stays as the formula wrote it.
    const QStringList columns = {"FIRST", "kundnummer", "KundNummer", "Foto"};
    // True because the rows changed: tokens were cut and empty rows took a column by caption.
    EXPECT_TRUE(AdaptMappingToColumns(rows, columns));
    // The lost token goes with the text that led up to it.
    EXPECT_EQ(rows[1].formula, "{first}!");
    // "{gone}" was Field2's only token, so the row is emptied.
    EXPECT_EQ(rows[2].formula, "");
    // The last column named like the caption, ignoring case.
    EXPECT_EQ(rows[0].formula, "{KundNummer}");
    // Photo's caption Foto matches the column Foto.
    EXPECT_EQ(rows[3].formula, "{Foto}");
    // NotesCard's caption matches no column, so its row stays empty.
    EXPECT_EQ(rows[4].formula, "");
    // Nothing left to cut: the update fields stay.
    EXPECT_FALSE(AdaptMappingToColumns(rows, columns));

}

// A formula left with no column maps nothing: the text between its tokens
// alone is never written. A formula that keeps a column keeps its text.
TEST(ImportMapping, AFormulaThatLosesEveryColumnIsEmptiedAndNamed)
{
    // "K{nr}" keeps its literal K because its one column, Nr, is present.
    MappingRows rows = BuildMappingRows(kDestinations, {},
                                        "ClientNumber=K{nr}\tField1={Förnamn} {Efternamn}\tField2=<{mail}> {tel}");
    QList<MappingCut> cuts;
    // The optional third argument collects one MappingCut per row that lost columns.
    EXPECT_TRUE(AdaptMappingToColumns(rows, {"Nr", "Tel"}, &cuts));
    EXPECT_EQ(rows[0].formula, "K{nr}");
    EXPECT_EQ(rows[1].formula, "");
    // "<{mail}> {tel}" loses {mail} with the "> " after it, while the leading "<" outside any
    // token stays.
    EXPECT_EQ(rows[2].formula, "<{tel}");
    ASSERT_EQ(cuts.size(), 2);
    EXPECT_EQ(cuts[0].caption, "Namn");
    // Lost columns are listed in formula order, spelled as the formula wrote them.
    EXPECT_EQ(cuts[0].columns, QStringList({"Förnamn", "Efternamn"}));
    EXPECT_EQ(cuts[0].formula, "");
    EXPECT_EQ(CollectFieldDefinitions(rows), "ClientNumber=K{nr}\tField2=<{tel}");
    // One field with several columns: the plural for columns, the singular for the field.
    EXPECT_EQ(EmptiedMappingText({cuts[0]}),
              "Källan saknar kolumnerna i importdata för fältet Namn: fältet importeras inte.");
    // One field with one column gives the singular of both nouns; a cut is written as caption,
    // columns, formula.
    EXPECT_EQ(EmptiedMappingText({{"Foto", {"bild"}, {}}}),
              "Källan saknar kolumnen i importdata för fältet Foto: fältet importeras inte.");
    // Several fields are named together, joined by ", ", and the field noun turns plural too.
    EXPECT_EQ(EmptiedMappingText({cuts[0], {"E-post", {"mail"}, {}}}),
              "Källan saknar kolumnerna i importdata för fälten Namn, E-post: fälten importeras inte.");
    // A row emptied once is a row without a formula afterwards: told no more.
    cuts.clear();
    EXPECT_FALSE(AdaptMappingToColumns(rows, {"Nr", "Tel"}, &cuts));
    EXPECT_TRUE(cuts.isEmpty());
    // The lost token leaves with its ":1,2" suffix and the "b" that followed it; the leading "a"
    // and trailing "c" stay.
    EXPECT_EQ(RemoveMissingColumns("a{x:1,2}b{y}c", {"y"}), "a{y}c");
    // Names come back without their "[DB]" or ":" suffixes, in the order written.
    EXPECT_EQ(FormulaColumns("{a}-{b[DB]3}-{c:1,2}"), QStringList({"a", "b", "c"}));
}

// A formula that keeps some of its columns is left as it will be written:
// a lost token takes the separator it leaves with it, and the one message
// names the field, the columns it lost and what is left.
TEST(ImportMapping, AFormulaThatLosesSomeColumnsLosesTheirSeparatorsAndIsTold)
{
    // For "{a}, {b}; {c}" over a and c, {b} leaves with the "; " after it, giving "{a}, {c}"; a
    // lost last token leaves with the text before it instead, and text before the first token or
    // after the last stays, as "Namn: " and "." show.
    const struct
    {
        const char *formula;
        QStringList columns;
        const char *left;
    } cases[] = {
        {"{Förnamn} {Efternamn}", {"Efternamn"}, "{Efternamn}"},
        {"{Förnamn} {Efternamn}", {"Förnamn"}, "{Förnamn}"},
        {"{a}, {b}; {c}", {"a", "c"}, "{a}, {c}"},
        {"{a}, {b}; {c}", {"b", "c"}, "{b}; {c}"},
        {"{a}, {b}; {c}", {"a"}, "{a}"},
        {"Namn: {a} {b}.", {"b"}, "Namn: {b}."},
        {"{a[DB]3} - {b:1,2} - {c}", {"c"}, "{c}"},
        {"{a}{b}", {"B"}, "{b}"},
        {"{a} {b} {a}", {"b"}, "{b}"},
        {"{a} {b} {a}", {"a"}, "{a} {a}"},
    };
    // The streamed formula and columns name the failing case.
    for (const auto &one : cases)
        EXPECT_EQ(RemoveMissingColumns(QString::fromUtf8(one.formula), one.columns), QString::fromUtf8(one.left))
            << one.formula << " over " << one.columns.join(',').toStdString();

    MappingRows rows = BuildMappingRows(kDestinations, {},
                                        "ClientNumber={nr}\tField1={Förnamn} {Efternamn}\tField2={a} {b} {c}\t"
                                        "Photo={bild}");
    QList<MappingCut> cuts;
    // Over nr, Efternamn and c: Namn keeps {Efternamn}, E-post keeps {c}, and Foto, whose only
    // column is gone, is emptied.
    EXPECT_TRUE(AdaptMappingToColumns(rows, {"nr", "Efternamn", "c"}, &cuts));
    EXPECT_EQ(rows[1].formula, "{Efternamn}");
    EXPECT_EQ(rows[2].formula, "{c}");
    EXPECT_EQ(rows[3].formula, "");
    // Cuts come in row order: Namn, E-post, then Foto.
    ASSERT_EQ(cuts.size(), 3);
    EXPECT_EQ(cuts[0].columns, QStringList({"Förnamn"}));
    EXPECT_EQ(cuts[1].columns, QStringList({"a", "b"}));
    // The emptied Foto comes first though it is the last cut; each trimmed field then names its
    // lost columns and the formula left, the lines joined by CRLF.
    EXPECT_EQ(MappingCutText(cuts),
              "Källan saknar kolumnen i importdata för fältet Foto: fältet importeras inte.\r\n"
              "Källan saknar kolumnen Förnamn i importdata för fältet Namn: fältet importeras som {Efternamn}.\r\n"
              "Källan saknar kolumnerna a, b i importdata för fältet E-post: fältet importeras som {c}.");
}

TEST(ImportMapping, ValidationNamesTheMissingColumnOrAsksForAnyMapping)
{
    // With no definitions every row is empty, so validation asks for at least one mapped field
    // whatever columns exist.
    MappingRows rows = BuildMappingRows(kDestinations, {}, {});
    EXPECT_EQ(ValidateMapping(rows, {"a"}), "Importdata måste anges i minst ett fält.");
    rows[1].formula = "{a} {B}";
    // An empty string means valid; the columns match "{a} {B}" regardless of case.
    EXPECT_EQ(ValidateMapping(rows, {"A", "b"}), "");
    rows[2].formula = "{c[DB]1}";
    // The "[DB]1" suffix is stripped and the message names the bare column c.
    EXPECT_EQ(ValidateMapping(rows, {"a", "b"}), "Fältet c kan inte hittas.");
}

TEST(ImportMapping, UpdateChoicesFollowTheMappedRows)
{
    // Photo and NotesCard get no formula, so they stay out of the update choices.
    MappingRows rows = BuildMappingRows(kDestinations, {}, "ClientNumber={nr}\tField1={n}\tField2={m}");
    UpdateChoices first = InitialUpdateChoices(rows, "ClientNumber", "Field2");
    EXPECT_EQ(first.captions, QStringList({"Kundnummer", "Namn", "E-post"}));
    // Ticks follow the update fields, so only Field2 is ticked though ClientNumber is the key,
    // which is shown by its caption.
    EXPECT_EQ(first.ticked, QList<bool>({false, false, true}));
    EXPECT_EQ(first.key, "Kundnummer");
    // A key naming no row is kept as written.
    EXPECT_EQ(InitialUpdateChoices(rows, "Other", {}).key, "Other");
    // No update fields means every field, so all three start ticked.
    EXPECT_EQ(InitialUpdateChoices(rows, {}, {}).ticked, QList<bool>({true, true, true}));

    // Field1 loses its formula and Photo gains one: Photo is new and unticked.
    rows[1].formula.clear();
    rows[3].formula = "{p}";
    // Rebuilding lists the rows that now have formulas and carries ticks over by name; a row new
    // to the list starts unticked, and the key caption is kept.
    UpdateChoices next = RebuildUpdateChoices(rows, first);
    EXPECT_EQ(next.names, QStringList({"ClientNumber", "Field2", "Photo"}));
    EXPECT_EQ(next.ticked, QList<bool>({false, true, false}));
    EXPECT_EQ(next.key, "Kundnummer");
    // Only the ticked names are listed.
    EXPECT_EQ(UpdateFieldList(next), "Field2");
    // With nothing ticked before, everything is ticked, and all ticked is "all fields".
    const UpdateChoices all = RebuildUpdateChoices(rows, UpdateChoices());
    EXPECT_EQ(all.ticked, QList<bool>({true, true, true}));
    // An empty list stands for every field, the same reading InitialUpdateChoices gives it.
    EXPECT_EQ(UpdateFieldList(all), "");
    // A rebuild from default choices carries no key.
    EXPECT_EQ(all.key, "");
    // A caption maps back to its row's name; text that is no caption comes back unchanged.
    EXPECT_EQ(KeyFieldName(rows, "Kundnummer"), "ClientNumber");
    EXPECT_EQ(KeyFieldName(rows, "Free"), "Free");
}

} // namespace

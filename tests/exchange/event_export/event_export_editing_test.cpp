/*
 * Tests the event export layout editor's conversion between stored field tokens and displayed
 * labels, using a field list built by EditorFieldList. They also check the reading and writing of
 * layout lines through EexEditorState, including the header items, field lines, comments and
 * events. Other tests cover the refusal checks for texts that would break the line format, and the
 * lookup of customer details in a client folder beside the layouts.
 */
#include "exchange/event_export/event_export_editing.h"
#include "foundation/system/client_info.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vantix::exchange;

namespace {

// A host field whose label is another host field's name.
const QString kHostFields = QStringLiteral("Name=Namn\tNamn=Tilltal\tNr=Kortnummer\t");

} // namespace

// Here Name shows as Namn while Namn shows as Tilltal, so each token must be converted in a single
// pass. Otherwise {Name} would become {Namn} and then {Tilltal}.
TEST(EventExportEditing, TokensConvertOnceEvenWhenALabelIsAnotherFieldsName)
{
    const QString fields = EditorFieldList(kHostFields);
    struct Case
    {
        const char *stored;
        const char *display;
    };
    // Event, Time and User convert although kHostFields lacks them, and a "[DB]2,3" suffix keeps
    // its conversion. Unknown names, a different case, a format after ":" and an unclosed brace
    // stay as they are.
    const Case cases[] = {
        {"{Name}", "{Namn}"},
        {"{Namn}", "{Tilltal}"},
        {"{Name}-{Namn}", "{Namn}-{Tilltal}"},
        {"{Nr[DB]2,3}", "{Kortnummer[DB]2,3}"},
        {"{Event};{Time};{User}", "{Händelse};{Klockslag};{Användare}"},
        {"{Other} x", "{Other} x"},
        {"{Nr:2,3}", "{Nr:2,3}"}, // a format after ":" stays as it is
        {"{name}", "{name}"},     // case counts
        {"a {Nr", "a {Nr"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(StoredToDisplayTokens(QString::fromUtf8(c.stored), fields), QString::fromUtf8(c.display)) << c.stored;
        EXPECT_EQ(DisplayToStoredTokens(QString::fromUtf8(c.display), fields), QString::fromUtf8(c.stored)) << c.display;
    }
}

TEST(EventExportEditing, ANewLayoutSavedUnchangedHoldsOnlyTheDefaultHeader)
{
    vantix::test::TempDir dir;
    // The program folder is pointed at an empty temporary folder for the duration of the test.
    vantix::test::ProgramFolderGuard program(dir.path() + QLatin1Char('/'));
    EexEditorState state;
    state.application = 2;
    // A fresh state writes only the header with its default items, and Application 2 is written as
    // kvbrannic.
    EXPECT_EQ(WriteEexLines(state, EditorFieldList(kHostFields)),
              QStringList{"Version=1.0\tApplication=kvbrannic\tFileNumLength=8\tSeparator={Tab}\tFieldNames=0\t"
                          "Active=1\tExportButton=0\t"});
}

TEST(EventExportEditing, EventsAreWrittenOnlyWhenTheyDifferFromTheDefaults)
{
    EexEditorState state;
    // With every event at its default, no Events item is written.
    EXPECT_EQ(EventsValueOf(state), QString());
    state.events[5] = false;
    // Once any event differs, every event is written with its code, and a switched-off event gets
    // an empty code.
    EXPECT_EQ(EventsValueOf(state), QStringLiteral("NewP=1;NewC=2;Edit=3;DelC=4;DelP=5;Print="));
    state.events[5] = true;
    state.eventCodes[1].clear(); // ticked without a code: left out, and off when read again
    EXPECT_EQ(EventsValueOf(state), QStringLiteral("NewP=1;Edit=3;DelC=4;DelP=5;Print=3"));
    // Reading back leaves event 1 off and gives it the code "2".
    const EexEditorState read = ReadEexLines(WriteEexLines(state, {}), {});
    EXPECT_FALSE(read.events[1]);
    EXPECT_EQ(read.eventCodes[1], "2");
    EXPECT_TRUE(read.events[0]);
    EXPECT_EQ(EventExportCode(2, QStringLiteral("NewP=1;Edit=3;DelC=4;DelP=5;Print=3")), "2");
}

TEST(EventExportEditing, ALayoutReadAndWrittenKeepsUnknownItemsAndItsFields)
{
    const QString fields = EditorFieldList(kHostFields);
    const QStringList lines{
        "Version=1.0\tApplication=kvquillet6\tCustom=keep me\tFileDir=\\out\\\tFileName=x.txt\tSeparator={semi}\t"
        "TextSeparator=\"\tFieldNames=1\tImagePhoto=Foto\tClient=77\tActive=0\tExportButton=1\t"
        "FormatPhoto=\\bilder\\{Nr}\tRules=Nr:>=:A*,B;Name:=:x\tReplace=Name:a:b:cs,pv\tEvents=NewP=9;Print=\t",
        "First={Name} {Namn} // a comment",
        "Foto=\\bilder\\{Nr}.jpg",
        ""};
    // The empty last line still counts as a field, which is why three fields are read from three
    // lines.
    const EexEditorState state = ReadEexLines(lines, fields);
    EXPECT_EQ(state.application, 1);
    EXPECT_FALSE(state.numbered);
    EXPECT_EQ(state.fileName, "x.txt");
    // The separator is normalised to "{Semi}" when read.
    EXPECT_EQ(state.separator, "{Semi}");
    EXPECT_EQ(state.textSeparator, "\"");
    EXPECT_EQ(state.photoField, "Foto");
    EXPECT_EQ(state.client, "77");
    EXPECT_FALSE(state.autoExport);
    EXPECT_TRUE(state.exportButton);
    // The photo template is read with display tokens, while the header keeps FormatPhoto exactly
    // as stored.
    EXPECT_EQ(state.photoTemplate, "\\bilder\\{Kortnummer}");
    ASSERT_EQ(state.fields.size(), 3u);
    EXPECT_EQ(state.fields[0].templateText, "{Namn} {Tilltal}");
    EXPECT_EQ(state.fields[0].comment, "a comment");
    EXPECT_EQ(EexFieldCaption(state.fields[1]), "02: Foto");
    ASSERT_EQ(state.rules.size(), 2u);
    EXPECT_EQ(state.rules[0].value, "A*,B");
    ASSERT_EQ(state.replacements.size(), 1u);
    EXPECT_TRUE(state.replacements[0].matchCase && state.replacements[0].matchingOnly);
    // "NewP=9;Print=" turns on only the first event, with code 9, and leaves Print off.
    EXPECT_EQ(state.events, (std::array<bool, 6>{true, false, false, false, false, false}));
    EXPECT_EQ(state.eventCodes[0], "9");

    const QStringList written = WriteEexLines(state, fields);
    // The unknown Custom item keeps its place. Because the events differ from the defaults, every
    // event key is written.
    EXPECT_EQ(written[0],
              "Version=1.0\tApplication=kvquillet6\tCustom=keep me\tFileDir=\\out\\\tFileName=x.txt\tSeparator={Semi}\t"
              "TextSeparator=\"\tFieldNames=1\tImagePhoto=Foto\tClient=77\tActive=0\tExportButton=1\t"
              "FormatPhoto=\\bilder\\{Nr}\tRules=Nr:>=:A*,B;Name:=:x\tReplace=Name:a:b:cs,pv\t"
              "Events=NewP=9;NewC=;Edit=;DelC=;DelP=;Print=\t");
    // Field lines go back with stored tokens and their comment, and the empty field is written as
    // "=".
    EXPECT_EQ(written.mid(1), (QStringList{"First={Name} {Namn} // a comment", "Foto=\\bilder\\{Nr}.jpg", "="}));

    // A header without Version starts afresh.
    EXPECT_EQ(WriteEexLines(ReadEexLines({"Custom=1\tFileName=y.txt"}, fields), fields)[0],
              "Version=1.0\tApplication=kvvantix\tFileName=y.txt\tSeparator={Tab}\tFieldNames=0\tActive=1\t"
              "ExportButton=0\t");
}

TEST(EventExportEditing, TextsThatWouldBeSplitAreRefused)
{
    // Each check returns an empty text when it accepts and a message when it refuses. Rule values
    // refuse ":" and ";", and replacement texts refuse the same two characters.
    EXPECT_TRUE(RuleValueRefusal(QStringLiteral("A*,B")).isEmpty());
    EXPECT_FALSE(RuleValueRefusal(QStringLiteral("12:30")).isEmpty());
    EXPECT_FALSE(RuleValueRefusal(QStringLiteral("a;b")).isEmpty());
    EXPECT_TRUE(ReplaceTextRefusal(QStringLiteral("a b")).isEmpty());
    EXPECT_FALSE(ReplaceTextRefusal(QStringLiteral("a:b")).isEmpty());
    EXPECT_FALSE(ReplaceTextRefusal(QStringLiteral("a;b")).isEmpty());
    EXPECT_TRUE(TemplateRefusal(QStringLiteral("{A}//{B}")).isEmpty());
    // A template refuses " // " with spaces around it and a line break, while "//" without spaces
    // is accepted.
    EXPECT_FALSE(TemplateRefusal(QStringLiteral("{A} // {B}")).isEmpty());
    EXPECT_FALSE(TemplateRefusal(QStringLiteral("{A}\n{B}")).isEmpty());
    EXPECT_TRUE(FieldNameRefusal(QStringLiteral("Name")).isEmpty());
    EXPECT_FALSE(FieldNameRefusal(QStringLiteral("a=b")).isEmpty());
    EXPECT_TRUE(LayoutNameRefusal(QStringLiteral("Dörrar 2")).isEmpty());
    // A layout name that could reach another folder, through a slash, a backslash or "..", is
    // refused.
    for (const char *name : {"../x", "a/b", "a\\b", ".."})
        EXPECT_FALSE(LayoutNameRefusal(QString::fromUtf8(name)).isEmpty()) << name;
}

TEST(EventExportEditing, CustomerDetailsComeFromTheClientFolderBesideTheLayouts)
{
    vantix::test::TempDir dir;
    QDir().mkpath(dir.filePath("client"));
    vantix::TClientInfo record;
    record.Number = QStringLiteral("1234");
    record.Company = QStringLiteral("Firma AB");
    ASSERT_TRUE(vantix::SaveClientInfo(dir.filePath("client/1234 Firma.clt"), record));
    // The layout's "sys" folder is never created. Only its parent, which holds the client folder,
    // has to exist.
    const QString layout = dir.filePath("sys/Dörr.eex");
    vantix::ClientInfo = {};
    vantix::ClientInfo.Number = QStringLiteral("0001");
    vantix::ClientInfo.Company = QStringLiteral("Egen AB");

    vantix::TClientInfo details;
    EXPECT_TRUE(LoadEditorClientInfo(layout, QStringLiteral("1234"), details));
    EXPECT_EQ(details.Company, QStringLiteral("Firma AB"));
    vantix::TClientInfo none;
    // An unknown number returns false and leaves the details empty.
    EXPECT_FALSE(LoadEditorClientInfo(layout, QStringLiteral("9999"), none));
    EXPECT_TRUE(none.Company.isEmpty());
    vantix::TClientInfo only;
    // With no number given, the details are read only when the client folder holds exactly one
    // file.
    EXPECT_TRUE(LoadEditorClientInfo(layout, QString(), only)); // the only file
    EXPECT_EQ(only.Number, QStringLiteral("1234"));
    record.Number = QStringLiteral("5678");
    ASSERT_TRUE(vantix::SaveClientInfo(dir.filePath("client/5678 Annan.clt"), record));
    vantix::TClientInfo ambiguous;
    EXPECT_FALSE(LoadEditorClientInfo(layout, QString(), ambiguous)); // not one file: none read
    // The program's own customer is never replaced by a layout's.
    EXPECT_EQ(vantix::ClientInfo.Number, QStringLiteral("0001"));
    EXPECT_EQ(vantix::ClientInfo.Company, QStringLiteral("Egen AB"));
    // The program's customer is reset so that later tests start blank.
    vantix::ClientInfo = {};
}

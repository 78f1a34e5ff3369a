/*
 * Exercises the text functions behind event export with fixed inputs and outputs. Covered are
 * encoding a record's values as text and reading them back, matching filter rules, applying
 * replace rules, choosing event codes, naming separators, expanding templates and building export
 * lines. None of them touches files or dialogs; each test walks a table of cases.
 */
#include "exchange/event_export/event_export_line.h"
#include "exchange/event_export/event_export_record.h"
#include "exchange/event_export/event_export_rules.h"

#include <gtest/gtest.h>

using namespace vantix::exchange;

namespace {

// Builds a record from UTF-8 pairs, keeping their order, so tests can use literal Swedish text.
EventRecord Record(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    EventRecord record;
    for (const auto &[name, value] : fields)
        record.push_back({QString::fromUtf8(name), QString::fromUtf8(value)});
    return record;
}

} // namespace

TEST(EventExportRecord, ValuesWithTabsAndBackslashesSurviveTheRecordText)
{
    const EventRecord record = Record({{"Name", "a\tb"}, {"Path", "C:\\temp\\x"}, {"Memo", "one\r\ntwo"}, {"Empty", ""}});
    const QString text = EventFieldValuesText(record);
    EXPECT_EQ(text.count(QLatin1Char('\t')), 4); // one TAB after each item, none inside
    // The tab, backslashes and CR LF all come back; below, "B=x=y" is split only at its first "=".
    EXPECT_EQ(ReadEventFieldValues(text), record);
    // A text without escapes reads as it stands; an item without "=" is a field without value.
    EXPECT_EQ(ReadEventFieldValues(QStringLiteral("A=1\tB=x=y\tC\t")), Record({{"A", "1"}, {"B", "x=y"}, {"C", ""}}));
}

TEST(EventExportRules, RecordsPassOnlyWhenEveryRuleHasAMatchingAlternative)
{
    struct Case
    {
        const char *rules;
        EventRecord record;
        bool passes;
    };
    // Rules are joined by ";" and each is field:operator:value, split at the first two colons,
    // with "," between alternatives. A trailing "*" or "%" matches any rest. "=" and "<>" ignore
    // case, while "<", ">", "<=" and ">=" compare texts by character code, so "9" > "10".
    const Case cases[] = {
        {"", Record({{"Status", "1"}}), true},
        {"Status:=:1;Group:=:A*", Record({{"Status", "1"}, {"Group", "abc"}}), true},
        {"Status:=:1;Group:=:A*", Record({{"Status", "2"}, {"Group", "Abc"}}), false},
        {"Status:=:1;Group:=:A*", Record({{"Status", "1"}, {"Group", "Bcd"}}), false},
        {"Group:=:AB*,ABCD", Record({{"Group", "ABCD"}}), true},
        {"Group:=:AB%", Record({{"Group", "abx"}}), true},
        {"Group:=:B,C", Record({{"Group", "A"}}), false},
        {"Status:>:10", Record({{"Status", "9"}}), true},  // texts, not numbers
        {"Status:<:10", Record({{"Status", "9"}}), false},
        {"Name:>=:b", Record({{"Name", "B"}}), false}, // character codes: "B" < "b"
        {"Name:<=:b", Record({{"Name", "B"}}), true},
        {"Name:<>:x", Record({{"Name", "X"}}), false},
        {"Name:<>:x", Record({{"Name", "Y"}}), true},
        {"Name:=:", Record({{"Name", ""}}), true},      // one empty alternative
        {"Missing:=:", Record({{"Name", "a"}}), true},  // an absent field is empty
        {"Name:~:a", Record({{"Name", "a"}}), false},   // unknown operator never matches
        {"Time:=:12:30", Record({{"Time", "12:30"}}), true}, // a value keeps its ":"
    };
    for (const Case &c : cases)
        EXPECT_EQ(EventRulesMatch(QString::fromUtf8(c.rules), c.record), c.passes) << c.rules;
}

TEST(EventExportRules, ReplacementsFollowTheirFlags)
{
    struct Case
    {
        const char *rule;
        const char *value;
        const char *expected;
    };
    // Without "pv" or "wv", a value containing the text is replaced whole ("cABc" becomes "X").
    // "pv" replaces each occurrence, and "wv" replaces only a value equal to the text. "cs" makes
    // the comparison case-sensitive; otherwise case is ignored.
    const Case cases[] = {
        {"F:ab:X:pv", "cABcab", "cXcX"},
        {"F:ab:X:cs,pv", "cABcab", "cABcX"},
        {"F:ab:X:", "cABc", "X"},
        {"F:ab:X:cs", "cABc", "cABc"},
        {"F:ab:X:wv", "cABc", "cABc"},
        {"F:ab:X:wv", "AB", "X"},
        {"F:ab:X:cs,wv", "AB", "AB"},
        {"F::X:", "abc", "abc"},     // an empty value to find changes nothing
        {"F::X:pv", "abc", "abc"},
        {"F::X:wv", "", "X"},        // except an empty whole value
    };
    for (const Case &c : cases) {
        // G holds the same value, so a change to any field but F would show.
        EventRecord record = Record({{"F", c.value}, {"G", c.value}});
        ApplyReplaceRules(QString::fromUtf8(c.rule), record);
        EXPECT_EQ(record[0].value, QString::fromUtf8(c.expected)) << c.rule << " on " << c.value;
        EXPECT_EQ(record[1].value, QString::fromUtf8(c.value)) << "only the named field changes";
    }
    // With all three flags set, the rule is written with "cs,wv,pv" in that order and reads back
    // equal.
    const ReplaceRule rule{QStringLiteral("F"), QStringLiteral("a"), QStringLiteral("b"), true, true, true};
    EXPECT_EQ(WriteReplaceRule(rule), QStringLiteral("F:a:b:cs,wv,pv"));
    EXPECT_EQ(ReadReplaceRule(WriteReplaceRule(rule)), rule);
}

TEST(EventExportRules, EventCodesComeFromTheEventsItemOrTheirDefaults)
{
    struct Case
    {
        const char *events;
        int event;
        const char *code;
    };
    // With no events item the defaults apply: 1 gives "1", 3 and 6 give "3", and 0 or 7 give
    // nothing. Keys ignore case ("print=9"). An empty value such as "Print=" gives no code. An
    // event not listed keeps its default, as 2 does, and 6 falls back to 3 when Print is absent.
    const Case cases[] = {
        {"", 1, "1"}, {"", 6, "3"}, {"", 3, "3"}, {"", 7, ""}, {"", 0, ""},
        {"NewP=A;Print=", 1, "A"}, {"NewP=A;Print=", 6, ""}, {"NewP=A;Print=", 2, "2"},
        {"NewP=1;NewC=2;Edit=3;DelC=4;DelP=5", 6, "3"}, {"print=9", 6, "9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EventExportCode(c.event, QString::fromUtf8(c.events)), QString::fromUtf8(c.code))
            << c.events << " event " << c.event;
    EXPECT_EQ(DefaultEventsValue(), QStringLiteral("NewP=1;NewC=2;Edit=3;DelC=4;DelP=5;Print=3"));
}

TEST(EventExportRules, SeparatorNamesGiveTheirCharacters)
{
    // Names ignore case; "{LF}" gives CR LF, an empty name a tab, and any other text is used as it
    // stands.
    EXPECT_EQ(ExportSeparatorText(QStringLiteral("{LF}")), QStringLiteral("\r\n"));
    EXPECT_EQ(ExportSeparatorText(QStringLiteral("{tab}")), QStringLiteral("\t"));
    EXPECT_EQ(ExportSeparatorText(QString()), QStringLiteral("\t"));
    EXPECT_EQ(ExportSeparatorText(QStringLiteral("{Semi}")), QStringLiteral(";"));
    EXPECT_EQ(ExportSeparatorText(QStringLiteral("{COMMA}")), QStringLiteral(","));
    EXPECT_EQ(ExportSeparatorText(QStringLiteral("||")), QStringLiteral("||"));
}

TEST(EventExportTemplate, TokensExpandWithBuiltInNamesMatchedByTheirBeginning)
{
    const EventRecord record = Record({{"Name", "Anna"}, {"UserGroup", "staff"}, {"Tidsgräns", "2030"},
                                       {"Time", "record time"}, {"Code", "{Name}"}, {"Nr", "12345"}});
    // Event code, user name and export time, in that order.
    const ExportTokenValues tokens{QStringLiteral("3"), QStringLiteral("kalle"),
                                   QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))};
    struct Case
    {
        const char *templateText;
        const char *expected;
    };
    // Token names ignore case; "{Nr:2,3}" takes 3 characters from the 2nd, so "12345" gives "234",
    // and the "[DB]" form does the same.
    const Case cases[] = {
        {"{Name}", "Anna"},
        {"{name}", "Anna"},
        {"x{Event}y", "x3y"},
        {"{Händelse}", "3"},
        {"{User}", "kalle"},
        {"{UserGroup}", "kalle"},   // a field beginning with a built-in name gives the built-in value
        {"{Inloggad användare}", "kalle"},
        {"{Missing}", ""},
        {"{Code}", "{Name}"},       // an inserted value is not expanded again
        {"{Nr:2,3}", "234"},
        {"{Nr[DB]2,3}", "234"},
        {"a{Name", "a"},            // an unclosed token drops the rest
        {"{Name}-{Nr}", "Anna-12345"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandExportTemplate(QString::fromUtf8(c.templateText), record, tokens),
                  QString::fromUtf8(c.expected))
            << c.templateText;
    // The time format is not fixed here, only that the year appears.
    const QString time = ExpandExportTemplate(QStringLiteral("{Time}"), record, tokens);
    EXPECT_TRUE(time.contains(QStringLiteral("2026"))) << time.toStdString();
    // "{Tidsgräns}" gives the built-in time, not the record's "2030".
    EXPECT_EQ(ExpandExportTemplate(QStringLiteral("{Tidsgräns}"), record, tokens), time);
}

TEST(EventExportTemplate, FileNameTokensLoseSeparatorsAndParentSteps)
{
    const EventRecord record = Record({{"Nr", "../../etc/x"}, {"Dir", "a\\..\\b"}, {"Dots", "a....b"}});
    const ExportTokenValues tokens;
    // With the last argument true, inserted values lose "/", "\" and "..": "../../etc/x" becomes
    // "etcx", while the template's own "\Bilder\" stays.
    EXPECT_EQ(ExpandExportTemplate(QStringLiteral("\\Bilder\\{Nr}.jpg"), record, tokens, true),
              QStringLiteral("\\Bilder\\etcx.jpg"));
    EXPECT_EQ(ExpandExportTemplate(QStringLiteral("{Dir}"), record, tokens, true), QStringLiteral("ab"));
    // Four dots are two ".." steps, so all of them go.
    EXPECT_EQ(ExpandExportTemplate(QStringLiteral("{Dots}"), record, tokens, true), QStringLiteral("ab"));
    // With false, values are inserted as they are.
    EXPECT_EQ(ExpandExportTemplate(QStringLiteral("{Nr}"), record, tokens, false), QStringLiteral("../../etc/x"));
}

TEST(EventExportLine, ItemsAreEnclosedSeparatedAndKeptOnOneLine)
{
    // B holds CR LF, LF and CR to show that each line break becomes a single space.
    const EventRecord record = Record({{"A", "1"}, {"B", "two\r\nlines\nand\rmore"}});
    // Only the event code is set; user and time stay empty.
    const ExportTokenValues tokens{QStringLiteral("2"), {}, {}};

    ExportLineSettings settings;
    settings.separator = QStringLiteral("{semi}");
    settings.textSeparator = QStringLiteral("\"");
    settings.withNames = true;
    settings.names = {QStringLiteral("A"), QStringLiteral("B")};
    settings.templates = {QStringLiteral("{A}"), QStringLiteral("{B}")};
    // Each item is "name=value" inside the text separator, and items are joined by the ";" that
    // "{semi}" names.
    EXPECT_EQ(BuildExportLine(settings, record, tokens).text,
              QStringLiteral("\"A=1\";\"B=two lines and more\""));
    // The names line uses the separator but no text separator.
    EXPECT_EQ(ExportNamesLine(settings), QStringLiteral("A;B"));

    // Without export fields: the code, then every record value.
    settings.names.clear();
    settings.templates.clear();
    settings.textSeparator.clear();
    // With no fields, "Event=" and the code come first, then each record field by name.
    EXPECT_EQ(BuildExportLine(settings, record, tokens).text, QStringLiteral("Event=2;A=1;B=two lines and more"));
    settings.withNames = false;
    EXPECT_EQ(BuildExportLine(settings, record, tokens).text, QStringLiteral("2;1;two lines and more"));

    // A repeated name keeps its first place and its last template; an empty first value still counts.
    settings.names = {QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("x")};
    // withNames is still false from above. X and x count as one name: it keeps X's first place but
    // takes x's empty template, giving an empty item before "1".
    settings.templates = {QStringLiteral("first"), QStringLiteral("{A}"), QString()};
    EXPECT_EQ(BuildExportLine(settings, record, tokens).text, QStringLiteral(";1"));
}

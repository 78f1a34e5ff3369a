// What the XML reader of a workbook part holds whole - a text, a tag, a
// comment, a CDATA section, a processing instruction, a declaration - is
// counted as the bytes come, so that none longer than the limit reaches it.
#include "exchange/import_sources/workbook_part_device.h"

#include <gtest/gtest.h>

using namespace vantix::exchange;

namespace {

TEST(WorkbookParts, ARunTheXmlReaderHoldsWholeIsRefusedPastTheLimit)
{
    const qint64 limit = 16;
    const struct
    {
        QByteArray xml;
        bool passes;
        const char *name;
    } cases[] = {
        {"<a>short</a><b x=\"1\"/><!--c--><![CDATA[d]]><?p q?><c/>", true, "short runs of every kind"},
        {"<a>" + QByteArray(16, 'x') + "</a>", false, "a text"},
        {"<a>" + QByteArray(12, ' ') + "</a>", true, "a text up to the limit"},
        {"<a>x>x>x>x>x>x>x>x>x</a>", false, "a text of \">\", which text may hold"},
        {"<a b=\">>>>>>>>>>>>>>>>\"/>", false, "an attribute of \">\""},
        {"<!--<><><><><><><><>-->", false, "a comment of \"<\" and \">\""},
        {"<![CDATA[<><><><><><><>]]>", false, "a CDATA section of \"<\" and \">\""},
        {"<?p <><><><><><><> ?>", false, "a processing instruction of \"<\" and \">\""},
        {"<!DOCTYPE d [<!ENTITY e 'x'>]>", false, "a declaration with its entities"},
        {"<!DOCTYPE d><a/><b/><c/>", true, "a short declaration"},
        {"<!---->" + QByteArray(9, ' ') + "<a/>", true, "a comment and the text after it up to the limit"},
    };
    for (const auto &c : cases) {
        MarkupRuns whole(limit);
        EXPECT_EQ(whole.scan(c.xml.constData(), c.xml.size()), c.passes) << c.name;
        // The same, a byte at a time.
        MarkupRuns bytes(limit);
        bool passed = true;
        for (qsizetype i = 0; i < c.xml.size() && passed; ++i)
            passed = bytes.scan(c.xml.constData() + i, 1);
        EXPECT_EQ(passed, c.passes) << c.name << ", a byte at a time";
    }
}

} // namespace

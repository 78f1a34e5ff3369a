#include "foundation/messages/message_sink.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"

#include <QPainter>
#include <QPrinterInfo>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

// A job whose document cannot start names the printer: also the program's
// PDF printer, whose printer object has no name of its own and which the
// spool (made for the system's queues) does not take.
TEST(PrinterSpool, ADocumentThatCannotStartNamesThePrinter)
{
    if (!QPrinterInfo::printerInfo(QStringLiteral("PDF")).isNull())
        GTEST_SKIP() << "a queue named PDF stands in for the program's PDF printer here";
    ScriptedMessages messages;
    ASSERT_TRUE(SelectPrinterByName(QStringLiteral("pdf")));
    {
        SpooledPrinter printer;
        ASSERT_TRUE(printer.open());
        QPainter painter;
        EXPECT_FALSE(printer.begin(painter));
    }
    SelectPrinterByName({});
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.lastText(), QStringLiteral("Skrivaren PDF kunde inte starta dokumentet."));
}

} // namespace
} // namespace vantix::printing

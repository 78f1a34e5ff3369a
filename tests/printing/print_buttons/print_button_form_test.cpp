/*
 * Checks the print button form model without a dialog: ReadPrintButtonForm turns one button of the
 * list set into printer, layout and mould choices plus text fields, and WritePrintButtonForm turns
 * the form back into list items. The context passed to each call supplies the installed printers,
 * the layout folder, the client number and the flags that decide which choices exist. Further
 * tests cover building the copy item, finding the first bad offset, copying the button into an
 * unused copy, and converting between a button's property text and the list set.
 */
#include "printing/print_buttons/print_button_form.h"

#include "foundation/text/property_string.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

// Separator of the properties packed inside one list item.
const QChar kFormFF{0xFF};
// Separator for a property set nested inside an item packed with kFormFF.
const QChar kFormFE{0xFE};

class PrintButtonFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three card layouts, one mould and one list layout, all with the same size line.
        for (const char *name : {"Staff.kvb", "Visitor.kvb", "1234-Guest.kvb", "Sheet.kvm", "List.kvl"})
            dir.write(name, "typcsz\twid86\thei54\t\r\n");
        // The installed printers come from the context, so no printer system is needed.
        context.installedPrinters = {"CardA", "CardB"};
        context.layoutFolder = dir.path();
        context.flags.showMultiPage = true;
        context.flags.showMagEncode = true;
        context.flags.showMifare = true;
        context.flags.showHttp = true;
    }
    // One button whose items are given as a property string of list names.
    PrintButtonListSet Button(const QString &printer, const QString &copy = {})
    {
        PrintButtonListSet lists;
        lists.PrintButtonNames = "Cards\t";
        lists.PrintButtonPrinters = printer + '\t';
        lists.PrintButtonFixedLayouts = "Staff\t";
        lists.PrintButtonLeftOffsets = "1,5\t";
        lists.PrintButtonTopOffsets = "-2\t";
        lists.PrintButtonOrientations = "2\t";
        lists.PrintButtonChangeStatus = "1\t";
        lists.PrintButtonMultiPage = "Sheet\t";
        // The copy item is passed in raw and gets only the trailing tab.
        lists.PrintButtonCopyPrinters = copy + '\t';
        lists.PrintButtonMifare = QString("Type=Omnikey%1Active=1%1\t").arg(kFormFF);
        lists.PrintButtonMagEncode = QString("Type=Fargo%1Active=1%1\t").arg(kFormFF);
        lists.PrintButtonPrePrintImages = "1\t";
        return lists;
    }
    test::TempDir dir;
    PrintButtonEditContext context;
};

TEST_F(PrintButtonFormTest, AMissingPrinterAndCopyPrinterStayNamedAndTheCopySurvives)
{
    const QString copy = QString("Printer=Old copier%1Left=2%1Orient=1%1Layout=Visitor%1").arg(kFormFF);
    PrintButtonListSet lists = Button("Gone", copy);
    const PrintButtonListSet before = lists;
    const PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    // A printer that is not installed is kept as a Missing choice rather than replaced.
    ASSERT_EQ(form.own.printerKind(), PrinterChoiceKind::Missing);
    EXPECT_EQ(form.own.printers[form.own.printer].text, "Gone (ej tillgänglig)");
    // Without the printer system there is no PDF entry: the two installed printers, the missing
    // one and the service.
    EXPECT_EQ(form.own.printers.size(), 4); // CardA, CardB, Gone, Skicka till Morvane
    ASSERT_EQ(form.copy.printerKind(), PrinterChoiceKind::Missing);
    EXPECT_EQ(form.copy.printers.first().kind, PrinterChoiceKind::NotUsed);
    EXPECT_EQ(form.copy.left, "2");
    EXPECT_EQ(form.copy.orientation, 1);
    EXPECT_EQ(form.copy.layoutValue(), "Visitor");

    // Writing the unchanged form must reproduce the lists exactly.
    WritePrintButtonForm(form, context, 0, lists);
    EXPECT_EQ(lists, before);
}

TEST_F(PrintButtonFormTest, AMissingLayoutOrMouldStaysChosen)
{
    PrintButtonListSet lists = Button("CardB");
    lists.PrintButtonFixedLayouts = "Retired\t";
    lists.PrintButtonMultiPage = "OldSheet\t";
    const PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    EXPECT_EQ(form.own.printers[form.own.printer].value, "CardB");
    EXPECT_EQ(form.own.layouts.first().text, "(Används ej)");
    // A layout that is not in the folder is still chosen, marked missing.
    EXPECT_TRUE(form.own.layouts[form.own.layout].missing);
    EXPECT_EQ(form.own.layouts[form.own.layout].text, "Retired (ej tillgänglig)");
    EXPECT_EQ(form.own.mouldValue(), "OldSheet");
    EXPECT_TRUE(form.copy.layouts.size() == form.own.layouts.size() - 1); // the copy lists only real layouts
    const PrintButtonListSet before = lists;
    WritePrintButtonForm(form, context, 0, lists);
    EXPECT_EQ(lists, before);

    // Choosing "(Används ej)" stores nothing.
    PrintButtonForm changed = form;
    changed.own.layout = 0;
    WritePrintButtonForm(changed, context, 0, lists);
    // Index 0 is the empty choice.
    EXPECT_EQ(GetItem(0, lists.PrintButtonFixedLayouts), "");
}

TEST_F(PrintButtonFormTest, StoredValuesAreReadIntoTheirChoices)
{
    // Lower-case stored names are matched to the canonical names of the printer and the layout.
    PrintButtonListSet lists = Button("cardb");
    lists.PrintButtonFixedLayouts = "staff\t";
    // An orientation out of range reads as 0.
    lists.PrintButtonOrientations = "7\t";
    // An empty offset reads as "0".
    lists.PrintButtonLeftOffsets = "\t";
    const PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    EXPECT_EQ(form.own.printers[form.own.printer].value, "CardB");
    EXPECT_EQ(form.own.layoutValue(), "Staff");
    EXPECT_EQ(form.own.left, "0");
    EXPECT_EQ(form.own.top, "-2");
    EXPECT_EQ(form.own.orientation, 0);
    EXPECT_TRUE(form.status);
    // The kFormFF separators of the stored item come back as tabs.
    EXPECT_EQ(form.own.magEncode, "Type=Fargo\tActive=1\t");
    EXPECT_EQ(form.own.mifare, "Type=Omnikey\tActive=1\t");
    EXPECT_EQ(form.copy.printer, 0); // no copy: "(Används ej)"
    QStringList layouts;
    for (const LayoutChoice &choice : form.own.layouts)
        layouts << choice.value;
    // Only .kvb files are offered, by name without extension, after the empty choice.
    EXPECT_EQ(layouts, QStringList({"", "1234-Guest", "Staff", "Visitor"}));

    // A new button without a stored printer gets the first printer.
    PrintButtonListSet empty;
    // A list set with no items reads as a new button.
    const PrintButtonForm fresh = ReadPrintButtonForm(empty, 0, context);
    EXPECT_EQ(fresh.own.printerValue(), "CardA");
    // The name of a new button is numbered from its index plus one.
    EXPECT_EQ(fresh.name, "Skrivare 1");
    EXPECT_FALSE(fresh.status);
}

TEST_F(PrintButtonFormTest, NamesOfNewAndFixedButtons)
{
    PrintButtonListSet lists;
    lists.PrintButtonNames = "A\tB\t";
    // Index 2 is past the two stored names, so it gets a new button's name.
    EXPECT_EQ(ReadPrintButtonForm(lists, 2, context).name, "Skrivare 3");
    context.flags.nameEditable = false;
    const PrintButtonForm fixed = ReadPrintButtonForm(lists, 2, context);
    // When the name may not be edited a new button gets no name, and its name row is hidden.
    EXPECT_EQ(fixed.name, "");
    EXPECT_FALSE(fixed.nameRowShown);
    // An existing button still shows its name row.
    EXPECT_TRUE(ReadPrintButtonForm(lists, 1, context).nameRowShown);
}

TEST_F(PrintButtonFormTest, SendingToTheServiceClearsThePrintSettings)
{
    PrintButtonListSet lists = Button("CardA");
    PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    // The last printer choice is the send to the service.
    form.own.printer = int(form.own.printers.size()) - 1;
    ASSERT_EQ(form.own.printerKind(), PrinterChoiceKind::Http);
    form.own.left = "not checked";
    // Offsets are not checked for the service, so the bad left offset passes.
    EXPECT_EQ(FindBadOffset(form, context), -1);
    WritePrintButtonForm(form, context, 0, lists);
    // Sending to the service clears the layout, offsets, orientation and mould; the pre-print
    // images item is kept.
    EXPECT_EQ(GetItem(0, lists.PrintButtonPrinters), "HTTP@");
    for (const QString *list : {&lists.PrintButtonFixedLayouts, &lists.PrintButtonLeftOffsets,
                                &lists.PrintButtonTopOffsets, &lists.PrintButtonOrientations,
                                &lists.PrintButtonMultiPage})
        EXPECT_EQ(GetItem(0, *list), "");
    EXPECT_EQ(GetItem(0, lists.PrintButtonPrePrintImages), "1");

    // The proxy: an address without a port, then stored with a port.
    lists = Button("HTTP@proxy.lan");
    form = ReadPrintButtonForm(lists, 0, context);
    EXPECT_EQ(form.own.printerKind(), PrinterChoiceKind::Http);
    EXPECT_TRUE(form.own.proxy.use);
    EXPECT_EQ(form.own.proxy.address, "proxy.lan");
    EXPECT_EQ(form.own.proxy.port, "");
    form.own.proxy.port = "3128";
    WritePrintButtonForm(form, context, 0, lists);
    EXPECT_EQ(GetItem(0, lists.PrintButtonPrinters), "HTTP@proxy.lan:3128");
    form.own.proxy.use = false;
    WritePrintButtonForm(form, context, 0, lists);
    // With the proxy turned off only the bare prefix is stored.
    EXPECT_EQ(GetItem(0, lists.PrintButtonPrinters), "HTTP@");

    // Without the send offered, a stored "HTTP@" printer is kept as it is.
    context.flags.showHttp = false;
    lists = Button("HTTP@proxy.lan");
    form = ReadPrintButtonForm(lists, 0, context);
    EXPECT_EQ(form.own.printerKind(), PrinterChoiceKind::Missing);
    WritePrintButtonForm(form, context, 0, lists);
    EXPECT_EQ(GetItem(0, lists.PrintButtonPrinters), "HTTP@proxy.lan");
}

TEST_F(PrintButtonFormTest, TheCopyStoresOnlyWhatDiffersFromItsDefaults)
{
    context.flags.showMagEncode = false;
    context.flags.showMifare = false;
    PrintButtonListSet lists = Button("CardA");
    PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    // Index 0 is the not-used choice, 1 is CardA and 2 is CardB.
    form.copy.printer = 2; // CardB
    form.copy.mould = form.own.mould;
    // Values equal to the copy's defaults are left out, so only the printer is stored; the copy
    // text is tab-separated.
    EXPECT_EQ(BuildCopyPrinterText(form, context), "Printer=CardB\t");
    form.copy.layout = SelectLayoutChoice(form.copy.layouts, "Visitor");
    EXPECT_EQ(BuildCopyPrinterText(form, context), "Printer=CardB\tLayout=Visitor\t");
    form.copy.left = "1.5";
    form.copy.orientation = 2;
    // Mould index 0 is the empty choice.
    form.copy.mould = 0;
    EXPECT_EQ(BuildCopyPrinterText(form, context),
              "Printer=CardB\tLeft=1.5\tOrient=2\tLayout=Visitor\t"); // no mould is no "MultiPage"
    form.copy.mould = SelectLayoutChoice(form.copy.moulds, "Other");
    EXPECT_EQ(GetPropValue("MultiPage", BuildCopyPrinterText(form, context)), "Other");

    // An HTTP copy stores its printer alone.
    form.copy.printer = int(form.copy.printers.size()) - 1;
    form.copy.proxy = {true, "proxy", "81"};
    EXPECT_EQ(BuildCopyPrinterText(form, context), "Printer=HTTP@proxy:81\t");
    form.copy.printer = 0;
    // With the not-used choice the copy text is empty, and writing stores an empty item.
    EXPECT_EQ(BuildCopyPrinterText(form, context), "");
    WritePrintButtonForm(form, context, 0, lists);
    EXPECT_EQ(GetItem(0, lists.PrintButtonCopyPrinters), "");
}

TEST_F(PrintButtonFormTest, TheCopysStripeSettingsNestOneLevelDeeperAndReadBack)
{
    PrintButtonListSet lists = Button("CardA");
    PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    form.copy.printer = 1; // CardA
    form.copy.magEncode = "Type=Custom\tStart2=~2;\tActive=1\t";
    form.copy.mifare = "Type=Omnikey\t";
    WritePrintButtonForm(form, context, 0, lists);
    const QString item = GetItem(0, lists.PrintButtonCopyPrinters);
    // The stored item is packed with kFormFF, so it contains no tab.
    EXPECT_FALSE(item.contains('\t'));
    EXPECT_EQ(GetPropValue("MagEncoder", UnpackSettings(item, kFormFF)),
              QString("Type=Custom%1Start2=~2;%1Active=1%1").arg(kFormFE));
    // Reading the written lists back restores the nested settings exactly.
    const PrintButtonForm again = ReadPrintButtonForm(lists, 0, context);
    EXPECT_EQ(again.copy.magEncode, form.copy.magEncode);
    EXPECT_EQ(again.copy.mifare, form.copy.mifare);
    EXPECT_EQ(again.copy.printerValue(), "CardA");
}

TEST_F(PrintButtonFormTest, OffsetsMustBeNumbers)
{
    // Accepted: an optional sign, a comma or a dot, a leading or trailing decimal point, and
    // surrounding spaces.
    for (const char *text : {"0", "0.99", "0,99", "-999", "998", "9982", "+1.5", " 2 ", ",5", "3."})
        EXPECT_TRUE(IsOffsetText(text)) << text;
    // Rejected: empty text, exponents, hex, units, several separators, a doubled or lone sign, and
    // inner spaces.
    for (const char *text : {"", "abc", "1e3", "1,2,3", "--1", "1 2", "0x10", "5mm", "-"})
        EXPECT_FALSE(IsOffsetText(text)) << text;

    PrintButtonListSet lists = Button("CardA");
    PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    EXPECT_EQ(FindBadOffset(form, context), -1);
    form.own.top = "two";
    // The result is an index of the offending field: 1 for the button's top, 2 for the copy's left
    // and 3 for the copy's top; -1 means none.
    EXPECT_EQ(FindBadOffset(form, context), 1);
    form.own.top = "2";
    form.copy.left = "x"; // not checked while no copy is chosen
    EXPECT_EQ(FindBadOffset(form, context), -1);
    form.copy.printer = 1;
    EXPECT_EQ(FindBadOffset(form, context), 2);
    form.copy.left = "0";
    form.copy.top = "";
    // An empty copy offset is bad too.
    EXPECT_EQ(FindBadOffset(form, context), 3);
}

TEST_F(PrintButtonFormTest, TheCopyFollowsTheButtonWhenItIsFirstShown)
{
    PrintButtonListSet lists = Button("CardA");
    lists.PrintButtonFixedLayouts = "Retired\t";
    PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    // Copies the offsets, orientation, layout and mould into the copy, including a missing layout.
    FollowButtonIntoCopy(form);
    EXPECT_EQ(form.copy.left, "1,5");
    EXPECT_EQ(form.copy.top, "-2");
    EXPECT_EQ(form.copy.orientation, 2);
    EXPECT_EQ(form.copy.layoutValue(), "Retired");
    EXPECT_EQ(form.copy.mouldValue(), "Sheet");
}

TEST_F(PrintButtonFormTest, ClientLayoutsAreOfferedAndStoredWithoutTheCustomerPrefix)
{
    // Only layouts prefixed with the client number are offered, and they are shown and stored
    // without the prefix.
    context.flags.clientLayoutsOnly = true;
    context.clientNumber = "1234";
    PrintButtonListSet lists = Button("CardA");
    lists.PrintButtonFixedLayouts = "Guest\t";
    const PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    ASSERT_EQ(form.own.layouts.size(), 2);
    EXPECT_EQ(form.own.layouts[1].text, "Guest");
    EXPECT_EQ(form.own.layout, 1);
    WritePrintButtonForm(form, context, 0, lists);
    EXPECT_EQ(GetItem(0, lists.PrintButtonFixedLayouts), "Guest");

    context.flags.clientLayoutsOnly = false;
    // Layout type 1 lists the .kvl files instead of the card layouts.
    context.layoutType = 1;
    const QList<LayoutChoice> listLayouts = ListLayoutChoices(context);
    ASSERT_EQ(listLayouts.size(), 2);
    EXPECT_EQ(listLayouts[1].value, "List");
}

TEST_F(PrintButtonFormTest, NoneAndFileChoicesStoreEmptyAndPrintFile)
{
    // These context settings add the empty and file choices to the printer list.
    context.allowNone = true;
    context.allowFile = true;
    PrintButtonListSet lists = Button("PrintFile");
    PrintButtonForm form = ReadPrintButtonForm(lists, 0, context);
    EXPECT_EQ(form.own.printerKind(), PrinterChoiceKind::PrintFile);
    EXPECT_EQ(form.own.printers[form.own.printer].text, "(Skapa fil)");
    EXPECT_EQ(form.own.printers.first().text, "(Används ej)");
    form.own.printer = 0;
    WritePrintButtonForm(form, context, 0, lists);
    // The empty choice stores an empty printer, which reads back as choice 0.
    EXPECT_EQ(GetItem(0, lists.PrintButtonPrinters), "");
    EXPECT_EQ(ReadPrintButtonForm(lists, 0, context).own.printer, 0);
}

TEST(PrintButtonText, KeysInOrderWithoutEmptyOrUnknownOnes)
{
    const QString text = QString("Printer=CardA\tName=Invoices\tExtra=drop me\tCopyPrinter=Printer=CardB%1\t"
                                 "OffsetLeft=0\tStatus=0\tMagEncode=Type=Zebra%1\t")
                             .arg(kFormFF);
    // Parsing the property text fills one list per key; a single item gets no trailing tab.
    const PrintButtonListSet lists = PrintButtonListsOf(text);
    EXPECT_EQ(lists.PrintButtonNames, "Invoices");
    EXPECT_EQ(lists.PrintButtonCopyPrinters, QString("Printer=CardB%1").arg(kFormFF));
    // The text is rebuilt in a fixed key order, and the unknown Extra key is gone.
    EXPECT_EQ(PrintButtonTextOf(lists, 0),
              QString("Name=Invoices\tPrinter=CardA\tOffsetLeft=0\tStatus=0\tCopyPrinter=Printer=CardB%1\t"
                      "MagEncode=Type=Zebra%1\t")
                  .arg(kFormFF));
    EXPECT_EQ(PrintButtonTextOf(PrintButtonListSet(), 0), "");

    // Status=true does not set showStatus, while the keys given 1 set their flags.
    const PrintButtonEditFlags flags = PrintButtonFlagsOf("Copy=1\tStatus=true\tHttp=1\tLayType=1\t");
    EXPECT_TRUE(flags.showCopy);
    EXPECT_TRUE(flags.showHttp);
    EXPECT_FALSE(flags.showStatus);
    EXPECT_FALSE(flags.nameEditable);
}

} // namespace
} // namespace vantix::printing

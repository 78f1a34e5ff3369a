#pragma once

#include "printing/print_buttons/print_buttons.h"

#include <QString>

namespace vantix {
struct TClientInfo;
}

// What one print of a card is made of: the print button's definition (or
// its copy printer's), the card layout it finds for this installation and
// the texts of the layout check.
namespace vantix::printing {

// PrintCardRecord's print modes and copy modes.
enum CardPrintMode : int {
    PrintModePreview = 1,
    PrintModePrint = 2,
    PrintModePreviewBack = 11,
};
enum CardCopyMode : int {
    CopyModeCardThenCopy = 0,
    CopyModeCardOnly = 1,
    CopyModeCopyOnly = 2,
};

struct PrintDefinition
{
    int orientation = 0; // 0 the printer's, 1 portrait, 2 landscape
    double offsetX = 0;
    double offsetY = 0;
    QString printer;
    QString chipSettings;   // TABs restored
    QString stripeSettings; // TABs restored
    bool changeStatus = false;
    bool imagesFirst = false;
    QString layout; // fixed layout; "" takes the record's
};

// The copy printer's settings of a button: a property string ("" none).
QString CopyPrinterTextOf(const PrintButtonListSet &lists, int buttonIndex);
// The button's own definition, or (copy) its copy printer's.
PrintDefinition ReadPrintDefinition(const PrintButtonListSet &lists, int buttonIndex, bool copy);

// A layout name is joined onto the layout folder only when it stays there:
// no separator, no "..", no drive or leading dot.
bool IsPlainLayoutName(const QString &name);
// The name without a ".kvb" extension.
QString BareLayoutName(const QString &name);
// The first existing of "<Number>-name.kvb", "name.kvb" and, on a master
// installation with a reseller, "<ResellerNo>-name.kvb" in directory
// (names compared ignoring case); "" when none exists or the name is not
// plain.
QString FindCardLayoutFile(const QString &name, const QString &directory, const TClientInfo &client);

// The box text of a layout check code (2 to 8, %s the layout name); ""
// for the codes that print without asking.
QString LayoutCheckText(int code, const QString &layoutName);
// Codes 3 to 8 ask whether to print anyway; 2 refuses.
bool LayoutCheckAsks(int code);

} // namespace vantix::printing

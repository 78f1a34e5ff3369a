#pragma once

#include "printing/card_printing/card_offsets.h"
#include "printing/print_buttons/print_buttons.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

// What the print button editor shows for one button, read from the print
// button lists and written back to them, without a display. A stored
// printer, layout or mould that is not found stays in its list as a choice
// marked not available, and is written back unchanged unless another
// choice is made.
namespace vantix::printing {

enum class PrinterChoiceKind { NotUsed, Installed, Missing, PrintFile, Http };

struct PrinterChoice
{
    PrinterChoiceKind kind = PrinterChoiceKind::Installed;
    QString value; // what is stored for the choice
    QString text;  // what the list shows
};

// value "" is "(Används ej)": no fixed layout, no mould.
struct LayoutChoice
{
    QString value;
    QString text;
    bool missing = false;
};

// The button's own print or its copy.
struct PrintTarget
{
    QList<PrinterChoice> printers;
    int printer = -1;
    HttpProxy proxy;
    QList<LayoutChoice> layouts;
    int layout = 0;
    QList<LayoutChoice> moulds;
    int mould = 0;
    QString left = QStringLiteral("0");
    QString top = QStringLiteral("0");
    int orientation = 0;
    QString magEncode; // settings texts with their TABs
    QString mifare;

    PrinterChoiceKind printerKind() const;
    QString printerValue() const;
    QString layoutValue() const { return layouts.value(layout).value; }
    QString mouldValue() const { return moulds.value(mould).value; }
};

// Where the editor reads its lists from, and the switches of the call.
struct PrintButtonEditContext
{
    PrintButtonEditFlags flags;
    QStringList installedPrinters;
    QString layoutFolder;
    QString clientNumber;
    int layoutType = 0; // 0 card fronts, 1 list layouts, 2 label sheets, -1 every file
    bool allowNone = false;
    bool allowFile = false;
    bool ownLayoutLocked = false;
};

struct PrintButtonForm
{
    QString name;
    bool nameRowShown = true;
    bool status = true;
    PrintTarget own;
    PrintTarget copy;
};

QString NotUsedText();    // "(Används ej)"
QString CreateFileText(); // "(Skapa fil)"
// "<name> (ej tillgänglig)": a stored choice that is not found.
QString NotAvailableText(const QString &name);

// The file mask of a layout type: "*.kvb", "*.kvl", "*.kve" or "*.*" (-1).
QString LayoutTypeMask(int layoutType);
// The fixed-layout choices: "(Används ej)" and the base names of the
// folder's layouts; with clientNumber only the customer's own ".kvb" files,
// offered without their "<number>-" prefix.
QList<LayoutChoice> ListLayoutChoices(const PrintButtonEditContext &context);
QList<LayoutChoice> ListMouldChoices(const QString &layoutFolder);
// The index of value in choices (ignoring case); a value not listed is
// added as a missing choice. "" selects "(Används ej)".
int SelectLayoutChoice(QList<LayoutChoice> &choices, const QString &value);

PrintButtonForm ReadPrintButtonForm(const PrintButtonListSet &lists, int index, const PrintButtonEditContext &context);
// The copy takes the button's offsets, orientation, fixed layout and mould
// (when the tab "Kopia" opens while no copy is chosen).
void FollowButtonIntoCopy(PrintButtonForm &form);

// Offsets are numbers of millimetres with an optional sign and either
// decimal separator.
bool IsOffsetText(const QString &text);
// The first offset OK would store that is not a number: 0 left, 1 top,
// 2 copy's left, 3 copy's top; -1 when all are numbers.
int FindBadOffset(const PrintButtonForm &form, const PrintButtonEditContext &context);
// An offset OK would store that puts nothing of the card of the fixed card
// layout chosen for it (without one the layout is the record's, unknown
// here) on the page of the printer chosen for it, measured as the print
// job measures it: its field numbered as by FindBadOffset, the card on the
// page measured and the layout's name; field -1 when none.
struct OffsetOffPageFinding
{
    int field = -1;
    CardOnPage placed;
    QString layout;
};
OffsetOffPageFinding FindOffsetOffPage(const PrintButtonForm &form, const PrintButtonEditContext &context);
// Writes item index of every list the editor owns.
void WritePrintButtonForm(const PrintButtonForm &form, const PrintButtonEditContext &context, int index,
                          PrintButtonListSet &lists);
// The copy's settings text (TABs as TABs, nested settings with 0xFE); ""
// when no copy is chosen.
QString BuildCopyPrinterText(const PrintButtonForm &form, const PrintButtonEditContext &context);

// One button as a property string of "Name", "Printer", ..., "PrePrintImages"
// (empty values left out), and back into lists holding it as button 0.
QString PrintButtonTextOf(const PrintButtonListSet &lists, int index);
PrintButtonListSet PrintButtonListsOf(const QString &buttonText);
// The flags of an options property string ("Client", "Status", "Multi",
// "Copy", "Http", "Name", "Mifare", "MagEncode", each true when "1").
PrintButtonEditFlags PrintButtonFlagsOf(const QString &options);

} // namespace vantix::printing

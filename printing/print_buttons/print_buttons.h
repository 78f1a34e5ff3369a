#pragma once

#include <QIcon>
#include <QString>

#include <functional>

// The print buttons: named print definitions kept as parallel TAB lists,
// item i of every list belonging to button i. A list shorter than the names
// is no error: its missing items read as empty.
namespace vantix::printing {

struct PrintButtonListSet
{
    QString PrintButtonNames;
    QString PrintButtonPrinters;
    QString PrintButtonFixedLayouts;
    QString PrintButtonLeftOffsets;
    QString PrintButtonTopOffsets;
    QString PrintButtonOrientations;
    QString PrintButtonChangeStatus;
    QString PrintButtonMultiPage; // kept in memory only
    QString PrintButtonCopyPrinters;
    QString PrintButtonMifare;
    QString PrintButtonMagEncode;
    QString PrintButtonPrePrintImages;

    bool operator==(const PrintButtonListSet &) const = default;
};

// The program's print buttons; the main window loads and saves them.
PrintButtonListSet &PrintButtonLists();
// The main window shows its print buttons as one list.
extern bool ShowPrintButtonsAsList;
// Whether the print button dialog offers the check box for ShowPrintButtonsAsList.
extern bool PrintButtonsListChoiceOffered;

int CountPrintButtons(const PrintButtonListSet &lists);
// Removes item index from every list, so later buttons keep their own settings.
void DeletePrintButton(PrintButtonListSet &lists, int index);

// Settings texts nested in a list item keep their TABs as 0xFF; settings
// nested once more (inside a copy's text) as 0xFE.
inline constexpr QChar kItemTabMarker{0xFF};
inline constexpr QChar kNestedTabMarker{0xFE};
QString PackSettings(const QString &settings, QChar marker);  // TAB -> marker
QString UnpackSettings(const QString &stored, QChar marker); // marker -> TAB

// "HTTP@", "HTTP@address" or "HTTP@address:port": the card goes to the
// Morvane service over HTTP, through the proxy when one is named.
bool IsHttpPrinter(const QString &printer);
struct HttpProxy
{
    bool use = false;
    QString address;
    QString port;
};
HttpProxy ParseHttpPrinter(const QString &printer);
QString HttpPrinterText(const HttpProxy &proxy);

// The caption shown for a button name: "&&" as "&", a single "&" dropped.
QString PrintButtonCaption(const QString &name);
// "0" (and anything else) the printer's setting, "1" portrait, "2" landscape.
QString OrientationCaption(const QString &orientation);
QString SendToServiceText();
QString YesNoText(bool yes);

// The image of button index: 1 print mould (only when moulds are shown),
// 4 send to service, 3 network printer, 0 printer.
int PrintButtonImageIndex(int index, bool showMultiPage = false);
// The picture of an image index. Until the main window installs its image
// list, standard icons stand in.
QIcon PrintButtonImage(int imageIndex);
void SetPrintButtonImageProvider(std::function<QIcon(int)> provider);

// What the print button dialogs offer; handed unchanged from the list
// dialog to every call of the editor.
struct PrintButtonEditFlags
{
    bool clientLayoutsOnly = false;
    bool showStatus = true;
    bool showMultiPage = false;
    bool showCopy = true;
    bool showHttp = false;
    bool nameEditable = true;
    bool showMifare = false;
    bool showMagEncode = false;
};

} // namespace vantix::printing

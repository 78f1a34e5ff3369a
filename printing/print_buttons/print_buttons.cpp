/*
 * Keeps the program's print buttons as twelve parallel TAB lists in one shared set, and turns
 * single items into what the dialogs show: captions, orientation and yes/no texts, HTTP service
 * targets and images. DeletePrintButton reaches the lists through ListAt, so a list added to the
 * set must also be added there, or its items would fall out of step after a delete. Images come
 * from an installable provider, with Qt standard icons until one is set.
 */
#include "printing/print_buttons/print_buttons.h"

#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"
#include "printing/printers/printer_selection.h"

#include <QApplication>
#include <QStyle>

namespace vantix::printing {

namespace {

// Empty until SetPrintButtonImageProvider installs one; PrintButtonImage tests it before each
// call.
std::function<QIcon(int)> &ImageProvider()
{
    static std::function<QIcon(int)> provider;
    return provider;
}

// Maps 0 to 11 onto the set's lists and gives nullptr past the last, which ends the loops that
// walk them.
QString *ListAt(PrintButtonListSet &lists, int n)
{
    QString *all[] = {&lists.PrintButtonNames,        &lists.PrintButtonPrinters,     &lists.PrintButtonFixedLayouts,
                      &lists.PrintButtonLeftOffsets,  &lists.PrintButtonTopOffsets,   &lists.PrintButtonOrientations,
                      &lists.PrintButtonChangeStatus, &lists.PrintButtonMultiPage,    &lists.PrintButtonCopyPrinters,
                      &lists.PrintButtonMifare,       &lists.PrintButtonMagEncode,    &lists.PrintButtonPrePrintImages};
    return n < int(std::size(all)) ? all[n] : nullptr;
}

} // namespace

bool ShowPrintButtonsAsList = false;
bool PrintButtonsListChoiceOffered = true;

PrintButtonListSet &PrintButtonLists()
{
    static PrintButtonListSet lists;
    return lists;
}

int CountPrintButtons(const PrintButtonListSet &lists)
{
    return CountItems(lists.PrintButtonNames);
}

void DeletePrintButton(PrintButtonListSet &lists, int index)
{
    // DeleteItemAt drops empty items at the start of a list, which would move
    // a later button's setting onto an earlier one; every item keeps its place here.
    for (int n = 0; QString *list = ListAt(lists, n); ++n) {
        QStringList items = SplitItems(*list);
        // A list with no item at index, such as a two-item list when index is 2, is left as it is.
        if (index >= 0 && index < items.size()) {
            items.removeAt(index);
            *list = StringsToTabList(items);
        }
    }
}

QString PackSettings(const QString &settings, QChar marker)
{
    return ReplaceChar(kTab, marker, settings);
}

QString UnpackSettings(const QString &stored, QChar marker)
{
    return ReplaceChar(marker, kTab, stored);
}

bool IsHttpPrinter(const QString &printer)
{
    return printer.startsWith(QLatin1String("HTTP@"));
}

HttpProxy ParseHttpPrinter(const QString &printer)
{
    HttpProxy proxy;
    // The text after the first "@": "HTTP@proxy:8080" gives "proxy:8080"; "HTTP@" gives an empty
    // text and a proxy left unused.
    const QString text = printer.mid(printer.indexOf('@') + 1);
    if (text.isEmpty())
        return proxy;
    proxy.use = true;
    // Only the first colon splits, so "proxy:8080" gives address "proxy" and port "8080"; with no
    // colon the port stays empty.
    const qsizetype colon = text.indexOf(':');
    proxy.address = colon < 0 ? text : text.left(colon);
    proxy.port = colon < 0 ? QString() : text.mid(colon + 1);
    return proxy;
}

QString HttpPrinterText(const HttpProxy &proxy)
{
    QString text = QStringLiteral("HTTP@");
    // An unused proxy writes plain "HTTP@", which ParseHttpPrinter reads back as unused.
    if (proxy.use) {
        text += proxy.address;
        if (!proxy.port.isEmpty())
            text += ':' + proxy.port;
    }
    return text;
}

QString PrintButtonCaption(const QString &name)
{
    return StripAccelerators(name);
}

QString OrientationCaption(const QString &orientation)
{
    const QStringList items = TranslateText(QStringLiteral("dlgEditPrinterButton.rgOrient.Items"),
                                            QStringLiteral("Skrivare;Stående;Liggande"))
                                  .split(';');
    // Any value but "1" or "2", the empty one included, picks the first item; a translation with
    // fewer items gives an empty caption.
    const int n = orientation == QLatin1String("1") ? 1 : orientation == QLatin1String("2") ? 2 : 0;
    return items.value(n);
}

QString SendToServiceText()
{
    return TranslateText(QStringLiteral("Send to Morvane"), QStringLiteral("Skicka till Morvane"));
}

QString YesNoText(bool yes)
{
    return yes ? TranslateText(QStringLiteral("Yes"), QStringLiteral("Ja"))
               : TranslateText(QStringLiteral("No"), QStringLiteral("Nej"));
}

int PrintButtonImageIndex(int index, bool showMultiPage)
{
    const PrintButtonListSet &lists = PrintButtonLists();
    // The mould check comes first, so a multi-page button on an HTTP printer still shows image 1;
    // index 2 is never returned here.
    if (showMultiPage && !GetItem(index, lists.PrintButtonMultiPage).isEmpty())
        return 1;
    const QString printer = GetItem(index, lists.PrintButtonPrinters);
    if (IsHttpPrinter(printer))
        return 4;
    if (IsNetworkPrinter(printer))
        return 3;
    return 0;
}

QIcon PrintButtonImage(int imageIndex)
{
    // An installed provider answers for every index; the fallback maps 1, 3 and 4 and gives the
    // computer icon for any other.
    if (ImageProvider())
        return ImageProvider()(imageIndex);
    QStyle::StandardPixmap pixmap = QStyle::SP_ComputerIcon;
    switch (imageIndex) {
    case 1:
        pixmap = QStyle::SP_FileDialogContentsView;
        break;
    case 3:
        pixmap = QStyle::SP_DriveNetIcon;
        break;
    case 4:
        pixmap = QStyle::SP_CommandLink;
        break;
    default:
        break;
    }
    return QApplication::style()->standardIcon(pixmap);
}

void SetPrintButtonImageProvider(std::function<QIcon(int)> provider)
{
    ImageProvider() = std::move(provider);
}

} // namespace vantix::printing

/*
 * Reads one button's item from each print button list into a PrintButtonForm of choice lists and
 * selected indices, checks it, and writes it back, and also turns a button into one property
 * string and back. ReadPrintButtonForm builds the printer, layout and mould lists first and then
 * selects the stored values in them; a value that is not found is added as a missing entry, so
 * writing gives the stored text back. The copy is held as one property string inside the
 * PrintButtonCopyPrinters item, with its nested settings packed with a different TAB marker from
 * the item's own. FindBadOffset and FindOffsetOffPage check the same offsets that
 * WritePrintButtonForm would store, skipping any target sent to HTTP.
 */
#include "printing/print_buttons/print_button_form.h"

#include "foundation/numbers/conversion.h"
#include "foundation/numbers/number_text.h"
#include "foundation/system/client_info.h"
#include "foundation/files/file_listing.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"
#include "printing/card_printing/card_offsets.h"
#include "printing/card_printing/card_print_definition.h"

#include <QRegularExpression>

#include <array>

namespace vantix::printing {

namespace {

// The order is fixed: the optional "not used" entry, then installed printers, then file, then
// HTTP. SelectPrinter relies on this order when it inserts a missing printer.
QList<PrinterChoice> PrinterChoices(const PrintButtonEditContext &context, bool notUsedFirst)
{
    QList<PrinterChoice> choices;
    if (notUsedFirst)
        choices.append(PrinterChoice{PrinterChoiceKind::NotUsed, QString(), NotUsedText()});
    for (const QString &name : context.installedPrinters)
        choices.append(PrinterChoice{PrinterChoiceKind::Installed, name, name});
    if (context.allowFile)
        choices.append(PrinterChoice{PrinterChoiceKind::PrintFile, QStringLiteral("PrintFile"), CreateFileText()});
    if (context.flags.showHttp)
        choices.append(PrinterChoice{PrinterChoiceKind::Http, QStringLiteral("HTTP@"), SendToServiceText()});
    return choices;
}

int IndexOfKind(const QList<PrinterChoice> &choices, PrinterChoiceKind kind)
{
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].kind == kind)
            return i;
    return -1;
}

// The choice of a stored printer; -1 for an empty one. A printer that is not
// installed is added after the installed ones.
int SelectPrinter(PrintTarget &target, const QString &stored, bool showHttp)
{
    // An empty stored printer gives -1; each caller then picks its own fallback.
    if (stored.isEmpty())
        return -1;
    QList<PrinterChoice> &choices = target.printers;
    // The proxy fields are parsed out of the stored text here and rebuilt by printerValue, so the
    // HTTP entry's value itself is never written. Without showHttp, an HTTP text falls through and
    // becomes a missing printer.
    if (showHttp && IsHttpPrinter(stored)) {
        target.proxy = ParseHttpPrinter(stored);
        return IndexOfKind(choices, PrinterChoiceKind::Http);
    }
    if (stored == QLatin1String("PrintFile"))
        if (const int file = IndexOfKind(choices, PrinterChoiceKind::PrintFile); file >= 0)
            return file;
    // insertAt ends just past the last installed or "not used" entry. For example, with [not used,
    // A, B, file, HTTP] and a stored "C", insertAt is 3, so "C (ej tillgänglig)" goes before the
    // file entry.
    int insertAt = 0;
    for (int i = 0; i < choices.size(); ++i) {
        if (choices[i].kind != PrinterChoiceKind::Installed && choices[i].kind != PrinterChoiceKind::NotUsed)
            continue;
        insertAt = i + 1;
        // Installed names match regardless of case, so a stored "laser1" selects "Laser1".
        if (choices[i].kind == PrinterChoiceKind::Installed && choices[i].value.compare(stored, Qt::CaseInsensitive) == 0)
            return i;
    }
    choices.insert(insertAt, PrinterChoice{PrinterChoiceKind::Missing, stored, NotAvailableText(stored)});
    return insertAt;
}

int Orientation(const QString &text)
{
    // Anything other than the integers 0, 1 or 2 reads as 0; for example "3" and "x" both give 0.
    const int value = IsInteger(text) ? ToInt32(text).valueOr(0) : 0;
    return value >= 0 && value <= 2 ? value : 0;
}

QString OffsetOrZero(const QString &text)
{
    // Only an empty text becomes "0". Other text is kept as is, so that FindBadOffset can still
    // report it.
    return text.isEmpty() ? QStringLiteral("0") : text;
}

void ReadCopy(PrintButtonForm &form, const QString &copyText, const PrintButtonEditContext &context)
{
    PrintTarget &copy = form.copy;
    const PrintButtonEditFlags &flags = context.flags;
    // The copy text is a property string, so its keys ("Left", "Orient", ...) differ from the list
    // names used for the button's own print.
    copy.printer = SelectPrinter(copy, GetPropValue(QStringLiteral("Printer"), copyText), flags.showHttp);
    // The copy's list always starts with "not used", so index 0 means that no copy is chosen.
    if (copy.printer < 0)
        copy.printer = 0;
    copy.left = OffsetOrZero(GetPropValue(QStringLiteral("Left"), copyText));
    copy.top = OffsetOrZero(GetPropValue(QStringLiteral("Top"), copyText));
    copy.orientation = Orientation(GetPropValue(QStringLiteral("Orient"), copyText));
    copy.layout = SelectLayoutChoice(copy.layouts, GetPropValue(QStringLiteral("Layout"), copyText));
    // copy.moulds is filled only under showMultiPage, so the mould is not selected otherwise.
    if (flags.showMultiPage)
        copy.mould = SelectLayoutChoice(copy.moulds, GetPropValue(QStringLiteral("MultiPage"), copyText));
    // Settings nested in the copy text use kNestedTabMarker, because the whole copy text is itself
    // packed with kItemTabMarker.
    if (flags.showMagEncode)
        copy.magEncode = UnpackSettings(GetPropValue(QStringLiteral("MagEncoder"), copyText), kNestedTabMarker);
    if (flags.showMifare)
        copy.mifare = UnpackSettings(GetPropValue(QStringLiteral("Mifare"), copyText), kNestedTabMarker);
}

// Each key pairs by index with the list at the same position in ListsInTextOrder; the two must be
// changed together.
const char *const kButtonTextKeys[] = {"Name",        "Printer",   "FixedLayout", "OffsetLeft",
                                       "OffsetTop",   "Orientation", "Status",    "MultiPage",
                                       "CopyPrinter", "Mifare",    "MagEncode",   "PrePrintImages"};

std::array<QString *, 12> ListsInTextOrder(PrintButtonListSet &lists)
{
    return {&lists.PrintButtonNames,        &lists.PrintButtonPrinters,     &lists.PrintButtonFixedLayouts,
            &lists.PrintButtonLeftOffsets,  &lists.PrintButtonTopOffsets,   &lists.PrintButtonOrientations,
            &lists.PrintButtonChangeStatus, &lists.PrintButtonMultiPage,    &lists.PrintButtonCopyPrinters,
            &lists.PrintButtonMifare,       &lists.PrintButtonMagEncode,    &lists.PrintButtonPrePrintImages};
}

} // namespace

PrinterChoiceKind PrintTarget::printerKind() const
{
    // An index outside the list, including -1 when no printer could be offered, counts as "not
    // used".
    return printer >= 0 && printer < printers.size() ? printers[printer].kind : PrinterChoiceKind::NotUsed;
}

QString PrintTarget::printerValue() const
{
    switch (printerKind()) {
    case PrinterChoiceKind::NotUsed:
        return {};
    case PrinterChoiceKind::Http:
        // The HTTP text is built from the proxy fields the editor changes, not taken from the
        // choice. A missing printer returns its stored name, so it is written back unchanged.
        return HttpPrinterText(proxy);
    default:
        return printers[printer].value;
    }
}

QString NotUsedText()
{
    return '(' + TranslateText(QStringLiteral("Not used"), QStringLiteral("Används ej")) + ')';
}

QString CreateFileText()
{
    return '(' + TranslateText(QStringLiteral("Create file"), QStringLiteral("Skapa fil")) + ')';
}

QString NotAvailableText(const QString &name)
{
    return TranslateText(QStringLiteral("%1 (not available)"), QStringLiteral("%1 (ej tillgänglig)")).arg(name);
}

// Any type other than 1, 2 or -1 falls back to card fronts, "*.kvb".
QString LayoutTypeMask(int layoutType)
{
    switch (layoutType) {
    case 1:
        return QStringLiteral("*.kvl");
    case 2:
        return QStringLiteral("*.kve");
    case -1:
        return QStringLiteral("*.*");
    default:
        return QStringLiteral("*.kvb");
    }
}

QList<LayoutChoice> ListLayoutChoices(const PrintButtonEditContext &context)
{
    // Entry 0 is always "not used", with an empty value.
    QList<LayoutChoice> choices{{QString(), NotUsedText(), false}};
    if (context.flags.clientLayoutsOnly) {
        // With client layouts only, the layout type is ignored and only ".kvb" files are listed.
        // For example, client "42" and file "42-Front" give the choice "Front"; "43-Back" is
        // skipped.
        const QString prefix = context.clientNumber + '-';
        ListFileBaseNames(context.layoutFolder, QStringLiteral("*.kvb"));
        // FoundFiles is read right after the listing call, so these two calls stay in this order.
        for (const QString &name : FoundFiles())
            if (name.startsWith(prefix, Qt::CaseInsensitive))
                choices.append(LayoutChoice{name.mid(prefix.size()), name.mid(prefix.size()), false});
        return choices;
    }
    ListFileBaseNames(context.layoutFolder, LayoutTypeMask(context.layoutType));
    for (const QString &name : FoundFiles())
        choices.append(LayoutChoice{name, name, false});
    return choices;
}

QList<LayoutChoice> ListMouldChoices(const QString &layoutFolder)
{
    QList<LayoutChoice> choices{{QString(), NotUsedText(), false}};
    ListFileBaseNames(layoutFolder, QStringLiteral("*.kvm"));
    for (const QString &name : FoundFiles())
        choices.append(LayoutChoice{name, name, false});
    return choices;
}

int SelectLayoutChoice(QList<LayoutChoice> &choices, const QString &value)
{
    // A match is found regardless of case. An empty value matches the "not used" entry here when
    // the list has one.
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].value.compare(value, Qt::CaseInsensitive) == 0)
            return i;
    // An empty value in a list without an empty entry still selects index 0.
    if (value.isEmpty())
        return 0;
    // The missing entry keeps the stored value, so it is written back as it was, and its text
    // marks it as not available.
    choices.append(LayoutChoice{value, NotAvailableText(value), true});
    return int(choices.size()) - 1;
}

PrintButtonForm ReadPrintButtonForm(const PrintButtonListSet &lists, int index, const PrintButtonEditContext &context)
{
    const PrintButtonEditFlags &flags = context.flags;
    PrintButtonForm form;
    form.name = GetItem(index, lists.PrintButtonNames);
    if (flags.nameEditable && form.name.isEmpty())
        form.name = TranslateText(QStringLiteral("Printer"), QStringLiteral("Skrivare")) + ' ' + QString::number(index + 1);
    form.nameRowShown = flags.nameEditable || !form.name.isEmpty();

    PrintTarget &own = form.own;
    own.printers = PrinterChoices(context, context.allowNone);
    own.printer = SelectPrinter(own, GetItem(index, lists.PrintButtonPrinters), flags.showHttp);
    // When no printer is stored, or there is no "not used" entry, the first choice is selected.
    // With an empty list the index stays -1, which printerKind reads as "not used".
    if (own.printer < 0 && !own.printers.isEmpty())
        own.printer = 0;

    // The layout list is built once and given to both targets before either selection. A missing
    // layout added for the button's own print therefore does not appear in the copy's list.
    const QList<LayoutChoice> layouts = ListLayoutChoices(context);
    own.layouts = layouts;
    own.layout = SelectLayoutChoice(own.layouts, GetItem(index, lists.PrintButtonFixedLayouts));
    own.left = OffsetOrZero(GetItem(index, lists.PrintButtonLeftOffsets));
    own.top = OffsetOrZero(GetItem(index, lists.PrintButtonTopOffsets));
    own.orientation = Orientation(GetItem(index, lists.PrintButtonOrientations));
    // The status is read as on only for "1", and only while the status box is offered.
    form.status = flags.showStatus && GetItem(index, lists.PrintButtonChangeStatus) == QLatin1String("1");
    if (flags.showMultiPage) {
        own.moulds = ListMouldChoices(context.layoutFolder);
        // The copy takes the mould list before the button's own selection can append a missing
        // entry to it.
        form.copy.moulds = own.moulds;
        own.mould = SelectLayoutChoice(own.moulds, GetItem(index, lists.PrintButtonMultiPage));
    }
    if (flags.showMagEncode)
        own.magEncode = UnpackSettings(GetItem(index, lists.PrintButtonMagEncode), kItemTabMarker);
    if (flags.showMifare)
        own.mifare = UnpackSettings(GetItem(index, lists.PrintButtonMifare), kItemTabMarker);

    if (flags.showCopy) {
        form.copy.printers = PrinterChoices(context, true);
        form.copy.layouts = layouts;
        // The copy's item is unpacked into a TAB property string before ReadCopy reads its keys.
        ReadCopy(form, UnpackSettings(GetItem(index, lists.PrintButtonCopyPrinters), kItemTabMarker), context);
    }
    return form;
}

void FollowButtonIntoCopy(PrintButtonForm &form)
{
    PrintTarget &copy = form.copy;
    copy.left = form.own.left;
    copy.top = form.own.top;
    copy.orientation = form.own.orientation;
    // The copy is matched by value in its own list, so a layout or mould missing for the button is
    // added to the copy's list as missing too.
    copy.layout = SelectLayoutChoice(copy.layouts, form.own.layoutValue());
    // An empty mould list means multi-page is off, and the mould is then left alone.
    if (!copy.moulds.isEmpty())
        copy.mould = SelectLayoutChoice(copy.moulds, form.own.mouldValue());
}

bool IsOffsetText(const QString &text)
{
    // The pattern accepts an optional sign, digits with "." or "," and an optional fraction, or a
    // separator followed by digits. For example, "12", "-3,5", "4." and ".5" pass; "", "1e3" and
    // "1.2.3" fail.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

int FindBadOffset(const PrintButtonForm &form, const PrintButtonEditContext &context)
{
    // An HTTP button's offsets are cleared on write, so they are not checked.
    if (!(context.flags.showHttp && form.own.printerKind() == PrinterChoiceKind::Http)) {
        if (!IsOffsetText(form.own.left))
            return 0;
        if (!IsOffsetText(form.own.top))
            return 1;
    }
    const PrintTarget &copy = form.copy;
    // These are the same conditions under which BuildCopyPrinterText writes the copy's offsets.
    if (context.flags.showCopy && copy.printerKind() != PrinterChoiceKind::NotUsed &&
        !IsHttpPrinter(copy.printerValue())) {
        if (!IsOffsetText(copy.left))
            return 2;
        if (!IsOffsetText(copy.top))
            return 3;
    }
    return -1;
}

OffsetOffPageFinding FindOffsetOffPage(const PrintButtonForm &form, const PrintButtonEditContext &context)
{
    // Only a card front has the page the card job draws on.
    if (context.layoutType != 0)
        return {};
    // Checks one target. It reports nothing when the target has no fixed layout or the layout file
    // is not found, because then the card size is unknown.
    const auto check = [&context](const PrintTarget &target, int firstField) -> OffsetOffPageFinding {
        const QString name = target.layoutValue();
        if (name.isEmpty())
            return {};
        const QString file = FindCardLayoutFile(BareLayoutName(name), context.layoutFolder, ClientInfo);
        if (file.isEmpty())
            return {};
        // The page of the printer chosen here, as the job will measure it
        // (the current printer for none; the DataCard station's page when
        // its chip settings have the station draw the card); unknown for
        // one not found.
        const CardOnPage placed =
            PlaceCardOnPrinterPage(file, target.printerValue(), target.orientation, StrToFloatAny(target.left),
                                   StrToFloatAny(target.top), target.mifare);
        // Only the first edge reported is used. Left maps to firstField and top to firstField + 1,
        // matching FindBadOffset's numbering.
        switch (OffsetOffPage(placed)) {
        case OffsetEdge::None:
            return {};
        case OffsetEdge::Left:
            return {firstField, placed, name};
        case OffsetEdge::Top:
            return {firstField + 1, placed, name};
        }
        return {};
    };
    if (!(context.flags.showHttp && form.own.printerKind() == PrinterChoiceKind::Http))
        if (OffsetOffPageFinding found = check(form.own, 0); found.field >= 0)
            return found;
    const PrintTarget &copy = form.copy;
    if (context.flags.showCopy && copy.printerKind() != PrinterChoiceKind::NotUsed &&
        !IsHttpPrinter(copy.printerValue()))
        return check(copy, 2);
    return {};
}

QString BuildCopyPrinterText(const PrintButtonForm &form, const PrintButtonEditContext &context)
{
    const PrintTarget &copy = form.copy;
    // "Not used" stores an empty copy item.
    if (copy.printerKind() == PrinterChoiceKind::NotUsed)
        return {};
    const PrintButtonEditFlags &flags = context.flags;
    const QString printer = copy.printerValue();
    QString text = QStringLiteral("Printer=") + printer + '\t';
    // An HTTP copy stores only its printer.
    if (IsHttpPrinter(printer))
        return text;
    // A zero offset or orientation is left out, and an offset is compared as text, so "0.0" is
    // still written.
    if (copy.left != QLatin1String("0"))
        text = SetPropValue(QStringLiteral("Left"), copy.left, text);
    if (copy.top != QLatin1String("0"))
        text = SetPropValue(QStringLiteral("Top"), copy.top, text);
    if (copy.orientation != 0)
        text = SetPropValue(QStringLiteral("Orient"), QString::number(copy.orientation), text);
    // The layout is always set, including an empty value for "not used".
    text = SetPropValue(QStringLiteral("Layout"), copy.layoutValue(), text);
    // For example, when the button's mould and the copy's are both "A", no "MultiPage" key is
    // written.
    if (flags.showMultiPage && copy.mouldValue() != form.own.mouldValue())
        text = SetPropValue(QStringLiteral("MultiPage"), copy.mouldValue(), text);
    if (flags.showMagEncode)
        text = SetPropValue(QStringLiteral("MagEncoder"), PackSettings(copy.magEncode, kNestedTabMarker), text);
    if (flags.showMifare)
        text = SetPropValue(QStringLiteral("Mifare"), PackSettings(copy.mifare, kNestedTabMarker), text);
    return text;
}

void WritePrintButtonForm(const PrintButtonForm &form, const PrintButtonEditContext &context, int index,
                          PrintButtonListSet &lists)
{
    const PrintButtonEditFlags &flags = context.flags;
    const PrintTarget &own = form.own;
    auto set = [index](QString &list, const QString &value) { list = SetItemAt(index, list, value); };
    set(lists.PrintButtonNames, form.name);
    set(lists.PrintButtonPrinters, own.printerValue());
    // An HTTP button clears the layout, offsets, orientation and mould items, so no stale values
    // remain at this index.
    if (flags.showHttp && own.printerKind() == PrinterChoiceKind::Http) {
        for (QString *list : {&lists.PrintButtonFixedLayouts, &lists.PrintButtonLeftOffsets,
                              &lists.PrintButtonTopOffsets, &lists.PrintButtonOrientations, &lists.PrintButtonMultiPage})
            set(*list, QString());
    } else {
        set(lists.PrintButtonFixedLayouts, own.layoutValue());
        set(lists.PrintButtonLeftOffsets, own.left);
        set(lists.PrintButtonTopOffsets, own.top);
        set(lists.PrintButtonOrientations, QString::number(own.orientation));
        set(lists.PrintButtonMultiPage, flags.showMultiPage ? own.mouldValue() : QString());
    }
    set(lists.PrintButtonChangeStatus, flags.showStatus && form.status ? QStringLiteral("1") : QStringLiteral("0"));
    // Without the flag, the item at this index is left untouched, as with the copy.
    if (flags.showMagEncode)
        set(lists.PrintButtonMagEncode, PackSettings(own.magEncode, kItemTabMarker));
    if (flags.showMifare)
        set(lists.PrintButtonMifare, PackSettings(own.mifare, kItemTabMarker));
    // Without the tab "Kopia" the copy was never shown, so it stays as stored.
    if (flags.showCopy)
        set(lists.PrintButtonCopyPrinters, PackSettings(BuildCopyPrinterText(form, context), kItemTabMarker));
}

QString PrintButtonTextOf(const PrintButtonListSet &lists, int index)
{
    // ListsInTextOrder needs lists it can change, so it works on a copy of the const input.
    PrintButtonListSet copy = lists;
    const auto targets = ListsInTextOrder(copy);
    QString text;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (const QString value = GetItem(index, *targets[i]); !value.isEmpty())
            text += QLatin1String(kButtonTextKeys[i]) + '=' + value + '\t';
    return text;
}

PrintButtonListSet PrintButtonListsOf(const QString &buttonText)
{
    PrintButtonListSet lists;
    const auto targets = ListsInTextOrder(lists);
    for (std::size_t i = 0; i < targets.size(); ++i)
        *targets[i] = GetPropValue(QLatin1String(kButtonTextKeys[i]), buttonText);
    return lists;
}

PrintButtonEditFlags PrintButtonFlagsOf(const QString &options)
{
    // Only the exact value "1" turns a flag on; "true" or a missing key leaves it off. Other keys
    // in options are not read here.
    auto on = [&options](const char *key) { return GetPropValue(QLatin1String(key), options) == QLatin1String("1"); };
    PrintButtonEditFlags flags;
    flags.clientLayoutsOnly = on("Client");
    flags.showStatus = on("Status");
    flags.showMultiPage = on("Multi");
    flags.showCopy = on("Copy");
    flags.showHttp = on("Http");
    flags.nameEditable = on("Name");
    flags.showMifare = on("Mifare");
    flags.showMagEncode = on("MagEncode");
    return flags;
}

} // namespace vantix::printing

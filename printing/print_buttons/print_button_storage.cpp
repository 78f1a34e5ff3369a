/*
 * Converts a print button list between its stored text and a TAB-separated list, and maps a
 * setting name to the list it controls. A stored text starting with the "TabList" marker holds
 * TABs after that marker; any other stored text is read as separated by semicolons. Setting names
 * are matched regardless of case.
 */
#include "printing/print_buttons/print_button_storage.h"

#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"
#include "printing/print_buttons/print_buttons.h"

namespace vantix::printing {

namespace {

const QString kMarker = QStringLiteral("TabList\t");

} // namespace

QString EncodePrintButtonList(const QString &tabList)
{
    // An empty list is stored as empty text without the marker.
    return tabList.isEmpty() ? QString() : kMarker + tabList;
}

QString DecodePrintButtonList(const QString &stored)
{
    if (stored.startsWith(kMarker))
        return stored.mid(kMarker.size());
    // Text without the marker is read as semicolon-separated and converted to TABs.
    return SemicolonToTab(stored);
}

const QStringList &PrintButtonSettingNames()
{
    static const QStringList names{
        QStringLiteral("Names"),        QStringLiteral("Printers"),     QStringLiteral("Fixed layouts"),
        QStringLiteral("Left offsets"), QStringLiteral("Top offsets"),  QStringLiteral("Orientations"),
        QStringLiteral("Change status"), QStringLiteral("Copy"),        QStringLiteral("Mifare"),
        QStringLiteral("MagEncode"),    QStringLiteral("Pre print images")};
    return names;
}

QString *PrintButtonListOf(PrintButtonListSet &lists, const QString &settingName)
{
    // The targets pair by index with PrintButtonSettingNames and must be changed together; "Copy"
    // selects the copy printers list.
    QString *const targets[] = {&lists.PrintButtonNames,        &lists.PrintButtonPrinters,
                                &lists.PrintButtonFixedLayouts, &lists.PrintButtonLeftOffsets,
                                &lists.PrintButtonTopOffsets,   &lists.PrintButtonOrientations,
                                &lists.PrintButtonChangeStatus, &lists.PrintButtonCopyPrinters,
                                &lists.PrintButtonMifare,       &lists.PrintButtonMagEncode,
                                &lists.PrintButtonPrePrintImages};
    const QStringList &names = PrintButtonSettingNames();
    for (int i = 0; i < names.size(); ++i)
        if (SameTextCI(names[i], settingName))
            return targets[i];
    // An unknown name gives null.
    return nullptr;
}

} // namespace vantix::printing

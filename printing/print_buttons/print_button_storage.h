#pragma once

#include <QString>
#include <QStringList>

// The stored form of the print button lists in the workstation settings
// section "Printbuttons". A list is stored as "TabList" TAB followed by the
// TAB list unchanged, so that ";" and the 0xFF/0xFE markers inside items
// survive. Earlier versions stored the list with its TABs turned into ";";
// such a text never holds a TAB, so the two forms cannot be confused and
// the old one is still read.
namespace vantix::printing {

struct PrintButtonListSet;

QString EncodePrintButtonList(const QString &tabList);
QString DecodePrintButtonList(const QString &stored);

// The keys of section "Printbuttons" that hold lists, in writing order
// ("List", the Boolean of ShowPrintButtonsAsList, is not among them; the
// print moulds are kept in memory only).
const QStringList &PrintButtonSettingNames();
// The list a key stands for (ignoring case); nullptr for any other key.
QString *PrintButtonListOf(PrintButtonListSet &lists, const QString &settingName);

} // namespace vantix::printing

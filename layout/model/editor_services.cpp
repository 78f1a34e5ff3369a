/*
 * Creates the list layout's fonts on first use and supplies the settings a new list layout starts
 * with.
 */
#include "layout/model/editor_services.h"

namespace vantix::layout {

// Makes a default QFont the first time, so the returned reference always refers to a font held by
// this object.
QFont &ListLayoutSettings::rowFont()
{
    if (!ListRowFont)
        ListRowFont = QFont();
    return *ListRowFont;
}

QFont &ListLayoutSettings::columnFont()
{
    if (!ListColumnFont)
        ListColumnFont = QFont();
    return *ListColumnFont;
}

// An A4 page in millimetres with 11-point Arial for both rows and columns; the line width keeps
// its comma decimal form.
ListLayoutSettings NewListLayoutSettings()
{
    ListLayoutSettings s;
    s.ListPageWidth = QStringLiteral("210");
    s.ListPageHeight = QStringLiteral("297");
    s.ListMarginTop = QStringLiteral("20");
    s.ListMarginBottom = QStringLiteral("10");
    s.ListMarginLeft = QStringLiteral("20");
    s.ListMarginRight = QStringLiteral("10");
    s.ListColumnFontSize = QStringLiteral("11");
    s.ListRowFontSize = QStringLiteral("11");
    s.ListLineWidth = QStringLiteral("0,25");
    s.ListLineColor = 0;
    s.ListRowLines = true;
    s.ListColumnLines = true;
    s.ListBackColor = 0xFFFFFF;
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(11);
    s.ListRowFont = arial;
    s.ListColumnFont = arial;
    return s;
}

} // namespace vantix::layout

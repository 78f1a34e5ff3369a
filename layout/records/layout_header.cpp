/*
 * Builds a layout's page-level record lines as text: the header, a list record for list layouts,
 * and a background image record. Each field is its key directly followed by its value and then a
 * TAB. BuildPageRecords always puts the header first and adds the other two only when they apply.
 * The ok flag reports only a magnetic-track text that couldn't become composite text.
 * SetEditingFlagsFromFile sets the flags these builders read, so it decides which optional parts
 * get written.
 */
#include "layout/records/layout_header.h"

#include "foundation/numbers/conversion.h"
#include "foundation/numbers/number_format.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_utils.h"
#include "layout/fields/composite_text.h"
#include "layout/layout_units.h"

namespace vantix::layout {

namespace {

void add(QString &record, const char *key, const QString &value)
{
    // Example: add(r, "typ", "csz") appends "typcsz" and a TAB; every field, the last included,
    // ends in a TAB.
    record += QString::fromLatin1(key) + value + kTab;
}

void addIf(QString &record, const char *key, const QString &value)
{
    // An empty value leaves out its key as well.
    if (!value.isEmpty())
        add(record, key, value);
}

double number(const QString &text)
{
    return ToDouble(text).valueOr(0.0);
}

QString fontStyle(const QFont &font)
{
    const bool bold = font.bold();
    const bool italic = font.italic();
    // Unlike exactStyle in write_objects.cpp, underline and strike-out don't force 0 here.
    return QString::number(bold && italic ? 3 : italic ? 2 : bold ? 1 : 0);
}

int fontPixelHeight(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // Points convert at 96 per 72. Example: 12 pt gives 16 px.
    return static_cast<int>(RoundHalfEven(font.pointSizeF() * 96.0 / 72.0));
}

bool keepsSideNames(const QString &targetFile)
{
    // Only targets ending in .kva or .kvb, in any case, keep mal and bak.
    return targetFile.endsWith(QStringLiteral(".kva"), Qt::CaseInsensitive) ||
           targetFile.endsWith(QStringLiteral(".kvb"), Qt::CaseInsensitive);
}

} // namespace

QString BuildHeaderRecord(const EditorState &state, const QString &targetFile, bool *ok)
{
    // A null ok is allowed. Otherwise it starts true and only a failed track clears it.
    if (ok)
        *ok = true;
    const LayoutDocument &doc = state.document;
    QString r;
    add(r, "typ", QStringLiteral("csz"));
    add(r, "ver", doc.LayoutVersion);
    add(r, "wid", FormatFloat(QStringLiteral("0.00"), doc.CardWidthMm));
    add(r, "hei", FormatFloat(QStringLiteral("0.00"), doc.CardHeightMm));
    // ori is written only when it isn't 0.
    if (doc.Orientation != 0)
        add(r, "ori", QString::number(doc.Orientation));
    if (keepsSideNames(targetFile)) {
        addIf(r, "mal", doc.MouldName);
        addIf(r, "bak", doc.BackName);
    }
    addIf(r, "tbl", doc.TableName);
    // bgb is written only when the background has a picture and a name.
    if (doc.BackgroundHasPicture)
        addIf(r, "bgb", doc.BackgroundName);
    // wid and hei above are the card's size. LabelSheetSpecFromHeader reads those same keys back
    // as the sheet's size.
    if (state.EditingLabelLayout) {
        const LabelSheetSettings &l = state.label;
        add(r, "emt", l.LabelMarginTop);
        add(r, "eml", l.LabelMarginLeft);
        add(r, "emr", l.LabelMarginRight);
        add(r, "emb", l.LabelMarginBottom);
        add(r, "etk", QString::number(l.LabelColumns));
        add(r, "etr", QString::number(l.LabelRows));
    }
    const QString *tracks[] = {&state.EditorMagTrack1, &state.EditorMagTrack2, &state.EditorMagTrack3};
    const char *keys[] = {"mt1", "mt2", "mt3"};
    // A track that fails conversion is left out while the others are still written.
    for (int i = 0; i < 3; ++i) {
        if (tracks[i]->isEmpty())
            continue;
        bool trackOk = true;
        const QString composite = ToCompositeText(*tracks[i], doc.FieldList, &trackOk);
        if (!trackOk && ok)
            *ok = false;
        if (trackOk)
            add(r, keys[i], composite);
    }
    addIf(r, "che", state.ChipLayoutName);
    return r;
}

QString BuildListRecord(const EditorState &state)
{
    ListLayoutSettings list = state.list;
    const double zoom = state.document.ZoomFactor;
    const QString twoDecimals = QStringLiteral("0.00");
    QString r;
    add(r, "typ", QStringLiteral("lob"));
    add(r, "lft", list.ListMarginLeft);
    add(r, "top", list.ListMarginTop);
    // The width is the page width minus both margins, with two decimals. Example: 210 − 10 − 10
    // gives 190.00.
    add(r, "wid",
        FormatFloat(twoDecimals,
                    number(list.ListPageWidth) - number(list.ListMarginLeft) - number(list.ListMarginRight)));
    add(r, "hei",
        FormatFloat(twoDecimals, number(list.ListPageHeight) - number(list.ListMarginTop) -
                                     number(list.ListMarginBottom)));
    add(r, "bcl", QString::number(list.ListBackColor));
    add(r, "pcl", QString::number(list.ListLineColor));
    add(r, "psz", list.ListLineWidth);
    const QFont &row = list.rowFont();
    add(r, "fnm", row.family());
    add(r, "rhe", list.ListRowHeight);
    // The font size is derived from the row font's pixel height at the document zoom.
    add(r, "fsz", PixelsToMm(fontPixelHeight(row), zoom));
    add(r, "fsp", list.ListRowFontSize);
    add(r, "fst", fontStyle(row));
    add(r, "col", QString::number(list.ListRowFontColor));
    add(r, "ron", list.ListRowLines ? QStringLiteral("1") : QStringLiteral("0"));
    add(r, "con", list.ListColumnLines ? QStringLiteral("1") : QStringLiteral("0"));
    add(r, "rco", QString::number(list.ListRowCount));
    const QFont &column = list.columnFont();
    add(r, "cco", QString::number(list.ListColumnFontColor));
    add(r, "cfn", column.family());
    add(r, "cfp", list.ListColumnFontSize);
    add(r, "cft", fontStyle(column));
    // Stored field names replace display names, and the tabs between them become semicolons.
    add(r, "cnm", TabToSemicolon(state.document.FieldList.DisplayToStoredFieldList(list.ListColumnCaptions)));
    add(r, "cwd", TabToSemicolon(list.ListColumnWidths));
    return r;
}

QString BuildBackgroundRecord(const LayoutDocument &doc)
{
    // Gives an empty string when nothing is stored or there is no name; BuildPageRecords then
    // skips it.
    if (!doc.BackgroundStored || doc.BackgroundName.isEmpty())
        return {};
    const double zoom = doc.ZoomFactor;
    const QRect &box = doc.BackgroundBox;
    QString r;
    add(r, "typ", QStringLiteral("fim"));
    add(r, "lft", PixelsToMm(box.left(), zoom));
    add(r, "top", PixelsToMm(box.top(), zoom));
    add(r, "wid", PixelsToMm(box.width(), zoom));
    add(r, "hei", PixelsToMm(box.height(), zoom));
    add(r, "prn", doc.BackgroundPrintable ? QStringLiteral("1") : QStringLiteral("0"));
    add(r, "trp", QStringLiteral("0"));
    add(r, "rat", QStringLiteral("0"));
    // The dat field comes last, holding bgb_ followed by the name, with no trailing TAB.
    return r + "datbgb_" + doc.BackgroundName;
}

QStringList BuildPageRecords(const EditorState &state, const QString &targetFile, bool *ok)
{
    QStringList lines{BuildHeaderRecord(state, targetFile, ok)};
    if (state.EditingListLayout)
        lines.append(BuildListRecord(state));
    if (const QString background = BuildBackgroundRecord(state.document); !background.isEmpty())
        lines.append(background);
    return lines;
}

} // namespace vantix::layout

namespace vantix::layout {

void SetEditingFlagsFromFile(EditorState &state, const QString &fileName)
{
    // Each flag is set on its own, so a name with none of the four extensions clears all four.
    // Example: "A.KVL" sets only the list flag.
    const auto is = [&](const char *ext) {
        return fileName.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
    };
    state.document.IsMouldLayout = is(".kvm");
    state.EditingInterfaceLayout = is(".kvi");
    state.EditingListLayout = is(".kvl");
    state.EditingLabelLayout = is(".kve");
}

} // namespace vantix::layout

#include "exchange/reports/default_report_layout.h"

#include "editor/page_setup/list_layout.h"
#include "layout/model/editor_services.h"
#include "layout/records/layout_record.h"
#include "layout/records/layout_header.h"
#include "layout/files/packed_layout_file.h"

#include <QDir>
#include <QFileInfo>

namespace vantix::exchange {

QStringList DefaultReportLayoutLines(const QString &file)
{
    layout::EditorState state;
    state.EditingListLayout = true;
    state.list = layout::NewListLayoutSettings();
    state.list.ListRowHeight = QStringLiteral("6");
    for (QFont *font : {&state.list.rowFont(), &state.list.columnFont()}) {
        font->setFamily(QStringLiteral("DejaVu Sans"));
        font->setPointSize(10);
    }
    state.list.ListRowFontSize = QStringLiteral("10");
    state.list.ListColumnFontSize = QStringLiteral("10");
    state.list.columnFont().setBold(true);
    state.document.CardWidthMm = 210;
    state.document.CardHeightMm = 297;
    // The rows of a page as the list-layout editor counts them: with none
    // the list job prints one row a page.
    state.list.ListRowCount = editor::ListRowsPerPage(state.list);
    return layout::BuildPageRecords(state, file);
}

namespace {

// The standard layout as this program wrote it before it counted the rows
// ("rco0"): the same records with no row count.
bool IsEarlierStandardLayout(const QString &file)
{
    QStringList lines;
    if (!layout::LoadLayoutText(file, lines))
        return false;
    QStringList earlier = DefaultReportLayoutLines(file);
    for (QString &line : earlier)
        if (layout::GetLayoutValueRaw(QStringLiteral("typ"), line) == QLatin1String("lob"))
            line = layout::SetLayoutValue(QStringLiteral("rco"), QStringLiteral("0"), line);
    return lines == earlier;
}

} // namespace

bool WriteDefaultReportLayout(const QString &programFolder)
{
    const QString file = QDir(programFolder).filePath(QStringLiteral("SYS/Rapport.kvl"));
    if (QFileInfo(file).isFile() && !IsEarlierStandardLayout(file))
        return true;
    return QDir().mkpath(QFileInfo(file).path()) &&
           layout::SaveLayoutFile(file, DefaultReportLayoutLines(file), {});
}

} // namespace vantix::exchange

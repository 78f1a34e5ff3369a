#include "exchange/reports/default_report_layout.h"

#include "layout/model/editor_services.h"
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
    return layout::BuildPageRecords(state, file);
}

bool WriteDefaultReportLayout(const QString &programFolder)
{
    const QString file = QDir(programFolder).filePath(QStringLiteral("SYS/Rapport.kvl"));
    if (QFileInfo(file).isFile())
        return true;
    return QDir().mkpath(QFileInfo(file).path()) &&
           layout::SaveLayoutFile(file, DefaultReportLayoutLines(file), {});
}

} // namespace vantix::exchange

#pragma once

#include <QString>
#include <QStringList>

// Opening one layout in the layout editor from outside the libraries.
namespace vantix::editor {

// The card layout as source and target; fieldList: items "field=shown".
// True when it was saved.
bool EditCardLayout(const QString &fileName, const QString &fieldList);
// A report's layout: fileName is the target, and the source when it
// exists (else a new layout of its extension's kind). The report's name
// map goes to the editor as it is. True when it was saved.
bool EditReportLayout(const QString &fileName, const QStringList &nameMap);

} // namespace vantix::editor

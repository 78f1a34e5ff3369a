/*
 * Both entry points open the layout editor through EditLayout with a source, a target and a name
 * map; they differ in how these are obtained.
 */
#include "editor/window/layout_entries.h"

#include "editor/window/editor_window.h"
#include "editor/layout_library/layout_kinds.h"
#include "foundation/files/stored_path.h"

namespace vantix::editor {

bool EditCardLayout(const QString &fileName, const QString &fieldList)
{
    return EditLayout(fileName, fileName, FieldListToNameMap(fieldList));
}

bool EditReportLayout(const QString &fileName, const QStringList &nameMap)
{
    const QString existing = FindPathIgnoringCase(fileName);
    // With no case-insensitive match the source stays empty and the requested name becomes the
    // target.
    return EditLayout(existing, existing.isEmpty() ? fileName : existing, nameMap);
}

} // namespace vantix::editor

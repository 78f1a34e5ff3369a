#pragma once

#include "layout/model/editor_services.h"

#include <QString>
#include <QStringList>

// The page-level records every saved layout starts with: the header
// record, the list record of a list layout and the background record.
namespace vantix::layout {

// The header ("csz") for a save to targetFile. The mould and back-side
// names are kept only for ".kva" and ".kvb" targets. ok turns false when a
// magnetic track holds a text the composite form cannot store.
QString BuildHeaderRecord(const EditorState &state, const QString &targetFile, bool *ok = nullptr);
// The list record ("lob") from the list-layout variables.
QString BuildListRecord(const EditorState &state);
// The background image record; "" unless the background is stored and named.
QString BuildBackgroundRecord(const LayoutDocument &document);
// Header, then the list record of a list layout, then the background record.
QStringList BuildPageRecords(const EditorState &state, const QString &targetFile, bool *ok = nullptr);

} // namespace vantix::layout

namespace vantix::layout {

// The editing flags from the open file's extension: print mould (".kvm"),
// interface (".kvi"), list (".kvl") and label sheet (".kve").
void SetEditingFlagsFromFile(EditorState &state, const QString &fileName);

} // namespace vantix::layout

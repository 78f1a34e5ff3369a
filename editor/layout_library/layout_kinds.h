#pragma once

#include <QString>
#include <QStringList>

// The kinds of layout file the libraries tell apart by extension, and the
// field list the callers hand the editor.
namespace vantix::editor {

// Also the image index of a file in the layout lists.
enum LayoutFileKind : quint8 {
    FrontLayoutKind = 0, // kvb
    BackLayoutKind = 1,  // kvc
    MouldLayoutKind = 2, // kvm
    ListLayoutKind = 3,  // kvl
    LabelLayoutKind = 4, // kve
    OtherLayoutKind = 255,
};

// A file name or an extension with or without its dot; case is ignored.
LayoutFileKind GetLayoutKindIndex(const QString &fileNameOrExtension);
// "Framsida" ... "Etikett"; "" for any other kind.
QString GetLayoutKindName(const QString &fileNameOrExtension);
// The kind's icon name; "" for any other kind.
QString LayoutKindIconName(LayoutFileKind kind);

// The editor's name map from the callers' field list (items "field=shown"):
// lines "shown=field" in the list's order. An item without a field name is
// dropped; a shown name that occurs twice keeps the later field name.
QStringList FieldListToNameMap(const QString &fieldList);

} // namespace vantix::editor

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

// What the editor window reads when it starts and how it names its work:
// the "Layout Editor" settings, the layout kind a target file asks for, the
// window caption, the barcode types it offers and the clipboard test of its
// paste command.
namespace vantix::editor {

struct LayoutEditorSettings
{
    double gridX = 1.0; // mm; 0 or less: no snapping
    double gridY = 1.0;
    bool moveDirect = false;
};

// A grid step text as read from the settings: a number with either decimal
// separator; 0, an empty text or one that is not a number give 1 mm.
double GridStepFromText(const QString &text);
// Section "Layout Editor" of the program INI file: "GridX", "GridY" and
// "MoveDirect". Nothing is written back.
LayoutEditorSettings ReadLayoutEditorSettings();

enum class NewLayoutKind { Card, Mould, List, Label, Interface };
// By the target's extension, ignoring case: kvm, kvl, kve, kvi; any other
// (also kva, kvb, kvc) is a card layout.
NewLayoutKind LayoutKindForTarget(const QString &target);

// "Ändra <title> - <file>" when source and target name the same file
// (ignoring case), else "Ny <title> - <file>"; the title by the kind.
QString EditorCaption(const QString &source, const QString &target);

// The bracketed names the layout-properties dialog offers for no back
// side, the front only, and front and back: "[Ingen]", "[Framsida]",
// "[Fram och baksida]", or their texts from a loaded language file.
QStringList LayoutSideNames();

// The types of the barcode page's list, the optional ones as available.
QStringList BarcodeTypeList();

// Paste is offered for the editor's own objects (a text), for a bitmap, a
// metafile picture or plain text on the clipboard.
bool ClipboardOffersPaste(const QMimeData *data);
// The bytes of the clipboard's metafile: an enhanced one when offered, else
// a metafile picture; empty when it holds neither.
QByteArray ClipboardMetafileBytes(const QMimeData *data);

} // namespace vantix::editor

#pragma once

#include "layout/fields/field_name_map.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

// The layout being edited: what opening, saving and building element
// controls read and write besides the controls themselves.
namespace vantix::layout {

inline constexpr auto kLayoutVersion = "4.20";

// Where the model takes image files from (also the kind of layout open).
enum ImageSourceKind : int {
    ImageFromLogoFolder = 1,  // packed layout
    ImageFromRecordFiles = 2, // plain front layout
    ImageFromLegacyImport = 3,
};

struct LayoutDocument
{
    QSize cardPixels;        // the card panel's size at the zoom
    // The card size in mm, on the pixel grid of the 100 % scale (MmOnPixelGrid):
    // what the header record stores and what zooming sizes the panel from.
    double CardWidthMm = 0.0;
    double CardHeightMm = 0.0;
    double ZoomFactor = 1.0; // pixels = mm x 4 x zoom
    int ZoomPercent = 0;
    QString LayoutVersion = QString::fromLatin1(kLayoutVersion);
    int Orientation = 0; // ori: 0 as the printer, 1 portrait, 2 landscape
    QString MouldName;   // mal, front layouts only
    QString BackName;    // bak, front layouts only
    QString TableName;   // tbl
    // Page background.
    QString BackgroundName;        // bgb
    bool BackgroundStored = false; // kept in the layout as an image record
    bool BackgroundPrintable = false;
    bool BackgroundHasPicture = false;
    QRect BackgroundBox; // the background image control, pixels
    QString BackgroundSourceFile;
    // Building and restoring objects.
    QString CurrentRecord;
    QPointer<QWidget> CurrentObject;
    int CurrentTool = 100; // 100 = select
    bool Restoring = false;
    QPointer<QWidget> ObjectToUpdate;
    std::optional<QStringList> TempRecordList;
    QString PendingUndo;
    QString LayoutFolder;
    int ImageSource = ImageFromRecordFiles;
    // Field names.
    FieldNameMap FieldList; // the map; its customer list and given flag
    // Paste and copy.
    int PasteCount = 0;
    QString LastPastedText;
    QStringList ClipboardWorkList;
    QString OpenFileName;
    bool LayoutChanged = false;
    bool IsMouldLayout = false;
};

} // namespace vantix::layout

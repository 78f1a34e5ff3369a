#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The main window's image lists, built in as pictures of the icon set
// (resources/icons/main/): the menu and tool bar list with the indexes the
// commands name, the information tabs, the card status, its frames and
// marks, the production status, the external sync mark, and the print
// buttons' pictures.
namespace vantix::app {

enum class ImageList {
    Menu,             // tool bar, menus, report items
    Info,             // the information tabs: 0 photo, 1 layout, 2 notes written, 3 no notes
    Status,           // card status 0 to 6 (also the view selector)
    StatusFrame,      // overlays: 1 not yet done, 3 expired
    StatusDecoration, // 1 delivered but not invoiced
    Photo,            // 1 the person has a photo
    ProdStatus,       // production status 0 to 9
    ExtSync,          // 0 not synchronised, 1 synchronised
    PrintButtons,     // 0 printer, 1 print mould, 2 file, 3 network printer, 4 service
};

// Indexes of the menu list.
enum MenuImage : int {
    ImageNewCard = 0,
    ImageEdit = 1,
    ImageCopy = 2,
    ImageDelete = 3,
    ImagePrint = 4,
    ImagePreview = 5,
    ImageMagnet = 6,
    ImageMifare = 7,
    ImageReports = 8,
    ImageExport = 9,
    ImageDelivery = 10,
    ImageInvoice = 11,
    ImageImport = 12,
    ImageSearch = 13,
    ImageClear = 14,
    ImageFront = 15,
    ImageBack = 16,
    ImageEditLayout = 17,
    ImageZoom = 18,
    ImageAdjustImage = 19,
    ImageSaveImage = 20,
    ImageNotePerson = 21,
    ImageNoteCard = 22,
    ImageStripe = 23,
    ImageReportToPrinter = 24,
    ImageReportToFile = 25,
    ImageChip = 26,
    ImageSelectProject = 27,
    ImageNewPerson = 56,
};

// The picture of an index; an empty icon for an index the list lacks.
QIcon ListImage(ImageList list, int index);
// The picture of an index with an overlay of another list drawn on it, as
// the grid draws a status with its frame.
QIcon ListImageWithOverlay(ImageList list, int index, ImageList overlayList, int overlayIndex);
// One more than the highest index of the list.
int ListImageCount(ImageList list);
// The resource path of an index; "" when the list lacks it.
QString ListImagePath(ImageList list, int index);

// The program logo, as large as asked.
QImage ProgramLogo(int size = 64);

} // namespace vantix::app

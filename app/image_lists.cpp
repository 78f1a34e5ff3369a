/*
 * Maps each image list and index to a picture of the built-in icon set and hands out icons made
 * from those pictures. NamesOf holds one static index-to-name table per list. ListImagePath turns
 * a found name into a resource path under main/, and ListImage caches the icon by list and index.
 * ListImageWithOverlay paints two cached icons into one at several sizes. ListImageCount reads the
 * same tables, and ProgramLogo renders the logo picture of the icon set.
 */
#include "app/image_lists.h"

#include "resources/icons/program_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <map>
#include <utility>

namespace vantix::app {

namespace {

using Names = std::map<int, const char *>;

// The tables are function statics built on the first call. The menu table skips indexes 28 to 55,
// so its keys are not contiguous.
const Names &NamesOf(ImageList list)
{
    static const Names menu{
        {ImageNewCard, "new-card"},         {ImageEdit, "edit"},
        {ImageCopy, "copy"},                {ImageDelete, "delete"},
        {ImagePrint, "print"},              {ImagePreview, "preview"},
        {ImageMagnet, "magnet"},            {ImageMifare, "mifare"},
        {ImageReports, "reports"},          {ImageExport, "export"},
        {ImageDelivery, "delivery"},        {ImageInvoice, "invoice"},
        {ImageImport, "import"},            {ImageSearch, "search"},
        {ImageClear, "clear"},              {ImageFront, "front"},
        {ImageBack, "back"},                {ImageEditLayout, "edit-layout"},
        {ImageZoom, "zoom"},                {ImageAdjustImage, "adjust-image"},
        {ImageSaveImage, "save-image"},     {ImageNotePerson, "note-person"},
        {ImageNoteCard, "note-card"},       {ImageStripe, "stripe"},
        {ImageReportToPrinter, "report-printer"}, {ImageReportToFile, "report-file"},
        {ImageChip, "chip"},                {ImageSelectProject, "select-project"},
        {ImageNewPerson, "new-person"},
    };
    static const Names info{{0, "tab-photo"}, {1, "tab-layout"}, {2, "tab-notes-filled"}, {3, "tab-notes-empty"}};
    static const Names status{{0, "status-0"}, {1, "status-1"}, {2, "status-2"}, {3, "status-3"},
                              {4, "status-4"}, {5, "status-5"}, {6, "status-6"}};
    static const Names frames{{0, "frame-0"}, {1, "frame-1"}, {2, "frame-2"}, {3, "frame-3"}};
    static const Names decoration{{0, "decoration-0"}, {1, "decoration-1"}};
    static const Names photo{{0, "photo-0"}, {1, "photo-1"}};
    static const Names prod{{0, "prod-0"}, {1, "prod-1"}, {2, "prod-2"}, {3, "prod-3"}, {4, "prod-4"},
                            {5, "prod-5"}, {6, "prod-6"}, {7, "prod-7"}, {8, "prod-8"}, {9, "prod-9"}};
    static const Names sync{{0, "sync-0"}, {1, "sync-1"}};
    static const Names buttons{{0, "button-printer"}, {1, "button-mould"}, {2, "button-file"},
                               {3, "button-network"}, {4, "button-service"}};
    switch (list) {
    case ImageList::Menu:
        return menu;
    case ImageList::Info:
        return info;
    case ImageList::Status:
        return status;
    case ImageList::StatusFrame:
        return frames;
    case ImageList::StatusDecoration:
        return decoration;
    case ImageList::Photo:
        return photo;
    case ImageList::ProdStatus:
        return prod;
    case ImageList::ExtSync:
        return sync;
    case ImageList::PrintButtons:
        return buttons;
    }
    // Reached only for a value outside the enumeration, which then gets the menu table.
    return menu;
}

} // namespace

QString ListImagePath(ImageList list, int index)
{
    const Names &names = NamesOf(list);
    const auto found = names.find(index);
    // An index missing from the table, such as 30 in the menu list, gives an empty path rather
    // than a name.
    if (found == names.end())
        return {};
    return ProgramIconPath(QStringLiteral("main/") + QLatin1String(found->second));
}

QIcon ListImage(ImageList list, int index)
{
    // One icon for each picture, made once: each new icon of a picture
    // renders it again into Qt's pixmap cache under a key of its own when it
    // is painted, so a window repainted for every card (a run following its
    // cards) filled that cache. Never freed: it outlives the application.
    static auto *const icons = new std::map<std::pair<int, int>, QIcon>;
    const std::pair<int, int> key(int(list), index);
    if (const auto found = icons->find(key); found != icons->end())
        return found->second;
    const QString path = ListImagePath(list, index);
    // A missing index is cached too, as an empty icon, so its path is not looked up again on later
    // calls.
    const QIcon icon = path.isEmpty() ? QIcon() : QIcon(path);
    icons->emplace(key, icon);
    return icon;
}

QIcon ListImageWithOverlay(ImageList list, int index, ImageList overlayList, int overlayIndex)
{
    const QIcon base = ListImage(list, index);
    const QIcon overlay = ListImage(overlayList, overlayIndex);
    QIcon both;
    // Each size is drawn separately, so the combined icon holds a pixmap for every one of these
    // sizes. The overlay is painted after the base so it lies on top, and both are stretched to
    // the full square.
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        // Cleared first because a new pixmap's contents are undefined; areas neither picture
        // covers stay transparent.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        base.paint(&painter, pixmap.rect());
        overlay.paint(&painter, pixmap.rect());
        painter.end();
        both.addPixmap(pixmap);
    }
    return both;
}

int ListImageCount(ImageList list)
{
    const Names &names = NamesOf(list);
    // This is the highest key plus one, not the number of entries. The menu list has 29 pictures
    // but gives 57, because its last index is 56.
    return names.empty() ? 0 : names.rbegin()->first + 1;
}

QImage ProgramLogo(int size)
{
    // The logo is a square, premultiplied ARGB image, filled with transparency before the SVG is
    // drawn on it.
    QImage logo(size, size, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QSvgRenderer renderer(ProgramIconPath(QStringLiteral("main/logo")));
    QPainter painter(&logo);
    // Without a target rectangle, the SVG is scaled to the painter's whole device, here the full
    // size-by-size image.
    renderer.render(&painter);
    return logo;
}

} // namespace vantix::app

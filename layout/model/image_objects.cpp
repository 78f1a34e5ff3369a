/*
 * Puts pictures into image controls, either from files found on disk or from the bytes the logo
 * folder currently holds, and resizes images to keep their pictures' aspect. The extension decides
 * the decoder: JPEG is drawn into a 24-bit bitmap, WMF and EMF go through the metafile loader
 * fitted to the control, and other formats go through QImageReader. After a resize,
 * KeepImageAspect calls LoadMetafileObject so that metafiles are drawn again at the new size and
 * angle. Several failures show an error message and leave the picture unchanged; JPEG failures are
 * silent.
 */
#include "foundation/numbers/conversion.h"
#include "foundation/files/file_names.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/numbers/rounding.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_utils.h"
#include "layout/elements/element_controls.h"
#include "layout/images/image_rotate.h"
#include "layout/model/layout_model.h"
#include "layout/layout_texts.h"
#include "layout/layout_units.h"
#include "layout/metafiles/metafile_image.h"
#include "layout/images/picture_limits.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace vantix::layout {

namespace {

void couldNotOpen(const QString &name)
{
    ShowMessageBoxFlags(LayoutText(QStringLiteral("Could not open"), QStringLiteral("Kunde inte öppna")) +
                            ' ' + name,
                        MbIconError);
}

// A JPEG drawn into a 24-bit bitmap of its size; false when it does not decode.
bool decodeJpeg(QIODevice &device, ImageControl &image)
{
    QImageReader reader(&device, "jpeg");
    const QImage jpeg = ReadPicture(reader);
    if (jpeg.isNull())
        return false;
    image.setPicture(Graphic::FromBitmap(ToBitmap24(jpeg)));
    return true;
}

QString extensionOf(const QString &fileName)
{
    return QFileInfo(StoredToNative(fileName)).suffix().toLower();
}

// Reads the ang tag from the control's hint; a missing or non-integer angle is 0.
int imageAngleOf(const ImageControl &image)
{
    const QString ang = GetTaggedValueCS(QStringLiteral("ang"), image.hint());
    return IsInteger(ang) ? static_cast<int>(ToInt64(ang).valueOr(0)) : 0;
}

} // namespace

void LayoutModel::LoadImageFileIntoObject(ImageControl &image, const QString &fileName)
{
    // The stored path is expanded and matched ignoring case; a missing name, or one that is not a
    // regular file, shows "Could not find" and leaves the picture.
    const QString expanded = ExpandStoredPath(fileName);
    const QString found = FindPathIgnoringCase(StoredToNative(expanded));
    if (found.isEmpty() || !QFileInfo(found).isFile()) {
        ShowMessageBoxFlags(LayoutText(QStringLiteral("Could not find"), QStringLiteral("Kunde inte hitta")) +
                                ' ' + expanded,
                            MbIconError);
        return;
    }
    const QString ext = extensionOf(found);
    // A JPEG that cannot be opened or decoded leaves the picture without a message.
    if (ext == u"jpg" || ext == u"jpeg") {
        QFile file(found);
        if (file.open(QIODevice::ReadOnly))
            decodeJpeg(file, image);
        return;
    }
    if (ext == u"wmf" || ext == u"emf") {
        // Metafiles are fitted to the control's own width and height, unrotated.
        LoadMetafileIntoImage(image, found, false);
        return;
    }
    QImageReader reader(found, ext.toLatin1());
    const QImage picture = ReadPicture(reader);
    if (picture.isNull()) {
        couldNotOpen(expanded);
        return;
    }
    // Pictures with an alpha channel are kept as PNG graphics, others as bitmaps.
    image.setPicture(picture.hasAlphaChannel() ? Graphic::FromPng(picture) : Graphic::FromBitmap(picture));
}

bool LayoutModel::LoadImageFromLogoFolder(ImageControl &image, const QString &fileName)
{
    // Reports success only when the logo folder knows the name and the control ends up with a
    // non-empty picture.
    if (!m_logoFolder.LoadLogoFile(fileName))
        return false;
    LoadImageFromStream(image, fileName);
    return !image.picture().isEmpty();
}

void LayoutModel::LoadImageFromStream(ImageControl &image, const QString &fileName)
{
    // Uses the bytes of the last file the logo folder loaded; if there are none, it shows "Could
    // not open".
    QByteArray bytes = m_logoFolder.currentImage();
    if (bytes.isEmpty()) {
        couldNotOpen(fileName);
        return;
    }
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    const QString ext = extensionOf(fileName);
    if (ext == u"jpg" || ext == u"jpeg") {
        decodeJpeg(stream, image);
    } else if (ext == u"wmf" || ext == u"emf") {
        // Read from memory; no file is written anywhere.
        if (LoadMetafileStreamIntoImage(image, stream, false))
            return;
        // When fitting fails, the bytes are kept as an unfitted metafile if they parse as one.
        if (const auto metafile = Metafile::FromBytes(bytes))
            image.setPicture(Graphic::FromMetafile(*metafile));
        else
            couldNotOpen(fileName);
    } else if (ext == u"bmp" || ext == u"png") {
        QImageReader reader(&stream, ext.toLatin1());
        const QImage picture = ReadPicture(reader);
        if (picture.isNull())
            couldNotOpen(fileName);
        else
            image.setPicture(ext == u"png" ? Graphic::FromPng(picture) : Graphic::FromBitmap(picture));
    }
}

bool LayoutModel::LoadMetafileObject(ImageControl &image)
{
    const int angle = imageAngleOf(image);
    // At 90 or 270 degrees the frame is taken as height by width, so the turned picture fills the
    // control.
    const bool turned = angle == 90 || angle == 270;
    const QString fln = image.fileReference;
    bool done = false;
    // The logo folder is tried first; only names it cannot load are read from the stored path.
    if (m_logoFolder.LoadLogoFile(fln)) {
        QByteArray bytes = m_logoFolder.currentImage();
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        done = LoadMetafileStreamIntoImage(image, stream, turned);
    } else {
        done = LoadMetafileIntoImage(image, StoredToNative(ExpandStoredPath(fln)), turned);
    }
    if (angle != 0)
        RotateImagePicture(angle, image);
    return done;
}

void LayoutModel::KeepImageAspect(QWidget *control, QWidget *marker)
{
    auto *image = dynamic_cast<ImageControl *>(control);
    if (!image)
        return;
    const LayoutElement *element = AsElement(control);
    const int kind = element->kind();
    if (kind == KindFixedImage || kind == KindDynamicImage) {
        const auto &record = std::get<ImageRecord>(element->record);
        // Images with rat "0" and database dynamic images keep the control's size.
        if (record.rat == u"0" || (kind == KindDynamicImage && record.knd == u"DB"))
            return;
        const QSize picture = image->picture().size();
        // An empty picture leaves the size as it is.
        if (picture.width() > 0 && picture.height() > 0) {
            const double pw = picture.width(), ph = picture.height();
            const double w = image->width(), h = image->height();
            // The side that would overflow is shortened: a 200x200 control with a 400x100 picture
            // has 2 ≥ 0.5, so it becomes 200x50.
            if (h / ph >= w / pw)
                image->resize(image->width(), static_cast<int>(RoundHalfEven(w * ph / pw)));
            else
                image->resize(static_cast<int>(RoundHalfEven(h * pw / ph)), image->height());
        }
        const QString ext = QFileInfo(StoredToNative(image->fileReference)).suffix().toLower();
        // Fixed metafiles are loaded again so they are drawn at the new size.
        if (kind == KindFixedImage && (ext == u"wmf" || ext == u"emf"))
            LoadMetafileObject(*image);
    }
    // The marker, if given, takes the image's final size even when the control's kind is not an
    // image kind.
    if (marker)
        marker->resize(image->size());
}

void LayoutModel::KeepCurrentImageAspect()
{
    if (QWidget *current = document().CurrentObject)
        KeepImageAspect(current, nullptr);
}

} // namespace vantix::layout

#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Questions about a layout file answered without drawing it. Sizes are
// read unscaled, whatever scale the last drawing left.
namespace vantix::printing {

enum LayoutImagesCheckCode : int {
    LayoutPrintable = 0,
    LayoutFileMissing = 1,
    LayoutUnreadable = 2,
    BackFileMissing = 3,
    BackUnreadable = 4,
    FrontPhotoMissing = 5,
    BackPhotoMissing = 6,
    FrontSignatureMissing = 7,
    BackSignatureMissing = 8,
};

bool LayoutLinesHavePhoto(const QStringList &lines);
bool LayoutHasPhoto(const QString &layoutFile);
// "wid TAB hei TAB" of the first photo (knd "" or "43") or signature ("41").
QString GetLayoutPhotoSize(const QString &layoutFile);
QString GetLayoutSignatureSize(const QString &layoutFile);
double GetLayoutPhotoWidth(const QString &layoutFile);
double GetLayoutSignatureWidth(const QString &layoutFile);
// checkBack false: the back is not read (one the job leaves out).
int CheckLayoutImages(const QString &layoutFile, bool hasPhoto, bool hasSignature, bool checkBack = true);
// The back-side file the header names, "" when it names none.
QString BackSideFileOf(const QString &layoutFile, const QString &header);

QString GetLayoutMagTracks();
QString GetEncodeSummary(const QStringList &lines);
QString GetLayoutFileEncodeSummary(const QString &layoutFile);
QString GetListObjectWidth(const QString &listLayoutFile);
QString FindListObjectLine(const QStringList &lines);
QString GetLayoutHeaderLine(const QString &layoutFile);
QString FindChipLayoutFile(const QString &layoutFile);
QString GetLayoutFolderOf(const QString &path, bool withBackslash);
void CollectLayoutFieldNames(QString &names, const QStringList &lines);
QString GetLayoutFieldsUsed(const QStringList &lines);
QString GetLayoutFieldsUsed(); // from the cached front and back

// The card display's layout on show and the folder of the card layouts:
// empty until the main window sets them.
QString &DisplayedLayout();
QString &LayoutDirectory();

} // namespace vantix::printing

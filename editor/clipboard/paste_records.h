#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What pasting from other programs makes: records for text lines and for
// pictures placed in the middle of the card, the names pictures are stored
// under, and the choice of formats ("1" or "0" each for text, metafile and
// bitmap, each followed by TAB). Positions and sizes go into the records
// in millimetres at the zoom.
namespace vantix::editor {

struct PasteChoice
{
    bool text = false;
    bool metafile = false;
    bool bitmap = false;
    bool operator==(const PasteChoice &) const = default;
};

QString PasteChoiceText(const PasteChoice &choice);
// "" (and any text without a "1") choose nothing.
PasteChoice ParsePasteChoice(const QString &text);
// The choice made without asking: nothing available gives "", one format
// that format; two or more need the dialog (nothing returned).
std::optional<QString> PasteChoiceWithoutDialog(const PasteChoice &available);

// The font a pasted text takes.
struct PastedTextFont
{
    QString name;
    int pixelHeight = 0;  // without sign
    QString pointSize;    // as the record's fsp
    int style = 0;        // 1 bold alone, 2 italic alone, 3 both, else 0
    qint64 color = 0;
};

// One text record per line, stacked at label height + 1 and centred on the
// card as a block; the first line's width decides the common left edge.
// labelSizes: each line measured in the font.
QStringList PastedTextRecords(const QStringList &lines, const QList<QSize> &labelSizes, const QSize &card,
                              const PastedTextFont &font, double zoom);

// The picture's size halved (each to the nearest integer) while it is wider
// or higher than the card.
QSize FitPastedPicture(QSize picture, const QSize &card);
// A fixed image of the stored name centred on the card, moved right and
// down by shift pixels, keeping its proportions.
QString PastedPictureRecord(const QString &name, const QSize &picture, const QSize &card, int shift, double zoom);

// "ClipImage_" + n for the first n from 1 whose name with the extension is
// not taken.
QString NextClipImageName(const QString &extension, const std::function<bool(const QString &)> &taken);

} // namespace vantix::editor

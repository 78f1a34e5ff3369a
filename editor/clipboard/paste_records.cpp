/*
 * Builds the TAB-separated records that paste turns into objects, and the short text that carries
 * the paste special choice. Each record item is a three-letter key directly followed by its value
 * and a TAB. The text or file name comes last after "dat", with no TAB after it. Positions and
 * sizes are worked out in card pixels and stored as millimetres through PixelsToMm at the zoom.
 */
#include "editor/clipboard/paste_records.h"

#include "foundation/numbers/rounding.h"
#include "foundation/text/text_utils.h"
#include "layout/layout_units.h"

namespace vantix::editor {

namespace {

void add(QString &record, const char *key, const QString &value)
{
    record += QString::fromLatin1(key) + value + kTab;
}

} // namespace

// The flags come in the order text, metafile, bitmap, each as 1 or 0 followed by a TAB: text and
// bitmap give "1\t0\t1\t".
QString PasteChoiceText(const PasteChoice &choice)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1\t") : QStringLiteral("0\t"); };
    return flag(choice.text) + flag(choice.metafile) + flag(choice.bitmap);
}

// A missing or other item reads as false, so an empty text selects nothing.
PasteChoice ParsePasteChoice(const QString &text)
{
    const QStringList items = text.split(kTab);
    return {items.value(0) == u"1", items.value(1) == u"1", items.value(2) == u"1"};
}

// No kinds gives an empty text, one kind gives that kind's choice, and two or more give nullopt so
// the caller asks.
std::optional<QString> PasteChoiceWithoutDialog(const PasteChoice &available)
{
    const int count = int(available.text) + int(available.metafile) + int(available.bitmap);
    if (count == 0)
        return QString();
    if (count == 1)
        return PasteChoiceText(available);
    return std::nullopt;
}

// Pairs lines with label sizes up to the shorter list. Every line is stored one pixel taller than
// its label and stacked with no gap. Card 340 x 214 and three labels 100 x 15 give x 120 and tops
// 83, 99 and 115.
QStringList PastedTextRecords(const QStringList &lines, const QList<QSize> &labelSizes, const QSize &card,
                              const PastedTextFont &font, double zoom)
{
    QStringList records;
    int x = 0, y = 0;
    for (qsizetype i = 0; i < lines.size() && i < labelSizes.size(); ++i) {
        const QSize label = labelSizes[i];
        if (i == 0) {
            // Only the first label's width and height place the block; later lines keep its left
            // edge.
            x = (card.width() - label.width()) / 2;
            y = (card.height() - int(lines.size()) * (label.height() + 1)) / 2;
        }
        const auto mm = [zoom](int pixels) { return layout::PixelsToMm(pixels, zoom); };
        QString r;
        add(r, "typ", QStringLiteral("ftx"));
        add(r, "lft", mm(x));
        add(r, "top", mm(y + int(i) * (label.height() + 1)));
        add(r, "wid", mm(label.width()));
        add(r, "hei", mm(label.height() + 1));
        add(r, "fnm", font.name);
        add(r, "fsz", mm(font.pixelHeight));
        add(r, "fsp", font.pointSize);
        add(r, "fst", QString::number(font.style));
        add(r, "col", QString::number(font.color));
        // A TAB inside the line would start items of its own.
        QString text = lines[i];
        records.append(r + QStringLiteral("dat") + text.replace(kTab, u' '));
    }
    return records;
}

// Halves both sides, rounding halves to even, until the picture fits the card: 1000 x 600 in 340 x
// 214 goes to 500 x 300, then 250 x 150. The loop stops if halving changes nothing, as at 0 x 0 on
// an empty card.
QSize FitPastedPicture(QSize picture, const QSize &card)
{
    while (picture.width() > card.width() || picture.height() > card.height()) {
        const QSize halved(int(RoundHalfEven(picture.width() / 2.0)), int(RoundHalfEven(picture.height() / 2.0)));
        if (halved == picture)
            break;
        picture = halved;
    }
    return picture;
}

QString PastedPictureRecord(const QString &name, const QSize &picture, const QSize &card, int shift, double zoom)
{
    const QSize size = FitPastedPicture(picture, card);
    // The fitted picture is centred with integer halves, then moved shift pixels right and down.
    const int x = (card.width() - size.width()) / 2 + shift;
    const int y = (card.height() - size.height()) / 2 + shift;
    const auto mm = [zoom](int pixels) { return layout::PixelsToMm(pixels, zoom); };
    QString r;
    add(r, "typ", QStringLiteral("fim"));
    add(r, "lft", mm(x));
    add(r, "top", mm(y));
    add(r, "wid", mm(size.width()));
    add(r, "hei", mm(size.height()));
    add(r, "rat", QStringLiteral("1"));
    add(r, "ang", QStringLiteral("0"));
    return r + QStringLiteral("dat") + name;
}

QString NextClipImageName(const QString &extension, const std::function<bool(const QString &)> &taken)
{
    // Tries ClipImage_1, ClipImage_2 and so on with the extension added. It returns the first free
    // name without the extension.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("ClipImage_") + QString::number(n);
        if (!taken(name + extension))
            return name;
    }
}

} // namespace vantix::editor

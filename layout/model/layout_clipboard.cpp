/*
 * Packs the selected objects into clipboard text and rebuilds them from it on paste. The text is
 * the marker, a tab, the copying window's handle, a tab, then a size header of tab-ended numbers
 * closed by kMarkFE. The record block follows, its length given by the header's first number, and
 * then each fim record's image bytes in order as wrapped Base64. PasteObjects checks every size,
 * image and record before the document changes. PasteCount and LastPastedText carry a 2 mm offset
 * from one paste of the same block to the next, and a copy sets the count back to 0.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/files/file_names.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_format.h"
#include "foundation/numbers/number_text.h"
#include "foundation/text/property_string.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_utils.h"
#include "layout/elements/element_controls.h"
#include "layout/model/layout_model.h"
#include "layout/layout_texts.h"
#include "layout/layout_units.h"
#include "layout/files/packed_layout_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QtNumeric>

namespace vantix::layout {

namespace {

const QString kClipboardMarker = QStringLiteral("LayoutEdit CopyObject");

bool isFimLine(const QString &line)
{
    // True when the record's typ value is fim in any letter case; only these records add image
    // bytes on the clipboard.
    return GetTaggedValueCS(QStringLiteral("typ"), line).compare(u"fim", Qt::CaseInsensitive) == 0;
}

QByteArray readFile(const QString &storedName)
{
    // The stored name is expanded, made native and matched ignoring case; no match or a file that
    // will not open gives an empty array.
    const QString found = FindPathIgnoringCase(StoredToNative(ExpandStoredPath(storedName)));
    QFile file(found);
    if (found.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString wrappedBase64(const QByteArray &bytes)
{
    // Lines of 76 characters, each ended by CR LF: 100 bytes give 136 characters, a line of 76 and
    // one of 60.
    const QByteArray encoded = bytes.toBase64();
    QString text;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        text += QString::fromLatin1(encoded.mid(i, 76)) + QStringLiteral("\r\n");
    return text;
}

void refusePaste(const QString &why)
{
    ShowMessageBoxFlags(LayoutText(QStringLiteral("The clipboard does not hold valid layout objects"),
                                   QStringLiteral("Urklippet innehåller inga giltiga layoutobjekt")) +
                            QStringLiteral(" (") + why + ')',
                        MbIconWarning);
}

// Adds 2 mm x count to the first value following the key.
QString shiftValue(const QString &key, const QString &record, int count)
{
    // With no key the record comes back unchanged. The value runs to the next tab or the end:
    // "lft12.5" then a tab, with count 2, becomes "lft16.50".
    const qsizetype at = record.indexOf(key);
    if (at < 0)
        return record;
    const qsizetype start = at + key.size();
    qsizetype end = record.indexOf(kTab, start);
    if (end < 0)
        end = record.size();
    const double value = StrToFloatAny(record.mid(start, end - start)) + 2.0 * count;
    QString result = record;
    return result.replace(start, end - start, FormatFloat(QStringLiteral("0.00"), value));
}

} // namespace

QString LayoutModel::PackClipboardObjects(const QStringList &lines, QString *error)
{
    QString block;
    for (const QString &line : lines)
        block += line + QStringLiteral("\r\n");
    // The block's length opens the header so paste can cut the block off the image bytes.
    QString header = QString::number(block.size()) + kTab;
    QByteArray images;
    const bool folderUsed = m_logoFolder.holdsFiles();
    for (const QString &line : lines) {
        if (!isFimLine(line))
            continue;
        const QString dat = GetTaggedValueCS(QStringLiteral("dat"), line);
        QByteArray bytes;
        // Bytes come from the logo folder when it holds files and the name loads there with bytes,
        // else from the file itself.
        if (folderUsed && m_logoFolder.LoadLogoFile(dat) && !m_logoFolder.currentImage().isEmpty())
            bytes = m_logoFolder.currentImage();
        else
            bytes = readFile(dat); // a missing image keeps its place with no bytes
        // Every fim record adds one size, 0 included, so paste pairs sizes with fim names by
        // order: a 49-character block and one 300-byte image give 49, tab, 300, tab, kMarkFE.
        header += QString::number(bytes.size()) + kTab;
        images += bytes;
    }
    header += kMarkFE;
    // The limit counts the closing marker too.
    if (header.size() > kMaxSizeHeader) {
        if (error)
            *error = LayoutText(QStringLiteral("Too many images to copy at once"),
                                QStringLiteral("För många bilder att kopiera på en gång"));
        return {};
    }
    return header + block + (images.isEmpty() ? QString() : wrappedBase64(images));
}

bool LayoutModel::copyToClipboard()
{
    const QString handle = QString::number(m_windowHandle);
    // The handle is both the block's first line, which paste drops, and the field after the marker
    // that paste compares with its own window.
    QStringList lines{handle};
    m_editor.ListSelectedObjects();
    for (int i = 0; i < m_editor.SelectedObjectCount(); ++i)
        ObjectToRecord(m_editor.GetSelectedObject(i), lines);
    QString error;
    const QString packed = PackClipboardObjects(lines, &error);
    // Only the header limit empties the result; the clipboard then keeps what it held.
    if (packed.isEmpty()) {
        ShowMessageBoxFlags(error, MbIconWarning);
        return false;
    }
    writeClipboardText(kClipboardMarker + kTab + handle + kTab + packed);
    document().PasteCount = 0;
    return true;
}

QString LayoutModel::ShiftPastedRecord(const QString &record) const
{
    const int count = m_editor.state().document.PasteCount;
    // lft is shifted first, then top, each by 2 mm per paste of the same block.
    return shiftValue(QStringLiteral("top"), shiftValue(QStringLiteral("lft"), record, count), count);
}

bool LayoutModel::PasteObjects()
{
    const QString text = readClipboardText();
    // Text without the marker or a tab is not layout objects: false with no message.
    if (TextBefore(QString(kTab), text) != kClipboardMarker || !text.contains(kTab))
        return false;
    QString rest = TextAfter(QString(kTab), text);
    QString source;
    // The source handle is taken only when it is an integer and another tab follows; otherwise the
    // rest starts with the header.
    if (const QString first = TextBefore(QString(kTab), rest); rest.contains(kTab) && IsInteger(first)) {
        source = first;
        rest = TextAfter(QString(kTab), rest);
    }
    const qsizetype fe = rest.indexOf(kMarkFE);
    if (fe < 0)
        return false;

    // Everything below is outside input: every size is checked first.
    const QString header = rest.left(fe);
    const QString body = rest.mid(fe + 1);
    QList<qint64> sizes;
    for (const QString &item : SplitItems(header)) {
        // Each item must be a non-negative integer: first the block length, then image sizes in
        // fim order.
        const auto n = IsInteger(item) ? ToInt64(item) : Converted<std::int64_t>{};
        if (!n.ok || n.value < 0) {
            refusePaste(QStringLiteral("size"));
            return false;
        }
        sizes.append(n.value);
    }
    // The +1 counts the marker, as packing did; the block may not run past the body.
    if (sizes.isEmpty() || header.size() + 1 > kMaxSizeHeader || sizes.first() > body.size()) {
        refusePaste(QStringLiteral("size"));
        return false;
    }
    const QString block = body.left(sizes.first());
    const QString imageText = body.mid(sizes.first());
    static const QRegularExpression base64Text(QStringLiteral("^[A-Za-z0-9+/=\\r\\n]*$"));
    if (!base64Text.match(imageText).hasMatch()) {
        refusePaste(QStringLiteral("images"));
        return false;
    }
    const QByteArray images = QByteArray::fromBase64(imageText.toLatin1());
    qint64 total = 0;
    // The image sizes are summed with an overflow check before comparing with the decoded bytes.
    for (qsizetype i = 1; i < sizes.size(); ++i) {
        if (qAddOverflow(total, sizes[i], &total)) {
            refusePaste(QStringLiteral("size"));
            return false;
        }
    }
    QStringList lines = block.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // the source handle
    QStringList fimNames;
    for (const QString &line : lines) {
        if (isFimLine(line))
            fimNames.append(GetTaggedValueCS(QStringLiteral("dat"), line));
        // One broken record refuses the whole paste before anything is stored or built.
        if (ReadObjectRecord(line).status == RecordReadStatus::Broken) {
            refusePaste(QStringLiteral("record"));
            return false;
        }
    }
    // When sizes were given there must be exactly one per fim record.
    if (total != images.size() || (sizes.size() > 1 && fimNames.size() != sizes.size() - 1)) {
        refusePaste(QStringLiteral("images"));
        return false;
    }

    LayoutDocument &doc = document();
    // A new block starts its count again; a third paste of the same block reaches count 3, an
    // offset of 6 mm.
    if (block != doc.LastPastedText) {
        doc.LastPastedText = block;
        doc.PasteCount = 0;
    }
    // Images are stored only when the logo folder is prepared; each is cut at a running offset,
    // and a zero size stores nothing.
    if (sizes.size() > 1 && m_logoFolder.Prepare(false)) {
        qint64 at = 0;
        for (qsizetype j = 1; j < sizes.size(); ++j) {
            const QByteArray bytes = images.mid(at, sizes[j]);
            at += sizes[j];
            if (!bytes.isEmpty())
                m_logoFolder.StoreLogoFile(fimNames[j - 1], bytes);
        }
    }
    // The count rises before building, so even the first paste is offset by 2 mm.
    doc.PasteCount += 1;
    m_editor.ClearSelection();
    doc.CurrentTool = KindSelect;
    // Only records from this same window are shifted; those from another editor keep their
    // positions.
    const bool sameWindow = source == QString::number(m_windowHandle);
    for (const QString &line : lines) {
        doc.CurrentRecord = sameWindow ? ShiftPastedRecord(line) : line;
        const BuildResult built = BuildObjects(KindFromCurrentRecord);
        if (built.control)
            m_editor.SelectObject(built.control);
    }
    return true;
}

} // namespace vantix::layout

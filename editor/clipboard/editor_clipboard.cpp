// Copy, paste and delete of the window: the editor's own objects through
// the model's clipboard text, and text lines, metafiles and bitmaps from
// other programs as new objects in the middle of the card.
#include "editor/commands/command_states.h"
#include "editor/window/editor_settings.h"
#include "editor/window/editor_window.h"
#include "editor/property_panel/text_object_commands.h"
#include "editor/clipboard/paste_records.h"
#include "editor/clipboard/paste_special_dialog.h"
#include "editor/canvas/zoom_scale.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_utils.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "layout/layout_units.h"
#include "layout/metafiles/metafile.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// Clipboard text whose part before the first TAB equals this marks objects copied by the editor.
// Paste1Click checks for it to take the model's own paste path.
const QString kOwnObjects = QStringLiteral("LayoutEdit CopyObject");

// Where Delete takes the field's selected text instead of objects.
const QStringList kTextFields{QStringLiteral("edCombo"),       QStringLiteral("eFileName"),
                              QStringLiteral("reBarData"),     QStringLiteral("edBarTestData"),
                              QStringLiteral("rePhotoData"),   QStringLiteral("eLeft"),
                              QStringLiteral("eTop"),          QStringLiteral("eWidth"),
                              QStringLiteral("eHeight")};
// Where Delete does nothing.
const QStringList kListFields{QStringLiteral("cbFontName"), QStringLiteral("cbFontSize"),
                              QStringLiteral("seShapeLine"), QStringLiteral("cbCardType"),
                              QStringLiteral("cbBarType")};

// A font's pixel height is its pixel size when set. Otherwise it is the point size at 96 per inch:
// 9 pt gives 12 and 10 pt gives 13.33, rounded to 13.
int fontPixelHeight(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return int(RoundHalfEven(font.pointSizeF() * 96.0 / 72.0));
}

// Underline or strike-out gives 0 whatever else is set. Otherwise bold and italic give 3, bold
// alone 1, italic alone 2 and neither 0.
int exactStyle(const QFont &font)
{
    if (font.underline() || font.strikeOut())
        return 0;
    return font.bold() && font.italic() ? 3 : font.bold() ? 1 : font.italic() ? 2 : 0;
}

} // namespace

// ---- copy

void TMain::Copy1Click()
{
    // Without a writeClipboard hook, the system clipboard is cleared before SaveLayout runs. With
    // a hook the clipboard is left alone, and the method ends after the save.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard && !m_model->writeClipboard)
        clipboard->clear();
    if (!m_model->SaveLayout(QString::number(m_model->windowHandle())))
        return;
    // Pictures are added only when there is a current object, a system clipboard exists and no
    // writeClipboard hook is set.
    if (!document().CurrentObject || !clipboard || m_model->writeClipboard)
        return;
    // The pictures of image objects go along; of each format the last stays.
    QImage bitmap;
    QByteArray metafile;
    // Each selected image control with a picture is read in turn. An enhanced metafile is kept as
    // raw bytes, any other picture as a bitmap, and each overwrites the one of its kind found
    // before.
    for (QWidget *control : selectedControls()) {
        const auto *image = dynamic_cast<const ImageControl *>(control);
        if (!image || !IsImageKind(AsElement(control)->kind()) || image->picture().isEmpty())
            continue;
        const Graphic picture = image->picture();
        if (picture.isMetafile() && picture.metafile()->format() == MetafileFormat::Emf)
            metafile = picture.metafile()->bytes();
        else
            bitmap = picture.toBitmap();
    }
    if (bitmap.isNull() && metafile.isEmpty())
        return;
    // The clipboard's current text is copied into the new mime data, so it survives when
    // setMimeData replaces the clipboard contents.
    auto *data = new QMimeData;
    data->setText(clipboard->text());
    if (!bitmap.isNull())
        data->setImageData(bitmap);
    // The metafile bytes travel under the image/x-emf type, next to the text and any bitmap.
    if (!metafile.isEmpty())
        data->setData(QStringLiteral("image/x-emf"), metafile);
    clipboard->setMimeData(data);
}

// ---- paste

QString TMain::clipboardText() const
{
    // A readClipboard hook replaces the system clipboard as the text source. It feeds both the
    // own-objects check and the pasted text lines.
    if (m_model->readClipboard)
        return m_model->readClipboard();
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void TMain::Paste1Click()
{
    // The editor's own objects skip the paste special choice. Pasted objects get the zoomed font,
    // and the change is marked only when PasteObjects succeeds.
    if (TextBefore(QString(kTab), clipboardText()) == kOwnObjects) {
        if (m_model->PasteObjects()) {
            // Pasted texts come at their point sizes: at a zoom they take its size.
            for (QWidget *control : selectedControls())
                zoomTextFont(control);
            markChanged();
        }
        // The property page is shown even when PasteObjects fails.
        ShowPropertyPage();
        return;
    }
    // An empty choice ends the paste with no change. PasteChoiceWithoutDialog gives one when the
    // clipboard holds none of the three kinds.
    const QString choiceText = AskPasteSpecial();
    if (choiceText.isEmpty())
        return;
    const PasteChoice choice = ParsePasteChoice(choiceText);
    const QMimeData *data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    bool pasted = false;
    // The chosen kinds are pasted together, each adding its own objects.
    if (choice.text)
        pasted |= pasteTextLines(clipboardText());
    bool metafilePasted = false;
    // The metafile result is kept apart. When it succeeds, a bitmap pasted after it is moved 8
    // pixels right and down, so the two pictures do not cover each other exactly.
    if (choice.metafile)
        metafilePasted = pasteMetafile(ClipboardMetafileBytes(data));
    if (choice.bitmap && data && data->hasImage()) {
        // A 24-bit bitmap, stored as a BMP file.
        const QImage image = ToBitmap24(qvariant_cast<QImage>(data->imageData()));
        QByteArray bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::WriteOnly);
        // The bitmap is written into memory as a 24-bit BMP. A null image or a failed save pastes
        // no bitmap.
        if (!image.isNull() && image.convertToFormat(QImage::Format_RGB888).save(&stream, "BMP"))
            pasted |= pastePicture(QStringLiteral(".bmp"), bytes, image.size(), metafilePasted ? 8 : 0);
    }
    // The change mark and the property page follow only a paste that built something.
    if (pasted || metafilePasted) {
        markChanged();
        ShowPropertyPage();
    }
}

QString TMain::AskPasteSpecial()
{
    const QMimeData *data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
    // Text counts when it is not empty, a metafile when Metafile::FromBytes can read it (with a
    // bitmap preview for the dialog), and an image when it is not null.
    ClipboardContents contents;
    contents.text = clipboardText();
    contents.available.text = !contents.text.isEmpty();
    if (const auto metafile = Metafile::FromBytes(ClipboardMetafileBytes(data))) {
        contents.available.metafile = true;
        contents.metafilePreview = Graphic::FromMetafile(*metafile).toBitmap();
    }
    if (data && data->hasImage()) {
        contents.bitmap = qvariant_cast<QImage>(data->imageData());
        contents.available.bitmap = !contents.bitmap.isNull();
    }
    // With none or one kind available the choice is returned at once; with two or more the
    // dialog's answer is returned.
    if (const std::optional<QString> choice = PasteChoiceWithoutDialog(contents.available))
        return *choice;
    return PasteSpecialDialog(contents, this);
}

// The returned name has no extension; the extension is appended only for the folder check.
QString TMain::NextClipImageName(const QString &extension)
{
    // A name is taken by a file of the folder and by a picture held in
    // memory (one the folder could not take), which the folder refuses too.
    const TempLogoFolder &folder = m_model->logoFolder();
    return editor::NextClipImageName(extension, [&folder](const QString &name) { return folder.hasLogo(name); });
}

// CurrentRecord holds the record only for the BuildObjects call and is cleared after it.
// CurrentObject is nulled first, so it stays null when nothing is built; a built control gets the
// zoomed font, becomes current and is selected.
void TMain::buildPasted(const QString &record)
{
    LayoutDocument &doc = document();
    doc.CurrentRecord = record;
    doc.CurrentObject = nullptr;
    doc.CurrentTool = KindSelect;
    const BuildResult built = m_model->BuildObjects(KindFromCurrentRecord);
    doc.CurrentRecord.clear();
    if (!built.control)
        return;
    zoomTextFont(built.control);
    doc.CurrentObject = built.control;
    SelectObject(built.control);
}

bool TMain::pasteTextLines(const QString &text)
{
    // For example, "a\r\nb\r\n" splits into a, b and a final empty item, and the empty item is
    // dropped.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a closing line break starts no line
    // A TAB would start items of its own in the record: it is a blank.
    for (QString &line : lines)
        line.replace(kTab, u' ');
    // A line with data fields that the layout could not store is left out.
    const qsizetype before = lines.size();
    // Only lines with a brace are tried in a throwaway record; lines without one are always kept.
    lines.removeIf([this](const QString &line) {
        TextRecord check;
        return line.contains(u'{') && !SetTextCaption(check, KindText, line, document().FieldList);
    });
    // Refused lines are reported once, however many there are.
    if (lines.size() != before)
        ShowCompositeTextRefused();
    // When nothing is left, false is returned and the selection stays as it was.
    if (lines.isEmpty())
        return false;
    ClearSelection();
    // Each line measured in the default text font, as a label of its own,
    // at the zoom in force: the record's millimetres then hold the text.
    QFont font = m_model->DefaultTextFont;
    // A pixel-sized font gets its point size from FontHeightToPoints of its negated pixel size.
    const int points = font.pointSize() > 0 ? font.pointSize() : FontHeightToPoints(-font.pixelSize());
    // With a zoom set, the font takes the zoomed pixel size, at least 1: 9 pt at zoom 2 gives 24
    // pixels.
    if (document().ZoomPercent != 0)
        font.setPixelSize(std::max(1, ZoomedFontPixels(points, document().ZoomFactor)));
    const QFontMetrics metrics(font);
    QList<QSize> sizes;
    for (const QString &line : std::as_const(lines))
        sizes.append(QSize(metrics.horizontalAdvance(line), metrics.height()));
    // Each record gets the font family, pixel height, point size as text, style number and colour
    // 0.
    const PastedTextFont pasteFont{font.family(), fontPixelHeight(font), QString::number(points), exactStyle(font), 0};
    for (const QString &record :
         PastedTextRecords(lines, sizes, cardPanel()->size(), pasteFont, document().ZoomFactor))
        buildPasted(record);
    return true;
}

bool TMain::pastePicture(const QString &extension, const QByteArray &bytes, const QSize &size, int shift)
{
    TempLogoFolder &folder = m_model->logoFolder();
    // Empty bytes or a folder that fails Prepare return false before any name is taken, with the
    // selection left as it was.
    if (bytes.isEmpty() || !folder.Prepare(false))
        return false;
    // The file name is the first free ClipImage name plus the extension.
    const QString name = NextClipImageName(extension) + extension;
    if (!folder.StoreLogoFile(name, bytes))
        return false;
    ClearSelection();
    document().ImageSource = ImageFromLogoFolder;
    buildPasted(PastedPictureRecord(name, size, cardPanel()->size(), shift, document().ZoomFactor));
    return true;
}

bool TMain::pasteMetafile(const QByteArray &bytes)
{
    // Bytes that Metafile::FromBytes cannot read paste nothing and return false.
    const std::optional<Metafile> metafile = Metafile::FromBytes(bytes);
    if (!metafile)
        return false;
    // A metafile picture cannot be turned into an enhanced one here: it keeps its own kind.
    const QString extension =
        metafile->format() == MetafileFormat::Emf ? QStringLiteral(".emf") : QStringLiteral(".wmf");
    return pastePicture(extension, bytes, metafile->size(), 0);
}

// ---- delete

bool TMain::focusKeepsDeleteKey() const
{
    // True exactly in the cases where Delete1Click does not offer to delete objects.
    const QWidget *focus = QApplication::focusWidget();
    const QString name = focus ? focus->objectName() : QString();
    return kTextFields.contains(name) || kListFields.contains(name);
}

void TMain::Delete1Click()
{
    QWidget *focus = QApplication::focusWidget();
    const QString name = focus ? focus->objectName() : QString();
    // In a text field, Delete removes only the selected text. A line edit does so only when text
    // is selected; the other editors go through their cursor, which removes nothing without a
    // selection.
    if (kTextFields.contains(name)) {
        if (auto *line = qobject_cast<QLineEdit *>(focus)) {
            if (line->hasSelectedText())
                line->del();
        } else if (auto *edit = qobject_cast<QTextEdit *>(focus)) {
            edit->textCursor().removeSelectedText();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
            plain->textCursor().removeSelectedText();
        }
        return;
    }
    // In a list field, Delete does nothing.
    if (kListFields.contains(name))
        return;
    AskDeleteSelection();
}

bool TMain::AskDeleteSelection()
{
    // The question is shown in the language chosen by TranslateText, with Yes and No buttons.
    const int answer = ShowMessageBox(TranslateText(QStringLiteral("Do you want to delete the selected objects?"),
                                                    QStringLiteral("Vill du ta bort de markerade objekten?")),
                                      MbIconQuestion, MbYesNo);
    // Only Yes deletes. The undo step is pushed while the selected objects still exist, then the
    // objects go, the current object is cleared and the ruler markers are hidden.
    const bool deleted = answer == IdYes;
    if (deleted) {
        PushUndo(UndoDelete);
        DeleteSelectedObjects();
        document().CurrentObject = nullptr;
        markChanged();
        HideRulerMarkers();
        ShHookDragDrop();
    }
    // The property page is refreshed whether or not anything was deleted.
    ShowPropertyPage();
    return deleted;
}

} // namespace vantix::editor

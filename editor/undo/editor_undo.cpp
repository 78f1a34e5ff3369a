// Undo and redo of the window: steps taken from the selection before and
// after a change, applied again through the model's restore path, and the
// property snapshots of the page shown.
#include "editor/commands/command_states.h"
#include "editor/window/editor_window.h"
#include "editor/undo/property_snapshot.h"
#include "foundation/numbers/conversion.h"
#include "foundation/graphics/win_color.h"
#include "layout/elements/element_controls.h"
#include "layout/images/image_effects.h"
#include "layout/layout_units.h"

#include <QToolButton>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

int alignmentValue(TextAlignment alignment)
{
    // Stored values are 0 for left, 1 for right and 2 for centre; alignmentFromValue reads them
    // back, and any other text gives left.
    return alignment == TextAlignment::RightJustify ? 1 : alignment == TextAlignment::Center ? 2 : 0;
}

TextAlignment alignmentFromValue(const QString &value)
{
    return value == u"1" ? TextAlignment::RightJustify : value == u"2" ? TextAlignment::Center : TextAlignment::LeftJustify;
}

qint64 number(const QString &text, qint64 fallback)
{
    // A text that does not convert yields the fallback, which callers pass as the object's current
    // value so that it stays unchanged.
    return ToInt64(text).valueOr(fallback);
}

} // namespace

// ---- taking steps

QString TMain::objectRecord(QWidget *control)
{
    QStringList lines;
    // Only the first line the model writes is kept; the result is an empty text when the model
    // refuses the object.
    return m_model->ObjectToRecord(control, lines) ? lines.first() : QString();
}

UndoPart TMain::selectionPart(bool withProperties)
{
    UndoPart part;
    part.description = SelectionDescription();
    for (QWidget *control : selectedControls()) {
        UndoItem item;
        item.object = objectIdentity(control);
        // An edit keeps the page's property values, whose last entry is the record; other kinds
        // keep the record alone.
        if (withProperties)
            item.values = TakePropertySnapshot(control);
        else
            item.record = objectRecord(control);
        part.items.append(item);
    }
    return part;
}

void TMain::SnapshotBefore(int kind)
{
    // A delete's step is taken whole by PushUndo, so nothing is stored ahead of it.
    if (kind == UndoDelete)
        return;
    m_pendingUndo = selectionPart(kind == UndoEdit);
}

void TMain::PushUndo(int kind)
{
    if (kind == UndoDelete) {
        // The selection is read at push time, so this must run while the objects to be deleted
        // still exist and are selected; an empty selection adds no step.
        UndoEntry entry{UndoDelete, selectionPart(false), {}};
        if (!entry.before.items.isEmpty())
            AddUndoEntry(std::move(entry));
        return;
    }
    UndoPart after = selectionPart(kind == UndoEdit);
    // Equal parts, compared item by item including records and values, mean nothing changed, so no
    // step is added.
    if (after == m_pendingUndo)
        return;
    UndoPart before = m_pendingUndo;
    if (kind == UndoEdit) {
        // The changed property is named from the first object only; value(0) gives an empty item
        // when the selection is empty, and the name is then empty.
        const QString name = ChangedPropertyName(SelectedPropertyPage(), before.items.value(0).values,
                                                 after.items.value(0).values);
        // For example, "text" becomes "text storlek" in both parts, and the undo caption shows the
        // before part's text.
        before.description += u' ' + name;
        after.description += u' ' + name;
    }
    AddUndoEntry({kind, std::move(before), std::move(after)});
}

void TMain::AddUndoEntry(UndoEntry entry)
{
    // Steps written under another field table do not mix with new ones.
    if (m_undoTable != document().TableName)
        m_undo.clear();
    // The table is kept with the list, so the next step under the same table keeps the earlier
    // steps.
    m_undoTable = document().TableName;
    m_undo.add(std::move(entry));
    UpdateUndoCommands();
}

void TMain::ClearUndoList()
{
    m_undo.clear();
    UpdateUndoCommands();
}

void TMain::UpdateUndoCommands()
{
    // The tooltips name the step each button would apply, and are empty when the button is off.
    m_btUndo->setEnabled(m_undo.canUndo());
    m_btUndo->setToolTip(m_undo.undoCaption(UndoWords));
    m_btRedo->setEnabled(m_undo.canRedo());
    m_btRedo->setToolTip(m_undo.redoCaption(UndoWords));
}

// ---- applying steps

void TMain::Undo1Click()
{
    UndoLast();
}

void TMain::Redo1Click()
{
    RedoNext();
}

bool TMain::dropUndoOfOtherTable()
{
    // True means the list was emptied instead of stepping, and the click does nothing more.
    if (m_undo.isEmpty() || m_undoTable == document().TableName)
        return false;
    ClearUndoList();
    return true;
}

QWidget *TMain::applyRecord(QWidget *update, const QString &record)
{
    LayoutDocument &doc = document();
    // The rebuilt picture is the untouched one: effects start from it again.
    if (auto *image = dynamic_cast<ImageControl *>(update))
        RestoreCachedPicture(*image, false);
    // Restoring is set only when an existing object is to be updated; a null update, as a delete's
    // undo passes, leaves it off. All three fields are reset right after the build so that later
    // builds do not see them.
    doc.Restoring = update != nullptr;
    doc.ObjectToUpdate = update;
    doc.CurrentRecord = record;
    const BuildResult built = m_model->BuildObjects(KindFromCurrentRecord);
    doc.Restoring = false;
    doc.ObjectToUpdate = nullptr;
    doc.CurrentRecord.clear();
    // Records build texts at their point sizes: at a zoom they take its size.
    zoomTextFont(built.control);
    // The control may be null when nothing was built; UndoLast skips such records.
    return built.control;
}

void TMain::applyUndoPart(int kind, const UndoPart &part)
{
    LayoutDocument &doc = document();
    // The current object is saved and put back after the loop; as a QPointer it reads null if that
    // object was deleted in the meantime.
    const QPointer<QWidget> current = doc.CurrentObject;
    for (const UndoItem &item : part.items) {
        QWidget *control = objectFor(item.object);
        if (!control)
            continue;
        if (kind == UndoEdit)
            RestorePropertySnapshot(control, item.values);
        else if (!item.record.isEmpty())
            applyRecord(control, item.record);
    }
    doc.CurrentObject = current;
    FitMarkersToObjects();
}

void TMain::finishUndoStep()
{
    markChanged();
    ShowObjectPosition();
    ShowPropertyPage();
    ReapplySelectedImageSettings();
}

void TMain::UndoLast()
{
    if (dropUndoOfOtherTable())
        return;
    const std::optional<UndoEntry> entry = m_undo.stepBack();
    if (!entry)
        return;
    // stepBack has already moved the index, so the buttons are updated before the objects change.
    UpdateUndoCommands();
    if (entry->kind == UndoDelete) {
        // The old selection is dropped so that only the rebuilt objects end up selected.
        ClearSelection();
        for (const UndoItem &item : entry->before.items) {
            QWidget *rebuilt = applyRecord(nullptr, item.record);
            if (!rebuilt)
                continue;
            // The object is back under a new identity; every step names it so.
            m_undo.replaceObject(item.object, objectIdentity(rebuilt));
            SelectObject(rebuilt);
        }
    } else {
        applyUndoPart(entry->kind, entry->before);
    }
    finishUndoStep();
}

void TMain::RedoNext()
{
    if (dropUndoOfOtherTable())
        return;
    const std::optional<UndoEntry> entry = m_undo.stepForward();
    if (!entry)
        return;
    UpdateUndoCommands();
    if (entry->kind == UndoDelete) {
        // Redo of a delete also reads the before part, whose identities the undo rewrote to the
        // rebuilt objects. Each object is deselected before it is deleted, so no marker is left
        // for it.
        for (const UndoItem &item : entry->before.items) {
            if (QWidget *control = objectFor(item.object)) {
                DeselectObject(control);
                delete control;
            }
        }
        ShHookDragDrop();
    } else {
        applyUndoPart(entry->kind, entry->after);
    }
    finishUndoStep();
}

// ---- property snapshots

int TMain::SelectedPropertyPage() const
{
    QList<int> kinds;
    for (QWidget *control : selectedControls())
        kinds.append(AsElement(control)->kind());
    const LayoutElement *current = AsElement(m_state.document.CurrentObject.data());
    return PropertyPageFor(kinds, current ? current->kind() : 0);
}

QString TMain::SelectionDescription() const
{
    return editor::SelectionDescription(SelectedPropertyPage(), m_selection.count());
}

QStringList TMain::TakePropertySnapshot(QWidget *object)
{
    QStringList values;
    // The page decides which values are taken. A page without a snapshot, such as none or the
    // interface field, gives an empty list, which RestorePropertySnapshot ignores.
    switch (SelectedPropertyPage()) {
    case PageText:
        if (auto *text = dynamic_cast<TextControl *>(object)) {
            const QFont font = text->label().font();
            QString size = text->text().fsp;
            // The size text the object keeps wins; otherwise the font's point size is used, or its
            // pixel size turned to points when the font is set in pixels.
            if (size.isEmpty())
                size = QString::number(font.pointSize() > 0 ? font.pointSize()
                                                            : FontHeightToPoints(-font.pixelSize()));
            // Eight values, then the record, make the 9 entries RestorePropertySnapshot needs for
            // a text.
            values << font.family() << size << flag(font.bold()) << flag(font.italic())
                   << QString::number(text->colorValue()) << QString::number(alignmentValue(text->label().alignment()))
                   << text->label().caption() << QString::number(text->label().extraSpace());
        }
        break;
    case PageShape:
        if (auto *shape = dynamic_cast<ShapeControl *>(object)) {
            const ExShape &s = shape->shape();
            // A value of -1 stands for no pen or no brush; four values plus the record make the 5
            // entries a shape needs.
            values << QString::number(s.penStyle() == Qt::NoPen ? -1 : shape->lineValue)
                   << m_model->PixelsToMm(s.penWidth())
                   << QString::number(s.brushStyle() == Qt::NoBrush ? -1 : shape->fillValue)
                   << QString::number(ShapeRecordKind(s.shape()));
        }
        break;
    case PageCard:
        // Width, height and back side, plus the record, make 4 entries; the back side is restored
        // only through the record.
        if (const auto *card = std::get_if<CardRecord>(&AsElement(object)->record))
            values << m_model->PixelsToMm(object->width()) << m_model->PixelsToMm(object->height())
                   << flag(card->backSide);
        break;
    case PageBarcode:
    case PageImage:
        break;
    default:
        return {};
    }
    // Every page that reaches this point ends with the record; barcode and image snapshots hold
    // nothing else.
    values << objectRecord(object);
    return values;
}

void TMain::RestorePropertySnapshot(QWidget *object, const QStringList &snapshot)
{
    const LayoutElement *element = AsElement(object);
    if (!element || snapshot.isEmpty())
        return;
    const int kind = element->kind();
    const bool restorable = IsTextKind(kind) || kind == KindShape || kind == KindCardObject ||
                            kind == KindFixedImage || kind == KindDynamicImage || kind == KindBarcode;
    if (!restorable)
        return;
    // The record first, then the values the page shows, which win over it.
    applyRecord(object, snapshot.last());
    if (IsTextKind(kind) && snapshot.size() >= 9) {
        auto *text = dynamic_cast<TextControl *>(object);
        QFont font = text->label().font();
        font.setFamily(snapshot[0]);
        font.setBold(snapshot[2] == u"1");
        font.setItalic(snapshot[3] == u"1");
        text->label().setFont(font);
        // A size that does not convert is passed as 0.
        setTextFontSize(text, ToDouble(snapshot[1]).valueOr(0.0));
        text->setColorValue(number(snapshot[4], text->colorValue()));
        text->label().setAlignment(alignmentFromValue(snapshot[5]));
        text->label().setCaption(snapshot[6]);
        text->label().setExtraSpace(int(number(snapshot[7], text->label().extraSpace())));
    } else if (kind == KindShape && snapshot.size() >= 5) {
        auto *shape = dynamic_cast<ShapeControl *>(object);
        ExShape &s = shape->shape();
        shape->lineValue = number(snapshot[0], shape->lineValue);
        s.setPenStyle(shape->lineValue == -1 ? Qt::NoPen : Qt::SolidLine);
        // The colour is set only when a line is drawn, so a -1 leaves the pen colour the record
        // built.
        if (shape->lineValue != -1)
            s.setPenColor(ColorFromWin(static_cast<std::int32_t>(shape->lineValue)));
        // A width text that does not convert leaves the pen width from the record.
        if (const Converted<int> pen = m_model->MmToPixels(snapshot[1]); pen.ok)
            s.setPenWidth(pen.value);
        shape->fillValue = number(snapshot[2], shape->fillValue);
        s.setBrushStyle(shape->fillValue == -1 ? Qt::NoBrush : Qt::SolidPattern);
        if (shape->fillValue != -1)
            s.setBrushColor(ColorFromWin(static_cast<std::int32_t>(shape->fillValue)));
        s.setShape(ShapeElementKind(int(number(snapshot[3], 0))));
    } else if (kind == KindCardObject && snapshot.size() >= 4) {
        const Converted<int> w = m_model->MmToPixels(snapshot[0]), h = m_model->MmToPixels(snapshot[1]);
        // The card keeps its built size unless both texts convert.
        if (w.ok && h.ok)
            object->resize(w.value, h.value);
    }
    object->update();
}

} // namespace vantix::editor

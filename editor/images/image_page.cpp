// The property panel's image page: fixed and dynamic images, their
// transparency, effects and opacity, and the floating slider.
#include "editor/property_panel/color_combo.h"
#include "editor/commands/command_states.h"
#include "editor/window/editor_window.h"
#include "editor/images/floating_slider.h"
#include "editor/images/image_page_values.h"
#include "editor/images/image_settings_dialogs.h"
#include "editor/property_panel/panel_field_menu.h"
#include "editor/property_panel/property_panel.h"
#include "editor/property_panel/property_panel_values.h"
#include "editor/undo/property_snapshot.h"
#include "editor/property_panel/text_object_commands.h"
#include "foundation/files/file_names.h"
#include "foundation/files/file_operations.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/text/text_utils.h"
#include "foundation/graphics/win_color.h"
#include "layout/elements/element_controls.h"
#include "layout/images/image_effects.h"
#include "layout/images/image_rotate.h"
#include "layout/layout_units.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// Creates a child widget of type T with an object name. The page later looks its widgets up by
// these names with findChild, so renaming a widget breaks those lookups.
template <class T> T *named(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *label(QWidget *parent, const char *name, const char *caption)
{
    auto *l = named<QLabel>(parent, name);
    // Captions are read as UTF-8 because they contain non-ASCII letters.
    l->setText(QString::fromUtf8(caption));
    return l;
}

QToolButton *button(QWidget *parent, const char *name, const char *caption, bool checkable = false)
{
    auto *b = named<QToolButton>(parent, name);
    b->setText(QString::fromUtf8(caption));
    // The caption also serves as the tooltip.
    b->setToolTip(QString::fromUtf8(caption));
    b->setCheckable(checkable);
    return b;
}

// A menu item that carries the image its button takes.
QAction *imageItem(QMenu *menu, const char *name, const char *caption, int image)
{
    QAction *a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    // takeItem and takeImage match an action to a button through this ImageIndex property.
    a->setProperty("ImageIndex", image);
    return a;
}

// The button shows the item it took: its image, caption and hint.
void takeItem(QToolButton *b, const QAction *item)
{
    b->setProperty("ImageIndex", item->property("ImageIndex"));
    b->setText(item->text());
    b->setToolTip(item->text());
}

void takeImage(QToolButton *b, int image)
{
    // The lookup tries the button's own menu first, then a QMenu child. The effect menu is only a
    // child and is never set as the button's menu. If no item has the image, only the index is
    // stored, and the caption and tooltip stay as they were.
    if (QMenu *menu = b->menu() ? b->menu() : b->findChild<QMenu *>())
        for (QAction *a : menu->actions())
            if (a->property("ImageIndex").toInt() == image) {
                takeItem(b, a);
                return;
            }
    b->setProperty("ImageIndex", image);
}

ImageControl *asImage(QWidget *w)
{
    const LayoutElement *e = AsElement(w);
    // Only fixed and dynamic images pass. Any other kind, or a widget that is not an element,
    // gives null.
    if (!e || (e->kind() != KindFixedImage && e->kind() != KindDynamicImage))
        return nullptr;
    return dynamic_cast<ImageControl *>(w);
}

ImageRecord &recordOf(ImageControl *image)
{
    // std::get throws std::bad_variant_access when the record holds another alternative. For that
    // reason it is called here on controls that asImage accepted.
    return std::get<ImageRecord>(AsElement(image)->record);
}

bool sameEffects(const ImageRecord &a, const ImageRecord &b)
{
    // These fields decide whether applyImageRecordCopy runs the effects again. A setting left out
    // of this comparison would be stored without a redraw.
    return a.transparent == b.transparent && a.trp == b.trp && a.tpf == b.tpf && a.tpt == b.tpt &&
           a.imFx == b.imFx && a.imFxLineSpace == b.imFxLineSpace && a.imFxLineThreshold == b.imFxLineThreshold &&
           a.imFxLineColor == b.imFxLineColor && a.opa == b.opa;
}

QString toleranceText(int tolerance)
{
    // For example, 40 gives "Tolerance: 40" in English.
    return TranslateText(QStringLiteral("Tolerance"), QStringLiteral("Tolerans")) + QStringLiteral(": %1").arg(tolerance);
}

} // namespace

// ---- building

void PropertyPanel::buildImagePage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    // The logo page is added first, at index 0, and the photo page second, at index 1.
    // refreshImage selects them by these indexes.
    auto *nbImage = named<QStackedWidget>(page, "nbImage");
    auto *logo = named<QWidget>(nbImage, "tsImLogo");
    auto *logoGrid = new QGridLayout(logo);
    logoGrid->setContentsMargins(0, 0, 0, 0);
    logoGrid->addWidget(label(logo, "laFileName", "Filnamn: "), 0, 0);
    auto *fileName = named<QLineEdit>(logo, "eFileName");
    fileName->setEnabled(false);
    logoGrid->addWidget(fileName, 0, 1);
    auto *choose = named<QToolButton>(logo, "btSelectImage");
    choose->setText(QStringLiteral("Välj bildfil"));
    connect(choose, &QToolButton::clicked, this, [this] { btSelectImageClick(); });
    logoGrid->addWidget(choose, 1, 0, 1, 2);
    nbImage->addWidget(logo);

    auto *photo = named<QWidget>(nbImage, "tsImPhoto");
    auto *photoGrid = new QGridLayout(photo);
    photoGrid->setContentsMargins(0, 0, 0, 0);
    photoGrid->addWidget(label(photo, "laDbImageType", "Typ: "), 0, 0);
    auto *type = button(photo, "btDbImageType", "");
    type->setPopupMode(QToolButton::InstantPopup);
    photoGrid->addWidget(type, 0, 1, 1, 2);
    photoGrid->addWidget(label(photo, "laPhotoData", "Data: "), 1, 0);
    auto *data = named<QLineEdit>(photo, "rePhotoData");
    connect(data, &QLineEdit::textEdited, this, [this] { photoDataChange(); });
    m_fieldMenu->attach(data, [this] { photoDataChange(); }, false);
    photoGrid->addWidget(data, 1, 1);
    auto *dataButton = button(photo, "btPhotoData", "...");
    connect(dataButton, &QToolButton::clicked, this, [this] { btPhotoDataClick(); });
    photoGrid->addWidget(dataButton, 1, 2);
    auto *adjust = button(photo, "btPhotoAdjust", "");
    adjust->setPopupMode(QToolButton::InstantPopup);
    photoGrid->addWidget(adjust, 2, 0, 1, 3);
    nbImage->addWidget(photo);
    grid->addWidget(nbImage, 0, 0, 1, 3);

    auto *ratio = button(page, "btRatio", "Behåll propartion", true);
    connect(ratio, &QToolButton::clicked, this, [this] { btRatioClick(); });
    grid->addWidget(ratio, 1, 0, 1, 3);

    grid->addWidget(label(page, "laTransparentColor", "Genomskinlig färg: "), 2, 0, 1, 3);
    auto *colour = NewColorCombo(page, QStringLiteral("cbTransparentColor"), ColorComboItems(true), [this](int position) {
        // The combo asks for edge colours by position from the current object's picture. A current
        // object that is not an image gives no colour.
        return GetImageEdgeColor(asImage(m_window.document().CurrentObject.data()), position);
    });
    colour->setToolTip(QStringLiteral("Ange genomskinlig färg"));
    // activated fires only when the user chooses an item, not when refreshTransparency sets the
    // index.
    connect(colour, &QComboBox::activated, this, [this] { cbTransparentColorChange(QStringLiteral("cbTransparentColor")); });
    grid->addWidget(colour, 3, 0, 1, 3);

    auto *tolerance = label(page, "laTolerance", "Tolerans: 0");
    // The panel's eventFilter turns a click on this label into a press of the tolerance button.
    tolerance->installEventFilter(this);
    grid->addWidget(tolerance, 4, 0, 1, 2);
    auto *toleranceButton = button(page, "btTolerance", "...");
    // The button's Tag holds the tolerance value. The floating slider reads it and writes it.
    toleranceButton->setProperty("Tag", 0);
    connect(toleranceButton, &QToolButton::clicked, this, [this] { btToleranceClick(); });
    grid->addWidget(toleranceButton, 4, 2);

    auto *magic = button(page, "btTransparentMagic", "Hitta kant", true);
    connect(magic, &QToolButton::clicked, this, [this] { cbTransparentColorChange(QStringLiteral("btTransparentMagic")); });
    grid->addWidget(magic, 5, 0);
    auto *feather = named<QSpinBox>(page, "udTransparentFeather");
    feather->setRange(0, 255);
    feather->setToolTip(QStringLiteral("Kantutökning"));
    if (auto *edit = feather->findChild<QLineEdit *>())
        edit->setObjectName(QStringLiteral("edTransparentFeather"));
    // valueChanged also fires when the value is set in code. refreshTransparency sets m_updating,
    // and cbTransparentColorChange returns early while that flag is set.
    connect(feather, &QSpinBox::valueChanged, this,
            [this] { cbTransparentColorChange(QStringLiteral("udTransparentFeather")); });
    grid->addWidget(feather, 5, 1, 1, 2);

    auto *effect = button(page, "btImageFX", "");
    connect(effect, &QToolButton::clicked, this, [this] { btImageFXClick(); });
    grid->addWidget(effect, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    // buildImageMenus finds its buttons by name, so it must run after they are created above.
    buildImageMenus(page);

    // The slider is parented to the window rather than to the page. showFor maps the button's
    // position into that parent.
    m_floating = new FloatingSlider(&m_window);
    // A move of the tolerance slider goes through the transparency handler. Any other button,
    // namely the opacity button, goes to ApplyOpacity.
    m_floating->moved = [this](QToolButton *b) {
        if (b && b->objectName() == u"btTolerance")
            cbTransparentColorChange(QStringLiteral("btTolerance"));
        else
            ApplyOpacity();
    };
    m_floating->hidden = [this](QToolButton *b) {
        // The effect background captured when the opacity slider opened is released only when that
        // slider hides.
        if (b == m_window.m_btOpacity)
            FreeEffectBackground();
    };
}

void PropertyPanel::buildImageMenus(QWidget *page)
{
    auto *type = page->findChild<QToolButton *>(QStringLiteral("btDbImageType"));
    auto *types = new QMenu(type);
    types->setObjectName(QStringLiteral("pmDbImageType"));
    const struct
    {
        const char *name, *caption;
        int tag;
    } typeItems[] = {{"miPhoto34", "Foto (3 x4)", 0}, {"miSignature", "Signatur (4 x 1)", 1}, {"miDataImage", "Databild", 3}};
    for (const auto &item : typeItems) {
        QAction *a = imageItem(types, item.name, item.caption, item.tag);
        a->setProperty("Tag", item.tag);
        // The button takes the item before cbPhotoTypeChange runs, so the button changes even
        // while m_updating blocks the edit itself.
        connect(a, &QAction::triggered, this, [this, type, a, tag = item.tag] {
            takeItem(type, a);
            type->setProperty("Tag", tag);
            cbPhotoTypeChange(tag);
        });
    }
    type->setMenu(types);
    // The button starts out showing the first item.
    takeItem(type, types->actions().first());

    auto *adjust = page->findChild<QToolButton *>(QStringLiteral("btPhotoAdjust"));
    auto *positions = new QMenu(adjust);
    positions->setObjectName(QStringLiteral("pmPhotoAdjust"));
    const struct
    {
        const char *name, *caption;
        int image;
    } positionItems[] = {{"miUpperLeft", "Justera bild i övre vänstra hörnet", 24},
                         {"miUpperRight", "Justera bild i övre högra hörnet", 25},
                         {"miCenter", "Centrera bild", 26},
                         {"miLowerLeft", "Justera bild i nedre vänstra hörnet", 27},
                         {"miLowerRight", "Justera bild i nedra högra hörnet", 28}};
    for (const auto &item : positionItems) {
        QAction *a = imageItem(positions, item.name, item.caption, item.image);
        a->setCheckable(true);
        // The chosen item's image index is stored in the records through PositionValueOf.
        connect(a, &QAction::triggered, this, [this, image = item.image] { photoAdjustChosen(image); });
    }
    // The check marks are set each time the menu opens, from the button's ImageIndex, so the
    // current position shows as checked.
    connect(positions, &QMenu::aboutToShow, this, [adjust, positions] {
        for (QAction *a : positions->actions())
            a->setChecked(a->property("ImageIndex") == adjust->property("ImageIndex"));
    });
    adjust->setMenu(positions);
    takeItem(adjust, positions->actions().first());

    auto *effect = page->findChild<QToolButton *>(QStringLiteral("btImageFX"));
    // The effect menu is not set as the button's menu. btImageFXClick opens it itself, and
    // takeImage finds it as a child.
    auto *effects = new QMenu(effect);
    effects->setObjectName(QStringLiteral("pmImageFX"));
    const struct
    {
        const char *name, *caption;
        int image;
    } effectItems[] = {{"miFxNone", "(Ingenting)", 45}, {"miFxGray", "Gråskala", 38}, {"miFxLines", "Linjer", 46}};
    for (const auto &item : effectItems) {
        QAction *a = imageItem(effects, item.name, item.caption, item.image);
        connect(a, &QAction::triggered, this, [this, image = item.image] { imageEffectChosen(image); });
    }
    // The effect button starts out showing "(Ingenting)".
    takeItem(effect, effects->actions().first());
}

// ---- showing the selection

void PropertyPanel::refreshImage(const QList<QWidget *> &selected)
{
    // selected must not be empty. The values shown are those of its first entry.
    QWidget *page = m_notebook->widget(PageImage);
    ImageControl *primary = asImage(selected.first());
    if (!primary)
        return;
    const ImageRecord &record = recordOf(primary);
    // With more than one object selected, the controls that act on a single object are disabled.
    const bool single = selected.size() == 1;
    const int kind = AsElement(primary)->kind();
    auto *nbImage = page->findChild<QStackedWidget *>(QStringLiteral("nbImage"));
    auto *ratio = page->findChild<QToolButton *>(QStringLiteral("btRatio"));
    if (kind == KindFixedImage) {
        nbImage->setCurrentIndex(0);
        auto *choose = page->findChild<QToolButton *>(QStringLiteral("btSelectImage"));
        choose->setEnabled(single);
        page->findChild<QLabel *>(QStringLiteral("laFileName"))->setEnabled(single);
        ratio->setEnabled(single);
        auto *fileName = page->findChild<QLineEdit *>(QStringLiteral("eFileName"));
        // The full path is kept in the Hint property, while the field shows the path shortened to
        // fit its width less 4 pixels.
        fileName->setProperty("Hint", single ? primary->fileReference : QString());
        fileName->setText(single ? ShortenPathToWidth(primary->fileReference, fileName->fontMetrics(),
                                                      fileName->width() - 4)
                                 : QString());
    } else {
        nbImage->setCurrentIndex(1);
        const int tag = PhotoTypeTagOf(record.knd);
        // The data field, its label and its button are enabled only for a single data image.
        const bool dataImage = tag == 3;
        auto *type = page->findChild<QToolButton *>(QStringLiteral("btDbImageType"));
        type->setEnabled(single);
        page->findChild<QLabel *>(QStringLiteral("laDbImageType"))->setEnabled(single);
        for (QAction *a : type->menu()->actions())
            if (a->property("Tag").toInt() == tag)
                takeItem(type, a);
        type->setProperty("Tag", tag);
        auto *data = page->findChild<QLineEdit *>(QStringLiteral("rePhotoData"));
        data->setText(record.dat);
        SetEditEnabled(data, single && dataImage);
        page->findChild<QLabel *>(QStringLiteral("laPhotoData"))->setEnabled(single && dataImage);
        page->findChild<QToolButton *>(QStringLiteral("btPhotoData"))->setEnabled(single && dataImage);
        // Keeping the proportion is offered only for a single dynamic image that is not a data
        // image.
        ratio->setEnabled(single && !dataImage);
        takeImage(page->findChild<QToolButton *>(QStringLiteral("btPhotoAdjust")), PositionImageOf(record.pos));
    }
    // The button shows as checked for any rat value other than "0", including an empty one.
    ratio->setChecked(record.rat != u"0");
    const bool effects = TakesImageEffects(kind, primary->fileReference);
    // The opacity controls belong to the window and need a single object that takes effects.
    for (QWidget *w : {static_cast<QWidget *>(m_window.m_btOpacity), static_cast<QWidget *>(m_window.m_laOpacity),
                       static_cast<QWidget *>(m_window.m_laOpacityLabel)})
        w->setEnabled(single && effects);
    page->findChild<QToolButton *>(QStringLiteral("btImageFX"))->setEnabled(effects);
    SetComboEnabled(page->findChild<QComboBox *>(QStringLiteral("cbTransparentColor")), effects);
    page->findChild<QLabel *>(QStringLiteral("laTransparentColor"))->setEnabled(effects);
    // refreshTransparency reads the current object, not the first selected one.
    refreshTransparency();
}

void PropertyPanel::refreshTransparency()
{
    ImageControl *image = asImage(m_window.document().CurrentObject.data());
    if (!image)
        return;
    // The flag is saved and restored rather than cleared, so a call from inside a handler that has
    // already set it leaves it set on return.
    const bool updating = m_updating;
    m_updating = true;
    QWidget *page = m_notebook->widget(PageImage);
    const ImageRecord &record = recordOf(image);
    auto *combo = page->findChild<QComboBox *>(QStringLiteral("cbTransparentColor"));
    auto *magic = page->findChild<QToolButton *>(QStringLiteral("btTransparentMagic"));
    auto *feather = page->findChild<QSpinBox *>(QStringLiteral("udTransparentFeather"));
    auto *toleranceButton = page->findChild<QToolButton *>(QStringLiteral("btTolerance"));
    auto *tolerance = page->findChild<QLabel *>(QStringLiteral("laTolerance"));
    // Every transparency control is reset first, then enabled again according to the record.
    magic->setEnabled(false);
    magic->setChecked(false);
    feather->setEnabled(false);
    feather->setValue(0);
    toleranceButton->setEnabled(false);
    toleranceButton->setProperty("Tag", 0);
    const TransparencyShown shown = TransparencyOf(record);
    switch (shown.kind) {
    case TransparencyShown::None:
        combo->setCurrentIndex(0);
        break;
    case TransparencyShown::Edge:
        // An edge position that matches no combo item falls back to "no colour", and the edge
        // button stays disabled.
        if (SelectEdgePositionItem(combo, shown.edge))
            magic->setEnabled(true);
        else
            combo->setCurrentIndex(0);
        break;
    case TransparencyShown::Colour:
        SetComboColor(combo, shown.colour);
        break;
    }
    // The feather value counts only with an edge transparency. An integer tpf checks the edge
    // button and loads that number.
    if (magic->isEnabled() && IsInteger(record.tpf)) {
        magic->setChecked(true);
        feather->setEnabled(true);
        feather->setValue(record.tpf.toInt());
    }
    // The tolerance is shown only while a colour is chosen. Otherwise the Tag stays 0 and the
    // label reads 0.
    const bool withColour = !IsNoColorSelected(combo);
    toleranceButton->setEnabled(withColour);
    tolerance->setEnabled(withColour);
    if (withColour)
        toleranceButton->setProperty("Tag", ToleranceOf(record.tpt));
    tolerance->setText(toleranceText(toleranceButton->property("Tag").toInt()));
    takeImage(page->findChild<QToolButton *>(QStringLiteral("btImageFX")), EffectImageOf(record.imFx));
    m_updating = updating;
}

// ---- edits with undo steps

void PropertyPanel::btRatioClick()
{
    ImageControl *current = asImage(m_window.document().CurrentObject.data());
    if (m_updating || !current)
        return;
    auto *ratio = m_notebook->widget(PageImage)->findChild<QToolButton *>(QStringLiteral("btRatio"));
    // The new value comes from the current object's record, not from the button state. rat "0"
    // turns keeping on, and every selected image receives the same value even if their values
    // differed.
    const bool keep = recordOf(current).rat == u"0";
    ratio->setChecked(keep);
    // The record changes stand between SnapshotBefore and PushUndo, as in the other undoable edits
    // of this page.
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    for (QWidget *w : m_window.selectedControls()) {
        ImageControl *image = asImage(w);
        if (!image)
            continue;
        recordOf(image).rat = keep ? QStringLiteral("1") : QStringLiteral("0");
        // The aspect is restored only when keeping is turned on. Turning it off leaves the sizes
        // as they are.
        if (keep)
            m_window.model().KeepImageAspect(image, nullptr);
    }
    // Sizes may have changed, so the markers and the stored geometry follow before the effects run
    // again.
    m_window.FitMarkersToObjects();
    m_window.StoreSelectionGeometry();
    m_window.ReapplySelectedImageSettings(nullptr);
    m_window.PushUndo(UndoEdit);
}

void PropertyPanel::cbPhotoTypeChange(int tag)
{
    if (m_updating || !m_window.document().CurrentObject)
        return;
    LayoutModel &model = m_window.model();
    // Tag 1 takes ImP41, tag 3 takes ImDb, and any other tag takes ImP34.
    const QImage &placeholder = tag == 1 ? model.ImP41 : tag == 3 ? model.ImDb : model.ImP34;
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    for (QWidget *w : m_window.selectedControls()) {
        ImageControl *image = asImage(w);
        // Fixed images in the selection are skipped.
        if (!image || AsElement(image)->kind() != KindDynamicImage)
            continue;
        recordOf(image).knd = KindOfPhotoTypeTag(tag);
        // A null placeholder leaves the image with an empty graphic.
        image->setPicture(placeholder.isNull() ? Graphic() : Graphic::FromBitmap(placeholder));
        RestoreCachedPicture(*image, false);
        m_window.ReapplyObjectImageSettings(*image);
        model.KeepImageAspect(image, nullptr);
    }
    m_window.FitMarkersToObjects();
    m_window.StoreSelectionGeometry();
    // The panel is refreshed because the type decides which data controls are enabled.
    RefreshPropertyPanel();
    m_window.PushUndo(UndoEdit);
}

void PropertyPanel::photoDataChange()
{
    if (m_updating || !m_window.document().CurrentObject)
        return;
    auto *edit = m_notebook->widget(PageImage)->findChild<QLineEdit *>(QStringLiteral("rePhotoData"));
    // Refused text shows a message, and the refresh puts the stored dat back into the field.
    if (!DataImageTextStorable(edit->text(), m_window.document().FieldList)) {
        ShowCompositeTextRefused();
        RefreshPropertyPanel();
        return;
    }
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    for (QWidget *w : m_window.selectedControls())
        if (ImageControl *image = asImage(w); image && AsElement(image)->kind() == KindDynamicImage)
            recordOf(image).dat = edit->text();
    m_window.PushUndo(UndoEdit);
}

void PropertyPanel::btPhotoDataClick()
{
    auto *edit = m_notebook->widget(PageImage)->findChild<QLineEdit *>(QStringLiteral("rePhotoData"));
    QString data = edit->text();
    // The dialog edits a local copy, so a cancel leaves the field unchanged. An accepted value
    // still goes through the check in photoDataChange.
    if (!EditDataImageLocation(data, m_window.document().FieldList.GetFieldNameList(), &m_window))
        return;
    edit->setText(data);
    photoDataChange();
}

void PropertyPanel::photoAdjustChosen(int image)
{
    if (m_updating || !m_window.document().CurrentObject)
        return;
    m_window.SnapshotBefore(UndoEdit);
    m_window.markChanged();
    for (QWidget *w : m_window.selectedControls())
        if (ImageControl *control = asImage(w); control && AsElement(control)->kind() == KindDynamicImage)
            recordOf(control).pos = PositionValueOf(image);
    // The button takes the chosen position after the records have changed.
    takeImage(m_notebook->widget(PageImage)->findChild<QToolButton *>(QStringLiteral("btPhotoAdjust")), image);
    m_window.PushUndo(UndoEdit);
}

void PropertyPanel::btSelectImageClick()
{
    ImageControl *image = asImage(m_window.document().CurrentObject.data());
    if (!image || AsElement(image)->kind() != KindFixedImage || m_window.selectedControls().size() != 1)
        return;
    LayoutModel &model = m_window.model();
    // askPictureFile is an optional callback. Without it, or when it gives no file, nothing
    // changes.
    const QString file = model.askPictureFile ? model.askPictureFile() : QString();
    if (file.isEmpty())
        return;
    m_window.SnapshotBefore(UndoEdit);
    // A picture that cannot be read (reported by the loader) changes nothing.
    const Graphic shown = image->picture();
    // The picture is cleared first so that an empty picture after loading shows the load failed,
    // rather than the old picture remaining.
    image->setPicture(Graphic());
    model.LoadImageFileIntoObject(*image, file);
    if (image->picture().isEmpty()) {
        // The previous picture is put back, and no undo step is pushed.
        image->setPicture(shown);
        return;
    }
    // Effects start again from the new picture.
    RestoreCachedPicture(*image, false);
    image->fileReference = file;
    ImageRecord &record = recordOf(image);
    record.dat = MakeStoredPath(file);
    // A copy of that name the opened layout held is not this picture.
    model.logoFolder().Forget(record.dat);
    // A non-zero stored angle rotates the new picture. Text that is not a number gives 0 and no
    // rotation.
    if (const int angle = record.ang.toInt(); angle != 0)
        RotateImagePicture(angle, *image);
    // Unlike the button state, which counts anything but "0", the aspect here is kept only for
    // exactly "1".
    if (record.rat == u"1")
        model.KeepImageAspect(image, nullptr);
    m_window.markChanged();
    m_window.FitMarkersToObjects();
    m_window.StoreSelectionGeometry();
    // The effects run again only for this image, not for the whole selection.
    m_window.ReapplySelectedImageSettings(image);
    m_window.PushUndo(UndoEdit);
    RefreshPropertyPanel();
}

// ---- transparency and effects: no undo steps

void PropertyPanel::applyImageRecordCopy(ImageControl *image, const ImageRecord &copy)
{
    ImageRecord &record = recordOf(image);
    // An unchanged set of effects leaves the record and the picture alone. The transparency
    // controls are refreshed either way.
    if (!sameEffects(record, copy)) {
        record = copy;
        image->setTransparent(copy.transparent);
        m_window.ReapplySelectedImageSettings(image);
    }
    refreshTransparency();
}

void PropertyPanel::cbTransparentColorChange(const QString &control)
{
    ImageControl *image = asImage(m_window.document().CurrentObject.data());
    if (m_updating || !image)
        return;
    QWidget *page = m_notebook->widget(PageImage);
    // The handler works on a copy, so applyImageRecordCopy can tell whether anything changed.
    // These edits push no undo step.
    ImageRecord copy = recordOf(image);
    auto *magic = page->findChild<QToolButton *>(QStringLiteral("btTransparentMagic"));
    auto *feather = page->findChild<QSpinBox *>(QStringLiteral("udTransparentFeather"));
    if (control == u"cbTransparentColor") {
        auto *combo = page->findChild<QComboBox *>(control);
        if (IsNoColorSelected(combo)) {
            copy.transparent = false;
            copy.trp.clear();
        } else if (combo->currentText().startsWith(u'#')) {
            copy.transparent = true;
            copy.trp = combo->currentText().mid(1, 1);
        } else {
            // For other colours the record's own colour is passed only when it already holds a
            // colour. An empty result leaves the copy as it was.
            const QString colour = GetComboColorText(combo, TransparencyOf(copy).kind == TransparencyShown::Colour
                                                                ? copy.trp
                                                                : QString());
            if (!colour.isEmpty()) {
                copy.transparent = true;
                copy.trp = colour;
            }
        }
    } else if (control == u"btTransparentMagic" || control == u"udTransparentFeather") {
        // The edge button toggles from the record, becoming checked when tpf is empty. While it is
        // checked, the feather value is stored as tpf.
        if (control == u"btTransparentMagic")
            magic->setChecked(copy.tpf.isEmpty());
        if (magic->isChecked())
            copy.tpf = QString::number(feather->value());
        else
            copy.tpf.clear();
    } else if (control == u"btTolerance") {
        // The tolerance is the button's Tag, which the floating slider has just written.
        const int tolerance = page->findChild<QToolButton *>(control)->property("Tag").toInt();
        page->findChild<QLabel *>(QStringLiteral("laTolerance"))->setText(toleranceText(tolerance));
        copy.tpt = QString::number(tolerance);
    }
    applyImageRecordCopy(image, copy);
}

void PropertyPanel::imageEffectChosen(int effect)
{
    ImageControl *image = asImage(m_window.document().CurrentObject.data());
    if (m_updating || !image)
        return;
    takeImage(m_notebook->widget(PageImage)->findChild<QToolButton *>(QStringLiteral("btImageFX")), effect);
    ImageRecord copy = recordOf(image);
    // 46 is the line effect. Its dialog edits the copy, and a cancel only refreshes the panel.
    if (effect == 46) {
        if (!EditLineEffect(copy, &m_window)) {
            refreshTransparency();
            return;
        }
    } else {
        copy.imFx = EffectValueOf(effect);
    }
    applyImageRecordCopy(image, copy);
}

void PropertyPanel::btImageFXClick()
{
    auto *effect = m_notebook->widget(PageImage)->findChild<QToolButton *>(QStringLiteral("btImageFX"));
    // When the line effect is current, a click reopens its settings instead of the menu.
    if (effect->property("ImageIndex").toInt() == 46) {
        imageEffectChosen(46);
        return;
    }
    if (auto *menu = effect->findChild<QMenu *>(QStringLiteral("pmImageFX")))
        menu->popup(effect->mapToGlobal(QPoint(0, effect->height())));
}

// ---- the floating slider and opacity

bool PropertyPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only an enabled tolerance label opens the slider. The event is passed on in every case.
    if (event->type() == QEvent::MouseButtonPress && watched->objectName() == u"laTolerance" &&
        static_cast<QWidget *>(watched)->isEnabled())
        btToleranceClick();
    return QObject::eventFilter(watched, event);
}

void PropertyPanel::ShowFloatingSlider(QToolButton *button, int max, int frequency, int min)
{
    // The panel flag blocks the transparency handlers for the time it takes to show the slider, on
    // top of the slider's own guard.
    m_updating = true;
    m_floating->showFor(button, max, frequency, min);
    m_updating = false;
}

void PropertyPanel::btToleranceClick()
{
    auto *b = m_notebook->widget(PageImage)->findChild<QToolButton *>(QStringLiteral("btTolerance"));
    // The tolerance runs from 0 to 255, with ticks and page steps of 16.
    if (b->isEnabled())
        ShowFloatingSlider(b, 255, 16, 0);
}

void PropertyPanel::btOpacityClick()
{
    // Opacity applies to any current object. Only an image captures a background first.
    QWidget *current = m_window.document().CurrentObject;
    if (!current)
        return;
    if (auto *image = dynamic_cast<ImageControl *>(current)) {
        // The blend is made over what lies under the image now.
        CaptureEffectBackground(*image);
    }
    // The opacity runs from 1 to 100, in steps of 10.
    ShowFloatingSlider(m_window.m_btOpacity, 100, 10, 1);
}

void PropertyPanel::ApplyOpacity()
{
    QWidget *current = m_window.document().CurrentObject;
    if (!current)
        return;
    // The Tag is clamped, so 0 becomes 1 and 150 becomes 100. The label then reads, for example,
    // "40 %".
    const int opacity = std::clamp(m_window.m_btOpacity->property("Tag").toInt(), 1, 100);
    m_window.m_laOpacity->setText(QStringLiteral("%1 %").arg(opacity));
    if (auto *text = dynamic_cast<TextControl *>(current)) {
        text->text().opacity = opacity;
        text->label().setOpacity(static_cast<std::uint8_t>(opacity));
        text->update();
    } else if (auto *shape = dynamic_cast<ShapeControl *>(current)) {
        std::get<ShapeRecord>(AsElement(shape)->record).opacity = opacity;
        shape->shape().setOpacity(static_cast<std::uint8_t>(opacity));
        shape->update();
    } else if (auto *image = dynamic_cast<ImageControl *>(current)) {
        ObjectRecord &record = AsElement(image)->record;
        // An image control's record may be an ImageRecord or a BarcodeRecord. Any other
        // alternative keeps its record, but the effects are still applied again.
        if (auto *i = std::get_if<ImageRecord>(&record))
            i->opa = QString::number(opacity);
        else if (auto *b = std::get_if<BarcodeRecord>(&record))
            b->opa = QString::number(opacity);
        m_window.ReapplySelectedImageSettings(image);
    }
}

std::int64_t PropertyPanel::GetImageEdgeColor(ImageControl *image, int position) const
{
    if (!image)
        return kNoColor;
    // -1 means the position stored in trp, read through ToleranceOf.
    if (position == -1)
        position = ToleranceOf(recordOf(image).trp);
    // Only positions 1 to 9 name an edge. Anything else gives no colour.
    if (position < 1 || position > 9)
        return kNoColor;
    const QRgb colour = GetEdgePixelColour(position, image->picture().toBitmap());
    if (colour == kInvalidEdgeColour)
        return kNoColor;
    // A valid edge pixel is returned converted by WinFromColor.
    return WinFromColor(QColor(colour));
}

} // namespace vantix::editor

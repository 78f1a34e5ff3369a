/*
 * Builds and zooms the on-screen card preview from the print engine's cached layout lines.
 * ShowLayoutWithData loads the front, and the back file its header names, into the shared engine.
 * It rebuilds each panel's controls from those lines and notes which files are shown or could not
 * be loaded. SetLayoutViewZoom and ScaleLayoutPanel then size every control from the raw lengths
 * in its hint, so repeated zooms never compound rounding. PlaceLayoutImages afterwards fills the
 * picture boxes of one kind, and all state lives in the shared CardDisplay and LayoutView.
 */
#include "printing/card_view/card_display.h"

#include "foundation/numbers/conversion.h"
#include "foundation/numbers/rounding.h"
#include "foundation/text/text_utils.h"
#include "layout/elements/element_controls.h"
#include "layout/images/image_rotate.h"
#include "layout/records/layout_record.h"
#include "layout/elements/opacity.h"
#include "printing/card_printing/card_job.h"
#include "printing/card_view/display_values.h"
#include "printing/card_view/layout_controls.h"
#include "printing/layouts/layout_queries.h"
#include "printing/engine/object_geometry.h"
#include "printing/engine/print_engine.h"
#include "printing/card_view/view_labels.h"

#include <QAbstractScrollArea>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vantix::printing {
namespace {

QString Value(const char *key, const QString &line)
{
    return layout::GetLayoutValue(QString::fromLatin1(key), line);
}

// Lengths read as written, whatever scale the engine was left at.
int RawPixels(const char *key, const QString &line)
{
    return MmToScreenPixels(layout::GetLayoutValueRaw(QString::fromLatin1(key), line));
}

int Scaled(int pixels, double factor)
{
    // Rounds half to even: 5 px at factor 1.5 is 7.5, giving 8, while 3 px at 1.5 is 4.5, giving
    // 4.
    return int(RoundHalfEven(pixels * factor));
}

bool IsMetafileName(const QString &name)
{
    // The suffix is lowered first, so "Logo.WMF" counts as a metafile.
    const QString ext = QFileInfo(name).suffix().toLower();
    return ext == QLatin1String("wmf") || ext == QLatin1String("emf");
}

void FreeBuiltControls(QWidget *panel)
{
    QList<QWidget *> controls = PanelControls(panel);
    // Controls are deleted last to first, and those tagged kTagKeptOnRebuild stay on the panel
    // across rebuilds.
    std::reverse(controls.begin(), controls.end());
    for (QWidget *control : controls)
        if (ControlTag(control) != kTagKeptOnRebuild)
            delete control;
}

void BuildSide(const QStringList &lines, QWidget *panel, bool noteOpacity)
{
    FreeBuiltControls(panel);
    for (const QString &line : lines) {
        // One line with a non-empty "opa" value marks the whole view; only ShowLayoutWithData
        // clears the flag again.
        if (noteOpacity && !Value("opa", line).isEmpty())
            CardDisplay().LayoutViewUsesOpacity = true;
        BuildLayoutControls(line, panel);
    }
    // The panel takes the card size held in CardDisplay, not a size read from the lines.
    panel->resize(CardDisplay().ViewCardWidth, CardDisplay().ViewCardHeight);
}

// The room a fitted card has: the visible part of a scroll area whose
// content the panel sits on, else the panel's parent.
QSize FitArea(const QWidget *panel)
{
    const QWidget *parent = panel ? panel->parentWidget() : nullptr;
    if (!parent)
        return {};
    const QWidget *viewport = parent->parentWidget();
    // The chain checked is panel, content widget, viewport, scroll area; the viewport's size
    // counts only when the area really owns that viewport.
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
        area && area->viewport() == viewport)
        return viewport->size();
    return parent->size();
}

// A picture box keeps its picture fitted to the picture's shape at every
// zoom, not stretched over its whole box.
void RefitPicture(layout::ImageControl &image, const QString &hint, double factor)
{
    const QSize picture = image.picture().size();
    if (picture.isEmpty())
        return;
    // Data pictures are fitted unturned; photo and signature were turned already.
    const bool dataPicture = Value("knd", hint).compare(QLatin1String("db"), Qt::CaseInsensitive) == 0;
    const QString ang = Value("ang", hint);
    const bool turned = dataPicture && (ang == QLatin1String("90") || ang == QLatin1String("270"));
    const ScreenView view{factor * 100, LayoutView().offsetX, LayoutView().offsetY};
    image.setGeometry(ScreenImageRect(hint, picture, turned, view));
}

} // namespace

CardDisplayState &CardDisplay()
{
    static CardDisplayState state;
    return state;
}

int FitLayoutZoom(const QSize &area, int cardWidth, int cardHeight)
{
    // A card with no size cannot be fitted, so it gets the smallest zoom.
    if (cardWidth <= 0 || cardHeight <= 0)
        return kSmallestLayoutZoom;
    // Keeps a 4 px margin across and 8 px down, then takes 2 percent off: a 504 by 308 area and a
    // 500 by 300 card give 1.0 both ways, so the zoom is 98.
    const double across = double(area.width() - 4) / cardWidth;
    const double down = double(area.height() - 8) / cardHeight;
    const int zoom = int(RoundHalfEven(std::min(across, down) * 100)) - 2;
    // An area smaller than its margins gives zero or less, which falls back to the smallest zoom.
    return zoom > 0 ? zoom : kSmallestLayoutZoom;
}

bool ShowLayoutWithData(const QString &layoutFile, QWidget *front, QWidget *back, double scalePercent)
{
    // A print job pumps events while it draws from the shared cache: the
    // display must not replace its lines meanwhile.
    if (Engine().busy)
        return false;
    // Scale, zoom and offsets are reset before any check, so even a failed call leaves the view at
    // scalePercent with the opacity flag and the unloaded file cleared.
    layout::SetLayoutScalePercent(scalePercent);
    ScreenView &view = LayoutView();
    view.zoomPercent = scalePercent;
    view.offsetX = 0;
    view.offsetY = 0;
    CardDisplayState &display = CardDisplay();
    display.LayoutViewUsesOpacity = false;
    display.UnloadedLayoutFile.clear();
    if (layoutFile.isEmpty() || !QFileInfo(layoutFile).isFile())
        return false;

    display.ShownFrontLayoutFile = layoutFile;
    PrintEngine &engine = Engine();
    layout::LayoutLoad load = layout::LayoutLoad::Unreadable;
    // The file is probed before the cache is asked; the loader's answer for the front is passed on
    // to the back's load, while load tells whether lines arrived.
    const bool frontReloaded = LayoutFileReadsNow(layoutFile) &&
                               LoadCachedLayout(layoutFile, engine.frontLines, engine.layoutCacheKey, false, true,
                                                &load);
    // The engine's layout name is set even when the front fails.
    engine.layoutFileName = layoutFile;
    const bool frontLoaded = load == layout::LayoutLoad::Loaded;
    const QString header = frontLoaded ? engine.frontLines.value(0) : QString();
    if (front)
        BuildSide(frontLoaded ? engine.frontLines : QStringList(), front, true);
    if (!frontLoaded) {
        // No card rather than an empty one: the host says why.
        display.ShownFrontLayoutFile.clear();
        display.ShownBackLayoutFile.clear();
        display.UnloadedLayoutFile = layoutFile;
        if (back)
            back->hide();
        return false;
    }

    display.ShownBackLayoutFile.clear();
    // The back file is named by the front's first line, its header.
    const QString backFile = BackSideFileOf(layoutFile, header);
    if (backFile.isEmpty() || !QFileInfo(backFile).isFile()) {
        if (back)
            back->hide();
        return true;
    }
    display.ShownBackLayoutFile = backFile;
    // The back is loaded at 100 percent whatever scalePercent was, and the engine's scale is left
    // there; view.zoomPercent still holds scalePercent.
    layout::SetLayoutScalePercent(100);
    view.offsetX = 0;
    view.offsetY = 0;
    load = layout::LayoutLoad::Unreadable;
    if (LayoutFileReadsNow(backFile))
        LoadCachedLayout(backFile, engine.backLines, engine.backCacheKey, frontReloaded, false, &load);
    // A failed back still returns true: the front is shown, and the back panel is emptied and
    // hidden, with its file noted as unloaded.
    if (load != layout::LayoutLoad::Loaded) {
        display.ShownBackLayoutFile.clear();
        display.UnloadedLayoutFile = backFile;
        if (back) {
            BuildSide({}, back, false);
            back->hide();
        }
        return true;
    }
    if (back) {
        BuildSide(engine.backLines, back, false);
        back->show();
    }
    return true;
}

bool LayoutFileReadsNow(const QString &file)
{
    QFile opened(file);
    char first = 0;
    // Counts as readable when the file opens and a one-byte read does not fail; an empty file
    // reads 0 bytes and passes.
    return opened.open(QIODevice::ReadOnly) && opened.read(&first, 1) >= 0;
}

bool SetLayoutViewZoom(int zoom, QWidget *front, QWidget *back)
{
    // -1 keeps the current zoom, and 0 fits the card to the front panel's area.
    if (zoom == -1)
        zoom = int(RoundHalfEven(LayoutView().zoomPercent));
    if (zoom == 0)
        zoom = FitLayoutZoom(FitArea(front), CardDisplay().ViewCardWidth, CardDisplay().ViewCardHeight);
    // Other values of zero or less, after fitting, become the smallest zoom.
    if (zoom <= 0)
        zoom = kSmallestLayoutZoom;
    const double factor = zoom / 100.0;
    if (front)
        ScaleLayoutPanel(front, factor);
    if (back)
        ScaleLayoutPanel(back, factor);
    // The new zoom is stored after the panels are scaled but before labels are regrouped and the
    // view values are applied.
    LayoutView().zoomPercent = zoom;
    if (front)
        RegroupPanelLabels(front);
    if (back)
        RegroupPanelLabels(back);
    ApplyLayoutViewValues(front, back);
    return true;
}

void ScaleLayoutPanel(QWidget *panel, double factor)
{
    if (!panel)
        return;
    const QString header = ControlHint(panel);
    // A panel whose own hint is empty keeps its size.
    if (!header.isEmpty())
        panel->resize(Scaled(RawPixels("wid", header), factor), Scaled(RawPixels("hei", header), factor));
    for (QWidget *control : PanelControls(panel)) {
        const QString hint = ControlHint(control);
        SetControlGeometry(control, QRect(Scaled(RawPixels("lft", hint), factor), Scaled(RawPixels("top", hint), factor),
                                          Scaled(RawPixels("wid", hint), factor),
                                          Scaled(RawPixels("hei", hint), factor)));
        if (auto *label = dynamic_cast<layout::TextControl *>(control)) {
            // The font size scales like the lengths and is handed over negated.
            SetLabelFontHeight(*label, -Scaled(RawPixels("fsz", hint), factor));
        } else if (auto *image = dynamic_cast<ScreenImageControl *>(control)) {
            if (IsMetafileName(Value("dat", hint))) {
                // Metafile pictures are reloaded at the new size; when the hint has an opacity,
                // the opacity copies are discarded first.
                if (!Value("opa", hint).isEmpty())
                    layout::DiscardOpacityCopies(*image, true);
                ReloadRotatedMetafile(*image);
            }
            // Only picture boxes are refitted to their picture's shape.
            if (ControlTag(image) == kTagPicture)
                RefitPicture(*image, hint, factor);
        }
    }
}

void PlaceLayoutImages(const QString &kind, int tag, const layout::ImageControl *source, QWidget *front,
                       QWidget *back)
{
    for (QWidget *panel : {front, back}) {
        for (QWidget *control : PanelControls(panel)) {
            if (auto *label = dynamic_cast<layout::TextControl *>(control)) {
                // Labels carrying the tag take the kind as their caption; every other label is
                // skipped.
                if (ControlTag(label) == tag) {
                    label->label().setCaption(kind);
                    label->update();
                }
                continue;
            }
            auto *image = dynamic_cast<layout::ImageControl *>(control);
            if (!image || ControlTag(image) != kTagPicture)
                continue;
            const QString hint = ControlHint(image);
            const QString knd = Value("knd", hint);
            // A box matches its kind case-insensitively, and a box with no kind also takes kind
            // "34".
            if (knd.compare(kind, Qt::CaseInsensitive) != 0 && !(knd.isEmpty() && kind == QLatin1String("34")))
                continue;
            // Without a source the box gets an empty picture.
            image->setPicture(source ? source->picture() : layout::Graphic());
            const QString ang = Value("ang", hint);
            const bool turned = ang == QLatin1String("90") || ang == QLatin1String("270");
            // The box is placed for the turned size at 90 or 270, then rotated by its angle; an
            // angle that is not a number rotates by 0.
            PlaceScreenImage(*image, image->picture().size(), turned, hint);
            if (!ang.isEmpty() && ang != QLatin1String("0"))
                layout::RotateImagePicture(ToInt32(ang).valueOr(0), *image);
        }
    }
}

} // namespace vantix::printing

/*
 * Finds a host window's components by name, shows a layout file on its front and back panels, and
 * fills the built controls with a record's values and pictures. FindLayoutViewHost has to succeed
 * first, because every other entry point works on the LayoutViewHost it returns. ShowLayoutOnForm
 * builds the controls and records the shown layout in DisplayedLayoutState; ArrangeLayoutView then
 * zooms and places the panels, and ShowRecordInLayoutView loads values, places photo and signature
 * and refreshes the data pictures. The state is one function-local static shared by every host,
 * and its key decides whether a rebuild may be skipped.
 */
#include "printing/card_view/layout_view.h"

#include "foundation/system/client_info.h"
#include "foundation/format_settings.h"
#include "foundation/numbers/rounding.h"
#include "foundation/files/stored_path.h"
#include "layout/elements/element_controls.h"
#include "layout/images/image_effects.h"
#include "layout/records/layout_record.h"
#include "printing/card_printing/card_data_source.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/card_view/card_display.h"
#include "printing/card_view/display_values.h"
#include "printing/card_view/layout_controls.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view_names.h"
#include "printing/card_view/layout_view_values.h"
#include "printing/engine/print_engine.h"
#include "printing/session_values.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace vantix::printing {
namespace {

// A missing object and an object of another class both leave slot null and add "name (class)" to
// missing, so the caller can report every gap in one message.
template <class T> void Require(T *&slot, const char *name, const char *className, QWidget *form, QStringList &missing)
{
    slot = qobject_cast<T *>(FindFormComponent(QString::fromLatin1(name), form));
    if (!slot)
        missing << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(name), QString::fromLatin1(className));
}

// The photo and signature boxes are element pictures, which Qt cannot cast to.
void RequireImage(layout::ImageControl *&slot, const char *name, QWidget *form, QStringList &missing)
{
    // The object is first cast to QWidget and then dynamically to the element picture, so a
    // non-widget or a widget of another type both leave slot null.
    slot = dynamic_cast<layout::ImageControl *>(
        qobject_cast<QWidget *>(FindFormComponent(QString::fromLatin1(name), form)));
    if (!slot)
        missing << QStringLiteral("%1 (picture)").arg(QString::fromLatin1(name));
}

// "<layout folder><name>.kvb", looked up ignoring case.
QString LayoutFileOf(const QString &name)
{
    // The slash is added only to a non-empty folder; a folder "/data/lay" and name "A" give
    // "/data/lay/A.kvb". Without a case-insensitive match the built path is still returned, so the
    // caller's isFile check then fails.
    QString folder = StoredToNative(LayoutDirectory());
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    const QString file = folder + name + QStringLiteral(".kvb");
    const QString found = FindPathIgnoringCase(file);
    return found.isEmpty() ? file : found;
}

// Centres the panel in the room when it is smaller, else keeps it at the
// margin of the scrolled content; the content grows to hold it.
void PlaceInScrollArea(QWidget *panel, QScrollArea *area, int centreWidth, int comparedWidth, int margin)
{
    // With an area 500 high, a panel 300 high gets top 100 and one 600 high gets the margin. Width
    // is compared with comparedWidth but centred in centreWidth, which differ for the photo panel.
    const int top = panel->height() < area->height() ? (area->height() - panel->height()) / 2 : margin;
    const int left = panel->width() < comparedWidth ? (centreWidth - panel->width()) / 2 : margin;
    panel->move(left, top);
    QWidget *content = area->widget();
    // The content is only sized when the panel sits directly on it; the minimum size lets the
    // scroll bars reach the panel, and the resize to at least the viewport keeps a small panel's
    // centring visible.
    if (!content || panel->parentWidget() != content)
        return;
    const QSize needed(left + panel->width() + margin, top + panel->height() + margin);
    content->setMinimumSize(needed);
    content->resize(needed.expandedTo(area->viewport()->size()));
}

void ShowScrollBars(QScrollArea *area, bool shown)
{
    // AlwaysOff rather than hidden bars, so the viewport keeps its full size while the view is
    // arranged.
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    area->setHorizontalScrollBarPolicy(policy);
    area->setVerticalScrollBarPolicy(policy);
}

// A click surface on a card side covers it.
void CoverPanel(QWidget *surface, QWidget *panel)
{
    // Only a surface lying directly on the panel is stretched, but it is raised in every case so
    // it stays above the controls built later.
    if (surface->parentWidget() == panel)
        surface->setGeometry(panel->rect());
    surface->raise();
}

void RefreshImage(layout::ImageControl &image, bool discardCache, bool restore)
{
    if (discardCache)
        layout::RestoreCachedPicture(image, restore);
    // The effect settings come from the control's own layout line, parsed into properties.
    layout::ApplyImageEffects(image, layout::LayoutRecordToProps(ControlHint(&image)), true);
}

// No layout on show: the view hidden, its side buttons off.
void ForgetShownLayout(const LayoutViewHost &host)
{
    // Clearing the key means the next ShowLayoutOnForm call can never take its no-rebuild path,
    // since a real key always holds at least the ".".
    LayoutViewState &state = DisplayedLayoutState();
    state.DisplayedLayoutFile.clear();
    DisplayedLayout().clear();
    state.DisplayedLayoutKey.clear();
    state.RequestedLayoutName.clear();
    state.LayoutNotShownText.clear();
    host.nbLayout->hide();
    host.btFront->setEnabled(false);
    host.btBack->setEnabled(false);
}

QString FieldText(const CardDataSource &record, const char *column)
{
    return record.GetFieldText(QString::fromLatin1(column));
}

} // namespace

QObject *FindFormComponent(const QString &name, const QWidget *form)
{
    // findChildren searches recursively, so nested components are found too; when two names differ
    // only in case, the first one in findChildren's order wins.
    if (!form || name.isEmpty())
        return nullptr;
    for (QObject *child : form->findChildren<QObject *>())
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

std::optional<LayoutViewHost> FindLayoutViewHost(QWidget *form, QString *error)
{
    // error may be null; on success it is cleared, so a caller reusing one string never keeps an
    // old message.
    if (!form) {
        if (error)
            *error = QStringLiteral("No window to show the card on.");
        return std::nullopt;
    }
    LayoutViewHost host;
    host.form = form;
    QStringList missing;
    Require(host.nbLayout, "nbLayout", "QWidget", form, missing);
    Require(host.scFram, "scFram", "QScrollArea", form, missing);
    Require(host.scBak, "scBak", "QScrollArea", form, missing);
    Require(host.pFram, "pFram", "QWidget", form, missing);
    Require(host.pBak, "pBak", "QWidget", form, missing);
    Require(host.imBgFram, "imBgFram", "QWidget", form, missing);
    Require(host.imBgBak, "imBgBak", "QWidget", form, missing);
    Require(host.ImClickFront, "ImClickFront", "QWidget", form, missing);
    Require(host.ImClickBack, "ImClickBack", "QWidget", form, missing);
    Require(host.btFront, "btFront", "QAbstractButton", form, missing);
    Require(host.btBack, "btBack", "QAbstractButton", form, missing);
    Require(host.btLaySize, "btLaySize", "QAbstractButton", form, missing);
    Require(host.tsPhoto, "tsPhoto", "QWidget", form, missing);
    Require(host.scIm, "scIm", "QScrollArea", form, missing);
    Require(host.pFotoSign, "pFotoSign", "QWidget", form, missing);
    Require(host.paFoto, "paFoto", "QWidget", form, missing);
    Require(host.paSign, "paSign", "QWidget", form, missing);
    RequireImage(host.imFoto, "imFoto", form, missing);
    RequireImage(host.imSign, "imSign", form, missing);
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("The window \"%1\" cannot show the card: it lacks %2.")
                         .arg(form->objectName(), missing.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    if (error)
        error->clear();
    return host;
}

LayoutViewState &DisplayedLayoutState()
{
    static LayoutViewState state;
    return state;
}

bool ShowLayoutOnForm(const QString &layoutName, const LayoutViewHost &host, bool force)
{
    LayoutViewState &state = DisplayedLayoutState();
    QString name = layoutName;
    // Only a ".kvb" suffix in any case is cut, e.g. "Staff.KVB" becomes "Staff"; another suffix
    // stays part of the name.
    if (QFileInfo(name).suffix().compare(QLatin1String("kvb"), Qt::CaseInsensitive) == 0)
        name.chop(4);
    state.RequestedLayoutName = name;
    state.DisplayedLayoutFile = LayoutFileOf(name);
    if (name.isEmpty() || !QFileInfo(state.DisplayedLayoutFile).isFile()) {
        ForgetShownLayout(host);
        return false;
    }
    // The form name is part of the key, so the same layout shown on another host is built again
    // there.
    const QString key = host.form->objectName() + QLatin1Char('.') + name;
    // The same layout is not built again for the next card while its files
    // can still be read; one that cannot is shown as such, never from what
    // the view built before.
    const QString &shownBack = CardDisplay().ShownBackLayoutFile;
    if (!force && key == state.DisplayedLayoutKey && LayoutFileReadsNow(state.DisplayedLayoutFile) &&
        (shownBack.isEmpty() || LayoutFileReadsNow(shownBack)))
        return true;
    // The view keeps what it shows while a print job holds the engine.
    if (Engine().busy)
        return false;
    // The state is set before building, so a build that fails further down is undone through
    // ForgetShownLayout.
    state.LayoutNotShownText.clear();
    DisplayedLayout() = name;
    state.DisplayedLayoutKey = key;
    host.scFram->show();
    host.nbLayout->show();
    host.btFront->show();
    host.btFront->setEnabled(true);

    // Only a failed build that also names an unloaded file hides the view; a failure without one
    // carries on as shown.
    if (!ShowLayoutWithData(state.DisplayedLayoutFile, host.pFram, host.pBak, 100) &&
        !CardDisplay().UnloadedLayoutFile.isEmpty()) {
        // Said in the view instead of an empty card; asked again, the file
        // is read again.
        ForgetShownLayout(host);
        state.LayoutNotShownText = LayoutCheckText(LayoutUnreadable, name);
        return false;
    }
    // A successful build that still names an unloaded file means the back failed to load; the
    // front stays shown with this message.
    if (!CardDisplay().UnloadedLayoutFile.isEmpty())
        state.LayoutNotShownText =
            QString::fromUtf8("Baksidan till layouten %1 är trasig och går inte att ladda.").arg(name);
    // The list starts from a single TAB that mid(1) cuts off afterwards. The back's lines are
    // added only while a back is shown.
    QString fields = QStringLiteral("\t");
    CollectLayoutFieldNames(fields, Engine().frontLines);
    if (!CardDisplay().ShownBackLayoutFile.isEmpty())
        CollectLayoutFieldNames(fields, Engine().backLines);
    state.DisplayedLayoutFields = fields.mid(1);

    host.imBgFram->resize(host.pFram->size());
    host.imBgBak->resize(host.pBak->size());
    host.pFram->show();
    // The back button follows whether the build left the back panel visible.
    host.btBack->setEnabled(!host.pBak->isHidden());
    return true;
}

void ArrangeLayoutView(const LayoutViewHost &host)
{
    // The zoom is read from btLaySize's tag; 0 fits the card. Scroll bars stay off while sizing
    // and come back only for a fixed zoom.
    const int zoom = ControlTag(host.btLaySize);
    ShowScrollBars(host.scFram, false);
    SetLayoutViewZoom(zoom, host.pFram, host.pBak);
    const int width = host.tsPhoto->width();
    // Both sides are centred in tsPhoto's width with a margin of 4; the photo panel is compared
    // with scIm's width instead and gets no margin.
    PlaceInScrollArea(host.pFram, host.scFram, width, width, 4);
    PlaceInScrollArea(host.pBak, host.scBak, width, width, 4);
    SizePhotoPanels(host);
    PlaceInScrollArea(host.pFotoSign, host.scIm, width, host.scIm->width(), 0);
    // Covering comes after zoom and placement, so the click surfaces take the panels' new size;
    // pictures are refreshed last, with the cache dropped and restored.
    CoverPanel(host.ImClickFront, host.pFram);
    CoverPanel(host.ImClickBack, host.pBak);
    ShowScrollBars(host.scFram, zoom != 0);
    RefreshLayoutViewImages(host, true, true);
}

PhotoPanelSizes ComputePhotoPanelSizes(const QSize &area, double photoRatio, double signatureRatio,
                                       bool withSignature)
{
    // Halves round to even, so 41.5 gives 42 and 42.5 also gives 42.
    const auto round = [](double v) { return int(RoundHalfEven(v)); };
    const double p = photoRatio > 0 ? photoRatio : kDefaultPhotoRatio;
    const double s = signatureRatio > 0 ? signatureRatio : kDefaultSignatureRatio;
    constexpr int kCaption = 26;
    int w = area.width() - 12;
    int ph = round(w / p);
    int sh = withSignature ? round(w / s) : 0;
    const int available = area.height() - 8;
    const int total = kCaption + ph + sh + (withSignature ? kCaption : 0);
    // Area 212x300, ratios 0.8 and 4, with signature: w 200, photo 250, signature 50, total 352
    // over 292 available. The photo becomes 207, w 166 and the signature 42, giving foto 174x233,
    // sign 174x68, signTop 233. The captions are never scaled.
    if (available < total && total > 0) {
        ph = round(double(available) / total * ph);
        w = round(ph * p);
        sh = withSignature ? round(w / s) : 0;
    }
    const QSize none(0, 0);
    PhotoPanelSizes sizes;
    // expandedTo clamps the negative sizes that a very small area produces to zero.
    sizes.foto = QSize(w + 8, ph + kCaption).expandedTo(none);
    sizes.sign = QSize(sizes.foto.width(), kCaption + sh).expandedTo(none);
    sizes.signTop = sizes.foto.height();
    sizes.fotoSign = QSize(sizes.foto.width(), sizes.foto.height() + (withSignature ? sizes.sign.height() : 0));
    return sizes;
}

void SizePhotoPanels(const LayoutViewHost &host)
{
    const bool withSignature = !host.imSign->isHidden();
    const PhotoPanelSizes sizes = ComputePhotoPanelSizes(host.scIm->size(), SessionProportionRatio(0),
                                                         SessionProportionRatio(1), withSignature);
    host.paFoto->resize(sizes.foto);
    // The signature panel is only resized while its picture is shown, but it is always moved to
    // sit below the photo.
    if (withSignature)
        host.paSign->resize(sizes.sign);
    host.paSign->move(host.paSign->x(), sizes.signTop);
    host.pFotoSign->resize(sizes.fotoSign);
}

void ShowRecordInLayoutView(const CardDataSource &record, database::DbConnection *connection,
                            const LayoutViewHost &host)
{
    ShowRecordInLayoutView(
        record, ReadLayoutViewNotes(connection, FieldText(record, "CardID"), FieldText(record, "PersonID")), host);
}

void ShowRecordInLayoutView(const CardDataSource &record, const LayoutViewNotes &notes, const LayoutViewHost &host)
{
    LoadLayoutViewValues(record, notes, host.pFram, host.pBak);
    PlacePhotoAndSignature(host);
    // An empty kind refreshes the data pictures of every kind, with the cache dropped and nothing
    // restored, after the photo and signature have been placed.
    RefreshLayoutDataImages(host, true, false, QString());
}

void LoadLayoutViewValues(const CardDataSource &record, const LayoutViewNotes &notes, QWidget *front, QWidget *back)
{
    // Clearing first keeps a previous record's values off the new card; record fields are put
    // first, the built-in values after them.
    ClearLayoutViewValues();
    for (const QString &name : record.ListEditableFields())
        PutLayoutViewValue(name, record.GetFieldText(name));
    for (const LayoutViewValue &item : LayoutViewBuiltInValues(Now(), notes, SessionUser(),
                                                               SessionUserName(), ClientInfo))
        PutLayoutViewValue(item.name, item.value);
    ApplyLayoutViewValues(front, back);
}

void SetLayoutViewValue(const QString &name, const QString &value, const LayoutViewHost &host)
{
    PutLayoutViewValue(name, value);
    // Both panels get the whole value set applied again for the one change.
    ApplyLayoutViewValues(host.pFram, host.pBak);
}

void PlacePhotoAndSignature(const LayoutViewHost &host)
{
    PlaceLayoutImages(QStringLiteral("34"), kTagPicture, host.imFoto, host.pFram, host.pBak);
    PlaceLayoutImages(QStringLiteral("41"), kTagPicture, host.imSign, host.pFram, host.pBak);
}

void RefreshLayoutDataImages(const LayoutViewHost &host, bool discardCache, bool restore, const QString &kind)
{
    for (QWidget *panel : {host.pFram, host.pBak}) {
        for (QWidget *control : PanelControls(panel)) {
            auto *image = dynamic_cast<layout::ImageControl *>(control);
            // Only picture-tagged image controls count. A given kind is compared with the line's
            // "knd" value ignoring case.
            if (!image || ControlTag(image) != kTagPicture)
                continue;
            const QString knd = layout::GetLayoutValue(QStringLiteral("knd"), ControlHint(image));
            if (!kind.isEmpty() && knd.compare(kind, Qt::CaseInsensitive) != 0)
                continue;
            RefreshImage(*image, discardCache, restore);
        }
    }
}

void RefreshLayoutViewImages(const LayoutViewHost &host, bool discardCache, bool restore)
{
    for (QWidget *panel : {host.pFram, host.pBak}) {
        for (QWidget *control : PanelControls(panel)) {
            // Pictures get their effects again, texts and shapes are only repainted, and any other
            // control is left alone.
            if (auto *image = dynamic_cast<layout::ImageControl *>(control))
                RefreshImage(*image, discardCache, restore);
            else if (dynamic_cast<layout::TextControl *>(control) || dynamic_cast<layout::ShapeControl *>(control))
                control->update();
        }
    }
}

void LayoutViewNoOp() {}

} // namespace vantix::printing

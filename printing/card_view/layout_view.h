#pragma once

#include "printing/card_view/layout_view_names.h"

#include <QSize>
#include <QString>

#include <optional>

class QAbstractButton;
class QObject;
class QScrollArea;
class QWidget;

namespace vantix::database {
class DbConnection;
}
namespace vantix::layout {
class ImageControl;
}

// The live card view of a host window (the main window's card panel, the
// card record editor): the card's front and back zoomed and centred,
// filled with the current record's values, the person's photo and
// signature in the layout's picture boxes, and a photo tab whose photo and
// signature panels follow the configured proportions. Only one host view
// is current at a time: they share the card display.
namespace vantix::printing {

class CardDataSource;

// The components a host window owns, found by their names. The panels
// pFram and pBak sit on the content widget of scFram and scBak; the
// layout's controls are built on them. btLaySize's tag (SetControlTag)
// holds the zoom percent, 0 to fit the card into the view.
struct LayoutViewHost
{
    QWidget *form = nullptr; // its objectName tells hosts apart
    QWidget *nbLayout = nullptr; // the front and back pages
    QScrollArea *scFram = nullptr;
    QScrollArea *scBak = nullptr;
    QWidget *pFram = nullptr;
    QWidget *pBak = nullptr;
    QWidget *imBgFram = nullptr; // the host's pictures on the card sides
    QWidget *imBgBak = nullptr;
    QWidget *ImClickFront = nullptr; // click surfaces over the card sides
    QWidget *ImClickBack = nullptr;
    QAbstractButton *btFront = nullptr;
    QAbstractButton *btBack = nullptr;
    QAbstractButton *btLaySize = nullptr;
    QWidget *tsPhoto = nullptr; // the width the sides are centred in
    QScrollArea *scIm = nullptr;
    QWidget *pFotoSign = nullptr;
    QWidget *paFoto = nullptr;
    QWidget *paSign = nullptr;
    layout::ImageControl *imFoto = nullptr; // the record's photo and signature
    layout::ImageControl *imSign = nullptr;
};

// The first object below the form whose name equals name ignoring case.
QObject *FindFormComponent(const QString &name, const QWidget *form);
// Every component of the host contract, found by name and checked for its
// class. A form that lacks any gives nothing and an error naming each
// missing or mismatched component.
std::optional<LayoutViewHost> FindLayoutViewHost(QWidget *form, QString *error);

// Which layout the view shows.
struct LayoutViewState
{
    QString DisplayedLayoutKey;  // host form name "." layout name
    QString DisplayedLayoutFile; // the layout folder, the name and ".kvb"
    QString RequestedLayoutName;
    QString DisplayedLayoutFields; // field names the shown layout uses (TAB list)
    // Why the view shows no card, or no back, of the layout asked for: its
    // front or back exists and cannot be loaded. "" otherwise.
    QString LayoutNotShownText;
};
LayoutViewState &DisplayedLayoutState();

// Shows "<name>.kvb" of the layout folder ("kvb" given or not) on the
// host's panels; asking again for the shown layout on the same form builds
// nothing unless forced. A missing file hides the view and forgets the
// shown layout (false); so does a front that cannot be loaded, whose
// reason LayoutNotShownText then holds for the host to show, as it does
// for a back that cannot be loaded (the front then shown alone).
bool ShowLayoutOnForm(const QString &layoutName, const LayoutViewHost &host, bool force);
// Zooms, centres and sizes everything: after showing a layout, on resize
// and when the zoom changes.
void ArrangeLayoutView(const LayoutViewHost &host);

// The photo and signature panels of the photo tab, from the area of scIm
// and the proportions (width / height).
struct PhotoPanelSizes
{
    QSize foto;
    QSize sign;
    QSize fotoSign;
    int signTop = 0;
};
PhotoPanelSizes ComputePhotoPanelSizes(const QSize &area, double photoRatio, double signatureRatio,
                                       bool withSignature);
void SizePhotoPanels(const LayoutViewHost &host);

// The record's values on the view, then its photo and signature.
void ShowRecordInLayoutView(const CardDataSource &record, database::DbConnection *connection,
                            const LayoutViewHost &host);
// The same with the card's and the person's notes read already.
void ShowRecordInLayoutView(const CardDataSource &record, const LayoutViewNotes &notes,
                            const LayoutViewHost &host);
// The record's editable fields and the view's built-in values (its notes
// read already), applied to the panels.
void LoadLayoutViewValues(const CardDataSource &record, const LayoutViewNotes &notes, QWidget *front,
                          QWidget *back);
// One value changed while the user types.
void SetLayoutViewValue(const QString &name, const QString &value, const LayoutViewHost &host);
void PlacePhotoAndSignature(const LayoutViewHost &host);
// Picture boxes of the kind (every kind when empty): the cached untouched
// picture dropped (put back with restore) and the image effects applied.
void RefreshLayoutDataImages(const LayoutViewHost &host, bool discardCache, bool restore, const QString &kind);
// Every control of both sides repainted, every picture as above.
void RefreshLayoutViewImages(const LayoutViewHost &host, bool discardCache, bool restore);
// Kept for the hosts' start-up calls; does nothing.
void LayoutViewNoOp();

} // namespace vantix::printing

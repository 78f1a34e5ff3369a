#pragma once

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace vantix::layout {
class ImageControl;
}

// The components of the card view half of the main window (the photo, the
// card's layout and the notes), named as the window's commands and its
// language file know them.
namespace vantix::app {

class CardCornersOverlay;
class FittedPictureBox;

struct CardViewUi
{
    QTabWidget *pcInfo = nullptr;
    // The photo tab.
    QWidget *tsPhoto = nullptr;
    QScrollArea *scIm = nullptr;
    QWidget *pFotoSign = nullptr;
    QWidget *paFoto = nullptr;
    layout::ImageControl *imFoto = nullptr;
    FittedPictureBox *pbFoto = nullptr;
    QWidget *paSign = nullptr;
    layout::ImageControl *imSign = nullptr;
    FittedPictureBox *pbSign = nullptr;
    QToolButton *btAdjustImage = nullptr;
    QToolButton *btSaveImage = nullptr;
    // The layout tab: the card's two sides.
    QWidget *tsLayout = nullptr;
    QToolButton *btFront = nullptr;
    QToolButton *btBack = nullptr;
    QToolButton *btEditLayout = nullptr;
    QToolButton *btLaySize = nullptr;
    QTreeWidget *lvRight = nullptr;
    QToolButton *btLayoutHasMag = nullptr;
    QToolButton *btLayoutHasChip = nullptr;
    // Why no card, or no back, is shown: a side that cannot be loaded.
    QLabel *laLayoutNotShown = nullptr;
    QStackedWidget *nbLayout = nullptr;
    QScrollArea *scFram = nullptr;
    QScrollArea *scBak = nullptr;
    QWidget *pFram = nullptr;
    QWidget *pBak = nullptr;
    QWidget *imBgFram = nullptr;
    QWidget *imBgBak = nullptr;
    CardCornersOverlay *ImClickFront = nullptr;
    CardCornersOverlay *ImClickBack = nullptr;
    // The notes tab.
    QWidget *tsAnt = nullptr;
    QToolButton *btNotePerson = nullptr;
    QLabel *laAntPers = nullptr;
    QPlainTextEdit *mAntPers = nullptr;
    QToolButton *btNoteCard = nullptr;
    QLabel *laAntKort = nullptr;
    QPlainTextEdit *mAntKort = nullptr;
};

} // namespace vantix::app

#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace vantix::layout {
class ImageControl;
struct ImageRecord;
}

// The property panel of the editor window: one page of nbObjVal per kind
// of selection, filled from the primary object with mixed states for the
// others, and the edits that write the selected objects, each one an undo
// step of the window (the interface-field page records none).
namespace vantix::editor {

class FloatingSlider;
class PanelFieldMenu;
class TMain;

class PropertyPanel : public QObject
{
    Q_OBJECT
public:
    PropertyPanel(TMain &window, QStackedWidget *notebook);

    // Picks the page for the selection and shows the selection on it.
    void ShowPropertyPage();
    void RefreshPropertyPanel();
    bool updating() const { return m_updating; }

    // Text-page senders of ApplyTextProperty.
    enum class TextSender {
        FontName,
        FontSize,
        Bold,
        Italic,
        JustifyLeft,
        JustifyCenter,
        JustifyRight,
        Caption,
        ExtraSpace,
        FontColor,
        TextButton
    };
    // One text-page edit for the selection, recorded as one undo step.
    void cbFontNameChange(TextSender sender);
    // Applies one control to one text; false when the text refused it.
    bool ApplyTextProperty(TextSender sender, QWidget *text);
    // Shape, card and barcode edits by the control's objectName.
    void seShapeLineChange(const QString &control);
    void cbCardTypeChange(const QString &control);
    void cbBarTypeChange(const QString &control);
    // The DataMatrix and QR combos of the current barcode.
    void barcodeOptionChange(const QString &control);
    // The barcode text dialog on the current barcode's data.
    void btBarcodeTextClick();
    void cbIFFontNameChange(const QString &control);
    // A colour item of the font colour menu (tag 0-15 standard, 16 automatic).
    void fontColorChosen(int tag);

    // -- The image page.
    void btRatioClick();
    // A type item (0 photo, 1 signature, 3 data image) for every selected
    // dynamic image.
    void cbPhotoTypeChange(int tag);
    // The data edit's text as dat; refused with a message when the layout
    // could not store it.
    void photoDataChange();
    void btPhotoDataClick();
    // A position item by its image (24-28).
    void photoAdjustChosen(int image);
    // "Välj bildfil": the chosen picture replaces the fixed image's.
    void btSelectImageClick();
    // Transparency edits of the current image by the control's objectName
    // ("cbTransparentColor", "btTransparentMagic", "udTransparentFeather",
    // "btTolerance"); no undo step, no changed mark.
    void cbTransparentColorChange(const QString &control);
    // An item of the effect menu by its image (45 none, 38 grey, 46 lines).
    void imageEffectChosen(int image);
    void btImageFXClick();
    // The tolerance and opacity sliders.
    void btToleranceClick();
    void btOpacityClick();
    void ShowFloatingSlider(QToolButton *button, int max, int frequency, int min);
    void ApplyOpacity();
    FloatingSlider *floatingSlider() const { return m_floating; }
    PanelFieldMenu *fieldMenu() const { return m_fieldMenu; }
    // The colour at an edge position (1-9) of the image's picture; -1 reads
    // the record's trp. kNoColor outside 1-9.
    std::int64_t GetImageEdgeColor(layout::ImageControl *image, int position) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTextPage(QWidget *page);
    void buildShapePage(QWidget *page);
    void buildCardPage(QWidget *page);
    void buildBarcodePage(QWidget *page);
    void buildInterfaceFieldPage(QWidget *page);
    void buildImagePage(QWidget *page);
    void buildImageMenus(QWidget *page);
    void buildFontColorMenu();
    void refreshText(const QList<QWidget *> &selected);
    void refreshShape(const QList<QWidget *> &selected);
    void refreshCard(const QList<QWidget *> &selected);
    void refreshBarcode(const QList<QWidget *> &selected);
    void refreshInterfaceField(const QList<QWidget *> &selected);
    void refreshImage(const QList<QWidget *> &selected);
    void refreshTransparency();
    // Applies a changed copy of the current image's record (no undo step).
    void applyImageRecordCopy(layout::ImageControl *image, const layout::ImageRecord &copy);
    void refreshOpacity(QWidget *primary);
    // A number field keeps its text while it is not a number and gets the
    // value shown back when it is left.
    void connectNumberField(QLineEdit *edit, const std::function<void()> &apply);
    QList<QWidget *> selectedOfKind(int kind) const;
    // The colour of a colour combo's selection; current when cancelled.
    qint64 comboColor(QComboBox *combo, qint64 current);
    void setComboColor(QComboBox *combo, qint64 colour);
    bool applyInterfaceField(const QString &control, QWidget *field);

    TMain &m_window;
    QStackedWidget *m_notebook;
    bool m_updating = false;
    bool m_menuForInterfaceField = false;
    bool m_ifFillColor = false;
    QMenu *m_pmFontColor = nullptr;
    QStringList m_penItems, m_brushItems;
    FloatingSlider *m_floating = nullptr;
    PanelFieldMenu *m_fieldMenu = nullptr;
};

} // namespace vantix::editor

#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class QWidget;

// The property panel of the editor window: one page of nbObjVal per kind
// of selection, filled from the primary object with mixed states for the
// others, and the edits that write the selected objects, each one an undo
// step of the window (the interface-field page records none).
namespace vantix::editor {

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

private:
    void buildTextPage(QWidget *page);
    void buildShapePage(QWidget *page);
    void buildCardPage(QWidget *page);
    void buildBarcodePage(QWidget *page);
    void buildInterfaceFieldPage(QWidget *page);
    void buildFontColorMenu();
    void refreshText(const QList<QWidget *> &selected);
    void refreshShape(const QList<QWidget *> &selected);
    void refreshCard(const QList<QWidget *> &selected);
    void refreshBarcode(const QList<QWidget *> &selected);
    void refreshInterfaceField(const QList<QWidget *> &selected);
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
};

} // namespace vantix::editor

// The property panel's pages and how they show the selection.
#include "editor/property_panel/property_panel.h"

#include "editor/property_panel/color_combo.h"
#include "editor/commands/command_states.h"
#include "editor/window/editor_window.h"
#include "editor/property_panel/panel_field_menu.h"
#include "editor/property_panel/property_panel_values.h"
#include "editor/undo/property_snapshot.h"
#include "database/field_tokens/token_dialog.h"
#include "foundation/numbers/conversion.h"
#include "foundation/controls/form_controls.h"
#include "foundation/text/property_string.h"
#include "foundation/graphics/win_color.h"
#include "layout/barcodes/datamatrix.h"
#include "layout/elements/element_controls.h"
#include "layout/fields/field_name_map.h"
#include "layout/layout_units.h"
#include "layout/barcodes/plessey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// Every panel control is named, because the refresh code finds controls by name with findChild and
// the change handlers are told which control changed by that same name.
template <class T> T *panelNamed(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The screen fonts, sorted.
QComboBox *fontNameCombo(QWidget *parent, const char *name)
{
    auto *combo = panelNamed<QComboBox>(parent, name);
    // The longest family name does not set the panel's width.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    // The list is sorted case-insensitively, so "arial" and "Arial" sort together.
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    combo->addItems(families);
    return combo;
}

// A family this machine lacks ("Arial" of a layout made elsewhere) shows by
// its name rather than as whichever family the list holds first.
void ShowFontFamily(QComboBox *combo, const QString &family)
{
    // findText with MatchFixedString ignores case. A family not in the list gives index -1, which
    // clears the selection so the combo shows the placeholder instead.
    combo->setPlaceholderText(family);
    combo->setCurrentIndex(combo->findText(family, Qt::MatchFixedString));
}

QToolButton *toggleButton(QWidget *parent, const char *name, const char *caption)
{
    auto *b = panelNamed<QToolButton>(parent, name);
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(caption));
    b->setCheckable(true);
    return b;
}

QLabel *panelLabel(QWidget *parent, const char *name, const char *caption)
{
    auto *l = panelNamed<QLabel>(parent, name);
    l->setText(QString::fromUtf8(caption));
    return l;
}

// A two-state button or check box showing the selection's state.
void showToggle(QToolButton *button, PanelToggle state)
{
    // Mixed shows as unchecked, with the "indeterminate" property set.
    button->setChecked(state == PanelToggle::On);
    button->setProperty("indeterminate", state == PanelToggle::Mixed);
}

void showToggle(QCheckBox *box, PanelToggle state)
{
    // A check box is tristate only while the selection is mixed, so otherwise it shows plain
    // checked or unchecked.
    box->setTristate(state == PanelToggle::Mixed);
    box->setCheckState(state == PanelToggle::Mixed ? Qt::PartiallyChecked
                       : state == PanelToggle::On  ? Qt::Checked
                                                   : Qt::Unchecked);
}

} // namespace

PropertyPanel::PropertyPanel(TMain &window, QStackedWidget *notebook)
    : QObject(&window)
    , m_window(window)
    , m_notebook(notebook)
{
    setObjectName(QStringLiteral("PropertyPanel"));
    // The pages are added in this order, so a page's index in the stack is its place in this list.
    const char *pages[] = {"tsText", "tsLogo", "tsShape", "tsCard", "tsBarcode", "tsPhoto", "tsIF", "tsImage"};
    for (const char *name : pages) {
        auto *page = new QWidget(notebook);
        page->setObjectName(QString::fromLatin1(name));
        notebook->addWidget(page);
    }
    // The pen and brush combos start from the same colour item list.
    m_penItems = ColorComboItems(false);
    m_brushItems = m_penItems;
    buildFontColorMenu();
    // The field list is fetched when the menu opens, so it follows later changes to the document's
    // fields.
    m_fieldMenu = new PanelFieldMenu(&m_window, [this] { return m_window.document().FieldList.GetFieldNameList(); });
    // The pages are built after m_fieldMenu exists, because the text and barcode pages attach
    // their edits to it.
    buildTextPage(notebook->widget(PageText));
    buildShapePage(notebook->widget(PageShape));
    buildCardPage(notebook->widget(PageCard));
    buildBarcodePage(notebook->widget(PageBarcode));
    buildInterfaceFieldPage(notebook->widget(PageInterfaceField));
    buildImagePage(notebook->widget(PageImage));
}

// ---- building the pages

void PropertyPanel::buildFontColorMenu()
{
    // One menu serves the text page and the interface-field page. Tags 0 to 15 are the named
    // colours in this order, 16 is Automatic and 17 is Other...
    m_pmFontColor = new QMenu(&m_window);
    m_pmFontColor->setObjectName(QStringLiteral("pmFontColor"));
    const char *names[] = {"Black", "Maroon", "Green", "Olive", "Navy",   "Purple", "Teal",  "Gray",
                           "Silver", "Red",   "Lime",  "Yellow", "Blue", "Fuchsia", "Aqua", "White"};
    for (int tag = 0; tag < 16; ++tag) {
        QAction *a = m_pmFontColor->addAction(QString::fromLatin1(names[tag]));
        a->setObjectName(QStringLiteral("miColor%1").arg(names[tag]));
        connect(a, &QAction::triggered, this, [this, tag] { fontColorChosen(tag); });
    }
    m_pmFontColor->addSeparator();
    QAction *automatic = m_pmFontColor->addAction(QStringLiteral("Automatic"));
    automatic->setObjectName(QStringLiteral("miColorAutomatic"));
    connect(automatic, &QAction::triggered, this, [this] { fontColorChosen(16); });
    QAction *other = m_pmFontColor->addAction(QStringLiteral("Other..."));
    other->setObjectName(QStringLiteral("miColorOther"));
    connect(other, &QAction::triggered, this, [this] { fontColorChosen(17); });
}

void PropertyPanel::buildTextPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    auto *fontName = fontNameCombo(page, "cbFontName");
    // currentTextChanged also fires when a refresh changes the index, which happens while
    // m_updating is true.
    connect(fontName, &QComboBox::currentTextChanged, this, [this] { cbFontNameChange(TextSender::FontName); });
    grid->addWidget(fontName, 0, 0, 1, 4);

    auto *fontSize = panelNamed<QComboBox>(page, "cbFontSize");
    fontSize->setEditable(true);
    fontSize->addItems(FontSizeItems());
    grid->addWidget(fontSize, 1, 0);
    // Typed sizes go through the number filter; picking an item from the list is handled by
    // activated.
    connectNumberField(fontSize->lineEdit(), [this] { cbFontNameChange(TextSender::FontSize); });
    connect(fontSize, &QComboBox::activated, this, [this] { cbFontNameChange(TextSender::FontSize); });

    auto *bold = toggleButton(page, "toBold", "Fet");
    auto *italic = toggleButton(page, "toItalic", "Kursiv");
    auto *fontColor = panelNamed<QToolButton>(page, "btFontColor");
    fontColor->setText(QStringLiteral("A"));
    connect(bold, &QToolButton::clicked, this, [this] { cbFontNameChange(TextSender::Bold); });
    connect(italic, &QToolButton::clicked, this, [this] { cbFontNameChange(TextSender::Italic); });
    connect(fontColor, &QToolButton::clicked, this, [this, fontColor] {
        // The flag is cleared before each popup from the text page; the interface-field buttons
        // set it. Because of this it always names the page whose button opened the shared menu
        // last.
        m_menuForInterfaceField = false;
        // The menu opens below the button: (0, height) is the button's bottom-left corner.
        m_pmFontColor->popup(fontColor->mapToGlobal(QPoint(0, fontColor->height())));
    });
    grid->addWidget(bold, 1, 1);
    grid->addWidget(italic, 1, 2);
    grid->addWidget(fontColor, 1, 3);

    auto *left = toggleButton(page, "toJustifyLeft", "Vänsterjustera");
    auto *center = toggleButton(page, "toJustifyCenter", "Centrera");
    auto *right = toggleButton(page, "toJustifyRight", "Högerjustera");
    connect(left, &QToolButton::clicked, this, [this] { cbFontNameChange(TextSender::JustifyLeft); });
    connect(center, &QToolButton::clicked, this, [this] { cbFontNameChange(TextSender::JustifyCenter); });
    connect(right, &QToolButton::clicked, this, [this] { cbFontNameChange(TextSender::JustifyRight); });
    grid->addWidget(left, 2, 0);
    grid->addWidget(center, 2, 1);
    grid->addWidget(right, 2, 2);

    grid->addWidget(panelLabel(page, "laCombo", "Text:"), 3, 0);
    auto *caption = panelNamed<QLineEdit>(page, "edCombo");
    connect(caption, &QLineEdit::textEdited, this, [this] { cbFontNameChange(TextSender::Caption); });
    // Field commands from the context menu re-apply the caption, and entering the edit selects all
    // of its text.
    m_fieldMenu->attach(caption, [this] { cbFontNameChange(TextSender::Caption); }, true);
    grid->addWidget(caption, 4, 0, 1, 3);
    auto *insert = panelNamed<QToolButton>(page, "btCombo");
    insert->setText(QStringLiteral("{}"));
    insert->setToolTip(QStringLiteral("Infoga/Ändra datafält"));
    connect(insert, &QToolButton::clicked, this, [this, caption] {
        database::InsertFieldToken(m_window.document().FieldList.GetFieldNameList(), caption);
        cbFontNameChange(TextSender::Caption);
    });
    grid->addWidget(insert, 4, 3);

    grid->addWidget(panelLabel(page, "laExtraSpace", "Tillriktning:"), 5, 0);
    auto *extra = panelNamed<QLineEdit>(page, "edExtraSpace");
    connect(extra, &QLineEdit::textEdited, this, [this] { cbFontNameChange(TextSender::ExtraSpace); });
    grid->addWidget(extra, 5, 1);
    auto *up = panelNamed<QToolButton>(page, "btExtraSpaceUp");
    up->setArrowType(Qt::UpArrow);
    up->setProperty("Tag", 1);
    auto *down = panelNamed<QToolButton>(page, "btExtraSpaceDown");
    down->setArrowType(Qt::DownArrow);
    down->setProperty("Tag", -1);
    for (QToolButton *b : {up, down}) {
        connect(b, &QToolButton::clicked, this, [this, extra, b] {
            const Converted<std::int64_t> n = ToInt64(extra->text());
            // Each arrow adds its Tag (+1 or -1) to the current number, and text that is not a
            // number counts as 0. So "3" goes up to 4, and "abc" goes down to -1.
            extra->setText(QString::number((n.ok ? n.value : 0) + b->property("Tag").toInt()));
            cbFontNameChange(TextSender::ExtraSpace);
        });
    }
    grid->addWidget(up, 5, 2);
    grid->addWidget(down, 5, 3);

    auto *wrap = panelNamed<QToolButton>(page, "btWordWrap");
    wrap->setText(QStringLiteral("Text"));
    connect(wrap, &QToolButton::clicked, this, [this] { cbFontNameChange(TextSender::TextButton); });
    grid->addWidget(wrap, 6, 0, 1, 2);
    grid->setRowStretch(7, 1);
}

void PropertyPanel::buildShapePage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    const char *names[] = {"tShapeRect", "tShapeEllips", "tShapeHorz", "tShapeVert", "tShapeDiag1", "tShapeDiag2"};
    const char *captions[] = {"Rektangel", "Ellips", "Liggande linje", "Stående linje", "Diagonal linje",
                              "Diagonal linje"};
    // Two to a row, each as wide as its whole caption.
    auto *shapes = new QGridLayout;
    // i / 2 and i % 2 place the buttons two to a row: the fourth button (i = 3) lands at row 1,
    // column 1.
    for (int i = 0; i < 6; ++i) {
        QToolButton *b = toggleButton(page, names[i], captions[i]);
        b->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        const QString name = b->objectName();
        connect(b, &QToolButton::clicked, this, [this, name] { seShapeLineChange(name); });
        shapes->addWidget(b, i / 2, i % 2);
    }
    grid->addLayout(shapes, 0, 0, 2, 3);
    grid->addWidget(panelLabel(page, "laShapeLine", "Linje:"), 2, 0);
    auto *line = panelNamed<QLineEdit>(page, "seShapeLine");
    // The starting text uses a decimal comma, like the other measurements on the page.
    line->setText(QStringLiteral("0,25"));
    connectNumberField(line, [this] { seShapeLineChange(QStringLiteral("seShapeLine")); });
    grid->addWidget(line, 2, 1);
    auto *up = panelNamed<QToolButton>(page, "udShapeLineUp");
    up->setArrowType(Qt::UpArrow);
    auto *down = panelNamed<QToolButton>(page, "udShapeLineDown");
    down->setArrowType(Qt::DownArrow);
    connect(up, &QToolButton::clicked, this, [this, line] {
        // StepLineWidth turns the current text into the next or previous width, and the result is
        // applied at once.
        line->setText(StepLineWidth(line->text(), 1));
        seShapeLineChange(QStringLiteral("seShapeLine"));
    });
    connect(down, &QToolButton::clicked, this, [this, line] {
        line->setText(StepLineWidth(line->text(), -1));
        seShapeLineChange(QStringLiteral("seShapeLine"));
    });
    auto *arrows = new QVBoxLayout;
    arrows->addWidget(up);
    arrows->addWidget(down);
    grid->addLayout(arrows, 2, 2);
    auto *pen = NewColorCombo(page, QStringLiteral("cbShapePenColor"), m_penItems);
    connect(pen, &QComboBox::activated, this, [this] { seShapeLineChange(QStringLiteral("cbShapePenColor")); });
    grid->addWidget(pen, 3, 0, 1, 3);
    grid->addWidget(panelLabel(page, "laShapeBrush", "Fyllning:"), 4, 0);
    auto *brush = NewColorCombo(page, QStringLiteral("cbShapeBrushColor"), m_brushItems);
    connect(brush, &QComboBox::activated, this, [this] { seShapeLineChange(QStringLiteral("cbShapeBrushColor")); });
    grid->addWidget(brush, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
}

void PropertyPanel::buildCardPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->addWidget(panelLabel(page, "laCardType", "Storlek:"), 0, 0);
    auto *size = panelNamed<QComboBox>(page, "cbCardType");
    // The entries are card sizes in millimetres with a decimal comma, and "Annan" ends the list.
    size->addItems({QStringLiteral("100 x 82 mm"), QStringLiteral("164 x 50 mm"), QStringLiteral("54 x 85,6 mm"),
                    QStringLiteral("85,6 x 54 mm"), QStringLiteral("Annan")});
    connect(size, &QComboBox::activated, this, [this] { cbCardTypeChange(QStringLiteral("cbCardType")); });
    grid->addWidget(size, 0, 1, 1, 3);
    auto *front = toggleButton(page, "btCardFront", "Framsida");
    auto *back = toggleButton(page, "btCardBack", "Baksida");
    connect(front, &QToolButton::clicked, this, [this] { cbCardTypeChange(QStringLiteral("btCardFront")); });
    connect(back, &QToolButton::clicked, this, [this] { cbCardTypeChange(QStringLiteral("btCardBack")); });
    grid->addWidget(front, 1, 0, 1, 2);
    grid->addWidget(back, 1, 2, 1, 2);
    const char *names[] = {"btCardUp", "btCardRight", "btCardDown", "btCardLeft"};
    const Qt::ArrowType arrows[] = {Qt::UpArrow, Qt::RightArrow, Qt::DownArrow, Qt::LeftArrow};
    for (int i = 0; i < 4; ++i) {
        auto *b = toggleButton(page, names[i], "");
        b->setArrowType(arrows[i]);
        // The Tag holds the direction in degrees: up 0, right 90, down 180, left 270.
        b->setProperty("Tag", i * 90);
        const QString name = b->objectName();
        connect(b, &QToolButton::clicked, this, [this, name] { cbCardTypeChange(name); });
        grid->addWidget(b, 2, i);
    }
    grid->setRowStretch(3, 1);
}

void PropertyPanel::buildBarcodePage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->addWidget(panelLabel(page, "laBarType", "Typ:"), 0, 0);
    auto *type = panelNamed<QComboBox>(page, "cbBarType");
    type->addItems({QStringLiteral("Code39"), QStringLiteral("Interleaved2of5"), QStringLiteral("EAN128"),
                    QStringLiteral("Code128")});
    // Plessey and DataMatrix are listed only when they are available, so an entry's index varies
    // between machines. For that reason the refresh looks types up by item text.
    if (PlesseyPluginAvailable())
        type->addItem(QStringLiteral("Plessey"));
    if (!FindDataMatrixDll().isEmpty())
        type->addItem(QStringLiteral("DataMatrix"));
    type->addItem(QStringLiteral("QrCode"));
    connect(type, &QComboBox::activated, this, [this] { cbBarTypeChange(QStringLiteral("cbBarType")); });
    grid->addWidget(type, 0, 1, 1, 2);

    grid->addWidget(panelLabel(page, "laBarData", "Data:"), 1, 0);
    auto *data = panelNamed<QLineEdit>(page, "reBarData");
    connect(data, &QLineEdit::textEdited, this, [this] { cbBarTypeChange(QStringLiteral("reBarData")); });
    m_fieldMenu->attach(data, [this] { cbBarTypeChange(QStringLiteral("reBarData")); }, true);
    grid->addWidget(data, 1, 1);
    auto *insert = panelNamed<QToolButton>(page, "btBarData");
    insert->setText(QStringLiteral("{}"));
    insert->setToolTip(QStringLiteral("Infoga/Ändra datafält"));
    connect(insert, &QToolButton::clicked, this, [this, data] {
        database::InsertFieldToken(m_window.document().FieldList.GetFieldNameList(), data);
        cbBarTypeChange(QStringLiteral("reBarData"));
    });
    grid->addWidget(insert, 1, 2);
    grid->addWidget(panelLabel(page, "laBarTestData", "testdata:"), 2, 0);
    auto *test = panelNamed<QLineEdit>(page, "edBarTestData");
    connect(test, &QLineEdit::textEdited, this, [this] { cbBarTypeChange(QStringLiteral("edBarTestData")); });
    grid->addWidget(test, 2, 1, 1, 2);

    auto *check = panelNamed<QCheckBox>(page, "ckBarCheck");
    check->setText(QStringLiteral("Checksiffra"));
    connect(check, &QCheckBox::clicked, this, [this] { cbBarTypeChange(QStringLiteral("ckBarCheck")); });
    grid->addWidget(check, 3, 0, 1, 3);
    auto *checkType = panelNamed<QComboBox>(page, "cbBarCheckType");
    checkType->addItems({QStringLiteral("Standard Mod 10 Weight 2,1,2..."), QStringLiteral("Mod 10 Weight 3,1,3...")});
    connect(checkType, &QComboBox::activated, this, [this] { cbBarTypeChange(QStringLiteral("cbBarCheckType")); });
    grid->addWidget(checkType, 4, 0, 1, 3);

    auto *matrix = panelNamed<QWidget>(page, "paDataMatrix");
    auto *matrixGrid = new QGridLayout(matrix);
    matrixGrid->setContentsMargins(0, 0, 0, 0);
    matrixGrid->addWidget(panelLabel(matrix, "laDmType", "Typ:"), 0, 0);
    auto *encoding = panelNamed<QComboBox>(matrix, "cbDmType");
    encoding->addItems({QStringLiteral("Auto"), QStringLiteral("Numerisk"), QStringLiteral("ASCII 128"),
                        QStringLiteral("Binärt")});
    // A new page starts on the fourth encoding, "Binärt".
    encoding->setCurrentIndex(3);
    connect(encoding, &QComboBox::activated, this, [this] { barcodeOptionChange(QStringLiteral("cbDmType")); });
    matrixGrid->addWidget(encoding, 0, 1);
    matrixGrid->addWidget(panelLabel(matrix, "laDmSize", "Storlek:"), 1, 0);
    auto *dmSize = panelNamed<QComboBox>(matrix, "cbDmSize");
    dmSize->addItems(DataMatrixSizeItems());
    connect(dmSize, &QComboBox::activated, this, [this] { barcodeOptionChange(QStringLiteral("cbDmSize")); });
    matrixGrid->addWidget(dmSize, 1, 1);
    grid->addWidget(matrix, 5, 0, 1, 3);

    auto *qr = panelNamed<QWidget>(page, "paQrCode");
    auto *qrRow = new QHBoxLayout(qr);
    qrRow->setContentsMargins(0, 0, 0, 0);
    qrRow->addWidget(panelLabel(qr, "laQrLineBreak", "Radbrytning:"));
    auto *lineBreak = panelNamed<QComboBox>(qr, "cbQrLineBreak");
    lineBreak->addItems({QStringLiteral("Cr"), QStringLiteral("Lf"), QStringLiteral("CrLf")});
    connect(lineBreak, &QComboBox::activated, this,
            [this] { barcodeOptionChange(QStringLiteral("cbQrLineBreak")); });
    qrRow->addWidget(lineBreak);
    grid->addWidget(qr, 6, 0, 1, 3);
    auto *text = panelNamed<QToolButton>(page, "btBarcodeText");
    text->setText(QStringLiteral("Text"));
    connect(text, &QToolButton::clicked, this, [this] { btBarcodeTextClick(); });
    grid->addWidget(text, 7, 0);
    grid->setRowStretch(8, 1);
}

void PropertyPanel::buildInterfaceFieldPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    auto *fontName = fontNameCombo(page, "cbIFFontName");
    connect(fontName, &QComboBox::currentTextChanged, this,
            [this] { cbIFFontNameChange(QStringLiteral("cbIFFontName")); });
    grid->addWidget(fontName, 0, 0, 1, 4);
    auto *fontSize = panelNamed<QComboBox>(page, "cbIFFontSize");
    fontSize->setEditable(true);
    fontSize->addItems(FontSizeItems());
    connectNumberField(fontSize->lineEdit(), [this] { cbIFFontNameChange(QStringLiteral("cbIFFontSize")); });
    connect(fontSize, &QComboBox::activated, this, [this] { cbIFFontNameChange(QStringLiteral("cbIFFontSize")); });
    grid->addWidget(fontSize, 1, 0);
    auto *bold = toggleButton(page, "btIFBold", "Fet");
    auto *italic = toggleButton(page, "btIFItalic", "Kursiv");
    connect(bold, &QToolButton::clicked, this, [this] { cbIFFontNameChange(QStringLiteral("btIFBold")); });
    connect(italic, &QToolButton::clicked, this, [this] { cbIFFontNameChange(QStringLiteral("btIFItalic")); });
    grid->addWidget(bold, 1, 1);
    grid->addWidget(italic, 1, 2);
    auto *fontColor = panelNamed<QToolButton>(page, "btIFFontColor");
    fontColor->setText(QStringLiteral("A"));
    auto *fillColor = panelNamed<QToolButton>(page, "btIFFillColor");
    fillColor->setText(QStringLiteral("#"));
    for (QToolButton *b : {fontColor, fillColor}) {
        // Both buttons open the shared colour menu; m_ifFillColor records whether the fill button
        // opened it, not the font colour button.
        const bool fill = b == fillColor;
        connect(b, &QToolButton::clicked, this, [this, b, fill] {
            m_menuForInterfaceField = true;
            m_ifFillColor = fill;
            m_pmFontColor->popup(b->mapToGlobal(QPoint(0, b->height())));
        });
    }
    grid->addWidget(fontColor, 2, 0);
    grid->addWidget(fillColor, 2, 1);
    grid->addWidget(panelLabel(page, "laIFData", "Datafält:"), 3, 0);
    auto *data = panelNamed<QComboBox>(page, "cbIFData");
    connect(data, &QComboBox::activated, this, [this] { cbIFFontNameChange(QStringLiteral("cbIFData")); });
    grid->addWidget(data, 3, 1, 1, 3);
    auto *caption = panelNamed<QCheckBox>(page, "ckIFLabel");
    caption->setText(QStringLiteral("Ledtext"));
    connect(caption, &QCheckBox::clicked, this, [this] { cbIFFontNameChange(QStringLiteral("ckIFLabel")); });
    grid->addWidget(caption, 4, 0, 1, 2);
    auto *multi = panelNamed<QCheckBox>(page, "ckIFMultiLine");
    multi->setText(QStringLiteral("Fri höjd"));
    connect(multi, &QCheckBox::clicked, this, [this] { cbIFFontNameChange(QStringLiteral("ckIFMultiLine")); });
    grid->addWidget(multi, 4, 2, 1, 2);
    grid->addWidget(panelLabel(page, "laIFFixedText", "Fast text:"), 5, 0);
    auto *fixed = panelNamed<QLineEdit>(page, "edIFFixedText");
    connect(fixed, &QLineEdit::textEdited, this, [this] { cbIFFontNameChange(QStringLiteral("edIFFixedText")); });
    grid->addWidget(fixed, 5, 1, 1, 3);
    grid->setRowStretch(6, 1);
}

void PropertyPanel::connectNumberField(QLineEdit *edit, const std::function<void()> &apply)
{
    // Applied only while the text is a number; no message per keystroke.
    connect(edit, &QLineEdit::textEdited, this, [apply](const QString &text) {
        // Non-numbers are ignored while typing, so a half-typed value is not applied.
        if (PanelNumber(text))
            apply();
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        // Leaving the field, or pressing Enter, on a non-number rewrites the panel from the
        // selection, which replaces the typed text with the value in effect.
        if (!PanelNumber(edit->text()))
            RefreshPropertyPanel();
    });
}

// ---- choosing the page and showing the selection

void PropertyPanel::ShowPropertyPage()
{
    const int page = m_window.SelectedPropertyPage();
    // The flag is set around the page switch so that signals raised by the change count as panel
    // updates, not as edits.
    m_updating = true;
    if (m_notebook->currentIndex() != page)
        m_notebook->setCurrentIndex(page);
    m_updating = false;
    RefreshPropertyPanel();
}

QList<QWidget *> PropertyPanel::selectedOfKind(int kind) const
{
    QList<QWidget *> result;
    for (QWidget *w : m_window.selectedControls())
        if (const LayoutElement *e = AsElement(w); e && (kind == 0 || e->kind() == kind ||
                                                         (IsTextKind(kind) && IsTextKind(e->kind()))))
            result.append(w);
    return result;
}

void PropertyPanel::RefreshPropertyPanel()
{
    // m_updating stays set for the whole refresh, so signals that fire while controls are filled
    // can be told apart from user edits.
    m_updating = true;
    const QList<QWidget *> selected = m_window.selectedControls();
    // Opacity and the print flag are refreshed for any page. The page-specific fill runs only when
    // something is selected, and only for the pages listed in the switch.
    if (!selected.isEmpty())
        refreshOpacity(selected.first());
    m_window.refreshPrintFlag();
    if (!selected.isEmpty()) {
        switch (m_notebook->currentIndex()) {
        case PageText:
            refreshText(selected);
            break;
        case PageShape:
            refreshShape(selected);
            break;
        case PageCard:
            refreshCard(selected);
            break;
        case PageBarcode:
            refreshBarcode(selected);
            break;
        case PageInterfaceField:
            refreshInterfaceField(selected);
            break;
        case PageImage:
            refreshImage(selected);
            break;
        default:
            break;
        }
    }
    m_updating = false;
}

void PropertyPanel::refreshOpacity(QWidget *primary)
{
    int opacity = 100;
    // Text and shape controls hold opacity on their drawn object. Other elements read the "opa"
    // value of their hint, where a missing or non-number value gives 100, shown as "100 %".
    if (auto *text = dynamic_cast<TextControl *>(primary))
        opacity = text->label().opacity();
    else if (auto *shape = dynamic_cast<ShapeControl *>(primary))
        opacity = shape->shape().opacity();
    else
        opacity = int(ToInt64(GetTaggedValueCS(QStringLiteral("opa"), ElementHint(primary))).valueOr(100));
    // The button's Tag keeps the number for later use; the label only shows it.
    m_window.m_btOpacity->setProperty("Tag", opacity);
    m_window.m_laOpacity->setText(QStringLiteral("%1 %").arg(opacity));
}

void PropertyPanel::refreshText(const QList<QWidget *> &selected)
{
    QWidget *page = m_notebook->widget(PageText);
    // The first selected widget is the primary; if it is not a text control, the page is left as
    // it was.
    auto *primary = dynamic_cast<TextControl *>(selected.first());
    if (!primary)
        return;
    const bool single = selected.size() == 1;
    const QFont font = primary->label().font();
    // Font family and size come from the primary alone; bold, italic and alignment are gathered
    // over every selected text control.
    ShowFontFamily(page->findChild<QComboBox *>(QStringLiteral("cbFontName")), font.family());
    page->findChild<QComboBox *>(QStringLiteral("cbFontSize"))->setCurrentText(ShownObjectFontSize(primary));
    QList<bool> bold, italic, left, center, right;
    for (QWidget *w : selected) {
        auto *t = dynamic_cast<TextControl *>(w);
        if (!t)
            continue;
        bold << t->label().font().bold();
        italic << t->label().font().italic();
        const TextAlignment a = t->label().alignment();
        left << (a == TextAlignment::LeftJustify);
        center << (a == TextAlignment::Center);
        right << (a == TextAlignment::RightJustify);
    }
    showToggle(page->findChild<QToolButton *>(QStringLiteral("toBold")), MixedToggle(bold));
    showToggle(page->findChild<QToolButton *>(QStringLiteral("toItalic")), MixedToggle(italic));
    // Only the primary's own alignment button turns indeterminate.
    const auto justify = [&](const char *name, const QList<bool> &states) {
        PanelToggle state = MixedToggle(states);
        // An alignment the primary lacks is shown Off even when other texts have it. For a
        // left-justified primary and a centred second text, Left is Mixed while Center and Right
        // are Off.
        if (state == PanelToggle::Mixed && !states.first())
            state = PanelToggle::Off;
        showToggle(page->findChild<QToolButton *>(QString::fromLatin1(name)), state);
    };
    justify("toJustifyLeft", left);
    justify("toJustifyCenter", center);
    justify("toJustifyRight", right);
    auto *caption = page->findChild<QLineEdit *>(QStringLiteral("edCombo"));
    caption->setText(primary->label().caption());
    // The caption and extra space belong to a single text, so they are editable only when one
    // object is selected.
    SetEditEnabled(caption, single);
    page->findChild<QToolButton *>(QStringLiteral("btCombo"))->setEnabled(single);
    auto *extra = page->findChild<QLineEdit *>(QStringLiteral("edExtraSpace"));
    extra->setText(QString::number(primary->label().extraSpace()));
    SetEditEnabled(extra, single);
    page->findChild<QToolButton *>(QStringLiteral("btExtraSpaceUp"))->setEnabled(single);
    page->findChild<QToolButton *>(QStringLiteral("btExtraSpaceDown"))->setEnabled(single);
}

void PropertyPanel::refreshShape(const QList<QWidget *> &selected)
{
    QWidget *page = m_notebook->widget(PageShape);
    auto *primary = dynamic_cast<ShapeControl *>(selected.first());
    if (!primary)
        return;
    const bool single = selected.size() == 1;
    // Element shape kinds 0 rectangle, 4 ellipse, 1 horizontal, 5 vertical,
    // 3 first diagonal, 2 second diagonal, in button order.
    const int buttonKinds[] = {0, 4, 1, 5, 3, 2};
    const char *names[] = {"tShapeRect", "tShapeEllips", "tShapeHorz", "tShapeVert", "tShapeDiag1", "tShapeDiag2"};
    for (int i = 0; i < 6; ++i) {
        QList<bool> states;
        for (QWidget *w : selected)
            if (auto *s = dynamic_cast<ShapeControl *>(w))
                states << (s->shape().shape() == buttonKinds[i]);
        PanelToggle state = MixedToggle(states);
        // As on the text page, a mixed button turns indeterminate only when it matches the
        // primary's shape.
        if (state == PanelToggle::Mixed && !states.first())
            state = PanelToggle::Off;
        showToggle(page->findChild<QToolButton *>(QString::fromLatin1(names[i])), state);
    }
    const auto &record = std::get<ShapeRecord>(AsElement(primary)->record);
    auto *line = page->findChild<QLineEdit *>(QStringLiteral("seShapeLine"));
    // The stored text psz is shown as saved, for example "0,25". Only when it is empty is the pen
    // width converted from pixels to millimetres.
    line->setText(record.psz.isEmpty() ? m_window.model().PixelsToMm(primary->shape().penWidth()) : record.psz);
    SetEditEnabled(line, single);
    page->findChild<QToolButton *>(QStringLiteral("udShapeLineUp"))->setEnabled(single);
    page->findChild<QToolButton *>(QStringLiteral("udShapeLineDown"))->setEnabled(single);
    const ExShape &s = primary->shape();
    // With no brush or no pen, the matching combo shows no colour; otherwise it shows the stored
    // value, whatever the drawn colour is.
    setComboColor(page->findChild<QComboBox *>(QStringLiteral("cbShapeBrushColor")),
                  s.brushStyle() == Qt::NoBrush ? kNoColor : primary->fillValue);
    setComboColor(page->findChild<QComboBox *>(QStringLiteral("cbShapePenColor")),
                  s.penStyle() == Qt::NoPen ? kNoColor : primary->lineValue);
}

void PropertyPanel::refreshCard(const QList<QWidget *> &selected)
{
    QWidget *page = m_notebook->widget(PageCard);
    QWidget *primary = selected.first();
    const bool single = selected.size() == 1;
    auto *size = page->findChild<QComboBox *>(QStringLiteral("cbCardType"));
    // The size entry is found from the primary's pixel size, with the callback converting each
    // listed millimetre size for comparison.
    size->setCurrentIndex(CardSizeEntry(primary->size(), [this](const QString &mm) {
        return m_window.model().MmToPixels(mm).value;
    }));
    SetComboEnabled(size, single);
    QList<bool> back;
    for (QWidget *w : selected)
        if (const auto *c = std::get_if<CardRecord>(&AsElement(w)->record))
            back << CardIsBackSide(GetTaggedValueCS(QStringLiteral("tpe"), ElementHint(w)), c->backSide);
    const PanelToggle side = MixedToggle(back);
    auto *front = page->findChild<QToolButton *>(QStringLiteral("btCardFront"));
    auto *backButton = page->findChild<QToolButton *>(QStringLiteral("btCardBack"));
    // The checked button follows the first card in the selection (the primary when it is a card).
    // When the sides are mixed, the other button is the one marked indeterminate: for a back-side
    // primary beside a front-side card, Back is checked and Front is indeterminate.
    const bool primaryBack = !back.isEmpty() && back.first();
    front->setChecked(!primaryBack);
    backButton->setChecked(primaryBack);
    front->setProperty("indeterminate", side == PanelToggle::Mixed && primaryBack);
    backButton->setProperty("indeterminate", side == PanelToggle::Mixed && !primaryBack);
    const auto *card = std::get_if<CardRecord>(&AsElement(primary)->record);
    // A primary that is not a card passes an empty angle.
    const int direction = CardDirectionEntry(card ? card->ang : QString());
    const char *names[] = {"btCardUp", "btCardRight", "btCardDown", "btCardLeft"};
    for (int i = 0; i < 4; ++i) {
        auto *b = page->findChild<QToolButton *>(QString::fromLatin1(names[i]));
        // Exactly one direction button can be checked at a time; none is checked when the entry
        // matches no button.
        b->setChecked(i == direction);
        b->setEnabled(single);
    }
}

void PropertyPanel::refreshBarcode(const QList<QWidget *> &selected)
{
    QWidget *page = m_notebook->widget(PageBarcode);
    const auto *primary = std::get_if<BarcodeRecord>(&AsElement(selected.first())->record);
    if (!primary)
        return;
    const bool single = selected.size() == 1;
    auto *type = page->findChild<QComboBox *>(QStringLiteral("cbBarType"));
    QStringList items;
    // The items are read back from the combo, because which optional types it holds depends on the
    // machine.
    for (int i = 0; i < type->count(); ++i)
        items << type->itemText(i);
    type->setCurrentIndex(BarcodeTypeEntry(items, primary->btp));
    auto *data = page->findChild<QLineEdit *>(QStringLiteral("reBarData"));
    auto *test = page->findChild<QLineEdit *>(QStringLiteral("edBarTestData"));
    SetComboEnabled(type, single);
    SetEditEnabled(data, single);
    SetEditEnabled(test, single);
    for (const char *name : {"laBarType", "laBarData", "laBarTestData"})
        page->findChild<QLabel *>(QString::fromLatin1(name))->setEnabled(single);
    page->findChild<QToolButton *>(QStringLiteral("btBarData"))->setEnabled(single);

    const QString shown = type->currentText();
    auto *matrix = page->findChild<QWidget *>(QStringLiteral("paDataMatrix"));
    // The DataMatrix and QR option panels follow the type shown for the primary.
    matrix->setVisible(shown == u"DataMatrix");
    page->findChild<QComboBox *>(QStringLiteral("cbDmType"))->setCurrentIndex(DataMatrixEncodingEntry(primary->dxt));
    auto *dmSize = page->findChild<QComboBox *>(QStringLiteral("cbDmSize"));
    const int sizeIndex = dmSize->findText(DataMatrixSizeText(primary->dxw, primary->dxh));
    // A size not in the list falls back to the first entry.
    dmSize->setCurrentIndex(sizeIndex < 0 ? 0 : sizeIndex);
    page->findChild<QWidget *>(QStringLiteral("paQrCode"))->setVisible(shown == u"QrCode");
    page->findChild<QComboBox *>(QStringLiteral("cbQrLineBreak"))->setCurrentIndex(QrLineBreakEntry(primary->lbk));
    data->setText(primary->dat);
    test->setText(primary->tdt);

    auto *check = page->findChild<QCheckBox *>(QStringLiteral("ckBarCheck"));
    auto *checkType = page->findChild<QComboBox *>(QStringLiteral("cbBarCheckType"));
    // The check-digit kind comes from the primary, while the tick box is mixed over every selected
    // barcode.
    const CheckDigitState state = CheckDigitFor(primary->chk, checkType->count());
    QList<bool> ticked;
    for (QWidget *w : selected)
        if (const auto *b = std::get_if<BarcodeRecord>(&AsElement(w)->record))
            ticked << CheckDigitFor(b->chk, checkType->count()).ticked;
    showToggle(check, MixedToggle(ticked));
    checkType->setCurrentIndex(state.kindEntry);
    // The kind can be changed only for a single barcode whose check digit is ticked.
    SetComboEnabled(checkType, state.ticked && single);
}

void PropertyPanel::refreshInterfaceField(const QList<QWidget *> &selected)
{
    QWidget *page = m_notebook->widget(PageInterfaceField);
    QWidget *primary = selected.first();
    const auto *record = std::get_if<DataFieldRecord>(&AsElement(primary)->record);
    if (!record)
        return;
    const bool single = selected.size() == 1;
    const QFont font = primary->font();
    QList<bool> bold, italic;
    for (QWidget *w : selected) {
        // Bold and italic are gathered from the widget font of every selected widget.
        bold << w->font().bold();
        italic << w->font().italic();
    }
    showToggle(page->findChild<QToolButton *>(QStringLiteral("btIFBold")), MixedToggle(bold));
    showToggle(page->findChild<QToolButton *>(QStringLiteral("btIFItalic")), MixedToggle(italic));
    ShowFontFamily(page->findChild<QComboBox *>(QStringLiteral("cbIFFontName")), font.family());
    page->findChild<QComboBox *>(QStringLiteral("cbIFFontSize"))->setCurrentText(ShownObjectFontSize(primary));
    auto *data = page->findChild<QComboBox *>(QStringLiteral("cbIFData"));
    // The field combo is refilled from the document each time, so it lists the current fields. A
    // field the record names that is no longer in the list leaves the combo with no selection.
    data->clear();
    FillFieldNameCombo(data, m_window.document().FieldList);
    data->setCurrentIndex(data->findText(record->dat));
    SetComboEnabled(data, single);
    auto *caption = page->findChild<QCheckBox *>(QStringLiteral("ckIFLabel"));
    caption->setChecked(record->caption);
    caption->setEnabled(single);
    page->findChild<QCheckBox *>(QStringLiteral("ckIFMultiLine"))->setChecked(record->multiLine);
    auto *fixed = page->findChild<QLineEdit *>(QStringLiteral("edIFFixedText"));
    fixed->setText(record->captionText);
    SetEditEnabled(fixed, single);
    page->findChild<QLabel *>(QStringLiteral("laIFFixedText"))->setEnabled(single);
}

// ---- colour combos

void PropertyPanel::setComboColor(QComboBox *combo, qint64 colour)
{
    // Delegates to SetComboColor, which also resets the combo's Hint to the colour shown.
    SetComboColor(combo, colour);
}

} // namespace vantix::editor

/*
 * Builds and runs the modal layout editor window. The constructor builds the toolbars, card area,
 * property stack, footer and menus, creates the LayoutModel over the card panel, gives the
 * document its defaults and reads the saved grid settings. EditLayout is the entry point: it
 * refuses while another editor is registered in g_openEditor, registers its stack-held window, and
 * runs exec only if PrepareLayout has opened the source or started a new layout of the target's
 * kind. OK saves to TargetFile before accepting, and done tidies up for every way of closing. The
 * destructor destroys the model before the card panel goes.
 */
#include "editor/window/editor_window.h"
#include "editor/property_panel/property_panel.h"

#include "editor/commands/alignment.h"
#include "editor/canvas/card_canvas.h"
#include "editor/window/editor_settings.h"
#include "editor/canvas/placeholder_pictures.h"
#include "editor/canvas/ruler.h"
#include "editor/window/sample_photo.h"
#include "foundation/system/app_folders.h"
#include "foundation/language/language.h"
#include "foundation/language/translate_form.h"
#include "layout/elements/element_controls.h"
#include "layout/layout_units.h"
#include "layout/legacy_import/legacy_logo_dialog.h"
#include "layout/elements/opacity.h"
#include "resources/icons/program_icons.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// The editor currently running, set and cleared by EditLayout and also cleared by the destructor
// if still pointing at it; OpenEditor returns it.
TMain *g_openEditor = nullptr;

// Components left as they are when the window is translated.
const QString kUntranslated = QStringLiteral(
    "lListObject;laBarTestData;LX;LY;LLeft;LTop;LWidth;LHeight;cbFontSize;cbBarType;cbBarCheckType;"
    "cbIFFontSize;miRecent1;miRecent2;miRecent3;miRecent4;test1;t1;N01;N501;N1001;N2001;N4001");

// One button of the vertical tool bar: object name, tooltip, element kind and icon name under
// "editor/".
struct ToolDefinition
{
    const char *name;
    const char *hint;
    // Used as the button's QButtonGroup id, its "Tag" property and the key into m_toolButtons and
    // m_toolActions.
    int tag;
    const char *icon;
};

// The table order is the top-to-bottom order on the tool bar. buildToolBar checks the KindSelect
// button by looking it up, so that entry must stay here.
const ToolDefinition kTools[] = {
    {"ToolButton1", "Markera", KindSelect, "tool-select"},
    {"tbFixedText", "Fast text", KindText, "tool-text"},
    {"tbBarCodeM", "Streckkod", KindBarcode, "tool-barcode"},
    {"btShape", "Figur", KindShape, "tool-shape"},
    {"tbFixedImage", "Fast bild", KindFixedImage, "tool-fixed-image"},
    {"toPhoto", "Dynamisk bild", KindDynamicImage, "tool-dynamic-image"},
    {"toCard", "Kortobjekt", KindCardObject, "tool-card"},
    {"toDataField", "Data fält", KindDataField, "tool-data-field"},
};

// Prefixes the name, so "undo" becomes ProgramIcon("editor/undo").
QIcon editorIcon(const char *name)
{
    return ProgramIcon(QStringLiteral("editor/") + QString::fromLatin1(name));
}

// The hint is read as UTF-8 because captions such as "Öppna" hold non-ASCII letters, while object
// names are plain Latin-1.
QToolButton *commandButton(QWidget *parent, const char *name, const char *hint, const char *icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QString::fromUtf8(hint));
    b->setIcon(editorIcon(icon));
    b->setAutoRaise(true);
    return b;
}

// With no icon the item is left without one.
QAction *menuAction(QMenu *menu, const char *name, const char *caption, const char *icon = nullptr)
{
    QAction *a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (icon)
        a->setIcon(editorIcon(icon));
    return a;
}

} // namespace

TMain *OpenEditor()
{
    return g_openEditor;
}

// buildWindow must run before the model is made, because the model is bound to the card panel that
// buildWindow creates.
TMain::TMain(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Main"));
    buildWindow();
    m_model = std::make_unique<LayoutModel>(*this, m_canvas->card());

    // Page background: a stored record, not printed, until a layout says otherwise.
    document().BackgroundStored = true;
    document().BackgroundPrintable = false;
    // ProductionMarker is true only when that file exists in the application folder at start.
    m_state.ProductionMarker = QFileInfo::exists(GetAppFolder() + QStringLiteral("morvaneproduktion.txt"));
    // These are the toolbar actions of the opacity label, value and button, so hiding them hides
    // the widgets.
    for (QAction *action : std::as_const(m_opacityActions))
        action->setVisible(OpacityEnabled());

    // Translation runs after every named widget exists; components named in kUntranslated keep
    // their text.
    TranslateForm(this, kUntranslated, true);
    SideNames = LayoutSideNames();
    // The object menu's align items read as the align button's menu does.
    const QList<QAction *> alignItems = m_pmAlign->actions();
    const QList<QAction *> objectAlignItems = m_miObjectAlign->menu()->actions();
    // Items are paired by index, so both menus must be filled in the same order. m_pmAlign holds
    // the n align items plus a separator and the two group items, the object menu only the n
    // items, so the bound stops after n.
    for (qsizetype i = 0; i < alignItems.size() && i < objectAlignItems.size(); ++i)
        objectAlignItems[i]->setText(alignItems[i]->text());
    // The five words follow the undo kinds 1 move, 2 size, 3 delete, 4 adjust, 5 edit.
    UndoWords = {TranslateText(QStringLiteral("move"), QStringLiteral("flytta")),
                 TranslateText(QStringLiteral("size"), QStringLiteral("storlek")),
                 TranslateText(QStringLiteral("delete"), QStringLiteral("ta bort")),
                 TranslateText(QStringLiteral("adjust"), QStringLiteral("justera")),
                 TranslateText(QStringLiteral("edit"), QStringLiteral("ändra"))};

    // Tools follow whether the card area is showing at this point.
    EnableObjectTools();
    // Page 0 is the empty page, shown while nothing is selected.
    m_nbObjVal->setCurrentIndex(0);

    LayoutDocument &doc = document();
    doc.ZoomFactor = 1.0;
    m_state.EditorZoom = 1.0;
    // A new document is stamped with the editor's current layout version; names are cleared and
    // the paste counter starts at 0.
    doc.LayoutVersion = QString::fromLatin1(kLayoutVersion);
    doc.MouldName.clear();
    doc.BackName.clear();
    doc.TableName.clear();
    doc.PasteCount = 0;
    doc.LayoutChanged = false;
    ProgramFolder = GetAppFolder();
    m_model->NewLayoutPending = false;
    // Placeholder pictures held by the model for photo, signature, square and data-image elements.
    m_model->ImP34 = PhotoPlaceholder();
    m_model->ImP41 = SignaturePlaceholder();
    m_model->ImP11 = SquarePlaceholder();
    m_model->ImDb = DataImagePlaceholder();
    // Returns an empty string when the user cancels the dialog.
    m_model->askPictureFile = [this] {
        return QFileDialog::getOpenFileName(
            this, TranslateText(QStringLiteral("Select picture"), QStringLiteral("Välj bild")), QString(),
            QStringLiteral("Bilder (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.wmf *.emf);;*.*"));
    };
    m_model->askForLogoPath = [this](const QString &missing) { return AskForLogoPath(missing, this); };
    // Only grid spacing and move-direct come from the stored settings.
    readSettings();

    // The key trap takes focus first so keys are handled by the window rather than a field.
    m_eTrap->setFocus();
    // Shown here; ShowToolsForLayoutKind hides it again for interface layouts.
    m_toolActions.value(KindDynamicImage)->setVisible(true);
    // Publishes a pointer into the model; done and the destructor publish nullptr before the model
    // can go.
    PublishSamplePhoto(&m_model->ImP34);

    // Keys reach the window before the focused control, and every press on
    // the card comes to the window first.
    qApp->installEventFilter(this);
    // Paste stays in step with the clipboard; the initial call below covers what is on it already.
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::dataChanged, this, &TMain::updatePasteState);
        m_clipboardConnected = true;
    }
    updatePasteState();
    ShowObjectPosition();
    UpdateCommandStates();
}

// Filter removal and unregistering come first so no event or lookup reaches a half-destroyed
// window.
TMain::~TMain()
{
    qApp->removeEventFilter(this);
    // EditLayout normally clears this already; the check keeps another editor's registration
    // intact.
    if (g_openEditor == this)
        g_openEditor = nullptr;
    // A window closed with a position field focused would apply it after the model is gone.
    for (QLineEdit *field : m_positionFields)
        field->disconnect(this);
    PublishSamplePhoto(nullptr);
    // The model's logo folder is removed while the model still exists.
    m_model->logoFolder().Remove();
    // The model goes before the card panel it works on.
    m_model.reset();
}

// The canvas's card widget, the same widget the model was constructed over.
QWidget *TMain::cardPanel() const
{
    return m_canvas->card();
}

// Horizontal reads the top ruler (m_linjalx2), vertical the left one (m_linjalx1).
double TMain::activeSpan(Ruler ruler) const
{
    return (ruler == Ruler::Horizontal ? m_linjalx2 : m_linjalx1)->ActiveSz();
}

void TMain::readSettings()
{
    const LayoutEditorSettings s = ReadLayoutEditorSettings();
    m_state.EditorGridX = s.gridX;
    m_state.EditorGridY = s.gridY;
    m_state.MoveDirect = s.moveDirect;
}

// ---- building the window

void TMain::buildWindow()
{
    // Layout from top to bottom: command bar, a middle row of tool bar, card area and property
    // stack, then the footer with status bar, key trap and buttons.
    setWindowTitle(QStringLiteral("Layout Editor"));
    resize(1000, 700);
    setContentsMargins(4, 4, 4, 4);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    m_toolBar1 = buildCommandBar();
    outer->addWidget(m_toolBar1);

    auto *middle = new QHBoxLayout;
    m_toolBar2 = buildToolBar();
    middle->addWidget(m_toolBar2);
    buildCardArea(middle);
    m_nbObjVal = new QStackedWidget(this);
    m_nbObjVal->setObjectName(QStringLiteral("nbObjVal"));
    m_nbObjVal->addWidget(new QWidget(m_nbObjVal)); // page 0: nothing to show
    // The panel is built over the stack, so the width loop below sees the pages it holds by then.
    m_panel = new PropertyPanel(*this, m_nbObjVal);
    // As wide as the widest page needs for its captions, at least 220.
    int panelWidth = 220;
    for (int i = 0; i < m_nbObjVal->count(); ++i)
        panelWidth = std::max(panelWidth, m_nbObjVal->widget(i)->minimumSizeHint().width());
    m_nbObjVal->setFixedWidth(panelWidth);
    middle->addWidget(m_nbObjVal);
    outer->addLayout(middle, 1);

    auto *paDialog = new QWidget(this);
    paDialog->setObjectName(QStringLiteral("paDialog"));
    auto *foot = new QHBoxLayout(paDialog);
    foot->setContentsMargins(0, 0, 0, 0);
    m_statusBar = new QStatusBar(paDialog);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    foot->addWidget(m_statusBar, 1);
    // Keys land here whenever the canvas is used; it shows nothing.
    m_eTrap = new QWidget(paDialog);
    m_eTrap->setObjectName(QStringLiteral("eTrap"));
    // StrongFocus lets setFocus put keyboard focus on this invisible 1×1 widget.
    m_eTrap->setFocusPolicy(Qt::StrongFocus);
    m_eTrap->setFixedSize(1, 1);
    foot->addWidget(m_eTrap);
    m_btOK = new QPushButton(QStringLiteral("OK"), paDialog);
    m_btOK->setObjectName(QStringLiteral("btOK"));
    m_btCancel = new QPushButton(QStringLiteral("Avbryt"), paDialog);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    // Enter belongs to the position fields, never to OK.
    for (QPushButton *b : {m_btOK, m_btCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        foot->addWidget(b);
    }
    // The result is ignored; if saving fails btOKClick has not accepted, so the window stays open.
    connect(m_btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    // Cancel closes without saving; done still runs.
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(paDialog);

    // A hidden label, kept only as a named child of the window.
    auto *lListObject = new QLabel(this);
    lListObject->setObjectName(QStringLiteral("lListObject"));
    lListObject->setVisible(false);

    // Menus come after the command bar because buildMenus attaches the align menu to m_btAlign.
    buildMenus();
    // One-shot, 200 ms after each show (showEvent starts it), to run ReapplyImageSettings once;
    // done stops it.
    m_timStart = new QTimer(this);
    m_timStart->setObjectName(QStringLiteral("timStart"));
    m_timStart->setSingleShot(true);
    m_timStart->setInterval(200);
    connect(m_timStart, &QTimer::timeout, this, &TMain::ReapplyImageSettings);
}

// Command buttons run left to right: properties, encoding, object list, undo, redo, zoom, position
// fields, align, rotate, stacking, not-print and opacity.
QToolBar *TMain::buildCommandBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    for (const auto &[name, hint] : {std::pair{"btNew", "Ny"}, std::pair{"btOpen", "Öppna"},
                                     std::pair{"btSave", "Spara"}}) {
        // The dialog editor has no file commands of its own.
        QToolButton *b = commandButton(bar, name, hint, "layout-properties");
        // These buttons are never added to the bar; they exist only as hidden named children.
        b->setVisible(false);
    }
    QToolButton *props = commandButton(bar, "btLayoutProperties", "Layoutegenskaper", "layout-properties");
    connect(props, &QToolButton::clicked, this, [this] { CardSize1Click(); });
    bar->addWidget(props);
    m_btMag = commandButton(bar, "btMag", "Kodning", "encoding-none");
    connect(m_btMag, &QToolButton::clicked, this, [this] { btMagClick(); });
    bar->addWidget(m_btMag);
    QToolButton *objectList = commandButton(bar, "btObjectList", "Objektlista", "object-list");
    connect(objectList, &QToolButton::clicked, this, [this] { ObjectList1Click(); });
    bar->addWidget(objectList);
    // Undo and redo stay off until the first step is recorded.
    m_btUndo = commandButton(bar, "btUndo", "Ångra", "undo");
    connect(m_btUndo, &QToolButton::clicked, this, [this] { Undo1Click(); });
    m_btRedo = commandButton(bar, "btRedo", "Gör om", "redo");
    connect(m_btRedo, &QToolButton::clicked, this, [this] { Redo1Click(); });
    m_btZoom = commandButton(bar, "btZoom", "Zoom", "zoom");
    connect(m_btZoom, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    // Zoom starts disabled along with undo and redo.
    for (QToolButton *b : {m_btUndo, m_btRedo, m_btZoom}) {
        b->setEnabled(false);
        bar->addWidget(b);
    }
    bar->addSeparator();
    bar->addWidget(buildPositionFields());
    bar->addSeparator();

    m_btAlign = commandButton(bar, "btAlign", "Justera", "align-left");
    // "Tag" holds the alignment command that a plain click runs. The menu arrow lets the user pick
    // another, which then becomes the button's command and icon.
    m_btAlign->setProperty("Tag", int(AlignLeftEdges));
    m_btAlign->setPopupMode(QToolButton::MenuButtonPopup);
    connect(m_btAlign, &QToolButton::clicked, this, [this] { btAlignClick(); });
    bar->addWidget(m_btAlign);
    m_btRotLeft = commandButton(bar, "btRotLeft", "Rotera vänster", "rotate-left");
    // The sign of the turn sets the direction: +90 for left, -90 for right.
    connect(m_btRotLeft, &QToolButton::clicked, this, [this] { spRot90LeftClick(90); });
    m_btRotRight = commandButton(bar, "btRotRight", "Rotera höger", "rotate-right");
    connect(m_btRotRight, &QToolButton::clicked, this, [this] { spRot90LeftClick(-90); });
    m_shToBack = commandButton(bar, "shToBack", "Flytta bak", "to-back");
    m_shToBack->setProperty(kTranslateAsProperty, QStringLiteral("shape"));
    connect(m_shToBack, &QToolButton::clicked, this, [this] {
        // With Shift held the selection moves one step in the stacking order; otherwise it goes
        // all the way back.
        if (QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier))
            SendSelectionBackOneStep();
        else
            SendSelectionToBack();
    });
    m_shToFront = commandButton(bar, "shToFront", "Flytta fram", "to-front");
    m_shToFront->setProperty(kTranslateAsProperty, QStringLiteral("shape"));
    connect(m_shToFront, &QToolButton::clicked, this, [this] {
        if (QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier))
            BringSelectionForwardOneStep();
        else
            BringSelectionToFront();
    });
    for (QToolButton *b : {m_btRotLeft, m_btRotRight, m_shToBack, m_shToFront})
        bar->addWidget(b);
    m_ckNotPrint = new QCheckBox(QStringLiteral("Skriv inte ut"), bar);
    m_ckNotPrint->setObjectName(QStringLiteral("ckNotPrint"));
    // clicked fires only on user clicks, so setting the box from code does not run
    // ckNotPrintClick.
    connect(m_ckNotPrint, &QCheckBox::clicked, this, [this](bool checked) { ckNotPrintClick(checked); });
    bar->addWidget(m_ckNotPrint);
    m_laOpacityLabel = new QLabel(QStringLiteral("Opacitet: "), bar);
    m_laOpacityLabel->setObjectName(QStringLiteral("laOpacityLabel"));
    m_laOpacity = new QLabel(QStringLiteral("100"), bar);
    m_laOpacity->setObjectName(QStringLiteral("laOpacity"));
    m_btOpacity = commandButton(bar, "btOpacity", "Opacitet", "opacity");
    connect(m_btOpacity, &QToolButton::clicked, this, [this] { btOpacityClick(); });
    // addWidget returns the actions through which these toolbar widgets are shown or hidden.
    m_opacityActions = {bar->addWidget(m_laOpacityLabel), bar->addWidget(m_laOpacity), bar->addWidget(m_btOpacity)};

    // Enabled and disabled together by EnableObjectTools; undo and redo are not in the list, so
    // their state is kept separately.
    m_commandButtons = {props, m_btMag, objectList, m_btZoom, m_btAlign, m_btRotLeft, m_btRotRight,
                        m_shToBack, m_shToFront, m_ckNotPrint, m_btOpacity, m_laOpacityLabel, m_laOpacity};
    return bar;
}

// Four fields X, Y, B and H with tags 1 to 4, the numbering eLeftExit expects.
QWidget *TMain::buildPositionFields()
{
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const char *names[] = {"eLeft", "eTop", "eWidth", "eHeight"};
    const char *labels[] = {"LLeft", "LTop", "LWidth", "LHeight"};
    const char *captions[] = {"X:", "Y:", "B:", "H:"};
    for (int i = 0; i < 4; ++i) {
        m_positionLabels[i] = new QLabel(QString::fromLatin1(captions[i]), box);
        m_positionLabels[i]->setObjectName(QString::fromLatin1(labels[i]));
        auto *field = new QLineEdit(box);
        field->setObjectName(QString::fromLatin1(names[i]));
        field->setProperty("Tag", i + 1);
        field->setFixedWidth(56);
        m_positionFields[i] = field;
        const int tag = i + 1;
        // Return only moves focus to the key trap; applying the value is left to editingFinished,
        // which then calls eLeftExit with the field's tag.
        connect(field, &QLineEdit::returnPressed, this, [this] { m_eTrap->setFocus(); });
        connect(field, &QLineEdit::editingFinished, this, [this, tag] { eLeftExit(tag); });
        row->addWidget(m_positionLabels[i]);
        row->addWidget(field);
    }
    return box;
}

// The group is exclusive, so checking one tool unchecks the one before; Select starts checked.
QToolBar *TMain::buildToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar2"));
    bar->setOrientation(Qt::Vertical);
    m_tools = new QButtonGroup(this);
    m_tools->setExclusive(true);
    for (const ToolDefinition &t : kTools) {
        QToolButton *b = commandButton(bar, t.name, t.hint, t.icon);
        b->setCheckable(true);
        b->setProperty("Tag", t.tag);
        // The right-click menu signal is routed to ToolRightClick with the button's tag.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        const int tag = t.tag;
        connect(b, &QToolButton::clicked, this, [this, tag] { ToolButton1Click(tag); });
        connect(b, &QToolButton::customContextMenuRequested, this, [this, tag] { ToolRightClick(tag); });
        m_tools->addButton(b, tag);
        m_toolButtons.insert(tag, b);
        // A button in a toolbar is shown and hidden through its action.
        m_toolActions.insert(tag, bar->addWidget(b));
    }
    m_toolButtons.value(KindSelect)->setChecked(true);
    return bar;
}

// Needs m_btAlign from buildCommandBar, since the align menu is attached to it below.
void TMain::buildMenus()
{
    m_pmAlign = new QMenu(this);
    m_pmAlign->setObjectName(QStringLiteral("pmAlign"));
    m_pmObject = new QMenu(this);
    m_pmObject->setObjectName(QStringLiteral("pmObject"));
    QAction *move = menuAction(m_pmObject, "miMove", "Flytta...", "move");
    connect(move, &QAction::triggered, this, [this] { miMoveClick(); });
    auto *objectAlign = new QMenu(QStringLiteral("Justera"), m_pmObject);
    objectAlign->setObjectName(QStringLiteral("miObjectAlign"));
    m_miObjectAlign = m_pmObject->addMenu(objectAlign);
    m_miObjectAlign->setObjectName(QStringLiteral("miObjectAlignItem"));

    int index = 0;
    for (const AlignMenuItem &item : AlignMenuItems()) {
        // Items are numbered from 1, so the third becomes "miAlign3" in the align menu and
        // "omiAlign3" in the object menu.
        const QString name = QStringLiteral("miAlign%1").arg(++index);
        QAction *a = menuAction(m_pmAlign, name.toLatin1().constData(), item.caption, item.icon);
        QAction *o = menuAction(objectAlign, ("o" + name).toLatin1().constData(), item.caption, item.icon);
        const int command = item.command;
        const QIcon icon = a->icon();
        // Both menus share one handler: it stores the command and icon on the align button, then
        // runs it, so the next plain click repeats that choice.
        const auto choose = [this, command, icon] {
            m_btAlign->setProperty("Tag", command);
            m_btAlign->setIcon(icon);
            btAlignClick();
        };
        connect(a, &QAction::triggered, this, choose);
        connect(o, &QAction::triggered, this, choose);
    }
    m_pmAlign->addSeparator();
    m_miGroup = menuAction(m_pmAlign, "miGroup", "Gruppera", "group");
    m_miUngroup = menuAction(m_pmAlign, "miUngroup", "Ta bort gruppering", "ungroup");
    // Mode 1 groups and mode 0 ungroups; either way the selection is brought to the front and the
    // command states are refreshed.
    for (const auto &[action, mode] : {std::pair{m_miGroup, 1}, std::pair{m_miUngroup, 0}}) {
        // Structured bindings cannot be captured directly before C++20, hence the init-capture.
        connect(action, &QAction::triggered, this, [this, mode = mode] {
            GroupSelection(mode);
            BringSelectionToFront();
            UpdateCommandStates();
        });
    }
    m_btAlign->setMenu(m_pmAlign);

    QAction *rotLeft = menuAction(m_pmObject, "miRotLeft", "Rotera vänster", "rotate-left");
    connect(rotLeft, &QAction::triggered, this, [this] { spRot90LeftClick(90); });
    QAction *rotRight = menuAction(m_pmObject, "miRotRight", "Rotera höger", "rotate-right");
    connect(rotRight, &QAction::triggered, this, [this] { spRot90LeftClick(-90); });
    m_pmObject->addSeparator();
    // step is a pointer to a TMain member function, called on this when the item fires.
    const auto stackItem = [this](const char *name, const char *caption, const char *icon, auto step) {
        QAction *a = menuAction(m_pmObject, name, caption, icon);
        connect(a, &QAction::triggered, this, [this, step] { (this->*step)(); });
    };
    stackItem("miToFront", "Längst fram", "to-front", &TMain::BringSelectionToFront);
    stackItem("miToBack", "Längst bak", "to-back", &TMain::SendSelectionToBack);
    stackItem("miStepForward", "Fram ett steg", "step-forward", &TMain::BringSelectionForwardOneStep);
    stackItem("miStepBack", "Bak ett steg", "step-back", &TMain::SendSelectionBackOneStep);
    // Each separator is stored in m_exportSeparators together with the item that follows it.
    m_exportSeparators.append(m_pmObject->addSeparator());
    m_miExportImage = menuAction(m_pmObject, "miExportImage", "E&xportera fast bild...");
    connect(m_miExportImage, &QAction::triggered, this, [this] { ExportFixedImage1Click(); });
    m_exportSeparators.append(m_pmObject->addSeparator());
    m_miLabelText = menuAction(m_pmObject, "miLabelText", "Ange som ledtext...");
    connect(m_miLabelText, &QAction::triggered, this, [this] { SetAsLabelText1Click(); });
    // The object menu's items are adjusted by pmObjectPopup each time it opens.
    connect(m_pmObject, &QMenu::aboutToShow, this, &TMain::pmObjectPopup);

    m_pmBg = new QMenu(this);
    m_pmBg->setObjectName(QStringLiteral("pmBg"));
    QAction *props = menuAction(m_pmBg, "miLayoutProperties", "Layoutegenskaper...");
    connect(props, &QAction::triggered, this, [this] { pCardDblClick(); });
    m_miExportBackground = menuAction(m_pmBg, "miExportBackground", "Exportera bakgrundsbild...");
    connect(m_miExportBackground, &QAction::triggered, this, [this] { ExportBackgroundImage1Click(); });
    connect(m_pmBg, &QMenu::aboutToShow, this, [this] {
        // Exporting the background needs both a loaded picture and a background name in the
        // document.
        m_miExportBackground->setEnabled(!m_backgroundPicture.isNull() && !document().BackgroundName.isEmpty());
    });

    // Commands reached by keys only: the window has no menu bar.
    m_actCopy = new QAction(this);
    m_actCopy->setObjectName(QStringLiteral("Copy1"));
    connect(m_actCopy, &QAction::triggered, this, [this] { Copy1Click(); });
    m_actPaste = new QAction(this);
    m_actPaste->setObjectName(QStringLiteral("Paste1"));
    connect(m_actPaste, &QAction::triggered, this, [this] { Paste1Click(); });
    m_actDelete = new QAction(this);
    m_actDelete->setObjectName(QStringLiteral("Delete1"));
    connect(m_actDelete, &QAction::triggered, this, [this] { Delete1Click(); });
    buildZoomMenu();
}

// ---- opening, the new-layout commands and closing

bool TMain::PrepareLayout(const QString &source, const QString &target, const QStringList &fieldList)
{
    // Runs before exec; the field list is marked as given only when it is non-empty.
    TargetFile = target;
    LayoutDocument &doc = document();
    doc.FieldList.setLines(fieldList);
    doc.FieldList.givenByCaller = !fieldList.isEmpty();
    bool show = true;
    if (!source.isEmpty()) {
        // A source that is missing or unreadable has already been reported.
        show = m_model->OpenLayout(source);
    } else {
        // The table name is set both before and after the new-layout command, so it ends up with
        // this name whatever the command did.
        doc.TableName = QStringLiteral("TessalyN");
        switch (LayoutKindForTarget(target)) {
        case NewLayoutKind::Mould:
            Newmould1Click();
            break;
        case NewLayoutKind::List:
            NyLista1Click();
            break;
        case NewLayoutKind::Label:
            Nyetikettlayout1Click();
            break;
        case NewLayoutKind::Interface:
            NyInterfacelayout2Click();
            break;
        case NewLayoutKind::Card:
            New1Click();
            break;
        }
        doc.TableName = QStringLiteral("TessalyN");
        // For a new layout the window is shown only if its properties were accepted;
        // Newmould1Click sets this true itself.
        show = PropertiesAccepted;
    }
    // The flag matters only while the layout is being opened or set up.
    doc.FieldList.givenByCaller = false;
    setWindowTitle(EditorCaption(source, target));
    return show;
}

// Clears the three track texts and the chip layout name, so the encoding button shows its "none"
// icon.
void TMain::startNewLayout()
{
    m_state.EditorMagTrack1.clear();
    m_state.EditorMagTrack2.clear();
    m_state.EditorMagTrack3.clear();
    m_state.ChipLayoutName.clear();
    UpdateMagButton();
}

void TMain::New1Click()
{
    // Pending is set before the properties dialog and all layout-kind flags are cleared, making
    // this a plain card layout.
    m_model->NewLayoutPending = true;
    document().IsMouldLayout = false;
    m_state.EditingListLayout = m_state.EditingLabelLayout = m_state.EditingInterfaceLayout = false;
    CardSize1Click();
    startNewLayout();
    ShowToolsForLayoutKind();
    ClearSideMenu();
}

void TMain::NyInterfacelayout2Click()
{
    m_model->NewLayoutPending = true;
    document().IsMouldLayout = false;
    m_state.EditingListLayout = m_state.EditingLabelLayout = false;
    m_state.EditingInterfaceLayout = true;
    // Interface layouts start with this default text font.
    m_model->DefaultTextFont = QFont(QStringLiteral("Ms Sans Serif"), 8);
    CardSize1Click();
    startNewLayout();
    ShowToolsForLayoutKind();
    ClearSideMenu();
}

// Sets up a mould layout without a dialog: a 210 × 297 mm portrait page, with pixels from
// MmToPixels and stored millimetres snapped by MmOnPixelGrid.
void TMain::Newmould1Click()
{
    LayoutDocument &doc = document();
    const QString width = QStringLiteral("210"), height = QStringLiteral("297");
    doc.cardPixels = QSize(m_model->MmToPixels(width).value, m_model->MmToPixels(height).value);
    doc.CardWidthMm = MmOnPixelGrid(width);
    doc.CardHeightMm = MmOnPixelGrid(height);
    cardPanel()->resize(doc.cardPixels);
    SetActiveSz(Ruler::Horizontal, 210.0);
    SetActiveSz(Ruler::Vertical, 297.0);
    // The selection is cleared before the controls are deleted, so no marker is left pointing at a
    // deleted control.
    ClearSelection();
    for (QWidget *control : ElementControls(cardPanel()))
        delete control;
    doc.CurrentObject = nullptr;
    m_model->NewLayoutPending = false;
    doc.IsMouldLayout = true;
    m_state.EditingListLayout = m_state.EditingLabelLayout = m_state.EditingInterfaceLayout = false;
    ShowEditArea();
    // Lets PrepareLayout show the window, since no properties dialog ran.
    PropertiesAccepted = true;
    startNewLayout();
    ShowToolsForLayoutKind();
    ClearSideMenu();
}

bool TMain::btOKClick()
{
    // Saved here, while the edits are still on screen: a failed write keeps
    // the window open. SaveLayout has told the user why.
    if (!m_model->SaveLayout(TargetFile))
        return false;
    accept();
    return true;
}

// Also reached through reject and the close box; WindowShowing is cleared and the sample photo
// withdrawn before the dialog closes.
void TMain::done(int result)
{
    m_timStart->stop();
    m_model->WindowShowing = false;
    PublishSamplePhoto(nullptr);
    QDialog::done(result);
}

void TMain::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Lines the rulers up with the card at its shown size before the image timer starts.
    ScrollBox1CanResize();
    m_model->WindowShowing = true;
    m_timStart->start();
}

// The window lives on this stack frame. Example: a second call while one editor is open returns
// false at once without a window; a PrepareLayout that returns false skips exec and returns false.
bool EditLayout(const QString &source, const QString &target, const QStringList &fieldList, QWidget *parent)
{
    if (g_openEditor)
        return false; // one editor at a time
    TMain window(parent);
    g_openEditor = &window;
    const bool show = window.PrepareLayout(source, target, fieldList);
    const bool ok = show && window.exec() == QDialog::Accepted;
    // Cleared while the window and model still exist, before the window goes out of scope.
    window.ClearSelection();
    g_openEditor = nullptr;
    return ok;
}

// ---- what the layout model calls

void TMain::ClearSideMenu() {}

// This window keeps no side menu or recent-file list, so these callbacks do nothing.
void TMain::UpdateSideMenu() {}

void TMain::AddRecentFile(const QString &) {}

// The result is ignored; SaveLayout reports a failure itself.
void TMain::Save1Click()
{
    // The dialog editor keeps no file of its own: its save is OK.
    m_model->SaveLayout(TargetFile);
}

void TMain::ShowEditArea()
{
    // The scroll box must be shown first, because EnableObjectTools decides from its hidden flag.
    m_scrollBox->setVisible(true);
    EnableObjectTools();
}

void TMain::EnableObjectTools()
{
    // isHidden reads the widget's own hidden flag, so this works before the window itself is
    // shown, where isVisible would still be false.
    const bool on = !m_scrollBox->isHidden();
    for (QAbstractButton *b : m_tools->buttons())
        b->setEnabled(on);
    for (QWidget *w : std::as_const(m_commandButtons))
        w->setEnabled(on);
    if (on)
        UpdateCommandStates();
}

// The card-object tool shows only for mould layouts and the data-field tool only for interface
// layouts. Interface layouts hide barcode and dynamic image; for example, a non-mould interface
// layout shows the data-field tool but not card-object, barcode or dynamic image.
void TMain::ShowToolsForLayoutKind()
{
    const bool interface = m_state.EditingInterfaceLayout;
    const auto show = [this](int tag, bool visible) { m_toolActions.value(tag)->setVisible(visible); };
    show(KindCardObject, document().IsMouldLayout);
    show(KindDataField, interface);
    show(KindBarcode, !interface);
    show(KindDynamicImage, !interface);
}

void TMain::UpdateMagButton()
{
    // The "set" icon appears when any of the three tracks or the chip layout name is non-empty.
    const bool set = !m_state.EditorMagTrack1.isEmpty() || !m_state.EditorMagTrack2.isEmpty() ||
                     !m_state.EditorMagTrack3.isEmpty() || !m_state.ChipLayoutName.isEmpty();
    m_btMag->setIcon(editorIcon(set ? "encoding-set" : "encoding-none"));
}

void TMain::SetActiveSz(Ruler ruler, double millimetres)
{
    (ruler == Ruler::Horizontal ? m_linjalx2 : m_linjalx1)->SetActiveSz(millimetres);
}

// Runs on every clipboard change and once at start; with no clipboard the paste state is left as
// it is.
void TMain::updatePasteState()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    m_actPaste->setEnabled(ClipboardOffersPaste(clipboard->mimeData()));
}

} // namespace vantix::editor

#pragma once

#include "editor/selection/marker_drag.h"
#include "editor/selection/selection.h"
#include "editor/undo/undo_list.h"
#include "layout/model/editor_services.h"
#include "layout/model/layout_model.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;

// The layout editor window: one layout at a time on the card panel, edited
// with the object tools, the selection's markers, the command toolbar, the
// object menu and a few keys. It is what the layout model calls back into,
// and it is opened only as a modal dialog through EditLayout.
namespace vantix::editor {

class CardCanvas;
class PropertyPanel;
class TLinjalx;

class TMain : public QDialog, public layout::LayoutEditorServices
{
    Q_OBJECT
public:
    explicit TMain(QWidget *parent = nullptr);
    ~TMain() override;
    TMain(const TMain &) = delete;
    TMain &operator=(const TMain &) = delete;

    // -- Opening: target, field list, then the source or a new layout of
    // the target's kind. False when there is nothing to show: the source
    // could not be opened, or a new layout's properties were not accepted.
    bool PrepareLayout(const QString &source, const QString &target, const QStringList &fieldList);
    // OK: writes the layout to TargetFile and closes with OK only when the
    // write succeeded; otherwise the window stays open with its edits.
    bool btOKClick();

    // -- State the other editor parts share (the rest lives in state()).
    QString TargetFile;
    bool PropertiesAccepted = false;
    QStringList UndoWords;
    QString ProgramFolder;
    // The layout-properties dialog's side names, as translated at start.
    QStringList SideNames;
    layout::LayoutModel &model() { return *m_model; }
    layout::LayoutDocument &document() { return m_state.document; }
    const Selection &selection() const { return m_selection; }
    QWidget *cardPanel() const;
    QScrollArea *scrollBox() const { return m_scrollBox; }
    // The spans the rulers highlight, in mm (horizontal, vertical).
    double activeSpan(layout::Ruler ruler) const;
    // The rulers above ("Linjalx2") and left of ("Linjalx1") the card.
    TLinjalx *topRuler() const { return m_linjalx2; }
    TLinjalx *leftRuler() const { return m_linjalx1; }

    // -- New-layout commands.
    void New1Click();
    void Newmould1Click();
    void NyInterfacelayout2Click();
    void NyLista1Click();
    void Nyetikettlayout1Click();
    void CardSize1Click();

    // -- Tools and placing.
    void ToolButton1Click(int tag);
    void ToolRightClick(int tag);
    // Mouse on the card, at card positions.
    void pCardMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void pCardMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void pCardMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void pCardDblClick();
    void ScrollBox1MouseDown();
    // Mouse on an object and on a selection marker, at card positions.
    void objectMouseDown(QWidget *object, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                         const QPoint &pos);
    void objectMouseMove(QWidget *object, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                         const QPoint &pos);
    void objectMouseUp(QWidget *object, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                       const QPoint &pos);
    void ShHookMouseDown(int marker, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void ShHookMouseMove(int marker, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                         const QPoint &pos);
    void ShHookMouseUp(int marker, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    // The selection changed: the primary object becomes current.
    void ShHookDragDrop();

    // -- Selection operations on controls.
    void DeselectObject(QWidget *control);
    void SelectGroupMembers(QWidget *control);
    void FitMarkersToObjects();
    void ApplyMarkersToObjects();
    void MoveSelectionBy(int dx, int dy);
    void ResizeSelectionBy(int dw, int dh);
    // Writes every selected object's box into its record from its pixels.
    void StoreSelectionGeometry();
    // After a change that may have resized the selected objects (a text's
    // text or font): their records take the size the file gets, and X, Y,
    // B and H show it.
    void StoreChangedSizes();
    // Frees every selected object with its marker; no notification.
    void DeleteSelectedObjects();

    // -- Commands.
    void btAlignClick();
    void AlignSelection(int command);
    void AlignTextBaselines();
    void GroupSelection(int mode);
    void ReflowGroupOf(QWidget *control);
    void KeepGroupOfTogether(QWidget *control);
    void ApplyAlignmentToGroup(QWidget *label);
    bool HasGroup(const QWidget *control) const;
    void SendSelectionToBack();
    void SendSelectionBackOneStep();
    void BringSelectionToFront();
    void BringSelectionForwardOneStep();
    void spRot90LeftClick(int turn);
    void RotateObject(QWidget *object, int turn);
    void miMoveClick();
    // Moves the selection, or a copy of it, by millimetre texts; false
    // (nothing moved) when one is not a number.
    bool MoveSelectionByMm(const QString &x, const QString &y, bool copy);
    void ckNotPrintClick(bool notPrinted);
    // Leaving a position field (tag 1 X, 2 Y, 3 B, 4 H).
    void eLeftExit(int tag);
    // The window's key handler; true when the key was used here.
    bool eTrapKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void UpdateCommandStates();
    void pmObjectPopup();
    void ShowObjectPosition();
    void ShowControlPosition(QWidget *control);
    void RedrawCurrentBarcodeIfResized();
    void SetPositionFieldsEnabled(bool enabled);
    void EnableObjectTools();

    // -- LayoutEditorServices.
    void ClearSelection() override;
    void SelectObject(QWidget *control) override;
    QWidget *GetSelectedObject(int index) const override;
    int SelectedObjectCount() const override;
    void ListSelectedObjects() override;
    void ClearSideMenu() override;
    void UpdateSideMenu() override;
    void ShowEditArea() override;
    void AddRecentFile(const QString &path) override;
    void ShowToolsForLayoutKind() override;
    void UpdateMagButton() override;
    void ShowPropertyPage() override;
    void Save1Click() override;
    void SetPageBackground(const QString &name) override;
    void ReapplyImageSettings() override;
    void SetActiveSz(layout::Ruler ruler, double millimetres) override;
    void ObjectMouseDown(QWidget *control, QMouseEvent *event) override;
    void ObjectMouseMove(QWidget *control, QMouseEvent *event) override;
    void ObjectMouseUp(QWidget *control, QMouseEvent *event) override;
    void AttachObjectMouseHandlers(QWidget *control) override;
    layout::EditorState &state() override { return m_state; }

    // -- Undo. A change of the selected objects is one step: SnapshotBefore(kind)
    // before it and PushUndo(kind) after it (UndoKind: 1 move, 2 size, 4
    // adjust, 5 edit through the property page shown); a change that left
    // everything as it was records nothing. A delete records with PushUndo(3)
    // just before the objects go. Entries name objects by identity and hold
    // their records in millimetres, so they hold across zoom changes.
    void SnapshotBefore(int kind);
    void PushUndo(int kind);
    // Appends a step made elsewhere (cap 10, drops what was undone).
    void AddUndoEntry(UndoEntry entry);
    void UpdateUndoCommands();
    void Undo1Click();
    void Redo1Click();
    void UndoLast();
    void RedoNext();
    // Drops every step. Called when the field table changes: records name
    // data fields through the map they were written with.
    void ClearUndoList();
    const UndoList &undoList() const { return m_undo; }
    // The property page the selection shows (property_snapshot.h).
    int SelectedPropertyPage() const;
    // The values of that page for the object, its record last; empty for a
    // page without values.
    QStringList TakePropertySnapshot(QWidget *object);
    void RestorePropertySnapshot(QWidget *object, const QStringList &snapshot);
    // "text", "barcodes" ... for the selection and the page it shows.
    QString SelectionDescription() const;

    // -- Clipboard and delete.
    void Copy1Click();
    void Paste1Click();
    void Delete1Click();
    // Asks before deleting the selection; true when the objects went.
    bool AskDeleteSelection();
    // "1" or "0" TAB for text, metafile and bitmap; "" when nothing is to be pasted.
    QString AskPasteSpecial();
    // "ClipImage_<n>" free in the logo folder for the extension (".emf", ".bmp").
    QString NextClipImageName(const QString &extension);

    // -- Rulers and zoom.
    void SetZoom(int percent);
    void RescaleCardPanel();
    // A zoom menu item (its tag is the percentage) and the zoom button.
    void N1001Click(int tag);
    void SpeedButton4Click();
    // The rulers follow the card when the scroll box changes size or scrolls.
    void ScrollBox1CanResize();

    // -- Object list.
    void ObjectList1Click();
    // The first selected object becomes the current one.
    void SyncCurrentObject();

    // -- Page setup: the layout-properties dialogs, the page background and
    // the magnetic-track texts.
    void RunCardSizeProperties();
    void RunListProperties();
    void RunLabelSheetProperties();
    void btMagClick();
    // The track dialog over the three track texts; true (texts replaced) on OK.
    bool EditMagTracks();
    // The picture or grid drawn behind the objects, at the panel's size.
    const QImage &pageBackground() const { return m_pageBackground; }
    // The background picture file last chosen.
    QString BackgroundPath;

    // -- Seams the property part fills.
    // The text dialog on a text; true on OK. selectAll: for a text just placed.
    bool EditTextObject(QWidget *text, bool selectAll = false);
    // Image effects again for the image, or every selected image for none.
    void ReapplySelectedImageSettings(QWidget *component = nullptr);
    void ReapplyObjectImageSettings(layout::ImageControl &image);
    void ExportFixedImage1Click();
    void ExportBackgroundImage1Click();
    void SetAsLabelText1Click();
    void btOpacityClick();
    void HideRulerMarkers();
    void PlaceRulerMarkers(const QRect &bounds);
    void MoveMouseMarkers(const QPoint &pos);
    PropertyPanel *propertyPanel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // OK, Cancel and the close box all end here.
    void done(int result) override;

private:
    friend class PropertyPanel;
    enum class MouseTarget { None, Card, Object, Marker };

    void buildWindow();
    QToolBar *buildCommandBar();
    QToolBar *buildToolBar();
    QWidget *buildPositionFields();
    void buildMenus();
    void readSettings();
    void startNewLayout();
    void updatePasteState();
    void refreshPrintFlag();
    void markChanged();
    bool routeMouse(QEvent *event);
    void hideSliderOnPress(QWidget *target);
    int objectIdentity(const QWidget *control) const;
    QWidget *objectFor(int identity) const;
    QWidget *objectAt(const QPoint &pos) const;
    QList<QWidget *> selectedControls() const;
    void selectTool(int tag);
    void dropPlacedObject(QWidget *object);
    void selectBand(bool inside);
    void commitDraggedMarkers();
    void showPosition(const QRect &bounds);
    void restack(const QList<int> &order);
    QList<int> stackingOrder() const;
    QStringList groupValues() const;
    void keepGroupTogether(const QString &group);
    void keepAllGroupsTogether();
    void reflowGroup(const QString &group);
    QList<QWidget *> groupMembersInOrder(const QString &group) const;
    void restackSelection(const std::function<void(QList<int> &, const QList<int> &)> &step, bool keepGroups);
    bool copySelection();
    void turnControl(QWidget *object, int turn);
    QString groupOf(const QWidget *control) const;
    void setGroupOf(QWidget *control, const QString &group);
    void buildCardArea(QBoxLayout *row);
    void buildZoomMenu();
    // Undo steps.
    QString objectRecord(QWidget *control);
    UndoPart selectionPart(bool withProperties);
    QWidget *applyRecord(QWidget *update, const QString &record);
    void applyUndoPart(int kind, const UndoPart &part);
    void finishUndoStep();
    bool dropUndoOfOtherTable();
    // Zoom: a text's font from its record's size at the zoom.
    void zoomTextFont(QWidget *control);
    void setTextFontSize(QWidget *control, double points);
    QPoint rulerOrigin() const;
    // Paste from other programs.
    QString clipboardText() const;
    // The focused field of the panel handles Delete itself (or ignores it).
    bool focusKeepsDeleteKey() const;
    void buildPasted(const QString &record);
    bool pasteTextLines(const QString &text);
    bool pasteMetafile(const QByteArray &bytes);
    bool pastePicture(const QString &extension, const QByteArray &bytes, const QSize &size, int shift);

    // Page setup.
    enum class PageGrid { None, Picture, List, Label };
    QString layoutFolder() const;
    void loadTableAfterChange(const QString &previous, const QString &table);
    void clearNewLayout();
    void setCardSize(const QString &width, const QString &height);
    // A list or label layout set up for the page size and table accepted.
    void applyPageLayout(bool list, const QString &width, const QString &height, const QString &table);
    void drawPageBackground();
    PageGrid m_pageGrid = PageGrid::None;
    QImage m_backgroundPicture; // as loaded
    QImage m_pageBackground;    // as drawn on the panel

    layout::EditorState m_state;
    std::unique_ptr<layout::LayoutModel> m_model;
    Selection m_selection;
    MarkerDrag m_drag;

    // Canvas work of the moment.
    QPoint PressPoint;
    bool DragScrolling = false;
    bool SwallowNextMouseDown = false;
    bool BandSelecting = false;
    qint64 LastTextClick = 0;
    bool m_bandVisible = false;
    QRect m_band;
    MouseTarget m_mouseTarget = MouseTarget::None;
    int m_mouseMarker = -1;
    QPointer<QWidget> m_mouseObject;
    bool m_resizedByHandle = false;

    // Undo.
    UndoList m_undo;
    UndoPart m_pendingUndo;
    QString m_undoTable; // the table the entries' records were written under

    // Controls.
    CardCanvas *m_canvas = nullptr;
    QScrollArea *m_scrollBox = nullptr;
    QWidget *m_eTrap = nullptr;
    QToolBar *m_toolBar1 = nullptr;
    QToolBar *m_toolBar2 = nullptr;
    QButtonGroup *m_tools = nullptr;
    QHash<int, QToolButton *> m_toolButtons;
    QHash<int, QAction *> m_toolActions;
    QToolButton *m_btMag = nullptr;
    QToolButton *m_btAlign = nullptr;
    QToolButton *m_btRotLeft = nullptr;
    QToolButton *m_btRotRight = nullptr;
    QToolButton *m_shToBack = nullptr;
    QToolButton *m_shToFront = nullptr;
    QToolButton *m_btOpacity = nullptr;
    QList<QWidget *> m_commandButtons; // enabled with the card area
    QLineEdit *m_positionFields[4] = {};
    QLabel *m_positionLabels[4] = {};
    QCheckBox *m_ckNotPrint = nullptr;
    QLabel *m_laOpacityLabel = nullptr;
    QLabel *m_laOpacity = nullptr;
    QList<QAction *> m_opacityActions; // shown only while opacity handling is on
    QStackedWidget *m_nbObjVal = nullptr;
    PropertyPanel *m_panel = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QPushButton *m_btOK = nullptr;
    QPushButton *m_btCancel = nullptr;
    QMenu *m_pmAlign = nullptr;
    QMenu *m_pmObject = nullptr;
    QMenu *m_pmBg = nullptr;
    QAction *m_miExportBackground = nullptr;
    QMenu *m_pmZoom = nullptr;
    QToolButton *m_btUndo = nullptr;
    QToolButton *m_btRedo = nullptr;
    QToolButton *m_btZoom = nullptr;
    QWidget *m_paTopRuler = nullptr;
    QWidget *m_paLeftRuler = nullptr;
    TLinjalx *m_linjalx1 = nullptr; // left
    TLinjalx *m_linjalx2 = nullptr; // top
    // ImPosLeftTop, ImPosMidTop, ImPosWidthTop, ImPosMouseTop, then
    // ImPosTopLeft, ImPosMidLeft, ImPosHeightLeft, ImPosMouseLeft.
    QLabel *m_rulerMarkers[8] = {};
    QAction *m_miGroup = nullptr;
    QAction *m_miUngroup = nullptr;
    QAction *m_miObjectAlign = nullptr; // the object menu's "Justera"
    QAction *m_miExportImage = nullptr;
    QAction *m_miLabelText = nullptr;
    QList<QAction *> m_exportSeparators; // before the two items above
    QAction *m_actCopy = nullptr;
    QAction *m_actPaste = nullptr;
    QAction *m_actDelete = nullptr;
    QTimer *m_timStart = nullptr;
    bool m_clipboardConnected = false;
};

// Opens the layout editor on source (empty: a new layout of the target's
// kind) and returns true only when the user pressed OK and the layout was
// written to target. A missing source returns false without a window.
bool EditLayout(const QString &source, const QString &target, const QStringList &fieldList,
                QWidget *parent = nullptr);

// The editor while one is open, else null.
TMain *OpenEditor();

} // namespace vantix::editor

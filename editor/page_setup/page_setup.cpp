// The layout-properties command, the page background behind the objects
// and the magnetic-track texts.
#include "editor/page_setup/card_size.h"
#include "editor/page_setup/card_size_dialog.h"
#include "editor/window/editor_window.h"
#include "editor/page_setup/label_sheet.h"
#include "editor/page_setup/label_sheet_dialog.h"
#include "editor/page_setup/list_layout.h"
#include "editor/page_setup/list_layout_dialog.h"
#include "editor/page_setup/track_dialog.h"
#include "foundation/numbers/number_format.h"
#include "foundation/numbers/number_text.h"
#include "layout/elements/element_controls.h"
#include "layout/fields/field_name_map.h"
#include "layout/images/image_load.h"
#include "layout/records/label_geometry.h"
#include "layout/records/layout_record.h"
#include "layout/layout_units.h"

#include <QFileInfo>
#include <QPalette>

namespace vantix::editor {

using namespace vantix::layout;

// Returns a folder path ending in '/': the folder of the open file, else of TargetFile, else the
// model's open-dialog folder, and an empty string when all three are empty. For example, an open
// file "C:/lay/a.kv" gives "C:/lay/".
QString TMain::layoutFolder() const
{
    const QString open = m_state.document.OpenFileName;
    const QString file = open.isEmpty() ? TargetFile : open;
    if (file.isEmpty())
        return m_model->OpenDialogFolder.isEmpty() ? QString() : m_model->OpenDialogFolder + '/';
    return QFileInfo(file).absolutePath() + '/';
}

// The label flag is tested before the list flag, so the label-sheet dialog wins if both were set.
// markPageKind keeps the two flags opposite.
void TMain::CardSize1Click()
{
    if (m_state.EditingLabelLayout)
        RunLabelSheetProperties();
    else if (m_state.EditingListLayout)
        RunListProperties();
    else
        RunCardSizeProperties();
}

void TMain::RunCardSizeProperties()
{
    LayoutDocument &doc = document();
    CardSizeSettings settings;
    // The size comes from the millimetres the layout holds, not from the
    // panel's pixels, so that a zoom below 100 % does not coarsen it.
    if (doc.CardWidthMm > 0 && doc.CardHeightMm > 0) {
        settings.width = FormatFloat(QStringLiteral("0.00"), doc.CardWidthMm);
        settings.height = FormatFloat(QStringLiteral("0.00"), doc.CardHeightMm);
    } else if (m_model->NewLayoutPending) {
        // A new layout starts as a card lying: CR80.
        settings.width = FormatFloat(QStringLiteral("0.00"), 85.5);
        settings.height = FormatFloat(QStringLiteral("0.00"), 54.0);
    } else {
        // With no stored millimetres and no new layout pending, the size is read back from the
        // panel's current pixel size.
        settings.width = m_model->PixelsToMm(cardPanel()->width());
        settings.height = m_model->PixelsToMm(cardPanel()->height());
    }
    settings.orientation = doc.Orientation;
    settings.mouldName = doc.MouldName;
    settings.backName = doc.BackName;
    settings.chipLayoutName = m_state.ChipLayoutName;
    settings.backgroundName = doc.BackgroundName;
    settings.backgroundPath = BackgroundPath;
    settings.backgroundPrinted = doc.BackgroundPrintable;

    CardSizeContext context;
    context.layoutFolder = layoutFolder();
    // Chip layouts are looked for beside TargetFile when it is set, else in the layout folder.
    context.chipFolder = TargetFile.isEmpty() ? context.layoutFolder : QFileInfo(TargetFile).absolutePath() + '/';
    context.programFolder = GetProgramFolder();
    // The side choices are hidden for mould layouts and for files whose suffix is "kvc" in any
    // case.
    context.hideSides = doc.IsMouldLayout || QFileInfo(doc.OpenFileName).suffix().compare(u"kvc", Qt::CaseInsensitive) == 0;
    context.productionMarker = m_state.ProductionMarker;
    context.sideNames = SideNames;
    context.editorBackground = m_backgroundPicture;

    // The table name is kept here because a new layout may get a default table before the dialog
    // runs; a cancel puts the kept name back.
    const QString previousTable = doc.TableName;
    if (m_model->NewLayoutPending)
        doc.TableName = DefaultTableName(context.programFolder, QString(), doc.TableName);
    settings.tableName = doc.TableName;
    // Stays false on cancel and becomes true only after everything below is applied, so callers
    // can read it after CardSize1Click.
    PropertiesAccepted = false;
    if (!EditCardSize(settings, context, this)) {
        doc.TableName = previousTable;
        return;
    }

    // Checked by the dialog: both are lengths.
    setCardSize(settings.width, settings.height);
    doc.Orientation = settings.orientation;
    doc.MouldName = settings.mouldName;
    doc.BackName = settings.backName;
    m_state.ChipLayoutName = settings.chipLayoutName;
    // The comparison is against the name from before any default was put in, so a default table
    // for a new layout counts as a change and is loaded.
    loadTableAfterChange(previousTable, settings.tableName);
    doc.BackgroundStored = true;
    doc.BackgroundPrintable = settings.backgroundPrinted;
    // BackgroundPath is set before SetPageBackground, which falls back to it when the logo folder
    // has no stored picture.
    BackgroundPath = settings.backgroundPath;
    SetPageBackground(settings.backgroundName);
    // Runs after the size and table are set and clears the pending flag, so a second OK edits this
    // layout instead of starting a new one.
    if (m_model->NewLayoutPending)
        clearNewLayout();
    ShowEditArea();
    markChanged();
    PropertiesAccepted = true;
    UpdateMagButton();
}

void TMain::setCardSize(const QString &width, const QString &height)
{
    // The panel at the zoom; the millimetres on the full-size pixel grid,
    // which is what is saved whatever the zoom.
    LayoutDocument &doc = document();
    // cardPixels come from MmToPixels and set the panel size. CardWidthMm and CardHeightMm are
    // snapped by MmOnPixelGrid, and the rulers get the typed values as numbers.
    doc.cardPixels = QSize(m_model->MmToPixels(width).value, m_model->MmToPixels(height).value);
    doc.CardWidthMm = MmOnPixelGrid(width);
    doc.CardHeightMm = MmOnPixelGrid(height);
    cardPanel()->resize(doc.cardPixels);
    SetActiveSz(Ruler::Horizontal, StrToFloatAny(width));
    SetActiveSz(Ruler::Vertical, StrToFloatAny(height));
}

void TMain::loadTableAfterChange(const QString &previous, const QString &table)
{
    LayoutDocument &doc = document();
    // The name is stored even when unchanged; an unchanged name skips the reload and keeps the
    // undo list.
    doc.TableName = table;
    if (table == previous)
        return;
    if (table.isEmpty()) {
        // Clearing the table empties the field-name list.
        doc.FieldList.setLines({});
    } else {
        // The objects are written out and built again, so that their data
        // fields show through the new table.
        const bool rebuild = !m_model->NewLayoutPending && !doc.OpenFileName.isEmpty() &&
                             QFileInfo::exists(doc.OpenFileName) && m_model->SaveTempSnapshot();
        const QString file = FindTableFile(table);
        // When no table file is found, the field list keeps its previous map.
        if (!file.isEmpty())
            doc.FieldList.LoadFieldNameMap(file);
        if (rebuild)
            m_model->RestoreTempSnapshot();
    }
    // Undo steps name data fields through the table they were written with.
    ClearUndoList();
}

void TMain::clearNewLayout()
{
    LayoutDocument &doc = document();
    // The selection is cleared before the controls it may refer to are deleted.
    ClearSelection();
    for (QWidget *control : ElementControls(cardPanel()))
        delete control;
    // The current object may have been one of the deleted controls.
    doc.CurrentObject = nullptr;
    m_model->NewLayoutPending = false;
    if (m_model->logoFolder().exists())
        m_model->logoFolder().Clear();
}

// ---- list and label-sheet layouts

namespace {

// Marks the layout as a list or a label sheet, as the new-layout commands do.
void markPageKind(EditorState &state, bool list)
{
    // List and label are opposite. Interface and mould layouts are always switched off.
    state.EditingListLayout = list;
    state.EditingLabelLayout = !list;
    state.EditingInterfaceLayout = false;
    state.document.IsMouldLayout = false;
}

} // namespace

void TMain::NyLista1Click()
{
    // The pending flag and the list flag must be set before CardSize1Click, so that it dispatches
    // to RunListProperties and the dialog treats the layout as new.
    m_model->NewLayoutPending = true;
    markPageKind(m_state, true);
    m_model->DefaultTextFont = QFont(QStringLiteral("Arial"), 11);
    // A new list starts from fresh list settings. A new label layout does not reset its sheet.
    m_state.list = NewListLayoutSettings();
    CardSize1Click();
    ShowToolsForLayoutKind();
    ClearSideMenu();
}

void TMain::Nyetikettlayout1Click()
{
    // The sheet last used stays: a new label layout starts from it.
    m_model->NewLayoutPending = true;
    markPageKind(m_state, false);
    m_model->DefaultTextFont = QFont(QStringLiteral("Arial"), 11);
    CardSize1Click();
    ShowToolsForLayoutKind();
    ClearSideMenu();
}

void TMain::applyPageLayout(bool list, const QString &width, const QString &height, const QString &table)
{
    LayoutDocument &doc = document();
    // Set first because both list and label dialogs have already returned OK when this runs.
    PropertiesAccepted = true;
    markPageKind(m_state, list);
    m_model->DefaultTextFont = QFont(QStringLiteral("Arial"), 11);
    setCardSize(width, height);
    doc.MouldName.clear();
    doc.BackName.clear();
    // The current table name is passed as the previous one, so an unchanged table keeps the undo
    // list.
    loadTableAfterChange(doc.TableName, table);
    // These two names select the generated grids in SetPageBackground instead of a picture.
    SetPageBackground(list ? QStringLiteral("list") : QStringLiteral("etik"));
    if (m_model->NewLayoutPending)
        clearNewLayout();
    ShowEditArea();
    markChanged();
    ShowToolsForLayoutKind();
    ClearSideMenu();
}

void TMain::RunListProperties()
{
    // The editor always runs as a dialog: the table group stays hidden.
    m_state.list.ListTableName = document().TableName;
    PropertiesAccepted = false;
    ListDialogContext context;
    // Field names are held tab-separated; empty entries are dropped.
    context.fields = document().FieldList.GetFieldNameList().split('\t', Qt::SkipEmptyParts);
    context.programFolder = GetProgramFolder();
    context.dialogMode = true;
    if (EditListProperties(m_state.list, context, this))
        applyPageLayout(true, m_state.list.ListPageWidth, m_state.list.ListPageHeight, m_state.list.ListTableName);
}

void TMain::RunLabelSheetProperties()
{
    // The document's table name is copied into the label settings before the dialog, as for lists.
    m_state.label.LabelTableName = document().TableName;
    PropertiesAccepted = false;
    if (EditLabelSheetProperties(m_state.label, GetProgramFolder(), true, this))
        applyPageLayout(false, m_state.label.LabelPageWidth, m_state.label.LabelPageHeight,
                        m_state.label.LabelTableName);
}

// ---- page background

void TMain::SetPageBackground(const QString &name)
{
    // "etik" and "list" only switch the grid and leave the picture. An empty name drops the
    // picture, and any other name is a picture name.
    LayoutDocument &doc = document();
    if (name == u"etik") {
        m_pageGrid = PageGrid::Label;
    } else if (name == u"list") {
        m_pageGrid = PageGrid::List;
    } else if (name.isEmpty()) {
        m_backgroundPicture = QImage();
        doc.BackgroundName.clear();
        doc.BackgroundHasPicture = false;
        m_pageGrid = PageGrid::None;
    } else {
        // A "bgb_" prefix is stripped. For example, "bgb_sky.png" becomes "sky.png" and is then
        // looked up in the logo folder as "bgb_sky.png".
        QString picture = name.startsWith(QStringLiteral("bgb_")) ? name.mid(4) : name;
        // The same picture, compared without case, that is already loaded is neither loaded nor
        // redrawn again.
        if (picture.compare(doc.BackgroundName, Qt::CaseInsensitive) == 0 && doc.BackgroundHasPicture)
            return;
        if (BackgroundPath.isEmpty())
            BackgroundPath = layoutFolder() + picture;
        QImage loaded;
        // The logo folder is tried first. Only a picture read from the file records
        // BackgroundSourceFile.
        if (m_model->logoFolder().LoadLogoFile(QStringLiteral("bgb_") + picture)) {
            loaded.loadFromData(m_model->logoFolder().currentImage());
        } else if (QFileInfo(BackgroundPath).isFile() && LoadPictureFileToBitmap(BackgroundPath, loaded)) {
            doc.BackgroundSourceFile = BackgroundPath;
        }
        m_backgroundPicture = loaded;
        // A failed load clears the name and leaves no grid, so the panel becomes plain white.
        doc.BackgroundHasPicture = !loaded.isNull();
        doc.BackgroundName = loaded.isNull() ? QString() : picture;
        m_pageGrid = loaded.isNull() ? PageGrid::None : PageGrid::Picture;
        doc.BackgroundBox = QRect(QPoint(0, 0), cardPanel()->size());
    }
    drawPageBackground();
}

void TMain::drawPageBackground()
{
    // The background is rebuilt from m_pageGrid at the panel's current size and zoom. A picture is
    // stretched without keeping its aspect ratio.
    const QSize size = cardPanel()->size();
    const double zoom = document().ZoomFactor;
    switch (m_pageGrid) {
    case PageGrid::None:
        m_pageBackground = QImage();
        break;
    case PageGrid::Picture:
        m_pageBackground = m_backgroundPicture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        break;
    case PageGrid::List:
        m_pageBackground = DrawListPageGrid(m_state.list, size, zoom);
        break;
    case PageGrid::Label:
        // The label geometry is applied at the zoom before the sheet grid is drawn from it.
        ApplyLabelGeometry(m_state.label, zoom);
        m_pageBackground = DrawLabelSheetGrid(m_state.label, size, zoom);
        break;
    }
    QPalette palette = cardPanel()->palette();
    if (m_pageBackground.isNull())
        palette.setBrush(QPalette::Window, Qt::white);
    else
        palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(m_pageBackground)));
    cardPanel()->setPalette(palette);
}

// ---- magnetic tracks

bool TMain::EditMagTracks()
{
    // The dialog edits copies, so the state changes only on OK.
    QString tracks[3] = {m_state.EditorMagTrack1, m_state.EditorMagTrack2, m_state.EditorMagTrack3};
    if (!EditTrackTexts(tracks, document().FieldList, this))
        return false;
    m_state.EditorMagTrack1 = tracks[0];
    m_state.EditorMagTrack2 = tracks[1];
    m_state.EditorMagTrack3 = tracks[2];
    return true;
}

void TMain::btMagClick()
{
    if (EditMagTracks())
        markChanged();
    // Runs on cancel too, so the button always reflects the current track texts.
    UpdateMagButton();
}

} // namespace vantix::editor

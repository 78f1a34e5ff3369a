#pragma once

#include "layout/model/layout_document.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QMouseEvent;
class QWidget;

// What the layout model uses of the layout editor window: selection, menus
// and tools, page background, ruler, mouse handlers and the editor's state.
namespace vantix::layout {

// List-layout variables. The new-list command sets NewListLayoutSettings().
struct ListLayoutSettings
{
    QString ListPageWidth, ListPageHeight;
    QString ListMarginLeft, ListMarginTop, ListMarginRight, ListMarginBottom;
    qint64 ListLineColor = 0;
    QString ListLineWidth;
    std::optional<QFont> ListRowFont;    // created on first use
    std::optional<QFont> ListColumnFont; // created on first use
    qint64 ListRowFontColor = 0;         // colours the fonts carry in the record
    qint64 ListColumnFontColor = 0;
    QString ListRowFontSize, ListColumnFontSize, ListRowHeight;
    QString ListColumnCaptions; // TAB list: field[=caption]
    QString ListColumnWidths;   // TAB list, mm
    qint64 ListBackColor = 0xFFFFFF;
    bool ListRowLines = true;
    bool ListColumnLines = true;
    int ListRowCount = 0;
    QString ListTableName;
    QRect ListArea; // editor pixels

    QFont &rowFont();
    QFont &columnFont();
};
ListLayoutSettings NewListLayoutSettings();

// Label-sheet variables, with their initial values.
struct LabelSheetSettings
{
    QString LabelPageWidth = QStringLiteral("210");
    QString LabelPageHeight = QStringLiteral("297");
    QString LabelMarginTop = QStringLiteral("0");
    QString LabelMarginLeft = QStringLiteral("0");
    QString LabelMarginRight = QStringLiteral("0");
    QString LabelMarginBottom = QStringLiteral("0");
    int LabelColumns = 3;
    int LabelRows = 7;
    QString LabelTableName;
    QRect LabelFirstCell;     // editor pixels
    double LabelPitchX = 0.0; // one label, editor pixels
    double LabelPitchY = 0.0;
};

struct EditorState
{
    ListLayoutSettings list;
    LabelSheetSettings label;
    QString EditorMagTrack1, EditorMagTrack2, EditorMagTrack3; // braced form
    QString ChipLayoutName;
    bool EditingListLayout = false;      // ".kvl"
    bool EditingLabelLayout = false;     // ".kve"
    bool EditingInterfaceLayout = false; // ".kvi"
    double EditorGridX = 1.0;
    double EditorGridY = 1.0;
    bool MoveDirect = false;
    double EditorZoom = 1.0;
    bool ProductionMarker = false;
    LayoutDocument document;
};

enum class Ruler { Horizontal, Vertical }; // card width, card height

class LayoutEditorServices
{
public:
    virtual ~LayoutEditorServices() = default;

    // Selection.
    virtual void ClearSelection() = 0;
    virtual void SelectObject(QWidget *control) = 0;
    virtual QWidget *GetSelectedObject(int index) const = 0;
    virtual int SelectedObjectCount() const = 0;
    virtual void ListSelectedObjects() = 0;

    // Menus, tools and panels.
    virtual void ClearSideMenu() = 0;
    virtual void UpdateSideMenu() = 0;
    virtual void ShowEditArea() = 0;
    virtual void AddRecentFile(const QString &path) = 0;
    virtual void ShowToolsForLayoutKind() = 0;
    virtual void UpdateMagButton() = 0;
    virtual void ShowPropertyPage() = 0;
    virtual void Save1Click() = 0;

    // Page background, ruler and images.
    virtual void SetPageBackground(const QString &name) = 0;
    virtual void ReapplyImageSettings() = 0;
    virtual void SetActiveSz(Ruler ruler, double millimetres) = 0;

    // Mouse handlers of element controls; the model only attaches them.
    virtual void ObjectMouseDown(QWidget *control, QMouseEvent *event) = 0;
    virtual void ObjectMouseMove(QWidget *control, QMouseEvent *event) = 0;
    virtual void ObjectMouseUp(QWidget *control, QMouseEvent *event) = 0;
    virtual void AttachObjectMouseHandlers(QWidget *control) = 0;

    // The editor's state the model reads and writes.
    virtual EditorState &state() = 0;
};

} // namespace vantix::layout

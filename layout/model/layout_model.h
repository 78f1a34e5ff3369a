#pragma once

#include "foundation/numbers/conversion.h"
#include "layout/model/editor_services.h"
#include "layout/layout_units.h"
#include "layout/legacy_import/legacy_layout_import.h"
#include "layout/files/logo_folder.h"
#include "layout/records/object_record.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// The layout model on the editor's card panel: records become element
// controls and controls become records again, for files, the undo list,
// snapshots and the clipboard. The editor window is reached only through
// LayoutEditorServices, so everything here runs with a fake editor.
namespace vantix::layout {

class ImageControl;
class TextControl;

// The outcome of building one record.
struct BuildResult
{
    bool ok = true;
    QString badKey;             // the item that broke the record
    QWidget *control = nullptr; // the control built or updated, if any
};

class LayoutModel
{
public:
    LayoutModel(LayoutEditorServices &editor, QWidget *cardPanel);
    ~LayoutModel();
    LayoutModel(const LayoutModel &) = delete;
    LayoutModel &operator=(const LayoutModel &) = delete;

    LayoutEditorServices &editor() { return m_editor; }
    EditorState &state() { return m_editor.state(); }
    LayoutDocument &document() { return m_editor.state().document; }
    QWidget *cardPanel() const { return m_cardPanel; }
    TempLogoFolder &logoFolder() { return m_logoFolder; }
    // The editor window's handle as copy and paste compare it: unique among
    // all running editors.
    qint64 windowHandle() const { return m_windowHandle; }

    // What the editor window provides.
    QFont DefaultTextFont;            // Arial 11 after start-up
    QFont DataFieldFont;              // the template data-field box's font
    QImage ImP34, ImP41, ImP11, ImDb; // placeholder pictures of dynamic images
    QString VersionText = QStringLiteral("4.20");
    QString WindowCaption;
    QString OpenDialogFileName, SaveDialogFileName, OpenDialogFolder;
    bool NewLayoutPending = false;
    bool SideFileSwitch = false; // a switch between front, back and mould
    bool WindowShowing = false;
    std::function<QString()> askPictureFile; // picture-open dialog; "" cancelled
    AskForLogoPathFunction askForLogoPath;   // legacy imports
    std::function<QString()> readClipboard;  // default: the system clipboard
    std::function<void(const QString &)> writeClipboard;

    // -- Building element controls from records.
    // 199 builds the current record; another kind makes a new object of it.
    BuildResult BuildObjects(int kind);
    // mm text -> pixels at the zoom; pixels -> "0.00" mm.
    Converted<int> MmToPixels(const QString &mm) const;
    QString PixelsToMm(int pixels) const;

    // -- Writing element controls to records. False when nothing was written.
    bool ObjectToRecord(QWidget *control, QStringList &lines, bool snapshot = false);
    // The control's box in millimetres as its record is written: each
    // length its record holds while the control's pixels still match it,
    // else the pixels' own millimetres.
    RecordBox WrittenBox(const QWidget *control);

    // -- Image objects.
    void LoadImageFileIntoObject(ImageControl &image, const QString &fileName);
    bool LoadImageFromLogoFolder(ImageControl &image, const QString &fileName);
    void LoadImageFromStream(ImageControl &image, const QString &fileName);
    bool LoadMetafileObject(ImageControl &image);
    void KeepImageAspect(QWidget *image, QWidget *marker);
    void KeepCurrentImageAspect();

    // -- Text sizing.
    void FitCurrentTextSize();
    void FitTextHeight(TextControl *label, QWidget *marker);
    void FitTextWidth(TextControl *label, QWidget *marker);

    // -- Clipboard.
    // The size header, 0xFE, record block and image block of the lines; ""
    // with *error set when the header would pass its 512 bytes.
    QString PackClipboardObjects(const QStringList &lines, QString *error = nullptr);
    bool PasteObjects();
    QString ShiftPastedRecord(const QString &record) const;

    // -- Opening and saving.
    bool SaveLayout(const QString &target);
    bool SaveTempSnapshot();
    bool RestoreTempSnapshot();
    bool OpenLayout(const QString &fileName);
    // The lines of the last open that could not be built ("line n: ...").
    const QStringList &badRecordLines() const { return m_badLines; }
    // The last open read a cut file: what could be read is shown, and a
    // save asks first.
    bool openedDamaged() const { return m_openedDamaged; }

private:
    BuildResult buildFromRecord(const QString &record);
    BuildResult newObject(int kind);
    bool applyHeader(const QString &record);
    bool applyListRecord(const QString &record);
    void finishControl(QWidget *control, int kind);
    // Parent, kind and mouse handlers; new objects stay hidden until placed.
    BuildResult shown(QWidget *control, int kind, bool makeCurrent, bool visible = true);
    template <class T> T *controlFor(QWidget *update);
    bool copyToClipboard();
    bool saveToFile(const QString &target);
    void writeClipboardText(const QString &text);
    QString readClipboardText() const;
    void clearPanel();
    void loadCustomerFields(const QString &fileName);

    LayoutEditorServices &m_editor;
    QPointer<QWidget> m_cardPanel;
    TempLogoFolder m_logoFolder;
    qint64 m_windowHandle;
    QStringList m_badLines;
    int m_recordsDropped = 0;
    bool m_openedDamaged = false;
};

} // namespace vantix::layout

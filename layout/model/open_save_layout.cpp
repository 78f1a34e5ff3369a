/*
 * Saves, snapshots, restores and opens layouts on the card panel. SaveLayout reads its target as a
 * command: this window's handle copies the selection to the clipboard, the undo name fills
 * PendingUndo, the snapshot name fills TempRecordList, and any other target goes to saveToFile.
 * saveToFile writes page records then object records, and changes the file name and saved state
 * only after the file is written. OpenLayout picks a reader by file name, empties the panel,
 * builds every record through BuildObjects and remembers failed lines and damage, which later
 * saves ask about.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/system/client_info.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/text_utils.h"
#include "layout/elements/element_controls.h"
#include "layout/records/layout_header.h"
#include "layout/model/layout_model.h"
#include "layout/layout_texts.h"
#include "layout/layout_units.h"
#include "layout/files/packed_layout_file.h"
#include "layout/files/plain_layout_file.h"

#include <QDir>
#include <QFileInfo>

namespace vantix::layout {

namespace {

// A target equal to either name is never written to a file; SaveLayout handles it in memory.
const QString kUndoTarget = QStringLiteral("Undo");
const QString kSnapshotTarget = QStringLiteral("tEmpmOdE");

bool keepsSideNamesOnSave(const QString &file)
{
    // The suffix is compared in lower case: only kva and kvb targets keep the mould and back names
    // after a save.
    const QString ext = QFileInfo(file).suffix().toLower();
    return ext == u"kva" || ext == u"kvb";
}

// The first customer details file for the prefix in the folder.
QString findClientFile(const QString &folder, const QString &prefix)
{
    // An empty or missing folder gives an empty name. Otherwise the first name in QDir's name
    // order that starts with the prefix and ends in .clt, or equals "client <prefix>.enc", in any
    // case, is returned.
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    const QString clientEnc = QStringLiteral("client ") + prefix + QStringLiteral(".enc");
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const bool clt = name.startsWith(prefix, Qt::CaseInsensitive) &&
                         name.endsWith(QStringLiteral(".clt"), Qt::CaseInsensitive);
        if (clt || name.compare(clientEnc, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

} // namespace

bool LayoutModel::SaveLayout(const QString &target)
{
    LayoutDocument &doc = document();
    // A numeric target equal to this window's handle means a clipboard copy, not a file.
    if (IsInteger(target) && target == QString::number(m_windowHandle))
        return copyToClipboard();

    if (target == kUndoTarget) {
        QString undo;
        // Each selected object that writes a record adds its first line, kMarkFD, its identity and
        // kMarkFE, so identity 17 adds the record, kMarkFD, 17, kMarkFE; objects writing nothing
        // are skipped.
        for (int i = 0; i < m_editor.SelectedObjectCount(); ++i) {
            QWidget *control = m_editor.GetSelectedObject(i);
            QStringList lines;
            if (!ObjectToRecord(control, lines))
                continue;
            // The separators must not occur inside a record, or the entry splits wrongly.
            if (lines.first().contains(kMarkFD) || lines.first().contains(kMarkFE))
                return false;
            undo += lines.first() + kMarkFD + QString::number(AsElement(control)->identity()) + kMarkFE;
        }
        // PendingUndo is replaced only when every record passed the separator check; an early
        // false leaves the old entry.
        doc.PendingUndo = undo;
        return true;
    }

    if (target == kSnapshotTarget) {
        QStringList lines;
        // Snapshot mode writes every element control, selected or not; RestoreTempSnapshot reads
        // each line back as an identity, kMarkFF and a record.
        for (QWidget *control : ElementControls(m_cardPanel))
            ObjectToRecord(control, lines, true);
        // The new list replaces any earlier snapshot.
        doc.TempRecordList = lines;
        return true;
    }
    return saveToFile(target);
}

bool LayoutModel::saveToFile(const QString &target)
{
    EditorState &st = state();
    LayoutDocument &doc = st.document;
    // A file read only in part needs a yes before it is overwritten; no leaves the document and
    // flags unchanged.
    if (m_openedDamaged) {
        const int answer = ShowMessageBox(
            TranslateFmt(
                QStringLiteral("The layout %s is damaged and could only be read in part. What could not "
                               "be read will be missing from the saved file. Save anyway?"),
                QStringLiteral("Layouten %s är skadad och kunde bara läsas delvis. Det som inte kunde "
                               "läsas kommer att saknas i den sparade filen. Spara ändå?"),
                {QFileInfo(doc.OpenFileName).fileName()}),
            MbIconWarning, MbYesNo);
        if (answer != IdYes)
            return false;
    }
    // Likewise for records that failed to build on open, with their count in the question.
    if (m_recordsDropped > 0) {
        const int answer = ShowMessageBox(
            TranslateFmt(
                QStringLiteral("%d records of this layout could not be read and would be missing from "
                               "the saved file. Save anyway?"),
                QStringLiteral("%d poster i layouten kunde inte läsas och skulle saknas i den sparade "
                               "filen. Spara ändå?"),
                {m_recordsDropped}),
            MbIconWarning, MbYesNo);
        if (answer != IdYes)
            return false;
    }
    bool headerOk = true;
    // Page records come first; headerOk turns false when a magnetic track holds characters that
    // cannot be saved.
    QStringList lines = BuildPageRecords(st, target, &headerOk);
    if (!headerOk) {
        ShowMessageBoxFlags(
            LayoutText(QStringLiteral("A magnetic track holds characters that cannot be saved"),
                       QStringLiteral("Ett magnetspår innehåller tecken som inte kan sparas")),
            MbIconError);
        return false;
    }
    // Object records follow in ElementControls order.
    for (QWidget *control : ElementControls(m_cardPanel))
        ObjectToRecord(control, lines);
    // The logo folder and the background's source file are passed to both image checks and to the
    // writer.
    const PackSources sources{&m_logoFolder, doc.BackgroundSourceFile};
    // An image the opened file held is written back or the save is refused:
    // never a file that silently lost it or took another file in its place.
    if (const QStringList lost = IsPackedLayoutName(target) ? LostImages(lines, sources) : QStringList();
        !lost.isEmpty()) {
        ShowMessageBoxFlags(
            TranslateFmt(QStringLiteral("%s is not saved: these images of the layout can no longer be read from "
                                        "the temporary folder and would be lost:"),
                         QStringLiteral("%s sparas inte: de här bilderna i layouten kan inte längre läsas från "
                                        "den tillfälliga mappen och skulle gå förlorade:"),
                         {target}) +
                QStringLiteral("\n") + lost.join(QLatin1Char('\n')),
            MbIconError);
        return false;
    }
    // Nor is a picture saved empty whose file is gone and that is not held.
    if (const QStringList unreadable = IsPackedLayoutName(target) ? UnreadableImages(lines, sources) : QStringList();
        !unreadable.isEmpty()) {
        ShowMessageBoxFlags(
            TranslateFmt(QStringLiteral("%s is not saved: these images of the layout cannot be read and would be "
                                        "saved empty:"),
                         QStringLiteral("%s sparas inte: de här bilderna i layouten kan inte läsas och skulle "
                                        "sparas tomma:"),
                         {target}) +
                QStringLiteral("\n") + unreadable.join(QLatin1Char('\n')),
            MbIconError);
        return false;
    }
    // Built in memory and committed at once; the document counts as saved
    // only after the file is written.
    if (QString problem; !SaveLayoutFile(target, lines, sources, &problem)) {
        ShowMessageBoxFlags(LayoutText(QStringLiteral("Could not save"), QStringLiteral("Kunde inte spara")) +
                                ' ' + target + (problem.isEmpty() ? QString() : QStringLiteral("\n") + problem),
                            MbIconError);
        return false;
    }
    // From here the save succeeded: dialogs, open name and recent list take the target, and the
    // change, drop and damage flags clear, so the next save asks nothing.
    OpenDialogFileName = target;
    SaveDialogFileName = target;
    doc.OpenFileName = target;
    m_editor.AddRecentFile(target);
    doc.LayoutChanged = false;
    m_recordsDropped = 0;
    m_openedDamaged = false;
    // Other extensions drop the mould and back names.
    if (!keepsSideNamesOnSave(target)) {
        doc.MouldName.clear();
        doc.BackName.clear();
    }
    WindowCaption = QStringLiteral("Layout Editor ") + VersionText + QStringLiteral(" (") + target + ')';
    m_editor.UpdateSideMenu();
    // Editing flags and tools follow the new name's kind, which may differ from the opened file's.
    SetEditingFlagsFromFile(st, target);
    NewLayoutPending = false;
    m_editor.ShowToolsForLayoutKind();
    return true;
}

bool LayoutModel::SaveTempSnapshot()
{
    return SaveLayout(kSnapshotTarget);
}

bool LayoutModel::RestoreTempSnapshot()
{
    LayoutDocument &doc = document();
    // With no snapshot nothing is restored.
    if (!doc.TempRecordList)
        return false;
    // Every line is checked before any object changes.
    QList<QPair<QWidget *, QString>> work;
    for (const QString &line : *doc.TempRecordList) {
        // Each line needs an integer identity before kMarkFF, at a position above 0, naming a
        // control still on the panel: 17, kMarkFF, record goes to the control with identity 17.
        const qsizetype ff = line.indexOf(kMarkFF);
        const auto id =
            ff > 0 && IsInteger(line.left(ff)) ? ToInt64(line.left(ff)) : Converted<std::int64_t>{};
        QWidget *control = id.ok ? FindElementByIdentity(m_cardPanel, static_cast<int>(id.value)) : nullptr;
        const QString record = line.mid(ff + 1);
        // One missing control or broken record refuses the restore before any object is touched.
        if (!control || ReadObjectRecord(record).status == RecordReadStatus::Broken)
            return false;
        work.append({control, record});
    }
    // Restoring stays set while building, and ObjectToUpdate names the control each record is
    // built for.
    doc.CurrentObject = nullptr;
    doc.Restoring = true;
    bool ok = true;
    for (const auto &[control, record] : work) {
        doc.ObjectToUpdate = control;
        doc.CurrentRecord = record;
        // The first failed build stops the loop; controls already rebuilt keep their new state and
        // the snapshot is kept.
        if (!BuildObjects(KindFromCurrentRecord).ok) {
            ok = false;
            break;
        }
    }
    // Both are cleared on failure too, so later builds do not see them.
    doc.Restoring = false;
    doc.ObjectToUpdate = nullptr;
    if (!ok)
        return false;
    doc.CurrentTool = KindSelect;
    // Only a full restore uses up the snapshot.
    doc.TempRecordList.reset();
    return true;
}

void LayoutModel::loadCustomerFields(const QString &fileName)
{
    FieldNameMap &map = document().FieldList;
    // Old names are cleared first, so a layout with no prefix or no customer file ends with none.
    map.customerFields.clear();
    const QString prefix = GetCustomerPrefix(fileName);
    if (prefix.isEmpty())
        return;
    const QString folder = QFileInfo(fileName).absolutePath();
    // The layout's own folder is searched first, then the client folder beside it.
    QString found = findClientFile(folder, prefix);
    if (found.isEmpty())
        found = findClientFile(QDir(folder).absoluteFilePath(QStringLiteral("../client")), prefix);
    // The layout's customer is read for its field names only; the program's own
    // customer details stay as they are.
    TClientInfo layoutCustomer;
    if (found.isEmpty() || !ReadClientInfo(found, layoutCustomer))
        return;
    // Each name is followed by a tab: names A and B give A, tab, B, tab.
    for (const QString &name : layoutCustomer.FieldList)
        map.customerFields += name + QLatin1Char('\t');
}

bool LayoutModel::OpenLayout(const QString &fileName)
{
    EditorState &st = state();
    LayoutDocument &doc = st.document;
    const QFileInfo info(fileName);
    // A missing file is reported and nothing changes.
    if (!info.isFile()) {
        ShowInfo(TranslateFmt(QStringLiteral("The file %s does not exists."),
                              QStringLiteral("Filen %s finns inte."), {fileName}));
        return false;
    }
    const QString folder = info.absolutePath();
    doc.LayoutFolder = folder;
    if (!SideFileSwitch)
        m_editor.ClearSideMenu();
    // With unsaved changes, Cancel stops the open, Yes saves through the editor first, No drops
    // them.
    if (doc.LayoutChanged) {
        const int answer =
            ShowMessageBox(TranslateFmt(QStringLiteral("Do you want to save the changes in %s?"),
                                        QStringLiteral("Vill du spara ändringarna i %s?"),
                                        {QFileInfo(doc.OpenFileName).fileName()}),
                           MbIconQuestion, MbYesNoCancel);
        if (answer == IdCancel)
            return false;
        if (answer == IdYes)
            m_editor.Save1Click();
    }
    OpenDialogFolder = folder;

    QStringList lines;
    bool read = false;
    bool damaged = false;
    int source = ImageFromRecordFiles;
    // The reader follows the name: a legacy import, which also takes the zoom and the logo path
    // question; a packed file, which fills the logo folder and reports damage; or a plain file
    // read whole, damaged when its text is cut.
    if (IsLegacyLayoutName(fileName)) {
        source = ImageFromLegacyImport;
        read = ImportLegacyLayout(fileName, lines, doc.ZoomFactor, askForLogoPath);
    } else if (IsPackedLayoutName(fileName)) {
        source = ImageFromLogoFolder;
        // Without a logo folder (told by the reader) the layout still opens
        // and its images are taken from their files.
        read = UnpackLayoutFile(fileName, lines, m_logoFolder, &damaged);
    } else {
        QByteArray bytes;
        read = ReadWholeFile(fileName, bytes);
        damaged = LayoutTextIsCut(bytes);
        lines = WholeLayoutRecords(bytes);
    }
    // A failed read leaves the panel and its objects as they were.
    if (!read) {
        ShowMessageBoxFlags(LayoutText(QStringLiteral("Could not open"), QStringLiteral("Kunde inte öppna")) +
                                ' ' + fileName,
                            MbIconError);
        return false;
    }
    // The image source is set only once the read succeeded.
    doc.ImageSource = source;

    // Selection, background and every control go before the new records are built.
    m_editor.ClearSelection();
    doc.CurrentTool = KindSelect;
    m_editor.SetPageBackground(QString());
    clearPanel();

    OpenDialogFileName = fileName;
    SaveDialogFileName = fileName;
    doc.OpenFileName = fileName;
    SetEditingFlagsFromFile(st, fileName);
    // Magnetic tracks and the chip layout name of the previous layout are cleared.
    st.EditorMagTrack1.clear();
    st.EditorMagTrack2.clear();
    st.EditorMagTrack3.clear();
    st.ChipLayoutName.clear();

    StartProgress(LayoutText(QStringLiteral("Opening layout"), QStringLiteral("Öppnar layout")) + ' ' +
                      info.fileName(),
                  static_cast<int>(lines.size()));
    // Customer field names are loaded only when the caller has not given the field map.
    if (!doc.FieldList.givenByCaller)
        loadCustomerFields(fileName);
    m_badLines.clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        AdvanceProgress();
        doc.CurrentRecord = lines[i];
        const BuildResult built = BuildObjects(KindFromCurrentRecord);
        // A failed record is kept by its 1-based line number and first 60 characters; a failure on
        // the third line gives "3: " and its start.
        if (!built.ok)
            m_badLines.append(QStringLiteral("%1: %2").arg(i + 1).arg(lines[i].left(60)));
    }
    // The count and the damage flag stay until a successful save and make saveToFile ask first.
    m_recordsDropped = static_cast<int>(m_badLines.size());
    m_openedDamaged = damaged;
    CloseProgress();
    doc.CurrentTool = KindSelect;
    m_editor.ShowEditArea();

    SetEditingFlagsFromFile(st, fileName);
    // Interface layouts take Ms Sans Serif 8, list and label layouts Arial 11; other kinds keep
    // the current default font.
    if (st.EditingInterfaceLayout)
        DefaultTextFont = QFont(QStringLiteral("Ms Sans Serif"), 8);
    else if (st.EditingListLayout || st.EditingLabelLayout)
        DefaultTextFont = QFont(QStringLiteral("Arial"), 11);
    m_editor.ShowToolsForLayoutKind();
    m_editor.AddRecentFile(fileName);
    WindowCaption = QStringLiteral("Layout Editor ") + VersionText + QStringLiteral(" (") + fileName + ')';
    doc.LayoutChanged = false;
    m_editor.UpdateMagButton();
    m_editor.UpdateSideMenu();
    if (WindowShowing)
        m_editor.ReapplyImageSettings();
    // The warnings come after the edit area is shown, so what could be read is already on the
    // panel.
    if (damaged)
        ShowMessageBoxFlags(
            TranslateFmt(
                QStringLiteral("The layout %s is damaged: the file ends inside a record or an image. "
                               "What could be read is shown; the rest is missing."),
                QStringLiteral("Layouten %s är skadad: filen slutar mitt i en post eller en bild. "
                               "Det som kunde läsas visas; resten saknas."),
                {fileName}),
            MbIconWarning);
    if (!m_badLines.isEmpty())
        ShowMessageBoxFlags(LayoutText(QStringLiteral("These lines of the layout could not be read:"),
                                       QStringLiteral("Dessa rader i layouten kunde inte läsas:")) +
                                QStringLiteral("\n") + m_badLines.join('\n'),
                            MbIconWarning);
    return true;
}

} // namespace vantix::layout

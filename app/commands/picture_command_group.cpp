/*
 * Wires the main window's picture menus and the card view's picture buttons and double clicks to
 * commands that adjust, delete and export the current person's photo and signature, and to the
 * export and capture settings dialogs. The constructor builds all menu items once. Each handler
 * reads the picture the panel shows, finds its owner through pictureOwnerRecord, and writes
 * through the card database's connection. An adjusted picture is saved inside its own
 * TransactionScope before the panel shows it, so the panel shows an adjusted picture only once it
 * is stored. Settings changes are saved through the window's CaptureAndExportGroup.
 */
#include "app/commands/picture_command_group.h"

#include "app/card_list/card_list_panel.h"
#include "app/card_view/card_view_panel.h"
#include "app/card_view/card_view_ui.h"
#include "app/card_view_widgets.h"
#include "app/commands/window_context.h"
#include "app/main_window/main_window_ui.h"
#include "app/settings/main_settings.h"
#include "capture/settings/capture_settings.h"
#include "capture/settings/capture_settings_dialog.h"
#include "capture/settings/proportion.h"
#include "database/card_database.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "database/images/image_export.h"
#include "database/images/image_export_settings_dialog.h"
#include "database/images/person_images.h"
#include "database/projects/settings_store.h"
#include "foundation/files/file_operations.h"
#include "foundation/system/app_folders.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_format.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "printing/card_view/layout_view.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace vantix::app {

namespace {

// Adds a captioned item to the menu and gives it the given object name as Latin-1 text; the caller
// connects it.
QAction *PictureItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

// Runs the handler on a double click of the watched widget.
class DoubleClickWatch final : public QObject
{
public:
    // Parenting to the watched widget ties the watcher's lifetime to that widget, so no other
    // owner is needed. The watcher then installs itself as that widget's event filter.
    DoubleClickWatch(QWidget *widget, std::function<void()> handler)
        : QObject(widget)
        , m_handler(std::move(handler))
    {
        widget->installEventFilter(this);
    }
    // Returns false every time, so the double click still reaches the widget after the handler has
    // run.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_handler();
        return false;
    }

private:
    std::function<void()> m_handler;
};

} // namespace

// The window context, UI and panels are held as references and must outlive this group. All wiring
// happens once, in connectPictureCommands.
PictureCommandGroup::PictureCommandGroup(WindowContext &window, const MainWindowUi &ui,
                                         const CardListPanel &list, CardViewPanel &view,
                                         std::function<QString()> cardColumnList, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_ui(ui)
    , m_list(list)
    , m_view(view)
    , m_cardColumnList(std::move(cardColumnList))
{
    connectPictureCommands();
}

void PictureCommandGroup::connectPictureCommands()
{
    const CardViewUi &view = m_view.ui();
    QMenu *adjust = m_ui.pmAdjustImage;
    QAction *adjustPhoto = PictureItem(adjust, "miAdjustPhoto", QStringLiteral("Justera &foto..."));
    QAction *adjustSignature =
        PictureItem(adjust, "miAdjustSignature", QStringLiteral("Justera &signatur..."));
    adjust->addSeparator();
    QAction *deletePhoto = PictureItem(adjust, "miDeletePhoto", QStringLiteral("Ta bort foto"));
    QAction *deleteSignature = PictureItem(adjust, "miDeleteSignature", QStringLiteral("Ta bort signatur"));
    // The photo's adjust item becomes the menu's default item.
    adjust->setDefaultAction(adjustPhoto);
    // Recomputed on each opening, because miImageSettingsClick can show or hide the signature
    // panel. The signature items appear only while the signature image is visible within its panel
    // and the panel itself is not hidden.
    connect(adjust, &QMenu::aboutToShow, this, [this, adjustSignature, deleteSignature] {
        const CardViewUi &shown = m_view.ui();
        adjustSignature->setVisible(shown.imSign->isVisibleTo(shown.paSign) && !shown.paSign->isHidden());
        deleteSignature->setVisible(adjustSignature->isVisible());
    });
    connect(adjustPhoto, &QAction::triggered, this, [this] { adjustPicture(database::PhotoImage); });
    connect(view.btAdjustImage, &QToolButton::clicked, this, [this] { adjustPicture(database::PhotoImage); });
    connect(adjustSignature, &QAction::triggered, this, [this] { adjustPicture(database::SignatureImage); });
    // The image control and the pb widget of each picture both lead to the same adjust. Each
    // watcher is owned by the widget it watches.
    new DoubleClickWatch(view.imFoto, [this] { adjustPicture(database::PhotoImage); });
    new DoubleClickWatch(view.pbFoto, [this] { adjustPicture(database::PhotoImage); });
    new DoubleClickWatch(view.imSign, [this] { adjustPicture(database::SignatureImage); });
    new DoubleClickWatch(view.pbSign, [this] { adjustPicture(database::SignatureImage); });
    // Delete takes part numbers, 2 for the photo and 3 for the signature, not the PhotoImage and
    // SignatureImage kinds the other commands use.
    connect(deletePhoto, &QAction::triggered, this, [this] { deletePicture(2); });
    connect(deleteSignature, &QAction::triggered, this, [this] { deletePicture(3); });

    QMenu *save = m_ui.pmSaveImage;
    QAction *exportPhoto = PictureItem(save, "miExportPhoto", QStringLiteral("Exportera &foto som..."));
    QAction *exportSignature =
        PictureItem(save, "miExportSignature", QStringLiteral("Exportera &signatur som..."));
    save->addSeparator();
    QAction *saveSettings = PictureItem(save, "miSaveImageSettings", QStringLiteral("Inställningar..."));
    // The file name format submenu is built and wired, but its menu action is hidden when added to
    // the save menu.
    auto *format = new QMenu(QStringLiteral("Formatera filnamn"), save);
    format->setObjectName(QStringLiteral("miExportFilenameFormat"));
    QAction *formatPhoto = PictureItem(format, "miExportFilenameFormatPhoto", QStringLiteral("Foto..."));
    QAction *formatSignature =
        PictureItem(format, "miExportFilenameFormatSignature", QStringLiteral("Signatur..."));
    save->addMenu(format)->setVisible(false);
    save->setDefaultAction(exportPhoto);
    // Here the signature items depend only on whether the signature panel is hidden. The adjust
    // menu also checks whether the image inside the panel is visible.
    connect(save, &QMenu::aboutToShow, this, [this, exportSignature, formatSignature] {
        const bool shown = !m_view.ui().paSign->isHidden();
        exportSignature->setVisible(shown);
        formatSignature->setVisible(shown);
    });
    connect(exportPhoto, &QAction::triggered, this, [this] { exportPicture(database::PhotoImage); });
    connect(view.btSaveImage, &QToolButton::clicked, this, [this] { exportPicture(database::PhotoImage); });
    connect(exportSignature, &QAction::triggered, this, [this] { exportPicture(database::SignatureImage); });
    connect(formatPhoto, &QAction::triggered, this,
            [] { database::EditExportFileNameFormat(database::PhotoImage); });
    connect(formatSignature, &QAction::triggered, this,
            [] { database::EditExportFileNameFormat(database::SignatureImage); });
    connect(saveSettings, &QAction::triggered, this, &PictureCommandGroup::miExportImagesSettingsClick);

    QMenu *tools = m_ui.miExportImages;
    connect(PictureItem(tools, "miExportImagesAll", QStringLiteral("Exportera alla i listan...")),
            &QAction::triggered, this, &PictureCommandGroup::miExportImagesAllClick);
    // Exports the photo first, then the signature only while the signature panel shows. Each
    // export goes through its own file dialog.
    connect(PictureItem(tools, "miExportImagesSelected", QStringLiteral("Exportera markerad post...")),
            &QAction::triggered, this, [this] {
                exportPicture(database::PhotoImage);
                if (!m_view.ui().paSign->isHidden())
                    exportPicture(database::SignatureImage);
            });
    tools->addSeparator();
    connect(PictureItem(tools, "miExportImagesSettings", QStringLiteral("Inställningar...")),
            &QAction::triggered, this, &PictureCommandGroup::miExportImagesSettingsClick);
    connect(m_ui.miImageSettings, &QAction::triggered, this, &PictureCommandGroup::miImageSettingsClick);

    // On a tab change the layout view is rearranged when a host exists, and then the layout line
    // for the current person-card row is shown.
    connect(view.pcInfo, &QTabWidget::currentChanged, this, [this] {
        if (const auto host = m_view.layoutViewHost())
            printing::ArrangeLayoutView(*host);
        m_view.ShowLayoutLine(m_window.personCardRow());
    });
}

// The person's-cards list's current record, the owner of the pictures.
QSqlRecord PictureCommandGroup::pictureOwnerRecord()
{
    QSqlQueryModel &cards = m_window.cards().personCards();
    const int row = m_window.personCardRow();
    if (!m_window.cards().isOpen() || row < 0 || row >= cards.rowCount())
        return {};
    return cards.record(row);
}

bool PictureCommandGroup::adjustPicture(int kind)
{
    const CardViewUi &view = m_view.ui();
    // The adjust button's enabled state gates this command for every route: the menu, the button
    // and the double clicks.
    if (!view.btAdjustImage->isEnabled() || !m_window.readyCards())
        return false;
    layout::ImageControl *shown = kind == database::PhotoImage ? view.imFoto : view.imSign;
    QImage image = shown->picture().image();
    // A panel without a picture has nothing to adjust.
    if (image.isNull() || image.width() == 0)
        return false;
    const capture::CaptureSettings &capture = capture::CurrentCaptureSettings();
    QString proportion = kind == database::PhotoImage ? capture.PhotoProportion : capture.SignatureProportion;
    // The capture settings keep the proportion tab-separated. The tabs become semicolons in this
    // local copy, which is then stored as the Proportion property of a new property string.
    const QString settings = SetPropValue(QStringLiteral("Proportion"),
                                          proportion.replace(QLatin1Char('\t'), QLatin1Char(';')), {});
    // The adjust dialog edits image in place. A false result stops here, before any database
    // write.
    if (!database::AdjustPersonImage(image, kind, settings))
        return false;
    // The owner is looked up after the dialog closes, so it is the row that is current when the
    // adjustment is confirmed.
    const QSqlRecord owner = pictureOwnerRecord();
    if (owner.isEmpty())
        return false;
    const qint64 personId = owner.value(QStringLiteral("PersonID")).toLongLong();
    // Exactly one of photo and signature is non-null, and that choice decides which picture the
    // save and the automatic export receive.
    const QImage *photo = kind == database::PhotoImage ? &image : nullptr;
    const QImage *signature = kind == database::SignatureImage ? &image : nullptr;
    database::DbConnection &connection = *m_window.cards().connection();
    bool saved = false;
    QString reason;
    {
        // The write in a unit of this command's own, so that a begin or a
        // commit refused for another workstation's lock names its cause too.
        database::ClearLastDbError();
        database::TransactionScope unit(connection);
        // The short-circuit order matters: the save runs only if the unit began, and the commit
        // only if the save succeeded. The reason is read while unit is still in scope.
        saved = unit.ok() && database::SavePersonImages(connection, personId, photo, signature) && unit.commit();
        if (!saved)
            reason = database::ScopeFailureReason(connection, unit);
    }
    if (!saved) {
        // The panel keeps the stored picture, which it showed before: an
        // adjustment not saved is not shown as if it were.
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The picture could not be saved."),
                                          QStringLiteral("Bilden kunde inte sparas.")) +
                                QStringLiteral("\r\n\r\n") + reason,
                            MbIconWarning);
        return false;
    }
    // Stored: the panel and the layout view take the new picture.
    shown->setPicture(layout::Graphic::FromBitmap(image));
    if (const auto host = m_view.layoutViewHost())
        printing::PlacePhotoAndSignature(*host);
    // The picture is stored; a file the automatic export could not write is told.
    QString exportFailure;
    // The automatic export runs only after a successful save. Its failure is only a warning, and
    // the method still returns true because the picture is stored.
    database::AutoExportPersonImages(photo, signature, owner, m_window.cards().connection(), personId,
                                     &exportFailure);
    if (!exportFailure.isEmpty())
        ShowMessageBoxFlags(exportFailure, MbIconWarning);
    return true;
}

void PictureCommandGroup::deletePicture(int part)
{
    if (!m_window.readyCards())
        return;
    const QSqlRecord owner = pictureOwnerRecord();
    if (owner.isEmpty())
        return;
    database::DbConnection &connection = *m_window.cards().connection();
    // The last error is cleared first, so LastDbErrorReason reports this delete's failure and not
    // an earlier one.
    database::ClearLastDbError();
    // The pictures on the tab stay shown either way, until the card is shown
    // again; a print meanwhile reads what is stored.
    const qint64 personId = owner.value(QStringLiteral("PersonID")).toLongLong();
    if (database::DeletePersonImages(connection, personId, part))
        m_view.PicturesNoLongerStored();
    else
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The picture could not be removed."),
                                          QStringLiteral("Bilden kunde inte tas bort.")) +
                                QStringLiteral("\r\n\r\n") + database::LastDbErrorReason(connection),
                            MbIconWarning);
}

void PictureCommandGroup::exportPicture(int kind)
{
    const CardViewUi &view = m_view.ui();
    // The image is taken from the panel as shown. A null image or an empty owner record is passed
    // on unchanged to ExportImageToFile.
    QImage image = (kind == database::PhotoImage ? view.imFoto : view.imSign)->picture().image();
    // A folder chosen here is where the next export starts, also after a restart.
    QString failure;
    database::ExportImageToFile(image, kind, pictureOwnerRecord(), database::ChooseJpegFileWithDialog,
                                [this](const QString &folder) {
                                    // The chosen folder is written only while the card database is
                                    // open, because the settings store is built on its connection.
                                    if (!m_window.cards().isOpen())
                                        return;
                                    database::SettingsStore store(*m_window.cards().connection());
                                    WriteExportImageDirectory(store, folder, GetAppFolder());
                                },
                                &failure);
    if (!failure.isEmpty())
        ShowMessageBoxFlags(failure, MbIconWarning);
}

void PictureCommandGroup::miExportImagesSettingsClick()
{
    if (!m_window.readyCards())
        return;
    // The dialog offers the card columns that the callback from the constructor returns. Settings
    // are saved only when the dialog returns true.
    if (database::ShowExportImagesSettings(m_cardColumnList()))
        m_window.SaveSettingsGroup(CaptureAndExportGroup);
}

int PictureCommandGroup::miExportImagesAllClick()
{
    if (!m_window.readyCards())
        return 0;
    auto &list = m_window.cards().cardList();
    const int total = list.rowCount();
    // The target folder is read once from the current export settings. The question shows it
    // together with the list's row count; with 120 rows it asks about 120 records.
    const QString folder = database::ImageExport.exportImageDirectory;
    const QString question =
        TranslateText(QStringLiteral("Export images from %d records to directory \"%s\"?"),
                      QStringLiteral("Exportera bilder från %d poster till mappen \"%s\"?"));
    if (ShowMessageBoxFmt(question, {total, folder}, MbIconQuestion, MbYesNo) != IdYes)
        return 0;
    // If the folder cannot be created, the method returns 0 without opening a progress window.
    if (!CreateFolder(folder))
        return 0;
    StartProgress(TranslateText(QStringLiteral("Export images"), QStringLiteral("Exportera bilder")), total);
    QTableView *grid = m_list.ui().DBGrid1;
    // The grid's current row is remembered and the grid is disabled during the run. The row is
    // selected again afterwards if it still exists.
    const int start = grid->currentIndex().row();
    grid->setEnabled(false);
    // The DPI for a photo at the exported width in millimetres is computed once and used for every
    // record in the run.
    const int dpi = capture::GetProportionDpi(database::PhotoImage, int(database::kExportedImageWidthMm));
    // The first file that cannot be written ends the export: the next ones
    // would meet the same full or closed folder. A record whose own file
    // name cannot be made is passed over and named at the end.
    database::ImageExportRun run(*m_window.cards().connection(), dpi);
    for (int row = 0; row < total; ++row) {
        AdvanceProgress();
        const QSqlRecord record = list.record(row);
        // A false result from add means a file could not be written, so the loop stops. finish,
        // CloseProgress and the grid restore still run.
        if (!run.add(record.value(QStringLiteral("PersonID")).toLongLong(), record))
            break;
    }
    run.finish();
    CloseProgress();
    if (start >= 0 && start < list.rowCount())
        grid->setCurrentIndex(list.index(start, 0));
    grid->setEnabled(true);
    const int exported = run.exported();
    const QString count = FormatChecked(TranslateText(QStringLiteral("%d records has been exported to %s."),
                                                      QStringLiteral("%d poster har exporterats till %s.")),
                                        {exported, folder});
    // Skipped records are appended after a blank line only when the run produced skipped text.
    const QString skipped = run.skippedText().isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + run.skippedText();
    // A stopped run reports its failure first, then how many files were written before the stop,
    // then any skipped records.
    if (!run.failure().isEmpty()) {
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The image export was stopped."),
                                          QStringLiteral("Bildexporten avbröts.")) +
                                QStringLiteral("\r\n") + run.failure() + QStringLiteral("\r\n\r\n") + count + skipped,
                            MbIconWarning);
        return exported;
    }
    // The message uses the information icon when nothing was skipped and the warning icon when
    // some records were passed over.
    ShowMessageBoxFlags(count + skipped, skipped.isEmpty() ? MbIconInformation : MbIconWarning);
    return exported;
}

void PictureCommandGroup::miImageSettingsClick()
{
    // A false result from the dialog leaves settings, panels and the layout view as they were.
    if (!capture::EditImportImageSettings(true))
        return;
    m_window.SaveSettingsGroup(CaptureAndExportGroup);
    // The signature panel and the export's signatureShown flag both follow the capture method:
    // every value other than 4 shows the signature.
    const bool signature = capture::CurrentCaptureSettings().SignatureCaptureMethod != 4;
    m_view.showSignaturePanel(signature);
    database::ImageExport.signatureShown = signature;
    // The layout view is rearranged after the signature panel's visibility has changed.
    if (const auto host = m_view.layoutViewHost())
        printing::ArrangeLayoutView(*host);
}

} // namespace vantix::app

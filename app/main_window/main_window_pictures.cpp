/*
 * Adds the picture items to the main window's adjust, save and export menus and wires them, along
 * with double clicks on the photo and signature controls, to adjustPicture, deletePicture and
 * exportPicture. Those methods take the image that the card view's photo or signature control
 * shows now. They find the owning person through pictureOwnerRecord, the current row of the
 * person's-cards list. The adjusted image is shown, placed on the layout view, saved to the card
 * database and then auto-exported. The bulk export walks every row of the card list under a
 * progress dialog, and the settings handlers save the capture-and-export group after their dialogs
 * accept. A second call of connectPictureCommands would add every menu item a second time.
 */
#include "app/main_window/main_window.h"

#include "app/card_list/card_list_ui.h"
#include "app/card_view/card_view_ui.h"
#include "app/commands/chip_command_group.h"
#include "app/card_view_widgets.h"
#include "capture/settings/capture_settings.h"
#include "capture/settings/capture_settings_dialog.h"
#include "capture/settings/proportion.h"
#include "database/fields/card_fields.h"
#include "database/connection/db_connection.h"
#include "database/images/image_export.h"
#include "database/images/image_export_settings_dialog.h"
#include "database/images/person_images.h"
#include "database/cards/record_operations.h"
#include "foundation/files/file_operations.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/progress/progress_dialog.h"
#include "foundation/text/property_string.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "printing/card_view/layout_view.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

// The photo and signature of the current person on the main window:
// adjusting, deleting and exporting them, the export and capture settings,
// and the pages of the card view.
namespace vantix::app {

namespace {

// Adds the action and also gives it an object name, which Qt lookups by name such as findChild
// rely on.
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
    // The watch is parented to the widget, so it is deleted with it, and as its event filter it
    // sees every event the widget receives.
    DoubleClickWatch(QWidget *widget, std::function<void()> handler)
        : QObject(widget), m_handler(std::move(handler))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_handler();
        // The filter always returns false, so the double click still reaches the widget after the
        // handler has run.
        return false;
    }

private:
    std::function<void()> m_handler;
};

} // namespace

void MainWindow::connectPictureCommands()
{
    // Checkable auto-exclusive buttons that share a parent act as a radio pair, so checking one
    // side unchecks the other.
    for (QToolButton *side : {viewUi().btFront, viewUi().btBack}) {
        side->setCheckable(true);
        side->setAutoExclusive(true);
    }
    viewUi().btFront->setChecked(true);
    QMenu *adjust = ui.pmAdjustImage;
    QAction *adjustPhoto = PictureItem(adjust, "miAdjustPhoto", QStringLiteral("Justera &foto..."));
    QAction *adjustSignature = PictureItem(adjust, "miAdjustSignature", QStringLiteral("Justera &signatur..."));
    adjust->addSeparator();
    QAction *deletePhoto = PictureItem(adjust, "miDeletePhoto", QStringLiteral("Ta bort foto"));
    QAction *deleteSignature = PictureItem(adjust, "miDeleteSignature", QStringLiteral("Ta bort signatur"));
    adjust->setDefaultAction(adjustPhoto);
    // The check runs each time the menu opens, so it follows the current state. The signature
    // items show only while the signature control is visible within paSign and paSign itself is
    // not hidden.
    connect(adjust, &QMenu::aboutToShow, this, [this, adjustSignature, deleteSignature] {
        adjustSignature->setVisible(viewUi().imSign->isVisibleTo(viewUi().paSign) && !viewUi().paSign->isHidden());
        deleteSignature->setVisible(adjustSignature->isVisible());
    });
    connect(adjustPhoto, &QAction::triggered, this, [this] { adjustPicture(database::PhotoImage); });
    connect(viewUi().btAdjustImage, &QToolButton::clicked, this, [this] { adjustPicture(database::PhotoImage); });
    connect(adjustSignature, &QAction::triggered, this, [this] { adjustPicture(database::SignatureImage); });
    // A double click on either the image control or its pb- widget opens the same adjust dialog
    // for that picture.
    new DoubleClickWatch(viewUi().imFoto, [this] { adjustPicture(database::PhotoImage); });
    new DoubleClickWatch(viewUi().pbFoto, [this] { adjustPicture(database::PhotoImage); });
    new DoubleClickWatch(viewUi().imSign, [this] { adjustPicture(database::SignatureImage); });
    new DoubleClickWatch(viewUi().pbSign, [this] { adjustPicture(database::SignatureImage); });
    // The delete items pass the part numbers 2 and 3 straight through, not the PhotoImage and
    // SignatureImage kinds used by the other items here.
    connect(deletePhoto, &QAction::triggered, this, [this] { deletePicture(2); });
    connect(deleteSignature, &QAction::triggered, this, [this] { deletePicture(3); });

    QMenu *save = ui.pmSaveImage;
    QAction *exportPhoto = PictureItem(save, "miExportPhoto", QStringLiteral("Exportera &foto som..."));
    QAction *exportSignature = PictureItem(save, "miExportSignature", QStringLiteral("Exportera &signatur som..."));
    save->addSeparator();
    QAction *saveSettings = PictureItem(save, "miSaveImageSettings", QStringLiteral("Inställningar..."));
    auto *format = new QMenu(QStringLiteral("Formatera filnamn"), save);
    format->setObjectName(QStringLiteral("miExportFilenameFormat"));
    QAction *formatPhoto = PictureItem(format, "miExportFilenameFormatPhoto", QStringLiteral("Foto..."));
    QAction *formatSignature = PictureItem(format, "miExportFilenameFormatSignature", QStringLiteral("Signatur..."));
    // addMenu returns the sub-menu's action. Hiding that action keeps the filename-format sub-menu
    // out of the save menu, while its two items stay connected.
    save->addMenu(format)->setVisible(false);
    save->setDefaultAction(exportPhoto);
    // Unlike the adjust menu, these items depend only on whether paSign is hidden, not on the
    // signature control inside it.
    connect(save, &QMenu::aboutToShow, this, [this, exportSignature, formatSignature] {
        const bool shown = !viewUi().paSign->isHidden();
        exportSignature->setVisible(shown);
        formatSignature->setVisible(shown);
    });
    connect(exportPhoto, &QAction::triggered, this, [this] { exportPicture(database::PhotoImage); });
    connect(viewUi().btSaveImage, &QToolButton::clicked, this, [this] { exportPicture(database::PhotoImage); });
    connect(exportSignature, &QAction::triggered, this, [this] { exportPicture(database::SignatureImage); });
    connect(formatPhoto, &QAction::triggered, this, [] { database::EditExportFileNameFormat(database::PhotoImage); });
    connect(formatSignature, &QAction::triggered, this,
            [] { database::EditExportFileNameFormat(database::SignatureImage); });
    connect(saveSettings, &QAction::triggered, this, &MainWindow::miExportImagesSettingsClick);

    QMenu *tools = ui.miExportImages;
    connect(PictureItem(tools, "miExportImagesAll", QStringLiteral("Exportera alla i listan...")),
            &QAction::triggered, this, &MainWindow::miExportImagesAllClick);
    // The photo is always exported; the signature is exported only while its panel is shown. Both
    // go through exportPicture and the same owner record.
    connect(PictureItem(tools, "miExportImagesSelected", QStringLiteral("Exportera markerad post...")),
            &QAction::triggered, this, [this] {
                exportPicture(database::PhotoImage);
                if (!viewUi().paSign->isHidden())
                    exportPicture(database::SignatureImage);
            });
    tools->addSeparator();
    connect(PictureItem(tools, "miExportImagesSettings", QStringLiteral("Inställningar...")), &QAction::triggered,
            this, &MainWindow::miExportImagesSettingsClick);
    connect(ui.miImageSettings, &QAction::triggered, this, &MainWindow::miImageSettingsClick);

    // The layout view, if any, is re-arranged for the new tab before the layout line is shown.
    connect(viewUi().pcInfo, &QTabWidget::currentChanged, this, [this] {
        if (const auto host = layoutViewHost())
            printing::ArrangeLayoutView(*host);
        ShowLayoutLine();
    });
}

// The card view shows the back while btBack is pressed and enabled.
void MainWindow::showCardSide(bool back)
{
    // Example: back = true while btBack is disabled leaves btBack checked but shows page 0, the
    // front.
    viewUi().btFront->setChecked(!back);
    viewUi().btBack->setChecked(back);
    viewUi().nbLayout->setCurrentIndex(back && viewUi().btBack->isEnabled() ? 1 : 0);
    if (const auto host = layoutViewHost())
        printing::ArrangeLayoutView(*host);
}

// The person's-cards list's current record, the owner of the pictures.
QSqlRecord MainWindow::pictureOwnerRecord()
{
    // Returns an empty record when the database is closed or the row is out of range. That covers
    // -1 when there is no current row, and a row at or past rowCount after the list shrank.
    // Callers take isEmpty() as "no owner".
    QSqlQueryModel &cards = m_cards.personCards();
    const int row = personCardRow();
    if (!m_cards.isOpen() || row < 0 || row >= cards.rowCount())
        return {};
    return cards.record(row);
}

// Returns true only when the adjusted picture was saved. It returns false when the adjust button
// is disabled, the control shows no image, the dialog does not accept, there is no owner record,
// or the save fails.
bool MainWindow::adjustPicture(int kind)
{
    if (!viewUi().btAdjustImage->isEnabled())
        return false;
    layout::ImageControl *shown = kind == database::PhotoImage ? viewUi().imFoto : viewUi().imSign;
    QImage image = shown->picture().image();
    if (image.isNull() || image.width() == 0)
        return false;
    const capture::CaptureSettings &capture = capture::CurrentCaptureSettings();
    // proportion is a local copy, so replacing its tabs with semicolons leaves the current capture
    // settings unchanged.
    QString proportion = kind == database::PhotoImage ? capture.PhotoProportion : capture.SignatureProportion;
    const QString settings =
        SetPropValue(QStringLiteral("Proportion"), proportion.replace(QLatin1Char('\t'), QLatin1Char(';')), {});
    if (!database::AdjustPersonImage(image, kind, settings, database::kExportedImageWidthMm))
        return false;
    // The new picture is shown and placed on the layout before the owner is looked up. With no
    // owner record, the view keeps it while false is returned and nothing is saved.
    shown->setPicture(layout::Graphic::FromBitmap(image));
    if (const auto host = layoutViewHost())
        printing::PlacePhotoAndSignature(*host);
    const QSqlRecord owner = pictureOwnerRecord();
    if (owner.isEmpty())
        return false;
    const qint64 personId = owner.value(QStringLiteral("PersonID")).toLongLong();
    // Only the pointer for the adjusted kind is set, and the other is passed on as null.
    const QImage *photo = kind == database::PhotoImage ? &image : nullptr;
    const QImage *signature = kind == database::SignatureImage ? &image : nullptr;
    if (!database::SavePersonImages(*m_cards.connection(), personId, photo, signature)) {
        // Not saved means lost at the next card shown: say so.
        ShowMessageBoxFlags(QStringLiteral("Bilden kunde inte sparas.\r\n\r\n") + GetItem(1, database::LastDbError()),
                            MbIconError);
        return false;
    }
    // Auto-export runs only after the save succeeded, with the same single image pointer.
    database::AutoExportPersonImages(photo, signature, owner, m_cards.connection(), personId);
    return true;
}

// Does nothing when there is no owner record; otherwise the part is deleted for that person's
// PersonID.
void MainWindow::deletePicture(int part)
{
    const QSqlRecord owner = pictureOwnerRecord();
    if (owner.isEmpty())
        return;
    database::DeletePersonImages(*m_cards.connection(), owner.value(QStringLiteral("PersonID")).toLongLong(), part);
}

// Exports whatever the control shows, with the owner record, which may be empty.
void MainWindow::exportPicture(int kind)
{
    QImage image = (kind == database::PhotoImage ? viewUi().imFoto : viewUi().imSign)->picture().image();
    database::ExportImageToFile(image, kind, pictureOwnerRecord());
}

// Without an open database no dialog is shown. The settings group is saved only when the dialog
// returns true.
void MainWindow::miExportImagesSettingsClick()
{
    if (!m_cards.isOpen())
        return;
    if (database::ShowExportImagesSettings(m_chipCommands->cardColumnList()))
        SaveSettingsGroup(CaptureAndExportGroup);
}

// Returns how many records had images exported. It returns 0 when the database is closed, the
// answer is not Yes, or the folder cannot be created. Example: 120 rows where 3 exports fail
// returns and reports 117.
int MainWindow::miExportImagesAllClick()
{
    if (!m_cards.isOpen())
        return 0;
    auto &list = m_cards.cardList();
    const int total = list.rowCount();
    const QString folder = database::ImageExport.exportImageDirectory;
    const QString question = TranslateText(QStringLiteral("Export images from %d records to directory \"%s\"?"),
                                           QStringLiteral("Exportera bilder från %d poster till mappen \"%s\"?"));
    if (ShowMessageBoxFmt(question, {total, folder}, MbIconQuestion, MbYesNo) != IdYes)
        return 0;
    if (!CreateFolder(folder))
        return 0;
    StartProgress(TranslateText(QStringLiteral("Export images"), QStringLiteral("Exportera bilder")), total);
    // The current row (-1 if none) is remembered and the grid disabled while the rows are read by
    // index.
    const int start = listUi().DBGrid1->currentIndex().row();
    listUi().DBGrid1->setEnabled(false);
    // One dpi, from the photo proportion and export width, serves every row.
    const int dpi = capture::GetProportionDpi(database::PhotoImage, int(database::kExportedImageWidthMm));
    int exported = 0;
    for (int row = 0; row < total; ++row) {
        AdvanceProgress();
        const QSqlRecord record = list.record(row);
        if (database::ExportPersonImages(record.value(QStringLiteral("PersonID")).toLongLong(), record, dpi,
                                         *m_cards.connection()))
            ++exported;
    }
    CloseProgress();
    // rowCount is read again, and the old row is restored only if it still exists.
    if (start >= 0 && start < list.rowCount())
        listUi().DBGrid1->setCurrentIndex(list.index(start, 0));
    listUi().DBGrid1->setEnabled(true);
    ShowMessageBoxFmt(TranslateText(QStringLiteral("%d records has been exported to %s."),
                                    QStringLiteral("%d poster har exporterats till %s.")),
                      {exported, folder}, MbIconInformation, MbOk);
    return exported;
}

void MainWindow::miImageSettingsClick()
{
    if (!capture::EditImportImageSettings(true))
        return;
    SaveSettingsGroup(CaptureAndExportGroup);
    // Any capture method other than 4 shows the signature panel. The same flag is stored in the
    // export settings and affects the layout arrangement.
    const bool signature = capture::CurrentCaptureSettings().SignatureCaptureMethod != 4;
    showSignaturePanel(signature);
    database::ImageExport.signatureShown = signature;
    if (const auto host = layoutViewHost())
        printing::ArrangeLayoutView(*host);
}

} // namespace vantix::app

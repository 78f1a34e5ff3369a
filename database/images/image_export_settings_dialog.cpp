/*
 * Builds and runs the image-export settings dialog: one tab per picture kind, each with a
 * file-name formula editor, an automatic-export box and a field button, plus a shared folder row,
 * a fixed-resolution row and one popup menu used by both formula editors. The constructor fills
 * the widgets from an ImageExportSettings value, passing each formula through SubstituteTokenNames
 * with the flag true. apply writes the values back, passing the formulas through
 * SubstituteTokenNames with the flag false, and only for the pages that were offered.
 * ShowExportImagesSettings links the dialog to the global ImageExport: it opens the dialog only
 * when at least one page is offered and copies the values back only on OK.
 */
#include "database/images/image_export_settings_dialog.h"

#include "database/field_tokens/field_token_caret.h"
#include "database/field_tokens/formula_dialog.h"
#include "database/images/image_export.h"
#include "database/field_tokens/token_dialog.h"
#include "foundation/files/file_operations.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vantix::database {

// Read by ShowExportImagesSettings to decide whether the photo page is offered.
bool ExportPhotoEnabled = true;

namespace {

// Adds '/' unless the folder is empty or already ends in either separator. For example,
// "D:\Bilder" becomes "D:\Bilder/", "D:\Bilder\" is kept as it is, and "" stays "".
QString withTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith('/') || folder.endsWith('\\'))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace

// Both pages are always built, and the offered flags only decide which tabs are visible. They are
// also kept in m_photo and m_signature so that apply leaves the settings of a hidden page alone.
ImageExportSettingsDialog::ImageExportSettingsDialog(const ImageExportSettings &settings, bool photoPage,
                                                     bool signaturePage, const QString &fieldList,
                                                     QWidget *parent)
    : QDialog(parent)
    , m_fieldList(fieldList)
    , m_photo(photoPage)
    , m_signature(signaturePage)
{
    // This default is set before anything can call browse, so a test can replace it once the
    // dialog is constructed.
    browseFolder = [](const QString &start) { return BrowseForFolder(start, true); };
    setObjectName(QStringLiteral("dlgExportImagesFormat"));
    setWindowTitle(QStringLiteral("Inställningar för bildexport"));
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcKinds"));
    layout->addWidget(m_pages);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmFormula"));

    // Builds one tab and stores its editor and check box through the reference parameters, which
    // is how m_photoName, m_photoAuto and the others get set. index is the page number passed to
    // editToken, matching formulaEdit: 0 is the photo, 1 is the signature.
    auto makePage = [&](const QString &name, const QString &title, QTextEdit *&edit, QCheckBox *&autoBox,
                        int index) {
        auto *page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("ts") + name);
        auto *grid = new QGridLayout(page);
        grid->addWidget(new QLabel(QStringLiteral("Filnamn"), page), 0, 0);
        edit = new QTextEdit(page);
        edit->setObjectName(QStringLiteral("ed") + name + QStringLiteral("Name"));
        edit->setAcceptRichText(false);
        edit->setMaximumHeight(60);
        new FieldTokenHighlighter(edit->document());
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        // Remembers which editor was right-clicked, so that the shared menu's actions act on that
        // editor.
        connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint &at) {
            m_menuTarget = edit;
            m_menu->popup(edit->mapToGlobal(at));
        });
        auto *field = new QPushButton(QStringLiteral("..."), page);
        field->setObjectName(QStringLiteral("bt") + name + QStringLiteral("Field"));
        field->setToolTip(QStringLiteral("Infoga/ändra datafält"));
        connect(field, &QPushButton::clicked, this, [this, index] { editToken(index); });
        grid->addWidget(edit, 1, 0);
        grid->addWidget(field, 1, 1, Qt::AlignTop);
        autoBox = new QCheckBox(QStringLiteral("Exportera automatiskt vid ändring"), page);
        autoBox->setObjectName(QStringLiteral("ck") + name + QStringLiteral("Auto"));
        grid->addWidget(autoBox, 2, 0, 1, 2);
        m_pages->addTab(page, title);
        return page;
    };
    // The photo page is added first, so tab 0 is the photo and tab 1 is the signature.
    // formulaEdit(currentIndex) depends on this order, and hiding a tab later does not change its
    // index.
    QWidget *photo = makePage(QStringLiteral("Photo"), QStringLiteral("Foto"), m_photoName, m_photoAuto, 0);
    QWidget *signature = makePage(QStringLiteral("Signature"), QStringLiteral("Signatur"), m_signatureName,
                                  m_signatureAuto, 1);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Destinationsmapp"), this));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("edFolder"));
    folderRow->addWidget(m_folder, 1);
    auto *browseButton = new QPushButton(QStringLiteral("Bläddra..."), this);
    browseButton->setObjectName(QStringLiteral("btBrowse"));
    folderRow->addWidget(browseButton);
    layout->addLayout(folderRow);
    auto *resolutionRow = new QHBoxLayout;
    m_fixed = new QCheckBox(QStringLiteral("Fast bildupplösning"), this);
    m_fixed->setObjectName(QStringLiteral("ckFixedResolution"));
    m_resolution = new QSpinBox(this);
    m_resolution->setObjectName(QStringLiteral("udResolution"));
    // The starting value of 300 is replaced at the end of the constructor.
    m_resolution->setRange(0, 9999);
    m_resolution->setValue(300);
    m_dpi = new QLabel(QStringLiteral("dpi"), this);
    m_dpi->setObjectName(QStringLiteral("laDpi"));
    resolutionRow->addWidget(m_fixed);
    resolutionRow->addWidget(m_resolution);
    resolutionRow->addWidget(m_dpi);
    resolutionRow->addStretch();
    layout->addLayout(resolutionRow);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("btOK"));
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseButton, &QPushButton::clicked, this, &ImageExportSettingsDialog::browse);
    connect(m_fixed, &QCheckBox::toggled, this, &ImageExportSettingsDialog::updateResolution);

    // Uses the editor that last opened the popup, or the current tab's editor before any
    // right-click.
    auto target = [this] { return m_menuTarget ? m_menuTarget : formulaEdit(m_pages->currentIndex()); };
    // Each action is connected with the dialog as its context, so its slot is dropped together
    // with the dialog.
    auto add = [&](const char *name, const QString &text, std::function<void()> slot) {
        QAction *action = m_menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
    };
    add("miUndo", QStringLiteral("&Ångra"), [target] { target()->undo(); });
    add("miCut", QStringLiteral("&Klipp ut"), [target] { target()->cut(); });
    add("miCopy", QStringLiteral("K&opiera"), [target] { target()->copy(); });
    add("miPaste", QStringLiteral("K&listra in"), [target] { target()->paste(); });
    add("miDelete", QStringLiteral("&Ta bort"), [target] { target()->textCursor().removeSelectedText(); });
    add("miSelectAll", QStringLiteral("&Markera alla"), [target] { target()->selectAll(); });
    m_menu->addSeparator();
    add("miInsertField", QStringLiteral("&Infoga datafält..."),
        [this, target] { InsertFieldToken(m_fieldList, target()); });
    add("miEditField", QStringLiteral("&Ändra datafält..."),
        [this, target] { InsertFieldToken(m_fieldList, target()); });
    // Changes nothing unless a field token is at the caret.
    add("miRemoveField", QStringLiteral("Ta bort datafält"), [target] {
        if (!GetFieldTokenAtCaret(target()).isEmpty())
            ReplaceFieldTokenAtCaret({}, target());
    });

    TranslateForm(this, {}, true);

    // If the photo page is hidden, the signature tab is made current so that the dialog does not
    // open on a hidden tab. ShowExportImagesSettings never opens the dialog with both pages
    // hidden.
    const int photoIndex = m_pages->indexOf(photo);
    m_pages->setTabVisible(photoIndex, photoPage);
    m_pages->setTabVisible(m_pages->indexOf(signature), signaturePage);
    if (!photoPage)
        m_pages->setCurrentWidget(signature);
    m_photoName->setPlainText(SubstituteTokenNames(settings.photoExportNameFormat, fieldList, true));
    m_signatureName->setPlainText(SubstituteTokenNames(settings.signatureExportNameFormat, fieldList, true));
    m_photoAuto->setChecked(settings.exportPhotoAuto);
    m_signatureAuto->setChecked(settings.exportSignatureAuto);
    m_folder->setText(settings.exportImageDirectory);
    // A resolution of 0 or less means no fixed resolution. For example, 0 shows the box unchecked
    // with 300 greyed out, and 200 shows the box checked with 200.
    m_fixed->setChecked(settings.exportImageResolution > 0);
    m_resolution->setValue(settings.exportImageResolution > 0 ? settings.exportImageResolution : 300);
    // Called directly because toggled fires only on a change. If setChecked(false) is called on a
    // box that is already unchecked, no signal is sent, and without this call the spin box would
    // stay enabled.
    updateResolution();
}

// The spin box and its "dpi" label can be changed only while the fixed-resolution box is checked.
void ImageExportSettingsDialog::updateResolution()
{
    const bool on = m_fixed->isChecked();
    m_resolution->setEnabled(on);
    m_dpi->setEnabled(on);
}

void ImageExportSettingsDialog::editToken(int page)
{
    InsertFieldToken(m_fieldList, formulaEdit(page));
}

// If there is no token at the page's caret, the text is left as it is.
void ImageExportSettingsDialog::removeToken(int page)
{
    QTextEdit *edit = formulaEdit(page);
    if (!GetFieldTokenAtCaret(edit).isEmpty())
        ReplaceFieldTokenAtCaret({}, edit);
}

// An empty result means the browser was cancelled, so the folder already typed is kept.
void ImageExportSettingsDialog::browse()
{
    const QString chosen = browseFolder(m_folder->text());
    if (!chosen.isEmpty())
        m_folder->setText(chosen);
}

// The folder and resolution are written whatever pages were offered. For example, with the fixed
// box unchecked the resolution becomes 0, even though the spin box shows 300.
void ImageExportSettingsDialog::apply(ImageExportSettings &settings) const
{
    if (m_photo) {
        settings.photoExportNameFormat = SubstituteTokenNames(m_photoName->toPlainText(), m_fieldList, false);
        settings.exportPhotoAuto = m_photoAuto->isChecked();
    }
    if (m_signature) {
        settings.signatureExportNameFormat =
            SubstituteTokenNames(m_signatureName->toPlainText(), m_fieldList, false);
        settings.exportSignatureAuto = m_signatureAuto->isChecked();
    }
    settings.exportImageDirectory = withTrailingSeparator(m_folder->text());
    settings.exportImageResolution = m_fixed->isChecked() ? m_resolution->value() : 0;
}

// The signature page depends on ImageExport.signatureShown, which the main window sets.
// ImageExport is changed only after OK, so Cancel leaves every setting as it was.
bool ShowExportImagesSettings(const QString &fieldList)
{
    const bool photo = ExportPhotoEnabled;
    const bool signature = ImageExport.signatureShown;
    if (!photo && !signature)
        return false;
    ImageExportSettingsDialog dialog(ImageExport, photo, signature, fieldList);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.apply(ImageExport);
    return true;
}

} // namespace vantix::database

/*
 * Builds and runs the layout-properties dialog. The constructor creates the controls, passes the
 * dialog to TranslateForm, then fills the controls from the given settings and context. Signals
 * are connected only at the end of filling; one explicit ApplySizePreset and one
 * UpdateLayoutPreviews then bring enabled states and previews in line with the loaded values.
 * Mould and back-side previews are redrawn only when the chosen name changes, tracked in
 * m_lastMould and m_lastBack, and the background preview follows m_previewPath. readSettings turns
 * the controls back into settings, accept closes only when that succeeds, and EditCardSize wraps
 * the whole round trip.
 */
#include "editor/page_setup/card_size_dialog.h"

#include "editor/page_setup/card_size.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/language/translate_form.h"
#include "layout/images/graphic.h"
#include "layout/images/image_fit.h"
#include "layout/images/image_load.h"
#include "printing/card_printing/card_job.h"
#include "printing/layouts/open_layout_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::editor {

namespace {

const QSize kLayoutPreview(128, 128);
const QSize kBackgroundPreview(141, 97);

QLabel *preview(QWidget *parent, const char *name, const QSize &size)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QToolButton *ellipsis(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    return button;
}

// Found text keeps the widget's WindowText colour; a missing file or picture turns the text mid
// grey.
void setTextColour(QWidget *widget, bool found)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, found ? widget->palette().color(QPalette::WindowText) : QColor(128, 128, 128));
    widget->setPalette(palette);
}

// The picture fitted into a bitmap of the preview's size, cut to what was drawn.
QImage fittedPicture(const QImage &picture, const QSize &box)
{
    QImage bitmap(box, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    int width = 0, height = 0;
    layout::DrawGraphicFittedGetSize(layout::Graphic::FromBitmap(picture), bitmap, false, width, height);
    // DrawGraphicFittedGetSize reports the drawn extent through width and height, and the crop
    // keeps at least 1×1 even when nothing was drawn. Example: a 141×97 box with a picture drawn
    // at 141×70 gives a 141×70 image.
    return bitmap.copy(0, 0, std::max(1, width), std::max(1, height));
}

} // namespace

TdlgCardSize::TdlgCardSize(const CardSizeSettings &settings, const CardSizeContext &context, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_context(context)
{
    setObjectName(QStringLiteral("dlgCardSize"));
    setWindowTitle(QStringLiteral("Layoutegenskaper"));
    buildControls();
    // Runs after buildControls, so every named control exists. It runs before fillLists, so the
    // items added later from settings and folders are not present yet.
    TranslateForm(this, QString(), true);
    fillLists();
}

void TdlgCardSize::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *size = new QGroupBox(QStringLiteral("Storlek"), this);
    size->setObjectName(QStringLiteral("gbSize"));
    auto *sizeGrid = new QGridLayout(size);
    m_cbSize = new QComboBox(size);
    m_cbSize->setObjectName(QStringLiteral("cbSize"));
    m_cbSize->addItems({QStringLiteral("A4"), QStringLiteral("Kortinlaga"), QStringLiteral("CR80"),
                        QStringLiteral("Egen")});
    m_rbPort = new QRadioButton(QStringLiteral("Stående"), size);
    m_rbPort->setObjectName(QStringLiteral("rbPort"));
    m_rbLand = new QRadioButton(QStringLiteral("Liggande"), size);
    m_rbLand->setObjectName(QStringLiteral("rbLand"));
    m_eWidth = new QLineEdit(size);
    m_eWidth->setObjectName(QStringLiteral("eWidth"));
    m_eHeight = new QLineEdit(size);
    m_eHeight->setObjectName(QStringLiteral("eHeight"));
    auto *unit = new QLabel(QStringLiteral("Värden i milimeter"), size);
    unit->setObjectName(QStringLiteral("Label3"));
    m_cbOrient = new QComboBox(size);
    m_cbOrient->setObjectName(QStringLiteral("cbOrient"));
    m_cbOrient->addItems({QStringLiteral("Skrivare"), QStringLiteral("Stående"), QStringLiteral("Liggande")});
    // Never shown, yet fillLists sets its index from the settings and readSettings writes that
    // index back as the orientation.
    m_cbOrient->setVisible(false);
    sizeGrid->addWidget(m_cbSize, 0, 0);
    sizeGrid->addWidget(m_rbPort, 0, 1);
    sizeGrid->addWidget(m_rbLand, 0, 2);
    sizeGrid->addWidget(m_eWidth, 1, 0);
    sizeGrid->addWidget(m_eHeight, 1, 1);
    sizeGrid->addWidget(unit, 1, 2);
    layout->addWidget(size);

    // Builds one group: an editable list, a "..." button and a fixed-size preview. The list and
    // preview are stored through the reference parameters, and the group and button are returned
    // for the caller to wire. Groups enter the dialog in call order.
    const auto layoutGroup = [this, layout](const char *name, const char *caption, QComboBox *&list,
                                            const char *listName, QLabel *&image, const char *imageName,
                                            const char *buttonName) {
        auto *group = new QGroupBox(QString::fromUtf8(caption), this);
        group->setObjectName(QString::fromLatin1(name));
        auto *row = new QHBoxLayout(group);
        list = new QComboBox(group);
        list->setObjectName(QString::fromLatin1(listName));
        list->setEditable(true);
        QToolButton *choose = ellipsis(group, buttonName);
        image = preview(group, imageName, kLayoutPreview);
        row->addWidget(list, 1);
        row->addWidget(choose);
        row->addWidget(image);
        layout->addWidget(group);
        return std::pair{group, choose};
    };
    auto [mall, chooseMould] =
        layoutGroup("gbMall", "Utskriftsmall", m_cbMould, "cbMould", m_imMall, "imMall", "SpeedButton1");
    auto [back, chooseBack] =
        layoutGroup("gbBaksida", "Baksida", m_cbBack, "cbBack", m_imBak, "imBak", "SpeedButton2");
    m_gbMall = mall;
    m_gbBaksida = back;
    // Moulds are chosen among "*.kvm" files and back sides among "*.kvc" files, the same
    // extensions updatePreview looks for.
    connect(chooseMould, &QToolButton::clicked, this, [this] { chooseLayout(m_cbMould, QStringLiteral("*.kvm")); });
    connect(chooseBack, &QToolButton::clicked, this, [this] { chooseLayout(m_cbBack, QStringLiteral("*.kvc")); });

    auto *background = new QGroupBox(QStringLiteral("Bakgrund"), this);
    background->setObjectName(QStringLiteral("gbBackground"));
    auto *bgRow = new QGridLayout(background);
    m_eBG = new QLineEdit(background);
    m_eBG->setObjectName(QStringLiteral("eBG"));
    QToolButton *chooseBg = ellipsis(background, "SpeedButton3");
    m_imBG = preview(background, "ImBG", kBackgroundPreview);
    m_ckBgNoPrint = new QCheckBox(QStringLiteral("Skriv inte ut"), background);
    m_ckBgNoPrint->setObjectName(QStringLiteral("ckBgNoPrint"));
    bgRow->addWidget(m_eBG, 0, 0);
    bgRow->addWidget(chooseBg, 0, 1);
    bgRow->addWidget(m_imBG, 0, 2, 2, 1);
    bgRow->addWidget(m_ckBgNoPrint, 1, 0);
    layout->addWidget(background);
    connect(chooseBg, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });

    m_gbChipLayout = new QGroupBox(QStringLiteral("Chiplayout"), this);
    m_gbChipLayout->setObjectName(QStringLiteral("gbChipLayout"));
    auto *chipRow = new QHBoxLayout(m_gbChipLayout);
    m_cbChipLayout = new QComboBox(m_gbChipLayout);
    m_cbChipLayout->setObjectName(QStringLiteral("cbChipLayout"));
    // Entry 0 means no chip layout, so chip file i sits at index i + 1 in this list.
    m_cbChipLayout->addItem(QStringLiteral("(Använs ej)"));
    chipRow->addWidget(m_cbChipLayout);
    layout->addWidget(m_gbChipLayout);

    // The table list is never shown but still decides the layout's table.
    m_gbOther = new QGroupBox(QStringLiteral("Tabell"), this);
    m_gbOther->setObjectName(QStringLiteral("gbOther"));
    auto *tableRow = new QHBoxLayout(m_gbOther);
    m_cbTable = new QComboBox(m_gbOther);
    m_cbTable->setObjectName(QStringLiteral("cbTable"));
    tableRow->addWidget(m_cbTable);
    layout->addWidget(m_gbOther);
    m_gbOther->setVisible(false);

    layout->addWidget(OkCancelButtons(this));
}

void TdlgCardSize::fillLists()
{
    // Runs with the size list's signals blocked and before any connection exists, so choosing the
    // preset writes no texts now; ApplySizePreset does that at the end.
    MatchSizePreset(m_settings.width, m_settings.height);
    // A stored orientation outside 0..2 shows as the nearest entry, and readSettings then stores
    // that entry.
    m_cbOrient->setCurrentIndex(std::clamp(m_settings.orientation, 0, 2));
    // The hidden groups are still filled below, so readSettings keeps returning their values
    // unchanged.
    if (m_context.hideSides) {
        m_gbBaksida->setVisible(false);
        m_gbMall->setVisible(false);
        m_gbChipLayout->setVisible(false);
    }
    const QStringList &sides = m_context.sideNames;
    // The two fixed side entries come first, and MouldText maps the stored name onto them. Because
    // the list is editable, a name with no file still shows as typed.
    m_cbMould->addItems({sides.value(1), sides.value(2)});
    m_cbMould->addItems(LayoutNameList(m_context.layoutFolder, QStringLiteral("*.kvm")));
    m_cbMould->setCurrentText(MouldText(m_settings.mouldName, sides));
    m_cbBack->addItem(sides.value(0));
    m_cbBack->addItems(LayoutNameList(m_context.layoutFolder, QStringLiteral("*.kvc")));
    m_cbBack->setCurrentText(m_settings.backName.isEmpty() ? sides.value(0) : m_settings.backName);
    const QStringList chips = ChipLayoutFiles(m_context.chipFolder, m_context.productionMarker);
    m_cbChipLayout->addItems(chips);
    // ChipLayoutIndex gives -1 when nothing matches, and the + 1 turns that into the "not used"
    // entry.
    m_cbChipLayout->setCurrentIndex(ChipLayoutIndex(chips, m_settings.chipLayoutName) + 1);

    m_ckBgNoPrint->setChecked(!m_settings.backgroundPrinted);
    // A stored full path wins; without one the background is looked for by name in the program
    // folder.
    m_previewPath = m_settings.backgroundPath.isEmpty() ? m_context.programFolder + m_settings.backgroundName
                                                        : m_settings.backgroundPath;
    {
        const QSignalBlocker block(m_eBG);
        m_eBG->setText(m_settings.backgroundName);
    }
    // On opening, the preview shows the editor's current background picture rather than loading
    // the file. An image of width 0 leaves the preview empty.
    if (!m_settings.backgroundName.isEmpty())
        ShowEditorBackground(m_context.editorBackground);

    // Item 0 is the "none" entry, which TableListIndex relies on when no table name is stored.
    m_cbTable->addItem(sides.value(0));
    m_cbTable->addItems(TableNameList(m_context.programFolder));
    QStringList tableItems;
    for (int i = 0; i < m_cbTable->count(); ++i)
        tableItems << m_cbTable->itemText(i);
    const int table = TableListIndex(tableItems, m_settings.tableName);
    if (table >= 0) {
        m_cbTable->setCurrentIndex(table);
    } else {
        // A table without a file keeps its name.
        m_cbTable->setEditable(true);
        m_cbTable->setCurrentText(m_settings.tableName);
    }

    // One connection covers both radio buttons: they share a parent and are exclusive, so any
    // change toggles rbPort.
    connect(m_cbSize, &QComboBox::currentIndexChanged, this, [this] { ApplySizePreset(); });
    connect(m_rbPort, &QRadioButton::toggled, this, [this] { ApplySizePreset(); });
    connect(m_cbMould, &QComboBox::currentTextChanged, this, [this] { UpdateLayoutPreviews(); });
    connect(m_cbBack, &QComboBox::currentTextChanged, this, [this] { UpdateLayoutPreviews(); });
    connect(m_eBG, &QLineEdit::textChanged, this, [this] { eBGChange(); });
    // The values were set while signals were blocked or not yet connected. These two calls bring
    // enabled states, preset texts and previews in line once.
    ApplySizePreset();
    UpdateLayoutPreviews();
}

void TdlgCardSize::MatchSizePreset(const QString &width, const QString &height)
{
    // The free function of the same name is called through its namespace because this member hides
    // it.
    const SizeChoice choice = editor::MatchSizePreset(width, height);
    const QSignalBlocker block(m_cbSize);
    // Blocked, so this does not run ApplySizePreset. For a preset, the width and height texts are
    // written later by ApplySizePreset; only the custom case writes them here.
    m_cbSize->setCurrentIndex(choice.preset);
    if (choice.preset == kCustomSizePreset) {
        m_eWidth->setText(choice.width);
        m_eHeight->setText(choice.height);
        return;
    }
    // Checking rbLand also unchecks rbPort, whose toggled signal would run ApplySizePreset; the
    // blocker stops that mid-update.
    const QSignalBlocker blockPort(m_rbPort);
    (choice.landscape ? m_rbLand : m_rbPort)->setChecked(true);
}

void TdlgCardSize::ApplySizePreset()
{
    // Custom enables the typed fields and leaves their texts alone. Presets lock those fields and
    // take their orientation from the radio buttons.
    const bool custom = m_cbSize->currentIndex() == kCustomSizePreset;
    m_eWidth->setEnabled(custom);
    m_eHeight->setEnabled(custom);
    m_rbPort->setEnabled(!custom);
    m_rbLand->setEnabled(!custom);
    if (custom)
        return;
    // Neither button is checked when the dialog opened with a custom size. Portrait becomes the
    // default, blocked so that it does not re-enter this method.
    if (!m_rbPort->isChecked() && !m_rbLand->isChecked()) {
        const QSignalBlocker block(m_rbPort);
        m_rbPort->setChecked(true);
    }
    // Example: CR80 (index 2) in landscape writes width "85.50" and height "54.00", with the
    // locale's separator.
    if (const auto preset = PresetSize(m_cbSize->currentIndex(), m_rbLand->isChecked())) {
        m_eWidth->setText(preset->width);
        m_eHeight->setText(preset->height);
    }
}

void TdlgCardSize::updatePreview(QComboBox *list, QLabel *image, const QString &extension, QString &lastDrawn)
{
    const QString name = list->currentText();
    // Skips the redraw when the name is unchanged, ignoring case. lastDrawn starts null, so the
    // first call always draws, even for an empty name.
    if (name.compare(lastDrawn, Qt::CaseInsensitive) == 0 && !lastDrawn.isNull())
        return;
    QImage bitmap(image->size(), QImage::Format_RGB32);
    bitmap.fill(palette().color(QPalette::Window));
    const QString file = m_context.layoutFolder + name + extension;
    // The file is layout folder + name + extension, so the folder must end in "/". An empty name
    // or folder counts as missing and leaves a blank, window-coloured preview with grey text.
    const bool found = !name.isEmpty() && !m_context.layoutFolder.isEmpty() && QFileInfo(file).isFile();
    setTextColour(list, found);
    if (found)
        printing::RenderLayoutThumbnail(file, bitmap);
    image->setPixmap(QPixmap::fromImage(bitmap));
    lastDrawn = name;
}

void TdlgCardSize::UpdateLayoutPreviews()
{
    updatePreview(m_cbMould, m_imMall, QStringLiteral(".kvm"), m_lastMould);
    updatePreview(m_cbBack, m_imBak, QStringLiteral(".kvc"), m_lastBack);
}

void TdlgCardSize::chooseLayout(QComboBox *list, const QString &mask)
{
    QString chosen;
    if (printing::ChooseLayoutFile(m_context.layoutFolder, mask, QString(), chosen, false))
        list->setCurrentText(QFileInfo(chosen).fileName().section('.', 0, 0));
    // Also runs after a cancelled choice; the name check in updatePreview makes a repeated call
    // cheap.
    UpdateLayoutPreviews();
}

void TdlgCardSize::setPreviewImage(QLabel *image, const QImage &picture)
{
    image->setPixmap(QPixmap::fromImage(fittedPicture(picture, image->size())));
}

void TdlgCardSize::ShowEditorBackground(const QImage &image)
{
    if (image.width() > 0)
        setPreviewImage(m_imBG, image);
}

void TdlgCardSize::SpeedButton3Click()
{
    const bool exists = QFileInfo(m_previewPath).isFile();
    // Opens at the current picture when that file exists, otherwise in the layout folder. A cancel
    // returns an empty name and changes nothing.
    const QString file = QFileDialog::getOpenFileName(this, QString(), exists ? m_previewPath : m_context.layoutFolder);
    if (file.isEmpty())
        return;
    // The path is set before the text because a text change runs eBGChange, which loads from
    // m_previewPath. The explicit call below redraws even if the text did not change.
    m_previewPath = file;
    m_eBG->setText(QFileInfo(file).fileName());
    eBGChange();
}

void TdlgCardSize::eBGChange()
{
    // An empty name clears the preview. Typing a name does not change m_previewPath, so the
    // preview keeps loading the last chosen or stored path.
    if (m_eBG->text().isEmpty()) {
        m_imBG->clear();
        return;
    }
    QImage picture;
    // A missing file or unreadable picture greys the text and leaves the previous preview in
    // place.
    const bool found = QFileInfo(m_previewPath).isFile() && layout::LoadPictureFileToBitmap(m_previewPath, picture);
    setTextColour(m_eBG, found);
    if (found)
        setPreviewImage(m_imBG, picture);
}

bool TdlgCardSize::readSettings(CardSizeSettings &settings) const
{
    // Both lengths must be numbers above 0 and no more than 100000; otherwise the user is told in
    // the current language and nothing is written.
    if (!ReadPositiveMm(m_eWidth->text()) || !ReadPositiveMm(m_eHeight->text())) {
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The width and height must be lengths in millimetres."),
                                          QStringLiteral("Bredd och höjd måste vara längder i millimeter.")),
                            MbIconError);
        return false;
    }
    const QStringList &sides = m_context.sideNames;
    // Starts from the settings passed in, so fields the dialog does not show survive unchanged.
    CardSizeSettings out = m_settings;
    out.width = m_eWidth->text().trimmed();
    out.height = m_eHeight->text().trimmed();
    out.orientation = m_cbOrient->currentIndex();
    // Each fixed entry maps back to an empty name or kBacksideNewPage, the reverse of what
    // fillLists showed.
    out.mouldName = MouldNameFromText(m_cbMould->currentText(), sides);
    out.backName = m_cbBack->currentText() == sides.value(0) ? QString() : m_cbBack->currentText();
    out.chipLayoutName = m_cbChipLayout->currentIndex() > 0 ? m_cbChipLayout->currentText() : QString();
    out.tableName = m_cbTable->currentText() == sides.value(0) ? QString() : m_cbTable->currentText();
    out.backgroundName = m_eBG->text();
    // The last chosen or stored path is written even when the name has been cleared.
    out.backgroundPath = m_previewPath;
    out.backgroundPrinted = !m_ckBgNoPrint->isChecked();
    settings = out;
    return true;
}

void TdlgCardSize::accept()
{
    // Reads into a throwaway copy only to validate; on failure the dialog stays open after the
    // message.
    CardSizeSettings checked;
    if (readSettings(checked))
        QDialog::accept();
}

bool EditCardSize(CardSizeSettings &settings, const CardSizeContext &context, QWidget *parent)
{
    TdlgCardSize dialog(settings, context, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reads the controls again into settings after accept has passed the same check on the same
    // controls. On cancel, settings stay untouched.
    return dialog.readSettings(settings);
}

} // namespace vantix::editor

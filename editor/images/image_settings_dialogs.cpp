/*
 * Builds and runs the image page's two modal dialogs: the data image location and the line effect.
 * Each dialog is filled from a plain value, either a location string split by
 * SplitDataImageLocation or a LineEffect. The user changes the controls, and the run function
 * reads them back into that value. EditDataImageLocation joins the parts into the location string,
 * and EditLineEffect writes the effect into the image record. Nothing is written before exec()
 * returns Accepted, so Cancel leaves the caller's data as it was.
 */
#include "editor/images/image_settings_dialogs.h"

#include "database/field_tokens/field_token_caret.h"
#include "database/field_tokens/token_dialog.h"
#include "editor/property_panel/color_combo.h"
#include "editor/property_panel/property_panel_values.h"
#include "foundation/files/file_operations.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/language/translate_form.h"
#include "layout/records/object_record.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::editor {

namespace {

// Creates a widget owned by parent, so Qt deletes it with the dialog, and sets the object name the
// dialog's controls are known by.
template <class T> T *imageNamed(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A named label whose caption is read as UTF-8, so the Swedish letters in the literal captions
// come out right.
QLabel *imageLabel(QWidget *parent, const char *name, const char *caption)
{
    auto *l = imageNamed<QLabel>(parent, name);
    l->setText(QString::fromUtf8(caption));
    return l;
}

} // namespace

// ---- data image location

TdlgDataImageLocation::TdlgDataImageLocation(const QString &data, const QString &fieldList, QWidget *parent)
    : QDialog(parent)
    , m_fieldList(fieldList)
{
    setObjectName(QStringLiteral("dlgDataImageLocation"));
    setWindowTitle(QStringLiteral("Databild - sökväg"));
    // Two-column grid: each input sits in column 0 with its button in column 1, and the captions
    // span both columns.
    auto *grid = new QGridLayout(this);
    grid->addWidget(imageLabel(this, "laDir", "Sökväg (lämna blankt för automatisk sökväg)"), 0, 0, 1, 2);
    m_edDir = imageNamed<QLineEdit>(this, "edDir");
    grid->addWidget(m_edDir, 1, 0);
    auto *browse = imageNamed<QPushButton>(this, "btBrowse");
    browse->setText(QStringLiteral("Bläddra..."));
    // In a QDialog push buttons are auto-default, so Enter in the folder edit would otherwise
    // click Browse instead of OK.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &TdlgDataImageLocation::btBrowseClick);
    grid->addWidget(browse, 1, 1);

    grid->addWidget(imageLabel(this, "laFileName", "Filnamn"), 2, 0, 1, 2);
    m_rePhotoData = imageNamed<QTextEdit>(this, "rePhotoData");
    // Pasted formatting is refused; data() reads only the plain text back, so formatting would
    // never reach the location anyway.
    m_rePhotoData->setAcceptRichText(false);
    m_rePhotoData->setFixedHeight(48);
    database::HighlightFieldTokens(m_rePhotoData);
    grid->addWidget(m_rePhotoData, 3, 0);
    auto *insert = imageNamed<QPushButton>(this, "btInsertField");
    insert->setText(QStringLiteral("Infoga/ändra"));
    insert->setAutoDefault(false);
    // The token dialog gets the whole field list kept in m_fieldList, while the context menu built
    // below offers the names one by one.
    connect(insert, &QPushButton::clicked, this,
            [this] { database::InsertFieldToken(m_fieldList, m_rePhotoData); });
    grid->addWidget(insert, 3, 1, Qt::AlignTop);
    m_pmFields = new QMenu(this);
    m_pmFields->setObjectName(QStringLiteral("pmFields"));
    // The field list is tab-separated. Empty items are dropped by the split and blank ones after
    // trimming, but duplicates are not merged. Example: "Namn\t\t Klass " gives the two entries
    // "Namn" and "Klass".
    for (QString name : fieldList.split(u'\t', Qt::SkipEmptyParts)) {
        name = name.trimmed();
        if (name.isEmpty())
            continue;
        QAction *item = m_pmFields->addAction(name);
        item->setToolTip(name);
        connect(item, &QAction::triggered, this,
                [this, name] { database::ReplaceFieldTokenAtCaret(name, m_rePhotoData); });
    }
    // The custom policy replaces the text edit's own context menu with the field menu.
    m_rePhotoData->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_rePhotoData, &QTextEdit::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_pmFields->popup(m_rePhotoData->mapToGlobal(pos)); });

    grid->addWidget(imageLabel(this, "laExt", "Filändelse"), 4, 0, 1, 2);
    m_cbExt = imageNamed<QComboBox>(this, "cbExt");
    // The combo's indexes are the list's indexes, and DataImageLocation::extension counts in those
    // same indexes both when filling and when reading back.
    m_cbExt->addItems(DataImageExtensions());
    grid->addWidget(m_cbExt, 5, 0);
    grid->addWidget(OkCancelButtons(this), 6, 0, 1, 2);

    // The controls are filled only after all of them exist.
    const DataImageLocation location = SplitDataImageLocation(data);
    m_edDir->setText(location.folder);
    m_rePhotoData->setPlainText(location.name);
    m_cbExt->setCurrentIndex(location.extension);
}

QString TdlgDataImageLocation::data() const
{
    DataImageLocation location;
    location.folder = m_edDir->text();
    // The location is one line.
    location.name = m_rePhotoData->toPlainText().remove(u'\n').remove(u'\r');
    location.extension = m_cbExt->currentIndex();
    return JoinDataImageLocation(location);
}

void TdlgDataImageLocation::btBrowseClick()
{
    m_edDir->setText(BrowseForFolder(m_edDir->text(), false));
}

bool EditDataImageLocation(QString &data, const QString &fieldList, QWidget *parent)
{
    // The dialog is a stack object, so its controls are still alive when data() reads them after
    // exec() returns.
    TdlgDataImageLocation dialog(data, fieldList, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    data = dialog.data();
    return true;
}

// ---- line effect

TdlgImFxLines::TdlgImFxLines(const LineEffect &effect, QWidget *parent)
    : QDialog(parent)
    , m_startColour(effect.colour)
{
    setObjectName(QStringLiteral("dlgImFxLines"));
    setWindowTitle(QStringLiteral("Linjeinställningar"));
    // Three columns: caption, input, and the up-down arrows. The slider and the buttons span all
    // three.
    auto *grid = new QGridLayout(this);
    grid->addWidget(imageLabel(this, "laLineSpace", "Linjeavstånd"), 0, 0);
    m_edLineSpace = imageNamed<QLineEdit>(this, "edLineSpace");
    grid->addWidget(m_edLineSpace, 0, 1);
    auto *up = imageNamed<QToolButton>(this, "udLineSpaceUp");
    up->setArrowType(Qt::UpArrow);
    auto *down = imageNamed<QToolButton>(this, "udLineSpaceDown");
    down->setArrowType(Qt::DownArrow);
    // The up-down is two arrow buttons. Each click passes +1 or −1 to StepLineSpace, which reads
    // the edit's current text and writes the stepped value back.
    connect(up, &QToolButton::clicked, this, [this] { stepLineSpace(1); });
    connect(down, &QToolButton::clicked, this, [this] { stepLineSpace(-1); });
    auto *arrows = new QVBoxLayout;
    arrows->addWidget(up);
    arrows->addWidget(down);
    grid->addLayout(arrows, 0, 2);

    grid->addWidget(imageLabel(this, "laColor", "Färg"), 1, 0);
    // The first item is removed before NewColorCombo builds the combo, so the combo's first entry
    // is the first real colour.
    QStringList colours = ColorComboItems(false);
    colours.removeFirst(); // no "(Ingen)" here
    m_cbColor = NewColorCombo(this, QStringLiteral("cbColor"), colours);
    grid->addWidget(m_cbColor, 1, 1, 1, 2);

    grid->addWidget(imageLabel(this, "laThresholdCaption", "Tröskelvärde: "), 2, 0);
    m_laThreshold = imageNamed<QLabel>(this, "laThreshold");
    grid->addWidget(m_laThreshold, 2, 1);
    m_tpThreshold = imageNamed<QSlider>(this, "tpThreshold");
    m_tpThreshold->setOrientation(Qt::Horizontal);
    // The threshold runs from 0 to 255 with ticks at 0, 16, …, 240; the label below follows every
    // change of value.
    m_tpThreshold->setRange(0, 255);
    m_tpThreshold->setTickInterval(16);
    m_tpThreshold->setTickPosition(QSlider::TicksBelow);
    connect(m_tpThreshold, &QSlider::valueChanged, this,
            [this](int value) { m_laThreshold->setText(QString::number(value)); });
    grid->addWidget(m_tpThreshold, 3, 0, 1, 3);
    grid->addWidget(OkCancelButtons(this,
                                    [this] {
                                        // PanelNumber yields an optional. Text it cannot read
                                        // becomes −1, so unreadable and negative line spaces both
                                        // fail the same test, and the callback shows the message
                                        // and returns false. Example: "abc" gives −1 and fails, a
                                        // value read as −0.5 fails, and "0" passes.
                                        if (PanelNumber(m_edLineSpace->text()).value_or(-1.0) >= 0.0)
                                            return true;
                                        ShowMessageBox(TranslateText(QStringLiteral("Line space is not a number."),
                                                                     QStringLiteral("Linjeavståndet är inget tal.")),
                                                       MbIconWarning, MbOk);
                                        return false;
                                    }),
                    4, 0, 1, 3);
    TranslateForm(this, QStringLiteral("laThreshold"), true);

    m_edLineSpace->setText(effect.lineSpace);
    // setValue clamps to 0–255 and emits valueChanged only on a change. A threshold of 0 equals
    // the slider's start value and sends no signal, so the label is set from value() here; it then
    // also shows a clamped value such as 255 for 300.
    m_tpThreshold->setValue(effect.threshold);
    m_laThreshold->setText(QString::number(m_tpThreshold->value()));
    SetComboColorText(m_cbColor, effect.colour);
}

void TdlgImFxLines::stepLineSpace(int direction)
{
    m_edLineSpace->setText(StepLineSpace(m_edLineSpace->text(), direction));
}

LineEffect TdlgImFxLines::effect()
{
    LineEffect effect;
    // Surrounding spaces are dropped from the stored text. effect() is called only after OK, when
    // the check above has already passed.
    effect.lineSpace = m_edLineSpace->text().trimmed();
    effect.threshold = m_tpThreshold->value();
    // m_startColour, the effect's colour when the dialog opened, is handed in next to the combo's
    // current entry.
    effect.colour = GetComboColorText(m_cbColor, m_startColour);
    return effect;
}

bool EditLineEffect(layout::ImageRecord &props, QWidget *parent)
{
    // LineEffectOf supplies the dialog's start values. The record is changed only after Accepted,
    // through WriteLineEffect.
    TdlgImFxLines dialog(LineEffectOf(props), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    WriteLineEffect(props, dialog.effect());
    return true;
}

} // namespace vantix::editor

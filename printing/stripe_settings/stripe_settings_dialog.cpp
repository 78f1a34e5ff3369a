/*
 * Builds the magnetic stripe settings dialog in code: a type combo box, a stacked widget, an
 * Active check box and OK/Cancel buttons. The stacked widget holds an editable page for the user's
 * own texts and a read-only page showing a preset's texts. setForm loads a MagEncodeForm,
 * typeChanged switches the page and fills the preset page, and form() reads back only the editable
 * controls. EditMagEncodeSettings joins these to the settings text through ReadMagEncodeForm and
 * WriteMagEncodeForm, and rewrites the text only on OK.
 */
#include "printing/stripe_settings/stripe_settings_dialog.h"

#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantix::printing {

namespace {

// One page of three tracks with start and stop fields; the labels are named
// with suffix so that the page "Fixed" can take the captions of its twins.
QWidget *TrackPage(QWidget *parent, const QString &suffix, const char *startPrefix, const char *stopPrefix,
                   std::array<QLineEdit *, 3> &start, std::array<QLineEdit *, 3> &stop, QList<QLabel *> &labels)
{
    // Everything built here is parented to the page and through it to the stacked widget, so Qt
    // deletes it with the dialog.
    auto *page = new QWidget(parent);
    auto *grid = new QGridLayout(page);
    // Each label's name is the given name plus the suffix, and labels are recorded in creation
    // order. The two pages' lists therefore pair up index by index, for example "laStart" with
    // "laStartF".
    auto label = [&](const QString &text, const QString &name) {
        auto *l = new QLabel(text, page);
        l->setObjectName(name + suffix);
        labels << l;
        return l;
    };
    grid->addWidget(label(QStringLiteral("Start"), QStringLiteral("laStart")), 0, 1);
    grid->addWidget(label(QStringLiteral("Stopp"), QStringLiteral("laStop")), 0, 2);
    for (int track = 0; track < 3; ++track) {
        // Row 0 holds the column headings. Rows 1-3 hold the tracks, with the caption in column 0,
        // the start edit in column 1 and the stop edit in column 2.
        grid->addWidget(label(QStringLiteral("Spår %1:").arg(track + 1), QStringLiteral("laTrack%1").arg(track + 1)),
                        track + 1, 0);
        start[track] = new QLineEdit(page);
        // Edits are named by prefix plus track number from 1, such as "edStart1" on the own page
        // or "edSF1" on the fixed page.
        start[track]->setObjectName(QLatin1String(startPrefix) + QString::number(track + 1));
        stop[track] = new QLineEdit(page);
        stop[track]->setObjectName(QLatin1String(stopPrefix) + QString::number(track + 1));
        grid->addWidget(start[track], track + 1, 1);
        grid->addWidget(stop[track], track + 1, 2);
    }
    return page;
}

} // namespace

TdlgMagEncoderSettings::TdlgMagEncoderSettings(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgMagEncoderSettings"));
    setWindowTitle(QStringLiteral("Inställningar för magnetkodare"));
    auto *layout = new QVBoxLayout(this);
    auto *typeRow = new QHBoxLayout;
    auto *typeLabel = new QLabel(QStringLiteral("Typ"), this);
    typeLabel->setObjectName(QStringLiteral("laType"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cbType"));
    typeLabel->setBuddy(m_type);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_type, 1);
    layout->addLayout(typeRow);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("nbType"));
    QList<QLabel *> ownLabels;
    QList<QLabel *> fixedLabels;
    // The own page must be added first and the fixed page second, because typeChanged switches to
    // index 0 for own texts and index 1 for preset texts.
    QWidget *ownPage = TrackPage(m_pages, {}, "edStart", "edStop", m_start, m_stop, ownLabels);
    ownPage->setObjectName(QStringLiteral("Default"));
    QWidget *fixedPage = TrackPage(m_pages, QStringLiteral("F"), "edSF", "edEF", m_fixedStart, m_fixedStop, fixedLabels);
    fixedPage->setObjectName(QStringLiteral("Fixed"));
    // The preset page's edits are read-only and take the button colour as their background, so
    // they look different from the editable fields.
    for (int track = 0; track < 3; ++track)
        for (QLineEdit *edit : {m_fixedStart[track], m_fixedStop[track]}) {
            edit->setReadOnly(true);
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
            edit->setPalette(palette);
        }
    m_pages->addWidget(ownPage);
    m_pages->addWidget(fixedPage);
    layout->addWidget(m_pages);

    m_active = new QCheckBox(QStringLiteral("Aktiv"), this);
    m_active->setObjectName(QStringLiteral("ckActive"));
    layout->addWidget(m_active);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Avbryt"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The fixed page's label names, joined by ';', go to TranslateForm with the dialog. Each fixed
    // label then takes the text of its own-page twin at the same index; this works because both
    // pages add their labels in the same order.
    QStringList fixedNames;
    for (QLabel *label : fixedLabels)
        fixedNames << label->objectName();
    TranslateForm(this, fixedNames.join(';'), true);
    for (int i = 0; i < fixedLabels.size(); ++i)
        fixedLabels[i]->setText(ownLabels[i]->text());
    // The items keep their built-in texts; the stored type is taken by position.
    m_type->addItems(MagEncoderTypeItems());
    // The signal is connected only after the items are added. Filling the empty combo box moves
    // its index from -1 to 0, and this way typeChanged does not run during construction; setForm
    // calls it instead.
    connect(m_type, &QComboBox::currentIndexChanged, this, &TdlgMagEncoderSettings::typeChanged);
}

void TdlgMagEncoderSettings::typeChanged(int type)
{
    // Index 0 ("Egen") and -1 (no selection) show the editable page and leave the preset page's
    // texts as they were.
    if (type <= 0) {
        m_pages->setCurrentIndex(0);
        return;
    }
    std::array<QString, 3> start;
    std::array<QString, 3> stop;
    // For type 1 (Datacard) this shows the preset's start texts, and its common "Stop" text on all
    // three tracks.
    MagEncodePresetTexts(type, start, stop);
    for (int track = 0; track < 3; ++track) {
        m_fixedStart[track]->setText(start[track]);
        m_fixedStop[track]->setText(stop[track]);
    }
    m_pages->setCurrentIndex(1);
}

void TdlgMagEncoderSettings::setForm(const MagEncodeForm &form)
{
    {
        // The signal is blocked here and typeChanged is called once below, after the own texts are
        // set. The explicit call also runs when the index does not change, because setting the
        // same index emits nothing.
        const QSignalBlocker block(m_type);
        m_type->setCurrentIndex(form.type);
    }
    for (int track = 0; track < 3; ++track) {
        m_start[track]->setText(form.start[track]);
        m_stop[track]->setText(form.stop[track]);
    }
    typeChanged(form.type);
    m_active->setChecked(form.active);
}

MagEncodeForm TdlgMagEncoderSettings::form() const
{
    MagEncodeForm form;
    // An empty combo box (-1) gives type 0. The preset page is never read; the own texts are read
    // for preset types too, so WriteMagEncodeForm keeps them.
    form.type = qMax(0, m_type->currentIndex());
    for (int track = 0; track < 3; ++track) {
        form.start[track] = m_start[track]->text();
        form.stop[track] = m_stop[track]->text();
    }
    form.active = m_active->isChecked();
    return form;
}

bool EditMagEncodeSettings(QString &settings)
{
    // The dialog has no parent and runs modally. Cancel or closing the dialog returns before the
    // settings are touched.
    TdlgMagEncoderSettings dialog;
    dialog.setForm(ReadMagEncodeForm(settings));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = WriteMagEncodeForm(dialog.form(), settings);
    return true;
}

} // namespace vantix::printing

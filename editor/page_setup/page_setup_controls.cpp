/*
 * Builds a group box for choosing a page size: A4 portrait, A4 landscape, or another size with
 * width and height fields and an orientation list. Typed sizes go through the ChoiceOf callback,
 * which maps the two texts to a choice index that checks the matching radio button. Clicking a
 * radio button fills in the A4 sizes instead. Width, height, their labels and orientation are
 * enabled only while the third choice is checked.
 */
#include "editor/page_setup/page_setup_controls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace vantix::editor {

A4PageGroup::A4PageGroup(const char *name, const QString &title, ChoiceOf choiceOf, QWidget *parent)
    : QGroupBox(title, parent)
    , m_choiceOf(std::move(choiceOf))
{
    setObjectName(QString::fromLatin1(name));
    auto *grid = new QGridLayout(this);
    const char *names[3] = {"rbA4Port", "rbA4Land", "rbOther"};
    const char *captions[3] = {"A4 stående (210 x 297)", "A4 liggande (297 x 210)", "Annan"};
    for (int i = 0; i < 3; ++i) {
        m_choices[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        m_choices[i]->setObjectName(QString::fromLatin1(names[i]));
        grid->addWidget(m_choices[i], i, 0);
        // Qt's clicked is emitted only on user activation, not by setChecked, so typed() checking
        // a button does not call chosen() back.
        connect(m_choices[i], &QRadioButton::clicked, this, [this] { chosen(); });
    }
    const auto label = [this](const char *objectName, const char *caption) {
        auto *l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(objectName));
        return l;
    };
    m_width = new QLineEdit(this);
    m_width->setObjectName(QStringLiteral("eWidth"));
    m_height = new QLineEdit(this);
    m_height->setObjectName(QStringLiteral("eHeight"));
    QLabel *width = label("laWidth", "Bredd");
    QLabel *height = label("laHeight", "Höjd");
    QLabel *unit = label("laUnit", "Värden i milimeter");
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("cbOrient"));
    m_orientation->addItems({QStringLiteral("Stående"), QStringLiteral("Liggande")});
    grid->addWidget(width, 0, 1);
    grid->addWidget(m_width, 0, 2);
    grid->addWidget(height, 1, 1);
    grid->addWidget(m_height, 1, 2);
    grid->addWidget(unit, 2, 1, 1, 2);
    grid->addWidget(m_orientation, 3, 1, 1, 2);
    // These six widgets are the ones enabled or disabled together by enableCustom.
    m_custom = {m_width, m_height, width, height, unit, m_orientation};
    // textChanged also fires from setText, so setSize may run typed() up to three times, and each
    // run ends in the same state.
    connect(m_width, &QLineEdit::textChanged, this, [this] { typed(); });
    connect(m_height, &QLineEdit::textChanged, this, [this] { typed(); });
}

void A4PageGroup::setSize(const QString &width, const QString &height)
{
    m_width->setText(width);
    m_height->setText(height);
    // The explicit call covers texts that were already equal, for which textChanged does not fire.
    typed();
}

void A4PageGroup::enableCustom(bool custom)
{
    for (QWidget *w : std::as_const(m_custom))
        w->setEnabled(custom);
}

void A4PageGroup::typed()
{
    // The callback must return 0, 1 or 2; the value indexes m_choices directly.
    const int choice = m_choiceOf(m_width->text(), m_height->text());
    m_choices[choice]->setChecked(true);
    // Index 0 is portrait and index 1 is landscape in the combo, matching the first two choices.
    // Another size leaves the orientation as chosen.
    if (choice < 2)
        m_orientation->setCurrentIndex(choice);
    enableCustom(choice == 2);
}

void A4PageGroup::chosen()
{
    if (m_choices[0]->isChecked())
        setSize(QStringLiteral("210"), QStringLiteral("297"));
    else if (m_choices[1]->isChecked())
        setSize(QStringLiteral("297"), QStringLiteral("210"));
    // Runs after setSize's own update, so the enabled state follows whichever button ends up
    // checked.
    enableCustom(m_choices[2]->isChecked());
}

} // namespace vantix::editor

/*
 * Group box whose radio buttons carry their position as group id, so the group's checked id is the
 * item index. The group's id-toggled signal is narrowed to one itemIndexChanged per new choice.
 * setItems rebuilds every button and keeps the old index when it still fits.
 */
#include "foundation/controls/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vantix {

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_buttons(new QButtonGroup(this))
    , m_layout(new QVBoxLayout(this))
{
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // One change toggles two buttons, and only the one turned on reports.
        if (checked)
            emit itemIndexChanged(id);
    });
}

int RadioGroup::count() const
{
    return int(m_buttons->buttons().size());
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out.append(itemText(i));
    return out;
}

void RadioGroup::setItems(const QStringList &items)
{
    // Read before the buttons are deleted. For example, index 3 survives a new list of five items,
    // but a list of two leaves none chosen.
    const int chosen = itemIndex();
    for (QAbstractButton *button : m_buttons->buttons()) {
        m_buttons->removeButton(button);
        delete button;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], this);
        m_layout->addWidget(button);
        // The id equals the position, which is what itemText and itemIndex rely on.
        m_buttons->addButton(button, i);
    }
    if (chosen >= 0 && chosen < items.size())
        setItemIndex(chosen);
}

QString RadioGroup::itemText(int index) const
{
    const QAbstractButton *button = m_buttons->button(index);
    return button ? button->text() : QString();
}

void RadioGroup::setItemText(int index, const QString &text)
{
    if (QAbstractButton *button = m_buttons->button(index))
        button->setText(text);
}

int RadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not uncheck its checked button, so an out-of-range index such as -1
    // clears the choice with exclusivity briefly off. No itemIndexChanged is emitted then.
    if (QAbstractButton *checked = m_buttons->checkedButton()) {
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
}

} // namespace vantix

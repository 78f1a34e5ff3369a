#pragma once

#include <QGroupBox>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QRadioButton;

// The page group the list and label-sheet dialogs share, with its A4 choice.
namespace vantix::editor {

// "A4 stående (210 x 297)", "A4 liggande (297 x 210)" and "Annan" over the
// width and height edits. Typing ticks the choice choiceOf gives (0, 1, 2);
// ticking A4 writes "210" and "297" (or the reverse). The edits, their
// labels and the orientation list are enabled only for "Annan".
class A4PageGroup : public QGroupBox
{
    Q_OBJECT
public:
    using ChoiceOf = std::function<int(const QString &width, const QString &height)>;
    A4PageGroup(const char *name, const QString &title, ChoiceOf choiceOf, QWidget *parent);
    QLineEdit *widthEdit() const { return m_width; }
    QLineEdit *heightEdit() const { return m_height; }
    void setSize(const QString &width, const QString &height);

private:
    void typed();
    void chosen();
    void enableCustom(bool custom);

    ChoiceOf m_choiceOf;
    QRadioButton *m_choices[3] = {};
    QLineEdit *m_width = nullptr;
    QLineEdit *m_height = nullptr;
    QComboBox *m_orientation = nullptr;
    QList<QWidget *> m_custom;
};

} // namespace vantix::editor

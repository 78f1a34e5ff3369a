#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

namespace vantix {

// A framed group of radio buttons, one per item, of which one is chosen.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    int count() const;
    QStringList items() const;
    void setItems(const QStringList &items);
    QString itemText(int index) const;
    void setItemText(int index, const QString &text);
    int itemIndex() const; // -1 when none is chosen
    void setItemIndex(int index);

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup *m_buttons;
    QVBoxLayout *m_layout;
};

} // namespace vantix

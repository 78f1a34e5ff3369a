#pragma once

#include "editor/images/image_settings.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;
class QTextEdit;

// The data image's location ("Databild - sökväg") and the line effect
// ("Linjeinställningar") of the image page.
namespace vantix::layout {
struct ImageRecord;
}

namespace vantix::editor {

class TdlgDataImageLocation : public QDialog
{
    Q_OBJECT
public:
    TdlgDataImageLocation(const QString &data, const QString &fieldList, QWidget *parent = nullptr);
    // The location the controls show now.
    QString data() const;
    // "Bläddra...": the folder browser at the folder shown.
    void btBrowseClick();

private:
    QLineEdit *m_edDir;
    QTextEdit *m_rePhotoData;
    QComboBox *m_cbExt;
    QMenu *m_pmFields;
    QString m_fieldList;
};

// True on OK with data replaced; false leaves it as it was.
bool EditDataImageLocation(QString &data, const QString &fieldList, QWidget *parent = nullptr);

class TdlgImFxLines : public QDialog
{
    Q_OBJECT
public:
    TdlgImFxLines(const LineEffect &effect, QWidget *parent = nullptr);
    // The effect shown; the colour of "Välj..." is asked for here.
    LineEffect effect();
    void stepLineSpace(int direction);

private:
    QLineEdit *m_edLineSpace;
    QComboBox *m_cbColor;
    QSlider *m_tpThreshold;
    QLabel *m_laThreshold;
    QString m_startColour;
};

// True on OK with the line effect written into props; a line space that is
// not a number keeps the dialog open with a message.
bool EditLineEffect(layout::ImageRecord &props, QWidget *parent = nullptr);

} // namespace vantix::editor

#pragma once

#include "capture/settings/proportion_units.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Bildstorlek": the target size of a photo or signature as a ratio,
// millimetres at a resolution, or pixels.
namespace vantix::capture {

class TdlgImageProp : public QDialog
{
    Q_OBJECT
public:
    TdlgImageProp(const QString &proportion, int kind, QWidget *parent = nullptr);

    // The proportion text the fields give (empty for the kind's default).
    QString result() const;
    // The preview shape in its panel; empty while the size is unusable.
    QRect shapeRect() const { return m_shape; }

    QComboBox *cbUnit = nullptr;
    QLineEdit *edWidth = nullptr;
    QLineEdit *edHeight = nullptr;
    QLineEdit *edResolution = nullptr;
    QToolButton *udUp = nullptr;
    QToolButton *udDown = nullptr;
    QLabel *laResolution = nullptr;
    QLabel *laDpi = nullptr;
    QWidget *pPreview = nullptr;
    QPushButton *btOK = nullptr;

private:
    ProportionFields fields() const;
    void sizeChanged();
    void unitChanged(int index);
    void stepResolution(int delta);
    void showResolution();

    int m_kind = 0;
    ProportionUnit m_unit = ProportionUnit::Ratio;
    QRect m_shape;
};

// Runs the dialog; kind 1 is the signature, any other the photo. The new
// proportion, the empty text for the kind's default, or "-1" on Cancel.
QString EditImageProportion(const QString &proportion, int kind);

} // namespace vantix::capture

/*
 * The image-size dialog: a unit combo, width and height fields, a resolution field with step
 * buttons shown only for millimetres, and a preview panel. The constructor takes its start fields
 * from ReadProportionFields. Each width or height edit recomputes m_shape through
 * ProportionShapeRect, and ShapePanel draws that member through a pointer. A unit change converts
 * the current texts with ConvertProportionUnit, and result() writes the fields back with
 * ProportionResult.
 */
#include "capture/settings/proportion_dialog.h"

#include "foundation/numbers/conversion.h"
#include "foundation/controls/form_controls.h"
#include "foundation/language/translate_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantix::capture {
namespace {

// Width and height of the preview in pixels. ProportionShapeRect keeps the shape 4 pixels inside
// each edge.
constexpr int kPreviewSide = 109;

// The preview panel draws the shape its dialog computed.
class ShapePanel : public QWidget
{
public:
    // Holds a pointer to the dialog's rect, not a copy. The dialog changes that rect and then
    // calls update() for a repaint.
    ShapePanel(const QRect *shape, QWidget *parent)
        : QWidget(parent)
        , m_shape(shape)
    {
        setFixedSize(kPreviewSide, kPreviewSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        // Shrunk by one pixel so the right and bottom border lines fall inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // An empty shape, the state while the size is unusable, leaves only the frame.
        if (!m_shape->isEmpty()) {
            p.setBrush(Qt::white);
            p.setPen(Qt::black);
            p.drawRect(m_shape->adjusted(0, 0, -1, -1));
        }
    }

private:
    const QRect *m_shape;
};

} // namespace

TdlgImageProp::TdlgImageProp(const QString &proportion, int kind, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("dlgImageProp"));
    setWindowTitle(QStringLiteral("Bildstorlek"));
    auto *layout = new QHBoxLayout(this);
    auto *form = new QFormLayout;
    const auto label = [this](const char *name, const char *text) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    cbUnit = new QComboBox(this);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    form->addRow(label("laUnit", "Enhet"), cbUnit);
    edWidth = new QLineEdit(this);
    edWidth->setObjectName(QStringLiteral("edWidth"));
    form->addRow(label("laWidth", "Bredd"), edWidth);
    edHeight = new QLineEdit(this);
    edHeight->setObjectName(QStringLiteral("edHeight"));
    form->addRow(label("laHeight", "Höjd"), edHeight);

    auto *resolutionRow = new QHBoxLayout;
    edResolution = new QLineEdit(this);
    edResolution->setObjectName(QStringLiteral("edResolution"));
    udUp = new QToolButton(this);
    udUp->setObjectName(QStringLiteral("udUp"));
    udUp->setArrowType(Qt::UpArrow);
    udDown = new QToolButton(this);
    udDown->setObjectName(QStringLiteral("udDown"));
    udDown->setArrowType(Qt::DownArrow);
    laDpi = label("laDpi", "dpi");
    resolutionRow->addWidget(edResolution);
    resolutionRow->addWidget(udUp);
    resolutionRow->addWidget(udDown);
    resolutionRow->addWidget(laDpi);
    laResolution = label("laResolution", "Upplösning");
    form->addRow(laResolution, resolutionRow);

    auto *left = new QVBoxLayout;
    left->addLayout(form);
    QDialogButtonBox *buttons = OkCancelButtons(this);
    // sizeChanged calls btOK->setEnabled, so the OK button must be found here under the object
    // name "btOK".
    btOK = buttons->findChild<QPushButton *>(QStringLiteral("btOK"));
    left->addStretch();
    left->addWidget(buttons);
    layout->addLayout(left);
    pPreview = new ShapePanel(&m_shape, this);
    pPreview->setObjectName(QStringLiteral("pPreview"));
    layout->addWidget(pPreview, 0, Qt::AlignTop);

    TranslateForm(this, QString(), false);
    // Added after TranslateForm and in the order of ProportionUnit, because the unit's int value
    // is the combo index: in setCurrentIndex below and in the clamp in unitChanged.
    cbUnit->addItems({QStringLiteral("Förhållande"), QStringLiteral("Millimeter"), QStringLiteral("Pixlar")});

    const ProportionFields start = ReadProportionFields(proportion, kind);
    // Set before anything reads fields(), which takes the unit from m_unit rather than from the
    // combo.
    m_unit = start.unit;
    edWidth->setText(start.width);
    edHeight->setText(start.height);
    edResolution->setText(start.resolution);
    cbUnit->setCurrentIndex(int(start.unit));
    showResolution();
    sizeChanged();

    // Connected only after the start values are in place, so filling the fields and selecting the
    // start unit trigger neither sizeChanged nor unitChanged. sizeChanged was called once by hand
    // above instead.
    connect(edWidth, &QLineEdit::textChanged, this, &TdlgImageProp::sizeChanged);
    connect(edHeight, &QLineEdit::textChanged, this, &TdlgImageProp::sizeChanged);
    connect(cbUnit, &QComboBox::currentIndexChanged, this, &TdlgImageProp::unitChanged);
    connect(udUp, &QToolButton::clicked, this, [this] { stepResolution(1); });
    connect(udDown, &QToolButton::clicked, this, [this] { stepResolution(-1); });
}

// During unitChanged, m_unit still holds the unit being converted from, which
// ConvertProportionUnit needs as its starting point.
ProportionFields TdlgImageProp::fields() const
{
    ProportionFields f;
    f.width = edWidth->text();
    f.height = edHeight->text();
    f.unit = m_unit;
    f.resolution = edResolution->text();
    return f;
}

void TdlgImageProp::sizeChanged()
{
    // While either field is empty, the previous shape and the previous OK state stay as they are.
    if (edWidth->text().isEmpty() || edHeight->text().isEmpty())
        return;
    const ProportionFields f = fields();
    const bool usable = ProportionFieldsUsable(f);
    m_shape = usable ? ProportionShapeRect(ToDouble(f.width).valueOr(0), ToDouble(f.height).valueOr(0), kPreviewSide)
                     : QRect();
    btOK->setEnabled(usable);
    pPreview->update();
}

void TdlgImageProp::unitChanged(int index)
{
    ProportionFields f = fields();
    // The clamp turns a -1 from a combo with nothing selected into Ratio. Each of the two setText
    // calls below fires sizeChanged, so the preview ends on the converted pair.
    ConvertProportionUnit(f, ProportionUnit(std::clamp(index, 0, 2)));
    m_unit = f.unit;
    edWidth->setText(f.width);
    edHeight->setText(f.height);
    showResolution();
}

void TdlgImageProp::stepResolution(int delta)
{
    // Unreadable text starts from 300, so the first step gives 301 or 299. The result is held
    // within 0..9999. The field is not connected to sizeChanged, and the shape does not depend on
    // it.
    const int value = ToInt32(edResolution->text()).valueOr(300);
    edResolution->setText(QString::number(std::clamp(value + delta, 0, 9999)));
}

void TdlgImageProp::showResolution()
{
    // In the other units the resolution row is only hidden and keeps its text, which
    // ConvertProportionUnit still uses as the dpi when converting to and from pixels.
    const bool mm = m_unit == ProportionUnit::Millimetres;
    for (QWidget *w : {static_cast<QWidget *>(edResolution), static_cast<QWidget *>(udUp),
                       static_cast<QWidget *>(udDown), static_cast<QWidget *>(laDpi),
                       static_cast<QWidget *>(laResolution)})
        w->setVisible(mm);
}

QString TdlgImageProp::result() const
{
    return ProportionResult(fields(), m_kind);
}

// Cancel and closing the window both make exec() return Rejected, so either gives "-1".
QString EditImageProportion(const QString &proportion, int kind)
{
    TdlgImageProp dialog(proportion, kind);
    if (dialog.exec() != QDialog::Accepted)
        return QStringLiteral("-1");
    return dialog.result();
}

} // namespace vantix::capture

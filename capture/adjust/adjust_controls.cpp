/*
 * Builds the capture dialog's colour tool panels from fixed row and tile tables, and turns
 * presses, drags, hovers and typed values into preview and apply signals. KnobTrack maps pixels to
 * values and back through the Standard or classic knob functions, while ValueLabel and ColourTile
 * only report the mouse and change their own look. AdjustPanels owns the values: m_standard for
 * the Standard rows and m_tiles for the classic rows and tiles. A change from a control stores the
 * value, refreshes knobs and captions, then emits, so receivers can read standard() or classic()
 * already updated. Values set from outside through setStandard or setClassic refresh the controls
 * without emitting.
 */
#include "capture/adjust/adjust_controls.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vantix::capture {
namespace {

// Classic tracks have a fixed travel of 50 px, so with the 10 px knob the widget is 60 px wide
// whatever the layout offers.
constexpr int kClassicTravel = 50;

// Read from the application when a button's pressed signal arrives, so Shift picks a fine step, or
// a turn of 1 instead of 90.
bool ShiftHeld()
{
    return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}

// One Standard row: object names for the caption, track and both buttons, the tag each button
// passes to stepStandard, and the UTF-8 tooltips.
struct StandardRowSpec
{
    const char *label;
    const char *track;
    const char *minus;
    int minusTag;
    const char *minusHint;
    const char *plus;
    int plusTag;
    const char *plusHint;
};

// Indexed by row, the same index StandardRowValue takes; buildStandard reads all six entries.
const StandardRowSpec kStandardRows[6] = {
    {"laLM", "pbLM", "btToolConL", 1, "Mindre kontrast", "btToolConM", 3, "Mer kontrast"},
    {"laDL", "pbDL", "btToolD", 4, "Mindre ljus", "btToolL", 6, "Mer ljus"},
    {"laCR", "pbCR", "btToolC", 11, "Mer cyan", "btToolR", 7, "Mer rött"},
    {"laMG", "pbMG", "btToolM", 12, "Mer magenta", "btToolG", 8, "Mer grönt"},
    {"laYB", "pbYB", "btToolY", 10, "Mer gult", "btToolB", 9, "Mer blått"},
    {"laSat", "pbSat", "btToolSatL", 21, "Mindre färg", "btToolSatM", 22, "Mer färg"},
};

// One classic row: the object names of its typed value and track, and its UTF-8 caption.
struct ClassicRowSpec
{
    const char *memo;
    const char *track;
    const char *caption;
};

const ClassicRowSpec kClassicRows[5] = {
    {"MCon", "ppAdjCon", "Kontrast"}, {"MBri", "ppAdjBri", "Ljus"}, {"MBriR", "ppAdjR", "Röd"},
    {"MBriG", "ppAdjG", "Grön"},      {"MBriB", "ppAdjB", "Blå"},
};

struct TileSpec
{
    const char *hint;
    QColor colour;
};

// Indexed by tile tag, the number ColourTile reports and m_tiles.enter receives.
const TileSpec kTiles[14] = {
    {"Återställ kontrast och ljus", QColor(128, 128, 128)},
    {"Mindre kontrast", QColor(150, 150, 150)},
    {"Nollställ kontrast", QColor(128, 128, 128)},
    {"Mer kontrast", QColor(40, 40, 40)},
    {"Mindre ljus", QColor(70, 70, 70)},
    {"Nollställ ljus", QColor(128, 128, 128)},
    {"Mer ljus", QColor(220, 220, 220)},
    {"Mer rött", QColor(220, 40, 40)},
    {"Mer grönt", QColor(40, 200, 40)},
    {"Mer blått", QColor(40, 40, 220)},
    {"Mer gult", QColor(230, 230, 40)},
    {"Mer cyan", QColor(40, 220, 220)},
    {"Mer magenta", QColor(220, 40, 220)},
    {"Nollställ färg", QColor(255, 255, 255)},
};

// A flat, auto-raised tool button; without a hint its tooltip is empty.
QToolButton *ToolButton(QWidget *parent, const QString &name, const QString &text, const QString &hint = {})
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// --- KnobTrack -------------------------------------------------------------

KnobTrack::KnobTrack(Style style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    if (style == Style::Classic)
        setFixedSize(kClassicTravel + kKnobWidth, 20);
    else
        setMinimumSize(60, 20);
    // Puts the knob at value 0 before any resize; resizeEvent recomputes it once a Standard track
    // has its real width.
    m_left = leftOf(0);
}

// Pixels the knob's left edge can move: 50 for classic, otherwise the width less the knob, never
// below 1; a 110 px Standard track gives 100.
int KnobTrack::travel() const
{
    return m_style == Style::Classic ? kClassicTravel : std::max(width() - kKnobWidth, 1);
}

// Converts a knob's left edge to a value (and leftOf the reverse) with the style's own mapping;
// the Standard mappings also take the current travel.
int KnobTrack::valueAt(int left) const
{
    return m_style == Style::Classic ? ClassicKnobValue(left) : StandardKnobValue(left, travel());
}

int KnobTrack::leftOf(int value) const
{
    return m_style == Style::Classic ? ClassicKnobLeft(value) : StandardKnobLeft(value, travel());
}

void KnobTrack::setValue(int value)
{
    m_value = value;
    m_left = leftOf(value);
    update();
}

// Only the knob moves on a resize: the value stays and its position is recomputed for the new
// travel.
void KnobTrack::resizeEvent(QResizeEvent *)
{
    m_left = leftOf(m_value);
}

void KnobTrack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    const int mid = height() / 2;
    p.drawLine(2, mid, width() - 4, mid);
    p.drawLine(width() / 2, mid - 3, width() / 2, mid + 3);
    const QRect knob(m_left, 2, kKnobWidth, height() - 4);
    p.setBrush(palette().button());
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRect(knob.adjusted(0, 0, -1, -1));
}

void KnobTrack::mousePressEvent(QMouseEvent *event)
{
    const int x = int(event->position().x());
    // A press on the knob starts a drag; m_left is clamped into 0..travel first, and m_grab keeps
    // the cursor's offset inside the knob so the knob doesn't jump under it.
    if (x >= m_left && x < m_left + kKnobWidth) {
        m_dragging = true;
        m_left = std::clamp(m_left, 0, travel());
        m_grab = x - m_left;
        return;
    }
    // Classic tracks don't jump: a press past the knob's right edge sends a step of +10, any other
    // press off the knob -10.
    if (m_style == Style::Classic) {
        emit trackPressed(x > m_left + kKnobWidth ? 10 : -10);
        return;
    }
    // Standard tracks jump: the knob's left edge goes to x - 3, clamped, so a press at x = 50 puts
    // it at 47; the new value is stored and sent, and no drag starts.
    const int left = std::clamp(x - kKnobWidth / 2 + 2, 0, travel());
    m_left = left;
    m_value = valueAt(left);
    update();
    emit trackPressed(m_value);
}

void KnobTrack::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Moves keep the press offset and stay within the track; each one sends the value for
    // previewing.
    m_left = std::clamp(int(event->position().x()) - m_grab, 0, travel());
    m_value = valueAt(m_left);
    update();
    emit dragged(m_value);
}

void KnobTrack::mouseReleaseEvent(QMouseEvent *)
{
    // A release after a track press, not a drag, emits nothing.
    if (!m_dragging)
        return;
    m_dragging = false;
    emit released(m_value);
}

// --- ValueLabel ------------------------------------------------------------

ValueLabel::ValueLabel(QWidget *parent)
    : QLabel(parent)
    , m_timer(new QTimer(this))
{
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(28);
    setToolTip(QStringLiteral("Återställ"));
    // One-shot: the frame appears once, 300 ms after the mouse enters; leaveEvent stops a pending
    // timer so it can't appear after the mouse has gone.
    m_timer->setSingleShot(true);
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_framed = true;
        update();
    });
}

void ValueLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    QPalette p = palette();
    // The text turns blue at once; only the frame waits for the timer.
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    m_timer->start();
}

void ValueLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    m_timer->stop();
    // An empty palette drops the blue and goes back to the inherited colours.
    setPalette(QPalette());
    m_framed = false;
    update();
}

void ValueLabel::mousePressEvent(QMouseEvent *)
{
    // Any mouse button counts as a click; the receivers reset the value.
    emit clicked();
}

void ValueLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!m_framed)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(palette().color(QPalette::Shadow));
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 6, 6);
}

// --- ColourTile ------------------------------------------------------------

ColourTile::ColourTile(int tag, const QColor &colour, QWidget *parent)
    : QFrame(parent)
    , m_tag(tag)
{
    // Object names run TuvPanel1 to TuvPanel14, one more than the tag.
    setObjectName(QStringLiteral("TuvPanel%1").arg(tag + 1));
    setFixedSize(22, 22);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    // The colour shows as the background through the palette's Window role.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void ColourTile::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    // Sunken while hovered, raised again in leaveEvent; entered and left drive the classic
    // preview.
    setFrameShadow(QFrame::Sunken);
    emit entered(m_tag);
}

void ColourTile::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    setFrameShadow(QFrame::Raised);
    emit left(m_tag);
}

void ColourTile::mousePressEvent(QMouseEvent *)
{
    emit pressed(m_tag);
}

// --- AdjustPanels ----------------------------------------------------------

AdjustPanels::AdjustPanels(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both panels exist before setStyle, which reads standardTracks; setStyle(0) then shows the
    // Standard panel with knobs and hides the classic one.
    paFgTools = buildStandard();
    paClassic = buildClassic();
    layout->addWidget(paFgTools);
    layout->addWidget(paClassic);
    layout->addStretch();
    showStandardLabels();
    showClassic();
    setStyle(0);
}

QWidget *AdjustPanels::buildStandard()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("paFgTools"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_rowsLayout = layout;
    for (int row = 0; row < 6; ++row) {
        const StandardRowSpec &entry = kStandardRows[row];
        auto *line = new QWidget(panel);
        line->setObjectName(QStringLiteral("paRow%1").arg(row));
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        QToolButton *minus = ToolButton(line, QString::fromLatin1(entry.minus), QStringLiteral("-"),
                                        QString::fromUtf8(entry.minusHint));
        QToolButton *plus = ToolButton(line, QString::fromLatin1(entry.plus), QStringLiteral("+"),
                                       QString::fromUtf8(entry.plusHint));
        auto *track = new KnobTrack(KnobTrack::Style::Standard, line);
        track->setObjectName(QString::fromLatin1(entry.track));
        auto *label = new ValueLabel(line);
        label->setObjectName(QString::fromLatin1(entry.label));
        h->addWidget(minus);
        h->addWidget(track, 1);
        h->addWidget(plus);
        h->addWidget(label);
        layout->addWidget(line);
        standardTracks[row] = track;
        standardLabels[row] = label;
        // Each row's minus button sits at row * 2 and its plus at row * 2 + 1, so row 2 has its
        // buttons at 4 and 5.
        stepButtons[row * 2] = minus;
        stepButtons[row * 2 + 1] = plus;
        // Each button also carries its tag as the property tag, and steps when pressed rather than
        // released, finely when Shift is held.
        for (auto [button, tag] : {std::pair{minus, entry.minusTag}, std::pair{plus, entry.plusTag}}) {
            button->setProperty("tag", tag);
            connect(button, &QToolButton::pressed, this, [this, tag = tag] { stepStandard(tag, ShiftHeld()); });
        }
        // During a drag the track has already placed its knob, so only the value and captions
        // change and the dialog previews; the release applies.
        connect(track, &KnobTrack::dragged, this, [this, row](int value) {
            StandardRowValue(m_standard, row) = value;
            showStandardLabels();
            emit standardPreview();
        });
        connect(track, &KnobTrack::released, this, [this] { emit standardApply(); });
        // A press beside a Standard knob has already moved it, so storing the sent value and
        // applying is all that remains.
        connect(track, &KnobTrack::trackPressed, this, [this, row](int value) {
            StandardRowValue(m_standard, row) = value;
            showStandardLabels();
            emit standardApply();
        });
        // A click on a caption resets its row to 0; unlike a knob change, the knob has to be moved
        // here.
        connect(label, &ValueLabel::clicked, this, [this, row] {
            StandardRowValue(m_standard, row) = 0;
            placeStandardKnobs();
            showStandardLabels();
            emit standardApply();
        });
    }
    auto *tools = new QWidget(panel);
    tools->setObjectName(QStringLiteral("ToolBar12"));
    auto *h = new QHBoxLayout(tools);
    h->setContentsMargins(0, 0, 0, 0);
    btToolAng270 = ToolButton(tools, QStringLiteral("btToolAng270"), QStringLiteral("⟲"),
                              QStringLiteral("Rotera 90 grader vänster"));
    laAng = new ValueLabel(tools);
    laAng->setObjectName(QStringLiteral("laAng"));
    laAng->setText(QStringLiteral("0"));
    btToolAng90 = ToolButton(tools, QStringLiteral("btToolAng90"), QStringLiteral("⟳"),
                             QStringLiteral("Rotera 90 grader höger"));
    btToolGrayscale = ToolButton(tools, QStringLiteral("btToolGrayscale"), QStringLiteral("G"), QStringLiteral("Gråskala"));
    btToolGrayscale->setCheckable(true);
    btToolOrg = ToolButton(tools, QStringLiteral("btToolOrg"), QStringLiteral("O"), QStringLiteral("Återställ"));
    btToolOrg->setEnabled(false);
    btTollHistoContrast = ToolButton(tools, QStringLiteral("btTollHistoContrast"), QStringLiteral("H"),
                                     QStringLiteral("Histokontrast"));
    btTollHistoContrast->setCheckable(true);
    for (QWidget *w : std::initializer_list<QWidget *>{btToolAng270, laAng, btToolAng90, btToolGrayscale, btToolOrg,
                                                       btTollHistoContrast})
        h->addWidget(w);
    h->addStretch();
    layout->addWidget(tools);
    // Left turns are negative and right turns positive: 90 a press, or 1 with Shift.
    connect(btToolAng270, &QToolButton::pressed, this, [this] { emit standardTurn(ShiftHeld() ? -1 : -90); });
    connect(btToolAng90, &QToolButton::pressed, this, [this] { emit standardTurn(ShiftHeld() ? 1 : 90); });
    connect(laAng, &ValueLabel::clicked, this, [this] { emit standardTurnReset(); });
    // The checkable buttons emit on clicked, after their checked state has toggled, while the turn
    // buttons emit on pressed.
    connect(btToolGrayscale, &QToolButton::clicked, this, [this] { emit standardGray(); });
    connect(btTollHistoContrast, &QToolButton::clicked, this, [this] { emit standardStretch(); });
    connect(btToolOrg, &QToolButton::clicked, this, [this] { emit standardRestore(); });
    return panel;
}

QWidget *AdjustPanels::buildClassic()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("paClassic"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout;
    for (int row = 0; row < 5; ++row) {
        const ClassicRowSpec &entry = kClassicRows[row];
        auto *caption = new QLabel(QString::fromUtf8(entry.caption), panel);
        caption->setObjectName(QStringLiteral("laAdj%1").arg(row));
        auto *memo = new QLineEdit(QStringLiteral("0"), panel);
        memo->setObjectName(QString::fromLatin1(entry.memo));
        memo->setMaximumWidth(40);
        auto *track = new KnobTrack(KnobTrack::Style::Classic, panel);
        track->setObjectName(QString::fromLatin1(entry.track));
        grid->addWidget(caption, row, 0);
        grid->addWidget(track, row, 1);
        grid->addWidget(memo, row, 2);
        classicMemos[row] = memo;
        classicTracks[row] = track;
        // textEdited fires only for the user's typing, not for setText, so showClassic writing the
        // memos never calls typeClassic back.
        connect(memo, &QLineEdit::textEdited, this, [this, row](const QString &text) { typeClassic(row, text); });
        // A classic drag previews the whole set of classic values; the release ends the preview
        // and then applies.
        connect(track, &KnobTrack::dragged, this, [this, row](int value) {
            ClassicRowValue(m_tiles.values, row) = value;
            showClassic();
            emit classicPreview(m_tiles.values);
        });
        connect(track, &KnobTrack::released, this, [this] {
            emit classicPreviewEnd();
            emit classicApply();
        });
        // A classic track press brings a step of 10 or -10 and the row stays within -50..50, so 45
        // + 10 gives 50.
        connect(track, &KnobTrack::trackPressed, this, [this, row](int step) {
            int &value = ClassicRowValue(m_tiles.values, row);
            value = std::clamp(value + step, -50, 50);
            showClassic();
            emit classicApply();
        });
    }
    layout->addLayout(grid);

    paColPicker = new QWidget(panel);
    paColPicker->setObjectName(QStringLiteral("paColPicker"));
    auto *tiles = new QGridLayout(paColPicker);
    tiles->setContentsMargins(2, 0, 0, 0);
    tiles->setSpacing(2);
    for (int tag = 0; tag < 14; ++tag) {
        auto *tile = new ColourTile(tag, kTiles[tag].colour, paColPicker);
        tile->setToolTip(QString::fromUtf8(kTiles[tag].hint));
        // Seven tiles a row: tags 0 to 6 in row 0 and 7 to 13 in row 1, so tag 9 sits in row 1,
        // column 2.
        tiles->addWidget(tile, tag / 7, tag % 7);
        colourTiles[tag] = tile;
        // Hovering a tile previews what m_tiles computes for it without applying; leaving ends
        // that preview.
        connect(tile, &ColourTile::entered, this, [this](int t) {
            m_tiles.enter(t);
            showClassic();
            emit classicPreview(m_tiles.previewValues());
        });
        connect(tile, &ColourTile::left, this, [this] {
            m_tiles.leave();
            showClassic();
            emit classicPreviewEnd();
        });
        // classicApply carries no values, so while it runs m_tiles.values holds what press()
        // returned; afterwards it goes back to what press() left there, and the preview starts
        // again for the tile still under the mouse.
        connect(tile, &ColourTile::pressed, this, [this] {
            const ClassicValues applied = m_tiles.press();
            const ClassicValues hovered = m_tiles.values;
            m_tiles.values = applied;
            emit classicApply();
            m_tiles.values = hovered;
            showClassic();
            emit classicPreview(m_tiles.previewValues());
        });
    }
    layout->addWidget(paColPicker);
    auto *offsets = new QHBoxLayout;
    QToolButton *left = ToolButton(panel, QStringLiteral("SpeedButton6"), QStringLiteral("<"));
    QToolButton *right = ToolButton(panel, QStringLiteral("SpeedButton7"), QStringLiteral(">"));
    // These only move the tile grid: a left margin of 86 px, or back to the 2 px it starts with.
    connect(left, &QToolButton::clicked, this, [this] { paColPicker->layout()->setContentsMargins(86, 0, 0, 0); });
    connect(right, &QToolButton::clicked, this, [this] { paColPicker->layout()->setContentsMargins(2, 0, 0, 0); });
    offsets->addWidget(left);
    offsets->addWidget(right);
    btGrayScale = ToolButton(panel, QStringLiteral("btGrayScale"), QStringLiteral("Gråskala"));
    btHistoContrast = ToolButton(panel, QStringLiteral("btHistoContrast"), QStringLiteral("Histokontrast"));
    btOriginal = ToolButton(panel, QStringLiteral("btOriginal"), QStringLiteral("Återställ färg"));
    offsets->addWidget(btGrayScale);
    offsets->addWidget(btHistoContrast);
    offsets->addWidget(btOriginal);
    offsets->addStretch();
    layout->addLayout(offsets);
    connect(btGrayScale, &QToolButton::clicked, this, [this] { emit classicGray(); });
    connect(btHistoContrast, &QToolButton::clicked, this, [this] { emit classicStretch(); });
    connect(btOriginal, &QToolButton::clicked, this, [this] { emit classicRestore(); });
    return panel;
}

void AdjustPanels::setStyle(int style)
{
    m_style = style;
    // Style 2 shows only the classic panel; any other value shows the Standard panel, with knobs
    // only for 0, and rows 41 px high with knobs or 30 without.
    paFgTools->setVisible(style != 2);
    paClassic->setVisible(style == 2);
    for (int row = 0; row < 6; ++row) {
        standardTracks[row]->setVisible(style == 0);
        standardTracks[row]->parentWidget()->setFixedHeight(style == 0 ? 41 : 30);
    }
    placeStandardKnobs();
}

void AdjustPanels::setStandard(const StandardValues &values)
{
    // Refreshes knobs and captions but emits nothing, unlike a change made through the controls.
    m_standard = values;
    placeStandardKnobs();
    showStandardLabels();
}

void AdjustPanels::setClassic(const ClassicValues &values)
{
    m_tiles.values = values;
    for (int row = 0; row < 5; ++row) {
        int &v = ClassicRowValue(m_tiles.values, row);
        // Each row is clamped to -50..50, so 80 becomes 50; as with setStandard, nothing is
        // emitted.
        v = std::clamp(v, -50, 50);
    }
    showClassic();
}

void AdjustPanels::stepStandard(int tag, bool fine)
{
    // When ApplyStandardStep returns false, the controls stay as they are and nothing is applied.
    if (!ApplyStandardStep(m_standard, tag, fine))
        return;
    placeStandardKnobs();
    showStandardLabels();
    emit standardApply();
}

void AdjustPanels::typeClassic(int row, const QString &text)
{
    int value = 0;
    // Leave ignores the edit; Invalid warns and empties the memo, and clear() doesn't fire
    // textEdited; Value stores the number and applies it.
    switch (ReadClassicMemo(text, value)) {
    case MemoInput::Leave: return;
    case MemoInput::Invalid:
        ShowMessage({ApplicationTitle(),
                     TranslateText(QStringLiteral("You can only use numerals here"),
                                   QStringLiteral("You can only use numerals here")),
                     MbIconInformation | MbOk});
        classicMemos[row]->clear();
        return;
    case MemoInput::Value:
        ClassicRowValue(m_tiles.values, row) = value;
        showClassic();
        emit classicApply();
        return;
    }
}

void AdjustPanels::setAngleText(const QString &text)
{
    laAng->setText(text);
}

void AdjustPanels::placeStandardKnobs()
{
    // Needed whenever m_standard changes from anywhere but the track being dragged.
    for (int row = 0; row < 6; ++row)
        standardTracks[row]->setValue(StandardRowValue(m_standard, row));
}

void AdjustPanels::showStandardLabels()
{
    for (int row = 0; row < 6; ++row)
        standardLabels[row]->setText(QString::number(StandardRowValue(m_standard, row)));
}

void AdjustPanels::showClassic()
{
    for (int row = 0; row < 5; ++row) {
        const int value = ClassicRowValue(m_tiles.values, row);
        // A memo is only rewritten when its text differs, so a memo whose text already reads as
        // the value is left untouched while the user types.
        if (classicMemos[row]->text() != QString::number(value))
            classicMemos[row]->setText(QString::number(value));
        classicTracks[row]->setValue(value);
    }
}

} // namespace vantix::capture

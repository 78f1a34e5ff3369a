/*
 * Builds the adjust dialogs and wires their widgets to an AdjustSession. Each value has a line
 * edit and a ThumbTrack, and edits, track drags and key presses all end in the session's fields.
 * After that, recompute redraws the view and recomputeInset redraws the 100 x 100 inset, from
 * m_working and m_insetSource. rebuild must run whenever the session's source changes (setSource,
 * gray, stretch, original, first show), since it remakes m_working and re-cuts the inset before
 * recomputing. The large dialog adds nine preview tiles and a colour count. RunAdjustDialogFor
 * picks a dialog, runs it modally and hands back the accepted session as a function.
 */
#include "capture/adjust/adjust_dialogs.h"

#include "foundation/messages/message_boxes.h"
#include "foundation/messages/message_sink.h"
#include "foundation/language/translate_form.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix::capture {
namespace {

// Side of the square inset frame and inset label, in view pixels; the frame is also kept this far
// from the view's right and bottom edges when clamped.
constexpr int kInset = 100;
// A 12-pixel thumb whose top runs 0..100 ends at most at 112, so the whole value range fits the
// track.
constexpr int kTrackHeight = 112;
constexpr int kThumbHeight = 12;
const QSize kTileSize(114, 152);

// Object-name stems for the five fields, in AdjustField order; the caption, edit and track names
// are built from them.
const char *const kFieldNames[kAdjustFieldCount] = {"MBri", "MCon", "MBriR", "MBriG", "MBriB"};

QPixmap Pixmap(const QImage &image)
{
    return QPixmap::fromImage(image);
}

} // namespace

ThumbTrack::ThumbTrack(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(16, kTrackHeight);
}

void ThumbTrack::setValue(int value)
{
    // Value 30 puts the thumb top at 20; values beyond -50..50 are clamped by ThumbTopOf.
    m_top = ThumbTopOf(value);
    update();
}

void ThumbTrack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A three-pixel groove down the middle, then the thumb drawn over it at m_top.
    p.fillRect(width() / 2 - 1, 0, 3, height(), palette().mid());
    p.fillRect(0, m_top, width(), kThumbHeight, palette().button());
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(0, m_top, width() - 1, kThumbHeight - 1);
}

void ThumbTrack::mousePressEvent(QMouseEvent *event)
{
    const int y = int(event->position().y());
    // A higher thumb means a larger value, so a press above the thumb steps up and one below steps
    // down; a press on the thumb starts a drag and remembers where it was grabbed.
    if (y < m_top) {
        emit stepped(10);
    } else if (y >= m_top + kThumbHeight) {
        emit stepped(-10);
    } else {
        m_dragging = true;
        m_grab = y - m_top;
    }
}

void ThumbTrack::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Subtracting the grab offset keeps the thumb from jumping to the pointer; the top is clamped
    // to 0..100, and a top of 20 emits the value 30.
    m_top = qBound(0, int(event->position().y()) - m_grab, 100);
    update();
    emit dragged(ValueOfThumbTop(m_top));
}

void ThumbTrack::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // released fires only after a drag, so the dialog does its full recompute once instead of on
    // every move.
    emit released(ValueOfThumbTop(m_top));
}

AdjustDialogBase::AdjustDialogBase(QSize viewArea, bool small, QWidget *parent)
    : QDialog(parent)
    , m_viewArea(viewArea)
    , m_small(small)
{
    setWindowTitle(QStringLiteral("Justera"));
    auto *outer = new QHBoxLayout(this);

    m_viewPanel = new QWidget(this);
    m_viewPanel->setObjectName(QStringLiteral("pView"));
    m_viewPanel->setFixedSize(viewArea);
    // ImAdj shows the adjusted region; the frame and the inset label are its children, so their
    // positions are in view pixels, and both ignore the mouse so presses reach ImAdj's filter.
    ImAdj = new QLabel(m_viewPanel);
    ImAdj->setObjectName(QStringLiteral("ImAdj"));
    ImAdj->setMouseTracking(true);
    // The filter shows the frame on Enter, hides it on Leave and drags it with the mouse.
    ImAdj->installEventFilter(this);
    shAdjShape = new QFrame(ImAdj);
    shAdjShape->setObjectName(QStringLiteral("shAdjShape"));
    shAdjShape->setFrameShape(QFrame::Box);
    shAdjShape->setAttribute(Qt::WA_TransparentForMouseEvents);
    shAdjShape->resize(kInset, kInset);
    shAdjShape->hide();
    ImBriCon = new QLabel(ImAdj);
    ImBriCon->setObjectName(QStringLiteral("ImBriCon"));
    ImBriCon->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImBriCon->resize(kInset, kInset);
    ImBriCon->hide();
    outer->addWidget(m_viewPanel);

    m_valuesPanel = new QWidget(this);
    auto *values = new QGridLayout(m_valuesPanel);
    const QString captions[kAdjustFieldCount] = {QStringLiteral("Ljus"), QStringLiteral("Kontrast"),
                                                 QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")};
    for (int f = 0; f < kAdjustFieldCount; ++f) {
        auto *caption = new QLabel(captions[f], m_valuesPanel);
        caption->setObjectName(QStringLiteral("la") + QLatin1String(kFieldNames[f]));
        auto *edit = new QLineEdit(QStringLiteral("0"), m_valuesPanel);
        edit->setObjectName(QLatin1String(kFieldNames[f]));
        edit->setMaximumWidth(40);
        // The filter turns Up/Down and PageUp/PageDown in this edit into steps of 1 and 10.
        edit->installEventFilter(this);
        auto *track = new ThumbTrack(m_valuesPanel);
        track->setObjectName(QStringLiteral("tr") + QLatin1String(kFieldNames[f]));
        values->addWidget(caption, 0, f);
        values->addWidget(edit, 1, f);
        values->addWidget(track, 2, f, Qt::AlignHCenter);
        m_fields[f] = edit;
        m_tracks[f] = track;
        const auto field = AdjustField(f);
        // Typing goes through fieldEdited, which validates, clamps and recomputes; text set by
        // setFieldQuietly is ignored there.
        connect(edit, &QLineEdit::textChanged, this, [this, field](const QString &text) { fieldEdited(field, text); });
        // While dragging, only the small inset is redrawn; the whole view waits for the release.
        connect(track, &ThumbTrack::dragged, this, [this, field](int value) {
            setFieldQuietly(field, value);
            recomputeInset();
        });
        connect(track, &ThumbTrack::released, this, [this, field](int value) {
            setFieldQuietly(field, value);
            recompute();
        });
        // The step writes new text that passes through fieldEdited, so ReadAdjustField clamps it:
        // 45 + 10 becomes 50.
        connect(track, &ThumbTrack::stepped, this, [this, field](int delta) {
            m_fields[field]->setText(QString::number(m_session.fields[field] + delta));
        });
    }

    auto *buttons = new QHBoxLayout;
    btGray = new QPushButton(QStringLiteral("Gråskala"), m_valuesPanel);
    btGray->setObjectName(QStringLiteral("btGray"));
    btStretch = new QPushButton(QStringLiteral("Histokontrast"), m_valuesPanel);
    btStretch->setObjectName(QStringLiteral("btHisto"));
    btOriginal = new QPushButton(small ? QStringLiteral("Orginal") : QStringLiteral("Original"), m_valuesPanel);
    btOriginal->setObjectName(QStringLiteral("btOriginal"));
    // Original is only offered once gray or stretch has changed the session's source.
    btOriginal->hide();
    for (QPushButton *b : {btGray, btStretch, btOriginal})
        buttons->addWidget(b);
    values->addLayout(buttons, 3, 0, 1, kAdjustFieldCount);
    auto *closing = new QHBoxLayout;
    btOk = new QPushButton(QStringLiteral("OK"), m_valuesPanel);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Avbryt"), m_valuesPanel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    closing->addStretch();
    closing->addWidget(btOk);
    closing->addWidget(btCancel);
    values->addLayout(closing, 4, 0, 1, kAdjustFieldCount);
    outer->addWidget(m_valuesPanel);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Gray and stretch replace the session's source, so the working picture, inset and tiles are
    // rebuilt from it.
    connect(btGray, &QPushButton::clicked, this, [this] {
        m_session.makeGray();
        btOriginal->show();
        rebuild();
    });
    connect(btStretch, &QPushButton::clicked, this, [this] {
        m_session.stretch();
        btOriginal->show();
        rebuild();
    });
    connect(btOriginal, &QPushButton::clicked, this, [this] {
        m_session.restoreOriginal();
        btOriginal->hide();
        rebuild();
    });
}

void AdjustDialogBase::setSource(const QImage &picture, const QRect &region)
{
    m_session.setSource(picture, region);
    // In the small dialog the view's size depends on the new region, so it is placed before
    // anything is drawn.
    placeView();
}

void AdjustDialogBase::placeView()
{
    const QSize region = m_session.source().size();
    // The small dialog fits the region's shape into its 246-pixel square, e.g. a 400 x 200 region
    // gives a 246 x 123 view placed at y = 61; the large one always fills its area.
    const QSize view = m_small ? SmallViewSize(region) : m_viewArea;
    ImAdj->setFixedSize(view);
    // The view centred in its panel.
    ImAdj->move((m_viewArea.width() - view.width()) / 2, (m_viewArea.height() - view.height()) / 2);
}

void AdjustDialogBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring comes first so that rebuild cuts the inset under the frame's final place from the
    // fresh working picture.
    moveInsetFrame(QPoint((ImAdj->width() - kInset) / 2, (ImAdj->height() - kInset) / 2));
    rebuild();
}

void AdjustDialogBase::rebuild()
{
    const QImage &source = m_session.source();
    // The small dialog works on a copy scaled to the view, so view and working pixels match one to
    // one; the large one keeps the full-size region and only scales what it shows.
    m_working = m_small && !source.isNull()
                    ? source.scaled(ImAdj->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    : source;
    cutInsetSource();
    recompute();
}

QRect AdjustDialogBase::frameInWorking() const
{
    if (m_working.isNull() || ImAdj->width() <= 0 || ImAdj->height() <= 0)
        return {};
    const double sx = double(m_working.width()) / ImAdj->width();
    const double sy = double(m_working.height()) / ImAdj->height();
    const QRect frame = shAdjShape->geometry();
    return QRect(qRound(frame.x() * sx), qRound(frame.y() * sy), qMax(1, qRound(frame.width() * sx)),
                 qMax(1, qRound(frame.height() * sy)))
        .intersected(m_working.rect());
}

void AdjustDialogBase::cutInsetSource()
{
    m_insetSource = m_working.copy(frameInWorking());
}

void AdjustDialogBase::moveInsetFrame(QPoint topLeft)
{
    // Keeps the whole frame inside the view; a view smaller than the inset gives an upper bound of
    // 0, so the frame stays at the corner.
    const int x = qBound(0, topLeft.x(), qMax(0, ImAdj->width() - kInset));
    const int y = qBound(0, topLeft.y(), qMax(0, ImAdj->height() - kInset));
    shAdjShape->move(x, y);
    ImBriCon->move(x, y);
    // The inset follows the frame, so its source is cut again before it is redrawn.
    cutInsetSource();
    recomputeInset();
}

void AdjustDialogBase::recompute()
{
    if (m_working.isNull())
        return;
    // The adjustment runs on m_working at its own size and only the result is scaled to the view.
    ImAdj->setPixmap(Pixmap(m_session.adjusted(m_working).scaled(ImAdj->size(), Qt::IgnoreAspectRatio,
                                                                 Qt::SmoothTransformation)));
    recomputeInset();
}

void AdjustDialogBase::recomputeInset()
{
    if (m_insetSource.isNull())
        return;
    // Runs on every thumb move, so it adjusts only the small cut-out.
    ImBriCon->setPixmap(Pixmap(m_session.adjusted(m_insetSource).scaled(ImBriCon->size())));
}

void AdjustDialogBase::setFieldQuietly(AdjustField f, int value)
{
    // m_quiet makes the textChanged raised by setText return early in fieldEdited, so a
    // programmatic change neither recomputes nor feeds back into the track.
    m_quiet = true;
    m_session.fields[f] = value;
    m_fields[f]->setText(QString::number(value));
    m_tracks[f]->setValue(value);
    m_quiet = false;
}

void AdjustDialogBase::fieldEdited(AdjustField f, const QString &text)
{
    if (m_quiet)
        return;
    const FieldReading reading = ReadAdjustField(text);
    // Wait ends here without touching the session or the track.
    if (reading.kind == FieldReading::Wait)
        return;
    if (reading.kind == FieldReading::NotANumber) {
        ShowMessageBoxCaption(QStringLiteral("You can only use numerals here"), ApplicationTitle(),
                              MbIconInformation, MbOk);
        // Clearing re-enters this method with empty text, which ReadAdjustField returns as its
        // default reading with no value.
        m_fields[f]->clear();
        return;
    }
    // Out-of-range input is replaced by its clamped text: typing 75 sets the text to 50, and that
    // second pass stores 50.
    if (reading.text != text) {
        m_fields[f]->setText(reading.text); // comes back here with the value
        return;
    }
    m_session.fields[f] = reading.value;
    m_tracks[f]->setValue(reading.value);
    recompute();
}

bool AdjustDialogBase::eventFilter(QObject *watched, QEvent *event)
{
    // View events always return false, so the label still handles them; the filter only watches.
    if (watched == ImAdj) {
        switch (event->type()) {
        case QEvent::Enter: shAdjShape->show(); break;
        case QEvent::Leave: shAdjShape->hide(); break;
        case QEvent::MouseButtonPress: {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            // Only a press inside the frame starts a drag; m_grab keeps the pointer's offset from
            // the frame's corner.
            if (shAdjShape->geometry().contains(at)) {
                m_draggingFrame = true;
                m_grab = at - shAdjShape->pos();
            }
            break;
        }
        case QEvent::MouseMove:
            // While dragging, frame and inset label move together, clamped as in moveInsetFrame,
            // but the inset is not re-cut until release.
            if (m_draggingFrame) {
                const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint() - m_grab;
                shAdjShape->move(qBound(0, at.x(), qMax(0, ImAdj->width() - kInset)),
                                 qBound(0, at.y(), qMax(0, ImAdj->height() - kInset)));
                ImBriCon->move(shAdjShape->pos());
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_draggingFrame) {
                m_draggingFrame = false;
                // Release goes through moveInsetFrame so the cut-out and the inset picture follow
                // the frame's final place.
                moveInsetFrame(shAdjShape->pos());
            }
            break;
        default: break;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        // Only the five value edits are handled; the step goes through setText so fieldEdited
        // clamps it, and the key is consumed, while other keys are left to the edit.
        for (int f = 0; f < kAdjustFieldCount; ++f) {
            if (watched != m_fields[f])
                continue;
            int delta = 0;
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Up: delta = 1; break;
            case Qt::Key_Down: delta = -1; break;
            case Qt::Key_PageUp: delta = 10; break;
            case Qt::Key_PageDown: delta = -10; break;
            default: return false;
            }
            m_fields[f]->setText(QString::number(m_session.fields[f] + delta));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TdlgAdjust::TdlgAdjust(QWidget *parent)
    : AdjustDialogBase(QSize(246, 328), false, parent)
{
    setObjectName(QStringLiteral("dlgAdjust"));
    auto *grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("pTiles"));
    auto *tiles = new QGridLayout(grid);
    tiles->setSpacing(2);
    // Tags 1..9 fill a 3 x 3 grid row by row, so tag 4 goes to row 1, column 0, matching TileOf's
    // rows of contrast and columns of brightness.
    for (int tag = 1; tag <= 9; ++tag) {
        auto *tile = new QToolButton(grid);
        tile->setObjectName(QStringLiteral("imTile%1").arg(tag));
        tile->setIconSize(kTileSize);
        tile->setToolTip(QLatin1String(TileOf(tag).hint));
        tile->setAutoRaise(true);
        tiles->addWidget(tile, (tag - 1) / 3, (tag - 1) % 3);
        connect(tile, &QToolButton::clicked, this, [this, tag] { chooseTile(tag); });
        m_tiles[tag - 1] = tile;
    }
    // The tile grid goes between the view panel and the values panel in the base class's outer
    // layout.
    static_cast<QHBoxLayout *>(layout())->insertWidget(1, grid);

    lColCount = new QLabel(valuesPanel());
    lColCount->setObjectName(QStringLiteral("lColCount"));
    // The sign labels sit on the view panel and are shown only after a tile is chosen.
    m_signPanel = new QWidget(viewPanel());
    m_signPanel->setObjectName(QStringLiteral("pSigns"));
    auto *signs = new QHBoxLayout(m_signPanel);
    m_signContrast = new QLabel(m_signPanel);
    m_signBrightness = new QLabel(m_signPanel);
    signs->addWidget(m_signContrast);
    signs->addWidget(m_signBrightness);
    m_signPanel->hide();
    static_cast<QGridLayout *>(valuesPanel()->layout())->addWidget(lColCount, 5, 0, 1, kAdjustFieldCount);
    // Keypad digits pressed while OK has focus choose tiles; chooseTile and rebuild give OK the
    // focus for this.
    btOk->installEventFilter(this);
    for (int f = 0; f < kAdjustFieldCount; ++f)
        connect(track(AdjustField(f)), &ThumbTrack::dragged, m_signPanel, &QWidget::hide);
    TranslateForm(this, QString(), false);
}

QString TdlgAdjust::signs() const
{
    // The chosen tile's hint, e.g. "+-" for contrast 10 and brightness -10.
    return m_signContrast->text() + m_signBrightness->text();
}

void TdlgAdjust::chooseTile(int tag)
{
    const AdjustTile &t = TileOf(tag);
    // All five fields are set quietly so the view is recomputed once, after the last one; the
    // colour offsets go back to 0.
    setFieldQuietly(FieldContrast, t.contrast);
    setFieldQuietly(FieldBrightness, t.brightness);
    setFieldQuietly(FieldRed, 0);
    setFieldQuietly(FieldGreen, 0);
    setFieldQuietly(FieldBlue, 0);
    recompute();
    // The first hint character belongs to contrast, the second to brightness.
    m_signContrast->setText(QString(QLatin1Char(t.hint[0])));
    m_signBrightness->setText(QString(QLatin1Char(t.hint[1])));
    m_signPanel->show();
    m_signPanel->raise();
    btOk->setFocus();
}

void TdlgAdjust::rebuild()
{
    AdjustDialogBase::rebuild();
    // The tiles preview each variant on the working picture scaled to 114 x 152, without the typed
    // values.
    const QImage small = m_working.isNull()
                             ? QImage()
                             : m_working.scaled(kTileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int tag = 1; tag <= 9; ++tag) {
        QImage tile = small;
        // Tag 5 is the 0/0 variant, so it shows the scaled picture as it is.
        if (tag != 5 && !small.isNull())
            BrightnessContrastImage(small, tile, TileOf(tag).contrast, TileOf(tag).brightness);
        m_tiles[tag - 1]->setIcon(QIcon(Pixmap(tile)));
    }
    btOk->setFocus();
}

void TdlgAdjust::recompute()
{
    AdjustDialogBase::recompute();
    if (!m_working.isNull())
        lColCount->setText(QString::number(CountColours(m_session.adjusted(m_working))));
}

bool TdlgAdjust::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == btOk && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only keypad digits count, and the keypad maps onto the grid: keypad 7 chooses tile 1,
        // keypad 3 tile 9.
        if ((key->modifiers() & Qt::KeypadModifier) && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9) {
            chooseTile(TileOfKeypadDigit(key->key() - Qt::Key_0));
            return true;
        }
    }
    return AdjustDialogBase::eventFilter(watched, event);
}

TdlgSmallAdjust::TdlgSmallAdjust(QWidget *parent)
    : AdjustDialogBase(QSize(246, 246), true, parent)
{
    setObjectName(QStringLiteral("dlgSmallAdjust"));
}

std::function<void(QImage &)> RunAdjustDialogFor(int kind, const QImage &picture, const QRect &frame)
{
    std::unique_ptr<AdjustDialogBase> dialog;
    // Kind 2 gives the small dialog; any other kind gives the large one.
    if (kind == 2)
        dialog = std::make_unique<TdlgSmallAdjust>();
    else
        dialog = std::make_unique<TdlgAdjust>();
    dialog->setSource(picture, frame);
    // Cancel returns an empty function the caller can test.
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // The session is copied into the function, so it stays valid after the dialog is destroyed on
    // return.
    const AdjustSession session = dialog->session();
    return [session](QImage &target) { session.applyTo(target); };
}

} // namespace vantix::capture

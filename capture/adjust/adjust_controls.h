#pragma once

#include "capture/adjust/image_tools.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <array>

class QLineEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The colour tools of the capture dialog: the Standard panel (six rows of
// step buttons, a knob on a track and the value) and the classic panels
// (five typed values with knobs and the colour tiles). They hold the values
// and say when to preview and when to apply; the dialog does the pixels.
namespace vantix::capture {

// A knob on a horizontal track.
class KnobTrack : public QWidget
{
    Q_OBJECT
public:
    enum class Style { Standard, Classic };
    KnobTrack(Style style, QWidget *parent = nullptr);

    void setValue(int value);
    int value() const { return m_value; }
    int knobLeft() const { return m_left; }
    int travel() const;
    static constexpr int kKnobWidth = 10;

signals:
    void dragged(int value);
    void released(int value);
    // A press on the track beside the knob: Standard tracks give the value
    // there, classic tracks a step of +10 or -10.
    void trackPressed(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int valueAt(int left) const;
    int leftOf(int value) const;

    Style m_style;
    int m_value = 0;
    int m_left = 0;
    bool m_dragging = false;
    int m_grab = 0;
};

// A value caption that resets on a click and shows a frame after the mouse
// rests on it for 300 ms.
class ValueLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ValueLabel(QWidget *parent = nullptr);
    bool framed() const { return m_framed; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    bool m_framed = false;
};

// A colour tile of the classic panel.
class ColourTile : public QFrame
{
    Q_OBJECT
public:
    ColourTile(int tag, const QColor &colour, QWidget *parent = nullptr);
    int tag() const { return m_tag; }

signals:
    void entered(int tag);
    void left(int tag);
    void pressed(int tag);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_tag;
};

class AdjustPanels : public QWidget
{
    Q_OBJECT
public:
    explicit AdjustPanels(QWidget *parent = nullptr);

    // 0 Standard, 1 Standard without knobs, 2 classic.
    void setStyle(int style);
    int style() const { return m_style; }

    const StandardValues &standard() const { return m_standard; }
    void setStandard(const StandardValues &values);
    const ClassicValues &classic() const { return m_tiles.values; }
    // Sets the classic values (as typed, limited to -50..50).
    void setClassic(const ClassicValues &values);
    // A Standard step button by its tag, with or without Shift.
    void stepStandard(int tag, bool fine);
    // A typed classic value (row 0 contrast .. 4 blue).
    void typeClassic(int row, const QString &text);
    ColourTiles &tiles() { return m_tiles; }
    void setAngleText(const QString &text);

    QWidget *paFgTools = nullptr;
    QWidget *paClassic = nullptr;
    QWidget *paColPicker = nullptr;
    std::array<KnobTrack *, 6> standardTracks{};
    std::array<ValueLabel *, 6> standardLabels{};
    std::array<QToolButton *, 12> stepButtons{};
    std::array<KnobTrack *, 5> classicTracks{};
    std::array<QLineEdit *, 5> classicMemos{};
    std::array<ColourTile *, 14> colourTiles{};
    QToolButton *btToolAng270 = nullptr;
    QToolButton *btToolAng90 = nullptr;
    ValueLabel *laAng = nullptr;
    QToolButton *btToolGrayscale = nullptr;
    QToolButton *btToolOrg = nullptr;
    QToolButton *btTollHistoContrast = nullptr;
    QToolButton *btGrayScale = nullptr;
    QToolButton *btHistoContrast = nullptr;
    QToolButton *btOriginal = nullptr;

signals:
    // Preview (while a knob is dragged) or apply the Standard values.
    void standardPreview();
    void standardApply();
    // The Standard panel's quarter turns (-90, +90; -1, +1 with Shift) and reset.
    void standardTurn(int delta);
    void standardTurnReset();
    void standardGray();
    void standardStretch();
    void standardRestore();
    // Preview the classic values in the review box, or apply them.
    void classicPreview(const ClassicValues &values);
    void classicPreviewEnd();
    void classicApply();
    void classicGray();
    void classicStretch();
    void classicRestore();

private:
    QWidget *buildStandard();
    QWidget *buildClassic();
    void placeStandardKnobs();
    void showStandardLabels();
    void showClassic();

    int m_style = 0;
    StandardValues m_standard;
    ColourTiles m_tiles;
    bool m_writing = false; // the panel's own writes into the memos
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace vantix::capture

#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;

// "Importera bild": the capture method, device, proportion and turn of the
// photo and of the signature, and the split of one scan into both.
namespace vantix::capture {

// A miniature sheet with the red split line and its drag handle.
class SplitMiniature : public QWidget
{
    Q_OBJECT
public:
    SplitMiniature(bool vertical, QWidget *parent = nullptr);
    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; update(); }
    // Where a drag puts the handle (its top or left), within its limits.
    void dragHandleTo(int handle);

signals:
    void moved();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int along(const QPoint &point) const;

    bool m_vertical;
    int m_position = 75;
    bool m_dragging = false;
    int m_grab = 0;
};

class TdlgImportImageSettings : public QDialog
{
    Q_OBJECT
public:
    TdlgImportImageSettings(bool allowSplit, QWidget *parent = nullptr);

    // Writes the choices into the current capture settings (OK).
    void store() const;

    // One kind's controls.
    struct KindPage
    {
        QWidget *page = nullptr;
        QComboBox *method = nullptr;
        QLineEdit *proportion = nullptr;
        QToolButton *proportionButton = nullptr;
        QLabel *rotationLabel = nullptr;
        QComboBox *rotation = nullptr;
        QStackedWidget *options = nullptr;
        QCheckBox *hideUI = nullptr;
        QPushButton *pluginSettings = nullptr;
        QComboBox *format = nullptr;
        QPushButton *deviceSettings = nullptr;
        QPushButton *padSettings = nullptr;
        QPushButton *padInformation = nullptr;
        QString proportionValue; // the proportion text; the field only shows it
    };
    KindPage photo;
    KindPage signature;
    QTabWidget *pcTabs = nullptr;
    QWidget *tsSplit = nullptr;
    QToolButton *sbSplitH = nullptr;
    QToolButton *sbSplitV = nullptr;
    QToolButton *sbNoSplit = nullptr;
    SplitMiniature *miniH = nullptr;
    SplitMiniature *miniV = nullptr;
    QLabel *laSplit = nullptr;
    QLabel *laNoSplit = nullptr;

    bool splitTabShown() const;

private:
    QWidget *buildKindPage(KindPage &kind, bool signature, const char *prefix);
    QWidget *buildSplitPage();
    void fillKind(KindPage &kind, bool signature);
    void methodChanged(KindPage &kind, bool signature);
    void fillFormats(KindPage &kind, const QString &stored);
    void editProportion(KindPage &kind, bool signature);
    void updateSplit();
    void splitDirectionChanged();
    void showSplitLabel();

    bool m_allowSplit = true;
    bool m_vertical = false;
};

// Runs the dialog over the current capture settings; true on OK, the
// settings then hold the choices (the caller saves them). Without
// allowSplit the split is never offered and is switched off on OK.
bool EditImportImageSettings(bool allowSplit);

} // namespace vantix::capture

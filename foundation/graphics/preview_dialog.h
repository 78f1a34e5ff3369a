#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

// The modal page preview: one page bitmap fitted to the screen, with
// "Skriv ut", "Nästa sida >" and "Stäng".
namespace vantix {

// Where a page of the given size is shown on a screen of the given size.
struct PreviewFit
{
    QSize page; // size shown: the page's own, or the fitted size when shrunk
    bool shrunk = false;
    double scale = 1.0;
    QString hint; // the zoom in per cent, "%d %%", when shrunk
    QRect window; // size and place of the window
};
PreviewFit FitPreviewPage(const QSize &page, const QSize &screen);

// The window for a page area of the given size (SetImageSize).
QRect PreviewWindowForImageSize(int height, int width, const QSize &screen);

class TdlgPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgPreview(QWidget *parent = nullptr);

    bool SetImageSize(int height, int width);
    // Fits the page (replaced by the fitted one when it is shrunk) and lays the window out.
    void preparePage(QImage &page, bool showPrint, bool showNext);
    bool showsFullSize() const { return m_fullSize; }
    QSize fittedSize() const { return m_fitted; }

    QScrollArea *sbPage;
    QWidget *pageArea;
    QLabel *Image1;
    QFrame *Shape1;
    QFrame *shRight;
    QFrame *shBottom;
    QImage imOrg;
    QImage imSmooth;
    QWidget *pButtons;
    QWidget *tbStretch;
    QToolButton *btStretch;
    QToolButton *btScroll;
    QFrame *Bevel3;
    QPushButton *btNext;
    QFrame *Bevel2;
    QPushButton *btPrint;
    QPushButton *btClose;

public slots:
    void reject() override;
    // The first answer of a showing holds: hiding the window takes its
    // focus, which would otherwise answer "Stäng" over "Skriv ut".
    void done(int result) override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placePage(const QImage &image);
    void showFitted();
    void showFullSize();
    QSize screenSize() const;

    QSize m_fitted;
    bool m_fullSize = false;
    bool m_wasActive = false;
    bool m_answered = false;
};

// Modal results.
inline constexpr int kPreviewPrint = 6;
inline constexpr int kPreviewNextPage = 4;
inline constexpr int kPreviewClosed = 2;

extern bool PreviewPrinted;
extern bool PreviewNextPage;
// The dialog while ShowPreviewDialog runs, else nullptr.
TdlgPreview *PreviewDialog();

// Shows the page modally: 6 after "Skriv ut", 4 after "Nästa sida >", 2 after
// "Stäng" or when the window lost the focus. A page too large for the
// screen is replaced by its fitted copy.
int ShowPreviewDialog(QImage &page, bool showPrint, bool showNext);
bool ShowPreviewAskPrint(QImage &page, bool showPrint, bool showNext);

} // namespace vantix

/*
 * Shows one page image modally, scaled down to the screen when it does not fit. ShowPreviewDialog
 * builds a TdlgPreview on the stack, publishes it through PreviewDialog, clears the two global
 * flags and calls preparePage. preparePage asks FitPreviewPage for the size and window, resamples
 * an oversized page with the Mitchell filter, and shows the fitted copy with a toggle to the
 * original. The buttons and a loss of focus end the modal loop through done, which keeps only the
 * first answer of each showing; PreviewPrinted and PreviewNextPage record which button ended it.
 */
#include "foundation/graphics/preview_dialog.h"

#include "foundation/graphics/image_resample.h"
#include "foundation/numbers/number_format.h"
#include "foundation/numbers/rounding.h"
#include "foundation/language/translate_form.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantix {

bool PreviewPrinted = false;
bool PreviewNextPage = false;

namespace {

constexpr int kMarginWidth = 86;   // window width beyond the page
constexpr int kMarginHeight = 114; // window height beyond the page when shown
constexpr int kSizedHeight = 126;  // window height beyond the page area of SetImageSize
constexpr int kRoomHeight = 162;   // screen height the page may not use
constexpr int kShadow = 9;
constexpr int kPageOffset = 8; // page position inside the scroll box
constexpr int kMitchell = 6;

// Points at the stack dialog of the running ShowPreviewDialog and is cleared when exec returns.
TdlgPreview *currentPreview = nullptr;

QFrame *line(QFrame::Shape shape, QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

QFrame *shadow(QWidget *parent, const char *name)
{
    auto *bar = new QFrame(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Qt::gray);
    bar->setPalette(palette);
    return bar;
}

} // namespace

PreviewFit FitPreviewPage(const QSize &page, const QSize &screen)
{
    PreviewFit fit;
    // Worked case on a 1920 x 1080 screen: the room is 1834 x 918, so a 1188 x 840 page fits and
    // gets a 1274 x 954 window at (323, 63).
    const QSize room(screen.width() - kMarginWidth, screen.height() - kRoomHeight);
    if (page.width() <= room.width() && page.height() <= room.height()) {
        fit.page = page;
        const QSize window(page.width() + kMarginWidth, page.height() + kMarginHeight);
        fit.window = QRect(
            QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2), window);
        return fit;
    }
    // The side that overshoots its room by the larger ratio decides. A 1000 x 1836 page gives 2.0
    // against 0.55, so the scale is 0.5, the page 500 x 918, the hint "50 %", and the window 586 x
    // 1032 at (667, 8), near the top.
    const bool byHeight = double(page.height()) / room.height() >= double(page.width()) / room.width();
    fit.shrunk = true;
    fit.scale = byHeight ? double(room.height()) / page.height() : double(room.width()) / page.width();
    fit.page = byHeight ? QSize(int(RoundHalfEven(page.width() * fit.scale)), room.height())
                        : QSize(room.width(), int(RoundHalfEven(page.height() * fit.scale)));
    // A very thin page can round its short side to 0; at least one pixel is kept so that the
    // resample target is not empty.
    fit.page = fit.page.expandedTo(QSize(1, 1));
    fit.hint = FormatChecked(QStringLiteral("%d %%"), {qlonglong(RoundHalfEven(fit.scale * 100))});
    const QSize window(fit.page.width() + kMarginWidth, fit.page.height() + kMarginHeight);
    fit.window = QRect(QPoint((screen.width() - window.width()) / 2, 8), window);
    return fit;
}

QRect PreviewWindowForImageSize(int height, int width, const QSize &screen)
{
    // Height comes before width. On a 1024 x 768 screen, height 1188 and width 840 give a 926 x
    // 1314 window centred at y -273. The height test then cuts it to 714 and moves it to y 12.
    QRect window(0, 0, width + kMarginWidth, height + kSizedHeight);
    if (screen.width() < window.width())
        window.setWidth(screen.width() - 24);
    window.moveTo((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
    if (screen.height() - 53 < window.height()) {
        window.setHeight(screen.height() - 54);
        window.moveTop(12);
    }
    return window;
}

// Members are initialised in the header's declaration order, which matches this list, and each
// widget's parent is built by an earlier entry. pageArea has no parent until setWidget below hands
// it to the scroll area.
TdlgPreview::TdlgPreview(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , sbPage(new QScrollArea(this))
    , pageArea(new QWidget)
    , Image1(new QLabel(pageArea))
    , Shape1(new QFrame(pageArea))
    , shRight(shadow(pageArea, "shRight"))
    , shBottom(shadow(pageArea, "shBottom"))
    , pButtons(new QWidget(this))
    , tbStretch(new QWidget(pButtons))
    , btStretch(new QToolButton(tbStretch))
    , btScroll(new QToolButton(tbStretch))
    , Bevel3(line(QFrame::VLine, pButtons, "Bevel3"))
    , btNext(new QPushButton(QStringLiteral("Nästa sida >"), pButtons))
    , Bevel2(line(QFrame::VLine, pButtons, "Bevel2"))
    , btPrint(new QPushButton(QStringLiteral("Skriv ut"), pButtons))
    , btClose(new QPushButton(QStringLiteral("Stäng"), pButtons))
{
    setObjectName(QStringLiteral("dlgPreview"));
    setWindowTitle(QStringLiteral("Förhandsgranska"));
    sbPage->setObjectName(QStringLiteral("sbPage"));
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setProperty(kTranslateAsProperty, "image");
    Image1->setScaledContents(true);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setProperty(kTranslateAsProperty, "shape");
    Shape1->setFrameShape(QFrame::Box);
    pButtons->setObjectName(QStringLiteral("pButtons"));
    tbStretch->setObjectName(QStringLiteral("tbStretch"));
    btStretch->setObjectName(QStringLiteral("btStretch"));
    btScroll->setObjectName(QStringLiteral("btScroll"));
    btNext->setObjectName(QStringLiteral("btNext"));
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btClose->setObjectName(QStringLiteral("btClose"));

    sbPage->setFrameShape(QFrame::NoFrame);
    sbPage->setWidget(pageArea);
    // Shape1 is one pixel larger than the image on each side, so once it is lowered behind the
    // image only its border shows, as the page frame.
    Shape1->lower();

    btStretch->setCheckable(true);
    btScroll->setCheckable(true);
    btStretch->setText(QStringLiteral("<->"));
    btScroll->setText(QStringLiteral("1:1"));
    btScroll->setToolTip(QStringLiteral("100 %"));
    // The group is exclusive, so only one of the two view buttons is checked at a time. The pair
    // stays hidden until a page is shrunk.
    auto *group = new QButtonGroup(tbStretch);
    group->addButton(btStretch);
    group->addButton(btScroll);
    btStretch->setChecked(true);
    auto *toolLayout = new QHBoxLayout(tbStretch);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    toolLayout->addWidget(btStretch);
    toolLayout->addWidget(btScroll);
    tbStretch->hide();

    btNext->hide();
    Bevel3->hide();
    btPrint->hide();
    Bevel2->hide();
    // Keeps these two from taking over the Enter key when they have the focus.
    btNext->setAutoDefault(false);
    btPrint->setAutoDefault(false);

    pButtons->setFixedHeight(54);
    auto *buttonLayout = new QHBoxLayout(pButtons);
    buttonLayout->addWidget(tbStretch);
    buttonLayout->addStretch();
    buttonLayout->addWidget(Bevel3);
    buttonLayout->addWidget(btNext);
    buttonLayout->addWidget(Bevel2);
    buttonLayout->addWidget(btPrint);
    buttonLayout->addWidget(btClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sbPage, 1);
    layout->addWidget(line(QFrame::HLine, this, "Bevel1"));
    layout->addWidget(pButtons);

    connect(btPrint, &QPushButton::clicked, this, [this] {
        PreviewPrinted = true;
        done(kPreviewPrint);
    });
    connect(btNext, &QPushButton::clicked, this, [this] {
        PreviewNextPage = true;
        done(kPreviewNextPage);
    });
    connect(btClose, &QPushButton::clicked, this, [this] { done(kPreviewClosed); });
    connect(btScroll, &QToolButton::clicked, this, [this] { showFullSize(); });
    connect(btStretch, &QToolButton::clicked, this, [this] { showFitted(); });

    // Gives the window a size and a blank page area before any page arrives; preparePage later
    // resets both.
    SetImageSize(1188, 840);
    TranslateForm(this, QString(), false);
}

QSize TdlgPreview::screenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

void TdlgPreview::placePage(const QImage &image)
{
    const QSize size = image.size();
    Image1->setPixmap(QPixmap::fromImage(image));
    // For a 500 x 918 image: the image sits at (8, 8), the frame at (7, 7) measuring 502 x 920,
    // the right shadow at x 509 from y 17, and the bottom shadow at y 927 from x 17. The scroll
    // area content is 526 x 944.
    Image1->setGeometry(kPageOffset, kPageOffset, size.width(), size.height());
    Shape1->setGeometry(kPageOffset - 1, kPageOffset - 1, size.width() + 2, size.height() + 2);
    shRight->setGeometry(kPageOffset + size.width() + 1, kPageOffset + kShadow, kShadow, size.height());
    shBottom->setGeometry(kPageOffset + kShadow, kPageOffset + size.height() + 1, size.width(), kShadow);
    pageArea->resize(kPageOffset + size.width() + 1 + kShadow + kPageOffset,
                     kPageOffset + size.height() + 1 + kShadow + kPageOffset);
}

bool TdlgPreview::SetImageSize(int height, int width)
{
    placePage(QImage(width, height, QImage::Format_RGB32));
    setGeometry(PreviewWindowForImageSize(height, width, screenSize()));
    return true;
}

void TdlgPreview::preparePage(QImage &page, bool showPrint, bool showNext)
{
    const QSize screen = screenSize();
    const PreviewFit fit = FitPreviewPage(page.size(), screen);
    // imOrg is set only here, so for a page that fits, showFullSize finds it null and does
    // nothing. The caller's page becomes the fitted copy.
    if (fit.shrunk) {
        imOrg = page;
        QImage fitted(fit.page, QImage::Format_RGB32);
        fitted.fill(Qt::white);
        ResampleBitmap(page, fitted, kMitchell);
        page = fitted;
        tbStretch->show();
        btStretch->setToolTip(fit.hint);
    }
    setGeometry(fit.window);
    m_fitted = fit.page;
    imSmooth = page;
    placePage(page);
    btPrint->setVisible(showPrint);
    Bevel2->setVisible(showPrint);
    btNext->setVisible(showNext);
    Bevel3->setVisible(showNext);
}

void TdlgPreview::showFullSize()
{
    if (imOrg.isNull())
        return;
    m_fullSize = true;
    placePage(imOrg);
    const int screenWidth = screenSize().width();
    // The window only grows, to the page plus margins, staying narrower than the screen. Its
    // height and top stay as they are, and it is recentred horizontally.
    if (width() < imOrg.width() + kMarginWidth) {
        const int wanted = imOrg.width() + kMarginWidth;
        resize(screenWidth < wanted ? screenWidth - kMarginWidth : wanted, height());
    }
    move((screenWidth - width()) / 2, y());
}

void TdlgPreview::showFitted()
{
    m_fullSize = false;
    placePage(imSmooth);
    resize(m_fitted.width() + kMarginWidth, height());
    move((screenSize().width() - width()) / 2, y());
}

void TdlgPreview::reject()
{
    done(kPreviewClosed);
}

void TdlgPreview::done(int result)
{
    if (m_answered)
        return;
    m_answered = true;
    QDialog::done(result);
}

void TdlgPreview::showEvent(QShowEvent *event)
{
    // Each showing starts unanswered and not yet active, so the guards in done and changeEvent
    // apply to each showing separately.
    m_answered = false;
    m_wasActive = false;
    QDialog::showEvent(event);
}

// Losing the focus to another window closes the preview as "Stäng" would.
void TdlgPreview::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // m_wasActive stops a deactivation that comes before the window was ever active from closing
    // it.
    if (isActiveWindow())
        m_wasActive = true;
    else if (m_wasActive && isVisible())
        done(kPreviewClosed);
}

TdlgPreview *PreviewDialog()
{
    return currentPreview;
}

int ShowPreviewDialog(QImage &page, bool showPrint, bool showNext)
{
    // Stack object: it and its widgets are gone when this returns, which is why currentPreview is
    // cleared.
    TdlgPreview dialog;
    currentPreview = &dialog;
    PreviewPrinted = false;
    PreviewNextPage = false;
    dialog.preparePage(page, showPrint, showNext);
    const int result = dialog.exec();
    currentPreview = nullptr;
    return result;
}

bool ShowPreviewAskPrint(QImage &page, bool showPrint, bool showNext)
{
    // Only the global flag counts here; the result of exec is dropped.
    ShowPreviewDialog(page, showPrint, showNext);
    return PreviewPrinted;
}

} // namespace vantix

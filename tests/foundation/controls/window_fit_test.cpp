#include "foundation/controls/window_fit.h"
#include "tests/common/glyph_pixels.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/qt_message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vantix;

namespace {

int boldTextWidth(const QWidget &window)
{
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle());
}

} // namespace

// The small dialogs the program opens with a title longer than their
// contents, and one that is wide already.
TEST(WindowFit, ShownDialogsAreWideEnoughForTheirTitles)
{
    InstallDialogTitleFit();
    const struct
    {
        const char *title;
        bool widened;
    } cases[] = {
        {"Ny eventexport-layout", true},
        {"Spara utskriftsknappens inställningar som standard", true},
        {"OK", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        QInputDialog dialog;
        dialog.setWindowTitle(QString::fromUtf8(c.title));
        dialog.setLabelText(QStringLiteral("Namn"));
        const int natural = dialog.sizeHint().width();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_GE(dialog.width(), boldTextWidth(dialog) + 100);
        EXPECT_GE(dialog.width(), natural);
        if (!c.widened) {
            EXPECT_LT(dialog.width(), TitleFitWidth(QStringLiteral("Spara utskriftsknappens"), dialog.font()));
        }
    }
}

TEST(WindowFit, TitleWidthGrowsWithTheTitleAndPlainWindowsAreLeftAlone)
{
    const QFont font = QApplication::font();
    EXPECT_GT(TitleFitWidth(QStringLiteral("Ny eventexport-layout"), font),
              TitleFitWidth(QStringLiteral("Ny"), font) + QFontMetrics(font).horizontalAdvance("eventexport"));
    QWidget plain;
    plain.setWindowTitle(QStringLiteral("Ett mycket långt fönsternamn som inte är en dialog"));
    plain.resize(100, 50);
    InstallDialogTitleFit();
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    EXPECT_EQ(plain.width(), 100);
}

TEST(WindowFit, AFolderFieldShowsItsPathWholeUpToTheWidestWidth)
{
    const QString path = QStringLiteral("/home/anna/.local/share/vantix-demo/Project/Demo/Layout/");
    QLineEdit edit;
    edit.setText(path);
    FitLineEditToText(&edit, 2000);
    EXPECT_GE(edit.minimumWidth(), edit.fontMetrics().horizontalAdvance(path) + 10);
    EXPECT_EQ(edit.toolTip(), path);
    FitLineEditToText(&edit, 120);
    EXPECT_EQ(edit.minimumWidth(), 120) << "a longer path scrolls in the widest field";
}

namespace {

// The dark pixels of the text of the program's message box as it shows it
// (grabbed from the box on the screen), with the font's hinting as the
// system sets it; whether its text can be selected in *selectable.
int messageBoxTextPixels(const QString &text, bool *selectable = nullptr)
{
    int dark = -1;
    std::function<void()> look;
    look = [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(5, look);
            return;
        }
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            dark = test::DarkPixels(label->grab().toImage());
            if (selectable)
                *selectable = label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
        }
        box->accept();
    };
    QTimer::singleShot(0, look);
    ShowQtMessageBox({QStringLiteral("Vantix"), text, MbOk});
    return dark;
}

// The interface font at a size for as long as it lives.
class InterfaceFontSize
{
public:
    explicit InterfaceFontSize(qreal points)
        : m_before(QApplication::font())
    {
        QFont font = m_before;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~InterfaceFontSize() { QApplication::setFont(m_before); }
    InterfaceFontSize(const InterfaceFontSize &) = delete;
    InterfaceFontSize &operator=(const InterfaceFontSize &) = delete;

private:
    QFont m_before;
};

} // namespace

// The field "Övrigt" named on a message box's first line ("Övrigt är ...")
// keeps the whole dots of its "Ö" at the interface size of 9 pt and larger,
// its text still selectable: the box's text has the dark pixels of the
// dots more than the same text reading "Ovrigt". The interface font keeps
// its hinting.
TEST(WindowFit, AMessageBoxDrawsTheDotsAboveAnOWhole)
{
    EXPECT_EQ(QApplication::font().hintingPreference(), QFont::PreferDefaultHinting);
    for (const qreal points : {9.0, 11.0}) {
        SCOPED_TRACE(testing::Message() << points << " pt");
        const InterfaceFontSize size(points);
        const int dots = test::DotPixelsOfO(QApplication::font());
        ASSERT_GE(dots, 2);
        bool selectable = false;
        const int dotted = messageBoxTextPixels(QString::fromUtf8("Övrigt är tomt.\r\nAndra raden"), &selectable);
        const int plain = messageBoxTextPixels(QStringLiteral("Ovrigt är tomt.\r\nAndra raden"));
        ASSERT_GT(plain, 0) << "the box shown";
        EXPECT_GE(dotted - plain, dots) << "Ö " << dotted << ", O " << plain;
        EXPECT_TRUE(selectable);
    }
}

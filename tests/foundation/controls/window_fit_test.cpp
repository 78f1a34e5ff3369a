#include "foundation/controls/window_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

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

// The dark pixels of a text as a label in the interface font draws it.
int darkPixels(const QString &text)
{
    QLabel label(text);
    label.adjustSize();
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    label.render(&image);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

} // namespace

// "Övrigt" in a label keeps the dots of its "Ö": drawn, they are dark
// pixels that "Ovrigt" lacks.
TEST(WindowFit, TheInterfaceFontDrawsTheDotsAboveAnO)
{
    const QFont before = QApplication::font();
    InstallWholeLetterFont();
    const int dotted = darkPixels(QString::fromUtf8("Övrigt"));
    const int plain = darkPixels(QStringLiteral("Ovrigt"));
    QApplication::setFont(before);
    EXPECT_GE(dotted - plain, 2) << "Ö " << dotted << ", O " << plain;
}

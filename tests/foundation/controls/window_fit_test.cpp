#include "foundation/controls/window_fit.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/messages/qt_message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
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

int darkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

// The dark pixels of the text of the program's message box as it shows it,
// with the font's hinting as the system sets it.
int messageBoxTextPixels(const QString &text)
{
    int dark = -1;
    std::function<void()> look;
    look = [&dark, &look] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(5, look);
            return;
        }
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            QImage image(label->size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            label->render(&image);
            dark = darkPixels(image);
        }
        box->accept();
    };
    QTimer::singleShot(0, look);
    ShowQtMessageBox({QStringLiteral("Vantix"), text, MbOk});
    return dark;
}

} // namespace

// The field "Övrigt" named in a message box ("När värdet i fältet Övrigt
// är ...") keeps the dots of its "Ö": drawn, they are dark pixels that
// "Ovrigt" lacks. The interface font keeps its hinting.
TEST(WindowFit, AMessageBoxDrawsTheDotsAboveAnO)
{
    EXPECT_EQ(QApplication::font().hintingPreference(), QFont::PreferDefaultHinting);
    const int dotted = messageBoxTextPixels(QString::fromUtf8("Övrigt"));
    const int plain = messageBoxTextPixels(QStringLiteral("Ovrigt"));
    ASSERT_GT(plain, 0) << "the box shown";
    EXPECT_GE(dotted - plain, 2) << "Ö " << dotted << ", O " << plain;
}

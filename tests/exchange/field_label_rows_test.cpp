#include "exchange/import/import_wizard_dialog.h"
#include "exchange/permit_import/format_fields_dialog.h"
#include "exchange/reports/report_editor_dialog.h"
#include "foundation/controls/window_fit.h"
#include "tests/common/glyph_pixels.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace vantix;
using namespace vantix::exchange;

namespace {

// A window showing a field's label in a row of one of its lists, and where.
struct ShownLabel
{
    std::unique_ptr<QWidget> window;
    QAbstractItemView *view = nullptr;
    QModelIndex row;
};

void tick(QListWidgetItem *item)
{
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
}

ShownLabel importMapping(const QString &label)
{
    auto form = std::make_unique<ImportDataWizardDialog>();
    QTreeWidget *list = form->mappingList();
    new QTreeWidgetItem(list, {QStringLiteral("Namn"), QStringLiteral("Text"), QString()});
    new QTreeWidgetItem(list, {label, QStringLiteral("Text"), QString()});
    return {std::move(form), list, list->model()->index(1, 0)};
}

ShownLabel importUpdateFields(const QString &label)
{
    auto form = std::make_unique<ImportDataWizardDialog>();
    auto *list = form->findChild<QListWidget *>(QStringLiteral("cklbUpdateFields"));
    tick(new QListWidgetItem(QStringLiteral("Namn"), list));
    tick(new QListWidgetItem(label, list));
    return {std::move(form), list, list->model()->index(1, 0)};
}

ShownLabel reportFields(const QString &label)
{
    auto editor = std::make_unique<ReportEditorDialog>();
    QListWidget *list = editor->cklFields;
    tick(new QListWidgetItem(QStringLiteral("Namn"), list));
    tick(new QListWidgetItem(label, list));
    return {std::move(editor), list, list->model()->index(1, 0)};
}

ShownLabel permitFormats(const QString &label)
{
    const QList<FormatRow> rows{{QStringLiteral("Field1"), QStringLiteral("Namn"), QStringLiteral("Text"), {}},
                                {QStringLiteral("Field2"), label, QStringLiteral("Text"), {}}};
    auto dialog = std::make_unique<FormatFieldsDialog>(rows, QStringList());
    auto *grid = dialog->findChild<QTableWidget *>(QStringLiteral("grid"));
    grid->clearSelection();
    return {std::move(dialog), grid, grid->model()->index(1, 0)};
}

// The dark pixels of the label's row as the window shows it in the font.
int rowPixels(ShownLabel (*show)(const QString &), const char *label, const QFont &font)
{
    ShownLabel shown = show(QString::fromUtf8(label));
    shown.window->setFont(font);
    // The list's page of the window in front.
    for (QWidget *child = shown.view; child->parentWidget(); child = child->parentWidget())
        if (auto *pages = qobject_cast<QStackedWidget *>(child->parentWidget()))
            pages->setCurrentWidget(child);
    shown.window->show();
    if (!QTest::qWaitForWindowExposed(shown.window.get()))
        return -1;
    QWidget *viewport = shown.view->viewport();
    QImage image(viewport->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    viewport->render(&image);
    return test::DarkPixels(image, shown.view->visualRect(shown.row).intersected(image.rect()));
}

// The rows as the program shows them, the application's style set as at
// its start and put back after.
class FieldLabelRows : public testing::Test
{
protected:
    void SetUp() override
    {
        before = QApplication::style()->name();
        InstallRoomAboveCapitalsInRows();
    }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(before)); }

    QString before;
};

} // namespace

// The field "Övrigt" in the lists of field labels keeps the dots of its "Ö"
// with the font's hinting as the system sets it, in the interface font and
// larger ones: each row has the dark pixels of the dots more than the same
// row reading "Ovrigt".
TEST_F(FieldLabelRows, AnOInARowKeepsItsDots)
{
    ASSERT_EQ(QApplication::font().hintingPreference(), QFont::PreferDefaultHinting);
    const struct
    {
        const char *place;
        ShownLabel (*show)(const QString &);
    } cases[] = {
        {"import mapping", importMapping},
        {"import update fields", importUpdateFields},
        {"report fields", reportFields},
        {"permit formats", permitFormats},
    };
    for (const qreal points : {9.0, 11.0, 13.0}) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        const int dots = test::DotPixelsOfO(font);
        ASSERT_GE(dots, 1);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.place << ", " << points << " pt");
            const int dotted = rowPixels(c.show, "Övrigt", font);
            const int plain = rowPixels(c.show, "Ovrigt", font);
            ASSERT_GT(plain, 0) << "the row shown";
            EXPECT_GE(dotted - plain, dots) << "Ö " << dotted << ", O " << plain;
        }
    }
}

// "Klara för tillverkning..." opened from the main window on the demo: its
// grid shows every title and value whole, as the main card list does.
#include "app/card_list/card_list_panel.h"
#include "app/commands/print_command_group.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/database/modal_runner.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QStyle>
#include <QTableView>

namespace vantix::app {
namespace {

// The column of a grid that shows the field: by its field name, or by its
// title where the grid keeps no names.
int GridColumnOf(const QTableView *grid, const QString &field, const QString &title = {})
{
    const QAbstractItemModel *model = grid->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QVariant name = model->headerData(c, Qt::Horizontal, Qt::UserRole + 17);
        if (name.isValid() ? name.toString() == field
                           : !title.isEmpty() && model->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    }
    return -1;
}

class ReadyGridTest : public test::DemoWindowTest
{
};

TEST_F(ReadyGridTest, TitlesAndValuesStandWholeAsInTheCardList)
{
    ASSERT_TRUE(created);
    ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
    showAtNormalSize();
    QSqlQuery q(window->cards().connection()->database());
    ASSERT_TRUE(q.exec("UPDATE \"Data\" SET \"Status\" = 2"));
    window->printCommands().setPrintButtonUnderMouse(0);
    window->printCommands().pmPrintCopyPopup();
    const QTableView *list = window->cardList().ui().DBGrid1;

    struct Seen
    {
        QString field;
        QString title;
        int width = 0;
        int listWidth = 0;
        int titleNeeds = 0;
        int widestValueNeeds = 0;
    };
    std::vector<Seen> seen;
    int statusBand = -1;
    int statusHeight = 0;
    test::OnNextModal([&](QDialog *dialog) {
        const auto *grid = dialog->findChild<QTableView *>(QStringLiteral("DBGrid1"));
        QHeaderView *header = grid->horizontalHeader();
        const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int cellMargin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        // Every column the card list shows, the status column apart.
        for (int inList = 0; inList < list->model()->columnCount(); ++inList) {
            Seen s;
            s.field = list->model()->headerData(inList, Qt::Horizontal, Qt::UserRole + 17).toString();
            if (list->isColumnHidden(inList) || s.field == QLatin1String("Status"))
                continue;
            const int column =
                GridColumnOf(grid, s.field, list->model()->headerData(inList, Qt::Horizontal).toString());
            if (column < 0) {
                seen.push_back(s);
                continue;
            }
            s.title = grid->model()->headerData(column, Qt::Horizontal).toString();
            s.width = header->sectionSize(column);
            s.listWidth = list->columnWidth(inList);
            s.titleNeeds = header->fontMetrics().horizontalAdvance(s.title) + 2 * headerMargin;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                s.widestValueNeeds =
                    std::max(s.widestValueNeeds,
                             grid->fontMetrics().horizontalAdvance(grid->model()->index(row, column).data().toString()) +
                                 2 * cellMargin);
            seen.push_back(s);
        }
        // The status title is the light blue band of the card list, not a
        // caption cut to the icons' width.
        const int status = GridColumnOf(grid, QStringLiteral("Status"), QStringLiteral("Status"));
        if (status >= 0) {
            const QImage title = header->grab().toImage();
            const int left = header->sectionViewportPosition(status);
            statusBand = 0;
            statusHeight = title.height();
            for (int y = 0; y < title.height(); ++y)
                for (int x = left; x < left + header->sectionSize(status); ++x)
                    statusBand += title.pixelColor(x, y) == QColor(180, 220, 255);
        }
        dialog->reject();
    });
    window->printCommands().miPrintAllReadyForPrintClick();

    ASSERT_GE(seen.size(), 4u);
    int whole = 0;
    for (const Seen &s : seen) {
        SCOPED_TRACE(s.field.toStdString() + " \"" + s.title.toStdString() + "\"");
        ASSERT_FALSE(s.title.isEmpty()) << "shown";
        EXPECT_EQ(s.width, s.listWidth) << "as wide as in the card list";
        // The columns the demo sizes for its values.
        if (s.field == "ClientName" || s.field == "CardNumber" || s.field == "ValidTo") {
            ++whole;
            EXPECT_GE(s.width, s.titleNeeds) << "the title whole";
            EXPECT_GE(s.width, s.widestValueNeeds) << "every value whole";
        }
    }
    EXPECT_EQ(whole, 3);
    EXPECT_GT(statusBand, statusHeight * 10);
}

} // namespace
} // namespace vantix::app

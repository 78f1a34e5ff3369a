// The card grids' drawing beside another workstation's lock: a row whose
// page could not be read is drawn as "(ej läst)" in every column, the
// status cell and a column whose contents are hidden as well.
#include "app/card_list/card_grid_delegate.h"
#include "database/connection/db_connection.h"
#include "database/fields/field_rules.h"
#include "database/grid_pages/keyed_page_model.h"
#include "tests/database/card_db_fixture.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

using namespace vantix;
using test::Exec;

namespace {

class CardGridDelegateTest : public test::CardDbTest
{
protected:
    void TearDown() override { database::HiddenContentFields = m_hiddenBefore; }

    // The cell drawn by the delegate, as an image.
    QImage drawn(const QStyledItemDelegate &delegate, const QModelIndex &index)
    {
        QImage image(140, 22, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = image.rect();
        option.widget = &view;
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
        return image;
    }

    QString m_hiddenBefore = database::HiddenContentFields;
    QTableView view;
};

TEST_P(CardGridDelegateTest, ARowNotReadIsDrawnAsNotReadInEveryColumn)
{
    database::HiddenContentFields = QStringLiteral("Field2");
    for (int i = 0; i < 6; ++i)
        addCard({{"PersonID", 10 + i}, {"ClientName", QStringLiteral("Namn %1").arg(i)}, {"Status", 1},
                 {"ValidTo", QDate(2030, 1, 1)}, {"Field2", "hemligt"}});
    database::KeyedPageModel model;
    model.setPaging(2, 2);
    ASSERT_TRUE(model.setQuery(*c, {QStringLiteral("\"CardID\", \"Status\", \"Field2\", \"ClientName\", \"ValidTo\""),
                                    QStringLiteral("\"Data\""),
                                    {},
                                    QStringLiteral("\"CardID\""),
                                    QStringLiteral("\"CardID\""),
                                    QStringLiteral("CardID")}));
    const app::CardGridDelegate delegate([&](int row) { return model.record(row); },
                                         [&](int row) { return model.record(row); }, {});
    const QStyledItemDelegate plain;
    // A row read: the status cell and the hidden column are the
    // delegate's own.
    EXPECT_NE(drawn(delegate, model.index(0, 1)), drawn(plain, model.index(0, 1))) << "status";
    EXPECT_NE(drawn(delegate, model.index(0, 2)), drawn(plain, model.index(0, 2))) << "hidden";
    {
        database::ShortLockWait wait(*c, 200);
        auto other = db.open();
        ASSERT_TRUE(other);
        if (GetParam() == test::Engine::PostgreSql) {
            Exec(*other, "BEGIN");
            Exec(*other, "LOCK TABLE \"Data\" IN ACCESS EXCLUSIVE MODE");
        } else {
            Exec(*other, "BEGIN EXCLUSIVE");
        }
        for (int column = 0; column < model.columnCount(); ++column) {
            const QImage cell = drawn(delegate, model.index(4, column));
            ASSERT_FALSE(model.isRowRead(4));
            EXPECT_EQ(model.index(4, column).data().toString(), QStringLiteral("(ej läst)"));
            EXPECT_EQ(cell, drawn(plain, model.index(4, column))) << model.fieldName(column).toStdString();
        }
        Exec(*other, "ROLLBACK");
    }
}

// A date column is drawn as the SQLite list holds it ("2027-12-31"), on
// either engine: the same pixels as a plain cell holding that text.
TEST_P(CardGridDelegateTest, DatesAreDrawnYearMonthDayOnEveryEngine)
{
    addCard({{"PersonID", 1}, {"ClientName", "Anna"}, {"Status", 1}, {"ValidTo", QDate(2027, 12, 31)}});
    database::KeyedPageModel model;
    ASSERT_TRUE(model.setQuery(*c, {QStringLiteral("\"CardID\", \"ValidTo\""),
                                    QStringLiteral("\"Data\""),
                                    {},
                                    QStringLiteral("\"CardID\""),
                                    QStringLiteral("\"CardID\""),
                                    QStringLiteral("CardID")}));
    ASSERT_EQ(model.rowCount(), 1);
    const app::CardGridDelegate delegate([&](int row) { return model.record(row); },
                                         [&](int row) { return model.record(row); }, {});
    QStandardItemModel typed(1, 1);
    typed.setItem(0, 0, new QStandardItem(QStringLiteral("2027-12-31")));
    const QStyledItemDelegate plain;
    EXPECT_EQ(drawn(delegate, model.index(0, 1)), drawn(plain, typed.index(0, 0)))
        << model.index(0, 1).data().toString().toStdString();
}

INSTANTIATE_ON_ENGINES(CardGridDelegateTest);

} // namespace

#include "database/connection/connection_ref.h"
#include "database/fields/field_rules.h"
#include "tests/database/card_db_fixture.h"

#include <gtest/gtest.h>

// What stays bound to the card database's connection when the database is
// closed and opened again, as a project change or the same project chosen
// again does.
namespace vantix::test {
namespace {

using namespace vantix::database;

class ConnectionLife : public CardDbTest
{
protected:
    void TearDown() override { ClosePropertiesTable(); }
};

TEST_P(ConnectionLife, TheFieldRulesFollowTheCardDatabaseThroughACloseAndAReopen)
{
    Exec(*c, "UPDATE \"Fields\" SET \"propSettings\" = 'HideContent=1' WHERE \"Name\" = 'Field1'");
    ASSERT_EQ(CountRows(*c, "SELECT 1 FROM \"Fields\" WHERE \"propSettings\" = 'HideContent=1'"), 1);
    card.CloseCardDatabase();
    QString rule = QStringLiteral("x");
    QString data;
    // Closed: nothing to read, and nothing left of the old database.
    EXPECT_FALSE(GetFieldProperties(QStringLiteral("Field1"), rule, data));
    EXPECT_FALSE(SaveFieldProperties(QStringLiteral("Field2"), QStringLiteral("Type=3"), QString()));
    EXPECT_FALSE(IsHiddenContentField(QStringLiteral("Field1")));

    ASSERT_TRUE(card.OpenCardDatabase(false)) << messages.lastText().toStdString();
    c = card.connection();
    EXPECT_TRUE(IsHiddenContentField(QStringLiteral("field1")));
    ASSERT_TRUE(GetFieldProperties(QStringLiteral("Field1"), rule, data));
    EXPECT_EQ(rule, QStringLiteral("HideContent=1"));
    ASSERT_TRUE(SaveFieldProperties(QStringLiteral("Field2"), QStringLiteral("Type=3"), QStringLiteral("d")));
    EXPECT_EQ(CountRows(*c, "SELECT 1 FROM \"Fields\" WHERE \"Name\" = 'Field2' AND \"propData\" = 'd'"), 1);
}

TEST_P(ConnectionLife, ClosingAnotherDatabaseLeavesTheRulesOnTheirOwn)
{
    auto other = db.open();
    ASSERT_TRUE(other);
    OpenPropertiesTable(other.get(), 1);
    card.CloseCardDatabase();
    QString rule, data;
    EXPECT_TRUE(GetFieldProperties(QStringLiteral("Field1"), rule, data));
}

TEST_P(ConnectionLife, AReferenceToAClosedConnectionIsEmptyAlsoWhenANewOneTakesItsPlace)
{
    auto first = db.open();
    ASSERT_TRUE(first);
    const ConnectionRef ref(first.get());
    EXPECT_EQ(ref.get(), first.get());
    first.reset();
    EXPECT_EQ(ref.get(), nullptr);
    // New connections, some perhaps at the freed address: none is handed out.
    std::vector<std::unique_ptr<DbConnection>> later;
    for (int i = 0; i < 4; ++i)
        later.push_back(db.open());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(ConnectionRef(nullptr));
    EXPECT_TRUE(ConnectionRef(later.front().get()).refersTo(later.front().get()));
}

INSTANTIATE_ON_ENGINES(ConnectionLife);

} // namespace
} // namespace vantix::test

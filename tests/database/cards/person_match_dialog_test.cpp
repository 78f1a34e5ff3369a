/*
 * Tests the person-match pieces on each engine the fixture is instantiated for.
 * PersonCandidatesSql builds a query over the latest card of each person named in a tab-separated
 * id list. TdlgNewPersonMatch shows those candidates on one of two pages, and the page decides the
 * title, which row starts selected and which buttons show. Cards come from the fixture's addCard.
 */
#include "database/cards/person_match_dialog.h"
#include "tests/database/card_db_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

using namespace vantix::database;
using vantix::test::CardDbTest;

namespace {

using PersonMatchDialogTest = CardDbTest;

// Returns the first push button with this exact text that is visible within the dialog, or
// nullptr, so each ASSERT_TRUE stops the test before a null click.
QPushButton *button(QDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text && b->isVisibleTo(&dialog))
            return b;
    return nullptr;
}

TEST_P(PersonMatchDialogTest, LatestCardOfEachCandidate)
{
    addCard({{"PersonID", 4}, {"ClientName", "Old"}});
    addCard({{"PersonID", 4}, {"ClientName", "New"}});
    addCard({{"PersonID", 5}, {"ClientName", "Other"}});
    addCard({{"PersonID", 6}, {"ClientName", "Not asked"}});
    // The column list includes a name with a quote that does not exist, and the id list ends in
    // "x". The query must still build and list only persons 4 and 5: person 6 has cards but is not
    // in the list.
    const SqlFragment sql = PersonCandidatesSql(*c, {"ClientName", "No\"Such"}, "4\t5\tx");
    ASSERT_TRUE(sql.ok());
    QSqlQuery q(c->database());
    q.prepare(sql.text);
    for (const QVariant &v : sql.values)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec());
    QStringList names;
    while (q.next())
        names << q.value(1).toString();
    EXPECT_EQ(names, (QStringList{"New", "Other"}));
    // An empty column list gives no usable query.
    EXPECT_FALSE(PersonCandidatesSql(*c, {}, "x").ok());
}

TEST_P(PersonMatchDialogTest, PagesAndAnswers)
{
    addCard({{"PersonID", 4}, {"ClientName", "Anna"}});
    addCard({{"PersonID", 5}, {"ClientName", "Bo"}});
    TdlgNewPersonMatch choose(*c, card.fields(), "4\t5", TdlgNewPersonMatch::Page::New);
    EXPECT_EQ(choose.windowTitle(), "Kunden finns redan? Spara detta kort som.");
    EXPECT_EQ(choose.candidateRows(), 2);
    // On the New page the result combo starts on "Ny kund" (new customer), even with candidates
    // shown.
    EXPECT_EQ(choose.resultCombo()->currentText(), "Ny kund");
    choose.grid()->selectRow(1);
    EXPECT_EQ(choose.selectedPersonId(), 5);
    ASSERT_TRUE(button(choose, "OK"));
    button(choose, "OK")->click();
    EXPECT_EQ(choose.result(), QDialog::Accepted);

    TdlgNewPersonMatch same(*c, card.fields(), "4\t5", TdlgNewPersonMatch::Page::Same);
    EXPECT_EQ(same.windowTitle(), "Är detta samma person?");
    // The Same page starts on the last candidate, so person 5 is selected without touching the
    // grid.
    EXPECT_EQ(same.selectedPersonId(), 5) << "positioned on the last row";
    ASSERT_TRUE(button(same, "Nej"));
    button(same, "Nej")->click();
    // "Nej" closes with the dialog's own NoResult code rather than QDialog::Rejected.
    EXPECT_EQ(same.result(), TdlgNewPersonMatch::NoResult);
}

INSTANTIATE_ON_ENGINES(PersonMatchDialogTest);

} // namespace

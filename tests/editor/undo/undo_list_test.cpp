/*
 * Tests the undo history and the helpers that name edits. UndoList holds UndoEntry values, each a
 * kind plus before and after snapshots of a description and per-object items with a record string.
 * It keeps the newest ten and an index to the last applied entry. stepBack and stepForward hand
 * back the entry to apply and move that index, add drops anything redoable, and the caption
 * functions build menu texts from the entry kind and description. PropertyPageFor,
 * SelectionDescription and ChangedPropertyName map selected kinds, counts and before/after
 * property lists to a page and words.
 */
#include "editor/undo/property_snapshot.h"
#include "editor/undo/undo_list.h"
#include "layout/layout_units.h"

#include <gtest/gtest.h>

using namespace vantix::editor;
using namespace vantix::layout;

namespace {

// Verb list handed to the caption functions; the captions below take "flytta" for UndoMove and "ta
// bort" for UndoDelete from it.
const QStringList kWords{"flytta", "storlek", "ta bort", "justera", QString::fromUtf8("ändra")};

UndoEntry move(int object, const QString &before, const QString &after, const QString &description = "text")
{
    // One item for the object, carrying the before or after record, with the same description on
    // both sides.
    return {UndoMove, {description, {{object, before, {}}}}, {description, {{object, after, {}}}}};
}

} // namespace

TEST(UndoList, KeepsTheNewestTenAndStepsBackAndForthThroughThem)
{
    UndoList list;
    EXPECT_FALSE(list.canUndo());
    EXPECT_FALSE(list.canRedo());
    for (int i = 1; i <= 11; ++i)
        list.add(move(7, QString::number(i - 1), QString::number(i)));
    ASSERT_EQ(list.count(), 10);
    EXPECT_EQ(list.index(), 9);
    EXPECT_EQ(list.entry(0).after.items[0].record, "2"); // the first fell off

    QStringList undone;
    // stepBack returns an empty result once nothing is left to undo, which ends the loop with the
    // index at −1.
    while (const auto entry = list.stepBack())
        undone.append(entry->before.items[0].record);
    // Each entry's before record is its number minus one, so undoing from the newest yields "10"
    // down to "1".
    EXPECT_EQ(undone, (QStringList{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_FALSE(list.canUndo());
    EXPECT_EQ(list.index(), -1);

    QStringList redone;
    while (const auto entry = list.stepForward())
        redone.append(entry->after.items[0].record);
    EXPECT_EQ(redone, (QStringList{"2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_FALSE(list.canRedo());
}

TEST(UndoList, ANewEntryAfterTwoUndosDropsThem)
{
    UndoList list;
    for (int i = 0; i < 4; ++i)
        list.add(move(1, "a", "b"));
    // Four entries and two undos leave the index at 1; the next add removes entries 2 and 3 before
    // appending, giving three.
    list.stepBack();
    list.stepBack();
    EXPECT_TRUE(list.canRedo());
    list.add(move(1, "c", "d"));
    EXPECT_EQ(list.count(), 3);
    EXPECT_FALSE(list.canRedo());
    EXPECT_EQ(list.entry(2).before.items[0].record, "c");
}

TEST(UndoList, ARebuiltObjectIsRenamedInEveryEntry)
{
    UndoList list;
    list.add(move(5, "a", "b"));
    list.add({UndoDelete, {"", {{5, "r5", {}}, {6, "r6", {}}}}, {}});
    // Object 5 is renamed on both sides of every entry; other ids such as 6 are untouched.
    list.replaceObject(5, 42);
    EXPECT_EQ(list.entry(0).before.items[0].object, 42);
    EXPECT_EQ(list.entry(0).after.items[0].object, 42);
    EXPECT_EQ(list.entry(1).before.items[0].object, 42);
    EXPECT_EQ(list.entry(1).before.items[1].object, 6);
}

TEST(UndoList, CaptionsNameTheKindAndTheSelection)
{
    UndoList list;
    // An empty list gives empty captions.
    EXPECT_EQ(list.undoCaption(kWords), "");
    list.add(move(1, "a", "b", "barcodes"));
    list.add({UndoDelete, {"", {{1, "r", {}}}}, {}});
    // The delete entry has an empty description, so the caption is only the prefix and verb.
    EXPECT_EQ(list.undoCaption(kWords), QString::fromUtf8("Ångra ta bort"));
    EXPECT_EQ(list.redoCaption(kWords), "");
    list.stepBack();
    // After one undo the move entry is current and its description "barcodes" follows the verb,
    // while redo names the undone delete.
    EXPECT_EQ(list.undoCaption(kWords), QString::fromUtf8("Ångra flytta barcodes"));
    EXPECT_EQ(list.redoCaption(kWords), QString::fromUtf8("Gör om ta bort"));
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(list.canUndo());
}

TEST(PropertySnapshot, ThePageFollowsTheCurrentObjectWhenAllSelectedShareItsKind)
{
    struct Case
    {
        QList<int> selected;
        int current;
        int page;
    };
    const Case cases[] = {
        {{KindText, KindText}, KindText, PageText},
        {{KindFixedImage}, KindFixedImage, PageImage},
        {{KindDynamicImage}, KindDynamicImage, PageImage},
        {{KindBarcode}, KindBarcode, PageBarcode},
        {{KindCardObject}, KindCardObject, PageCard},
        {{KindDataField}, KindDataField, PageInterfaceField},
        {{KindShape, KindText}, KindShape, PageNada},
        {{KindListObject}, KindListObject, PageNada},
        {{KindText}, 0, PageNada},
        {{}, KindText, PageNada},
    };
    // A page is chosen only when every selected kind equals the current one and that kind has a
    // page. Mixed kinds, a zero current kind, an empty selection or a list object give PageNada.
    for (const Case &c : cases)
        EXPECT_EQ(PropertyPageFor(c.selected, c.current), c.page) << c.current;
}

// Without a language file the Swedish texts stand.
TEST(PropertySnapshot, DescriptionsTakeThePluralForAnyCountButOne)
{
    // Only a count of exactly 1 takes the singular: 0 and 2 both give plurals. Interface fields
    // and PageNada have no word.
    EXPECT_EQ(SelectionDescription(PageText, 1), "text");
    EXPECT_EQ(SelectionDescription(PageText, 2), "texter");
    EXPECT_EQ(SelectionDescription(PageCard, 0), "kortobjekten");
    EXPECT_EQ(SelectionDescription(PageImage, 1), "bild");
    EXPECT_EQ(SelectionDescription(PageInterfaceField, 1), "");
    EXPECT_EQ(SelectionDescription(PageNada, 3), "");
}

TEST(PropertySnapshot, TheLastDifferingPropertyNamesTheEdit)
{
    // The record holds tab-separated fields, each led by a three-letter tag.
    const QString record = "typftx\tlft0\tprn1\tdatA";
    const QStringList text{"Arial", "8", "0", "0", "0", "0", "A", "0", record};
    struct Case
    {
        int page;
        QStringList before, after;
        QString name;
    };
    QStringList bold = text;
    bold[2] = "1";
    QStringList boldAndText = bold;
    boldAndText[6] = "B";
    QStringList notPrinted = boldAndText;
    notPrinted[8] = "typftx\tlft0\tprn0\tdatB";
    QStringList spacing = text;
    spacing[7] = "10";
    const QString card = "typcrd\tbak0\tprn1\t";
    const QString barcode = "typbam\tbtpcode39\tdat{A}\tchk0\ttdt1\t";
    const Case cases[] = {
        {PageText, text, bold, "fetstil"},
        {PageText, text, boldAndText, "text"},
        {PageText, text, notPrinted, "skriv inte ut"},
        {PageText, text, spacing, "tillriktning"},
        {PageText, text, text, ""},
        {PageShape, {"0", "0,25", "-1", "0", "r"}, {"0", "0,50", "255", "0", "r"}, QString::fromUtf8("bakgrundsfärg")},
        {PageCard, {"85,50", "54,00", "0", card}, {"54,00", "85,50", "0", card}, "storlek"},
        {PageCard, {"85,50", "54,00", "0", card}, {"85,50", "54,00", "1", "typcrd\tbak1\tprn1\t"}, "baksida framsida"},
        {PageBarcode, {barcode}, {"typbam\tbtpcode128\tdat{A}\tchk1\ttdt1\t"}, "checksiffra"},
        {PageBarcode, {barcode}, {"typbam\tbtpcode39\tdat{B}\tchk0\ttdt1\t"}, "data"},
        {PageImage, {"typpho\tknd34\tdat\t"}, {"typpho\tkndDB\tdatx\t"}, "data"},
        {PageNada, {}, {}, ""},
    };
    // When list positions 2 and 6 both differ the later one, 6, names the edit. Inside a record
    // that changes both prn and dat the name comes from prn, and a card changing both size slot 2
    // and bak gets the combined name. Equal lists give "".
    for (const Case &c : cases)
        EXPECT_EQ(ChangedPropertyName(c.page, c.before, c.after), c.name) << c.name.toStdString();
}

/*
 * Exercises the free layout-library functions that map extensions to kinds, turn field lists into
 * name maps, list library files, read a front's links and record which fronts use a layout, pick
 * names for new and copied files, refuse names that leave the folder, confirm overwrites, copy a
 * template's companions, rename and delete. The fixture tests build files in the library folder
 * through writeCard and inLibrary and read them back with bytesOf and libraryFiles. They use
 * messages both to set the answer for the next prompt and to read the texts that were shown.
 */
#include "tests/editor/layout_library_fixture.h"

#include "editor/layout_library/layout_kinds.h"
#include "editor/layout_library/layout_library.h"

#include <QFile>

using namespace vantix;
using namespace vantix::editor;
using namespace vantix::editor::test;

namespace {

// Only the last suffix counts and case is ignored, with or without a dot or a name before it:
// "a.b.kve" gives 4 and ".KVL" gives 3, while "kvbx", "x.kva" and the empty text give 255 with an
// empty name.
TEST(LayoutKinds, TheExtensionDecidesTheKindInAnyCaseWithOrWithoutAName)
{
    const struct
    {
        const char *text;
        int kind;
        const char *name;
    } cases[] = {
        {"card.kvb", 0, "Framsida"}, {"KVC", 1, "Baksida"},
        {"x.Kvm", 2, "Mall"},        {".KVL", 3, "Lista"},
        {"kvl", 3, "Lista"},         {"a.b.kve", 4, "Etikett"},
        {"x.kva", 255, ""},          {"chip.kvx", 255, ""},
        {"kvbx", 255, ""},           {"", 255, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetLayoutKindIndex(QString::fromUtf8(c.text)), c.kind);
        EXPECT_EQ(GetLayoutKindName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name));
    }
}

TEST(LayoutKinds, TheNameMapSwapsEachPairDropsNamelessItemsAndKeepsTheLaterFieldOfAShownName)
{
    // Each field=shown pair becomes shown=field. "=Tom" has no field and is dropped, and "Nr"
    // without '=' maps to itself. "Adr=Förnamn" reuses an earlier shown name, so "Förnamn=Adr"
    // stays first, where "Förnamn" first appeared.
    EXPECT_EQ(FieldListToNameMap(tabs("Fnamn=Förnamn|=Tom|Enamn=Efternamn|Adr=Förnamn|Nr")),
              (QStringList{"Förnamn=Adr", "Efternamn=Enamn", "Nr=Nr"}));
    // An empty field list gives an empty map.
    EXPECT_TRUE(FieldListToNameMap({}).isEmpty());
}

TEST_F(LayoutLibraryTest, FilesAreListedByNameWithSizeDateAndPath)
{
    writeCard(inLibrary("b.kvb"));
    writeCard(inLibrary("A.kvb"));
    writeCard(inLibrary("back.kvc"));
    // The QFile is destroyed at the end of the statement, leaving a zero-byte file that still
    // matches the pattern.
    QFile(inLibrary("empty.kvb")).open(QIODevice::WriteOnly);
    const QList<LibraryFile> files = ListLibraryFiles(library(), "*.kvb");
    // The pattern drops back.kvc, and the rest come back as "A.kvb", "b.kvb", "empty.kvb".
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].name, "A.kvb");
    EXPECT_EQ(files[1].name, "b.kvb");
    EXPECT_EQ(files[2].name, "empty.kvb");
    EXPECT_EQ(files[0].path, inLibrary("A.kvb"));
    // A short card shows as "1 kB" and the empty file as "0 kB".
    EXPECT_EQ(files[0].sizeText, "1 kB");
    EXPECT_EQ(files[2].sizeText, "0 kB");
    EXPECT_FALSE(files[0].dateText.isEmpty());
    // A folder that does not exist lists nothing rather than failing.
    EXPECT_TRUE(ListLibraryFiles(dir.filePath("missing"), "*.kvb").isEmpty());
}

TEST_F(LayoutLibraryTest, FrontLinksGetTheirKindsExtensionOnlyWhenWrittenWithoutOne)
{
    // Link items start with "bak", "mal" or "che"; card a names bare files, while card b names
    // files with extensions in mixed case.
    writeCard(inLibrary("a.kvb"), "bakBack|malForm|cheChip|");
    writeCard(inLibrary("b.kvb"), "bakback.kvc|malform.KVM|chechip.kvx|");
    const FrontLinks a = ReadFrontLinks(inLibrary("a.kvb"), true);
    // A bare name gets its kind's extension, and a chip link gets ".xml" rather than ".kvx".
    EXPECT_EQ(a.back, "Back.kvc");
    EXPECT_EQ(a.mould, "Form.kvm");
    EXPECT_EQ(a.chip, "Chip.xml");
    const FrontLinks b = ReadFrontLinks(inLibrary("b.kvb"), true);
    // A name that already has an extension is kept exactly as written, case included.
    EXPECT_EQ(b.back, "back.kvc");
    EXPECT_EQ(b.mould, "form.KVM");
    EXPECT_EQ(b.chip, "chip.kvx");
    // With the second argument false, the chip link is not read.
    EXPECT_TRUE(ReadFrontLinks(inLibrary("a.kvb"), false).chip.isEmpty());
    // A missing front gives empty links for all three.
    const FrontLinks missing = ReadFrontLinks(inLibrary("none.kvb"), true);
    EXPECT_TRUE(missing.back.isEmpty() && missing.mould.isEmpty() && missing.chip.isEmpty());

    // Both fronts use the same back side, whatever case they wrote it in.
    QString usage;
    // The repeated entry for b.kvb is kept once, lookups ignore case, and a layout no front named
    // gives an empty text.
    AddLayoutUsage(usage, a.back, "a.kvb");
    AddLayoutUsage(usage, b.back, "b.kvb");
    AddLayoutUsage(usage, b.back, "b.kvb");
    AddLayoutUsage(usage, a.mould, "a.kvb");
    EXPECT_EQ(LayoutUsers(usage, "back.kvc"), "a.kvb,b.kvb");
    EXPECT_EQ(LayoutUsers(usage, "Form.kvm"), "a.kvb");
    EXPECT_EQ(LayoutUsers(usage, "other.kvc"), "");
}

TEST_F(LayoutLibraryTest, NewAndCopiedNamesTakeTheExtensionTheirRuleGives)
{
    // Without a template, the name keeps a known extension of its own or takes the tab's. With a
    // template, the template's extension replaces whatever was typed, so "n.kvc" with "/t/std.kvb"
    // becomes "n.kvb".
    const struct
    {
        const char *name;
        const char *templatePath;
        const char *tabExtension;
        const char *expected;
    } fresh[] = {
        {"n", "", "kvc", "n.kvc"},
        {"n.kvl", "", "kvb", "n.kvl"},
        {"n", "/t/std.kvb", "kvc", "n.kvb"},
        {"n.kvc", "/t/std.kvb", "kvc", "n.kvb"},
    };
    for (const auto &c : fresh)
        EXPECT_EQ(NewLayoutFileName(c.name, c.templatePath, c.tabExtension), c.expected) << c.name;

    // A copy takes the original's extension unless it already carries the same one in any case;
    // "my.name" loses its last suffix and becomes "my.kvb".
    EXPECT_EQ(CopyLayoutFileName("abc", "card.kvb"), "abc.kvb");
    EXPECT_EQ(CopyLayoutFileName("abc.kvl", "card.kvb"), "abc.kvb");
    EXPECT_EQ(CopyLayoutFileName("abc.KVB", "card.kvb"), "abc.KVB");
    EXPECT_EQ(CopyLayoutFileName("my.name", "card.kvb"), "my.kvb");
}

TEST_F(LayoutLibraryTest, NamesThatWouldLeaveTheLibraryAreRefusedWithAMessage)
{
    // Each name holds a slash, a backslash or "..", and each refusal shows exactly one message
    // quoting the name as typed.
    for (const char *name : {"../escape", "sub/x", "sub\\x", "x..y", ".."}) {
        SCOPED_TRACE(name);
        const std::size_t before = messages.shown().size();
        EXPECT_FALSE(CheckLayoutName(QString::fromUtf8(name)));
        ASSERT_EQ(messages.shown().size(), before + 1);
        EXPECT_EQ(
            messages.lastText(),
            QStringLiteral("Layoutnamnet %1 får inte innehålla \\, / eller ..").arg(QString::fromUtf8(name)));
    }
    const std::size_t before = messages.shown().size();
    // A single dot, a space or a non-ASCII letter is allowed, and names that pass show no message.
    for (const char *name : {"Ny layout", "Åsa.kvb", "a.b"})
        EXPECT_TRUE(CheckLayoutName(QString::fromUtf8(name))) << name;
    EXPECT_EQ(messages.shown().size(), before);
}

TEST_F(LayoutLibraryTest, AnExistingTargetIsReplacedOnlyWhenTheUserAgrees)
{
    writeCard(inLibrary("card.kvb"));
    // The target differs from the file on disk only in case.
    QString target = inLibrary("CARD.kvb");
    messages.answer(IdNo);
    // The existing file is found ignoring case, and the prompt names it as spelled on disk;
    // answering No returns false.
    EXPECT_FALSE(ConfirmLayoutTarget(target));
    EXPECT_EQ(messages.lastText(), "Det finns redan en layout med namnet card.kvb. Vill du ersätta den?");
    messages.answer(IdYes);
    // On Yes, the target is rewritten to the spelling already on disk.
    EXPECT_TRUE(ConfirmLayoutTarget(target));
    EXPECT_EQ(target, inLibrary("card.kvb")); // the file on disk, not a second one beside it

    const std::size_t asked = messages.shown().size();
    QString fresh = inLibrary("fresh.kvb");
    // A target that does not exist is accepted without a prompt and left as it was.
    EXPECT_TRUE(ConfirmLayoutTarget(fresh));
    EXPECT_EQ(fresh, inLibrary("fresh.kvb"));
    EXPECT_EQ(messages.shown().size(), asked);
}

TEST_F(LayoutLibraryTest, ATemplatesMouldAndBackAreCopiedOnlyWhenTheLibraryLacksThem)
{
    writeCard(templates() + "stdform.kvm", {}, "template mould");
    writeCard(templates() + "stdback.kvc", {}, "template back");
    writeCard(inLibrary("STDBACK.kvc"), {}, "own back");
    const QByteArray ownBack = bytesOf(inLibrary("STDBACK.kvc"));
    // The front names a mould and a back that both exist in the templates folder, while the
    // library already holds the back as "STDBACK.kvc".
    writeCard(inLibrary("fresh.kvb"), "malstdform|bakstdback|");

    // The mould is copied. The back is not, because the library's file matches its name when case
    // is ignored, so it keeps its own bytes.
    CopyTemplateCompanions(inLibrary("fresh.kvb"), templates());
    EXPECT_EQ(bytesOf(inLibrary("stdform.kvm")), bytesOf(templates() + "stdform.kvm"));
    EXPECT_EQ(bytesOf(inLibrary("STDBACK.kvc")), ownBack);
    EXPECT_EQ(libraryFiles(), (QStringList{"STDBACK.kvc", "fresh.kvb", "stdform.kvm"}));

    // A front naming files no template has copies nothing.
    writeCard(inLibrary("plain.kvb"), "malnone|baknone|");
    CopyTemplateCompanions(inLibrary("plain.kvb"), templates());
    // Still four files: the three above and plain.kvb.
    EXPECT_EQ(libraryFiles().size(), 4);
}

TEST_F(LayoutLibraryTest, RenamingKeepsTheExtensionAndRefusesTakenNamesAndReportsFailures)
{
    writeCard(inLibrary("card.kvb"));
    writeCard(inLibrary("other.kvb"));
    QString newPath;

    // "OTHER" matches other.kvb ignoring case, so the result is NameTaken. newPath stays the old
    // path, and the message adds the extension to the typed name.
    EXPECT_EQ(RenameLayoutFile(inLibrary("card.kvb"), "OTHER", newPath), RenameResult::NameTaken);
    EXPECT_EQ(newPath, inLibrary("card.kvb"));
    EXPECT_EQ(messages.lastText(), "Det går inte att byta namn på card.kvb. Det finns redan en layout med "
                                   "namnet OTHER.kvb. Ange ett annat namn");
    // A name with a path part is Refused, and nothing on disk moves.
    EXPECT_EQ(RenameLayoutFile(inLibrary("card.kvb"), "../card", newPath), RenameResult::Refused);
    EXPECT_EQ(libraryFiles(), (QStringList{"card.kvb", "other.kvb"}));

    // The same name, or an empty one, is Unchanged.
    EXPECT_EQ(RenameLayoutFile(inLibrary("card.kvb"), "card.kvb", newPath), RenameResult::Unchanged);
    EXPECT_EQ(RenameLayoutFile(inLibrary("card.kvb"), "", newPath), RenameResult::Unchanged);

    // The typed ".kvl" is replaced by the old ".kvb", and newPath points at the new file.
    EXPECT_EQ(RenameLayoutFile(inLibrary("card.kvb"), "renamed.kvl", newPath), RenameResult::Renamed);
    EXPECT_EQ(newPath, inLibrary("renamed.kvb"));
    // A change of case alone is the same file, not a conflict.
    EXPECT_EQ(RenameLayoutFile(inLibrary("renamed.kvb"), "Renamed", newPath), RenameResult::Renamed);
    EXPECT_EQ(libraryFiles(), (QStringList{"Renamed.kvb", "other.kvb"}));

    // The file went away meanwhile: the rename fails, is reported and keeps the old path.
    QFile::remove(inLibrary("other.kvb"));
    const std::size_t before = messages.shown().size();
    // The failure message gives the target with the old extension added.
    EXPECT_EQ(RenameLayoutFile(inLibrary("other.kvb"), "third", newPath), RenameResult::Failed);
    EXPECT_EQ(newPath, inLibrary("other.kvb"));
    ASSERT_EQ(messages.shown().size(), before + 1);
    EXPECT_EQ(messages.lastText(), "Det gick inte att byta namn på other.kvb till third.kvb.");
}

TEST_F(LayoutLibraryTest, DeletingAsksFirst)
{
    writeCard(inLibrary("card.kvb"));
    // No leaves the file and returns false; Yes deletes it and returns true.
    messages.answer(IdNo);
    EXPECT_FALSE(ConfirmAndDeleteLayout(inLibrary("card.kvb")));
    EXPECT_EQ(messages.lastText(), "Är du säker på att du vill ta bort denna layout?");
    EXPECT_TRUE(QFile::exists(inLibrary("card.kvb")));
    messages.answer(IdYes);
    EXPECT_TRUE(ConfirmAndDeleteLayout(inLibrary("card.kvb")));
    EXPECT_FALSE(QFile::exists(inLibrary("card.kvb")));
}

} // namespace

/*
 * Checks the client record file: SaveClientInfo writes INI-like text with a [Kund] section and a
 * [Fält] field list, converts it with ToAnsi and enciphers it, and ReadClientInfo and
 * LoadClientInfo turn that back into a TClientInfo. plainText and writePlain use the same cipher
 * and codec, so tests can compare the saved text or hand-craft a file. The fixture clears the
 * global ClientInfo before and after each test and resets the cipher keys, because LoadClientInfo
 * and the Get functions work on that global and one test changes the key.
 */
#include "foundation/text/ansi_codec.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/system/client_info.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace vantix;
using vantix::test::TempDir;

namespace {

// Each value exercises a rule: an 8-character number, an '=' inside the password, TABs in Extra
// and PriceList, a blank entry in FieldList, and star, dash and magnetic-code marks.
TClientInfo fullRecord()
{
    TClientInfo r;
    r.Number = QStringLiteral("12345678");
    r.Password = QStringLiteral("hemligt=ord");
    r.Company = QStringLiteral("Åkeri & Söner AB");
    r.Contact = QStringLiteral("Märta Ek");
    r.Address = QStringLiteral("Storgatan 1");
    r.ZipCity = QStringLiteral("123 45 Växjö");
    r.Telephone = QStringLiteral("0470-123 45");
    r.Email = QStringLiteral("marta@example.se");
    r.OrgNr = QStringLiteral("556000-0000");
    r.Master = QStringLiteral("4321");
    r.Extra = QStringLiteral("AboutWeb=www.example.se\tMifareExternal=A;B\tTom=");
    r.DeliveryAddress = true;
    r.MasterSettings = true;
    r.PriceList = QStringLiteral("Kort\t25 kr\r\nHållare\t10 kr\r\n");
    r.Delivery1 = QStringLiteral("Lager 2");
    r.Delivery2 = QStringLiteral("Box 12");
    r.Delivery3 = QStringLiteral("111 11");
    r.Delivery4 = QStringLiteral("Stockholm");
    r.Delivery5 = QStringLiteral("Sverige");
    r.FieldList = {QStringLiteral("Namn"), QString(), QStringLiteral("Adress"), QStringLiteral("Kort nr")};
    r.StarFields = QStringLiteral("1");
    r.DashFields = QStringLiteral("4");
    r.HasMagCode = true;
    return r;
}

// Reverses the save path: decipher the bytes, then decode them from the ANSI code page.
QString plainText(const TempDir &dir, const QString &name)
{
    return FromAnsi(DecipherClientText(dir.read(name)));
}

void writePlain(const TempDir &dir, const QString &name, const QString &text)
{
    dir.write(name, EncipherClientText(ToAnsi(text)));
}

class ClientDetails : public testing::Test
{
protected:
    // ClientInfo is a global; clearing it on both sides keeps one test's load out of the next.
    void SetUp() override { ClientInfo = TClientInfo(); }
    void TearDown() override
    {
        ClientInfo = TClientInfo();
        // Undoes the key override that OtherKeysGiveEmptyFields applies.
        ResetCipherKeys();
    }
    TempDir dir;
};

} // namespace

TEST_F(ClientDetails, EveryFieldRoundTrips)
{
    TClientInfo saved = fullRecord();
    const QString path = dir.filePath("Client_12345678.enc");
    ASSERT_TRUE(SaveClientInfo(path, saved));
    EXPECT_TRUE(saved.Loaded);
    EXPECT_EQ(saved.FileName, path);

    TClientInfo read;
    ASSERT_TRUE(ReadClientInfo(path, read));
    const TClientInfo want = fullRecord();
    EXPECT_EQ(read.Number, want.Number);
    EXPECT_EQ(read.Password, want.Password);
    EXPECT_EQ(read.Company, want.Company);
    EXPECT_EQ(read.Contact, want.Contact);
    EXPECT_EQ(read.Address, want.Address);
    EXPECT_EQ(read.ZipCity, want.ZipCity);
    EXPECT_EQ(read.Telephone, want.Telephone);
    EXPECT_EQ(read.Email, want.Email);
    EXPECT_EQ(read.OrgNr, want.OrgNr);
    EXPECT_EQ(read.Master, want.Master);
    EXPECT_EQ(read.Extra, want.Extra);
    EXPECT_EQ(read.PriceList, want.PriceList);
    EXPECT_EQ(read.Delivery1, want.Delivery1);
    EXPECT_EQ(read.Delivery2, want.Delivery2);
    EXPECT_EQ(read.Delivery3, want.Delivery3);
    EXPECT_EQ(read.Delivery4, want.Delivery4);
    EXPECT_EQ(read.Delivery5, want.Delivery5);
    EXPECT_TRUE(read.DeliveryAddress);
    EXPECT_TRUE(read.MasterSettings);
    EXPECT_TRUE(read.HasMagCode);
    EXPECT_EQ(read.FieldList, want.FieldList); // the blank line keeps "Adress" at 3
    EXPECT_EQ(read.StarFields, QStringLiteral("1"));
    EXPECT_EQ(read.DashFields, QStringLiteral("4"));
    // fullRecord never sets ResellerNo; reading fills it with the first four characters of the
    // number, not with the record's Master of 4321.
    EXPECT_EQ(read.ResellerNo, QStringLiteral("1234"));
    EXPECT_TRUE(read.Loaded);
    EXPECT_EQ(read.FileName, path);

    // Writing the read record back gives the same file text.
    ASSERT_TRUE(SaveClientInfo(dir.filePath("again.enc"), read));
    EXPECT_EQ(plainText(dir, "again.enc"), plainText(dir, "Client_12345678.enc"));
}

// Fields are written as numbered lines that skip the blank second entry, with " *" after star
// fields, " -" after dash fields and a final Magnetkod line when HasMagCode is set. In ExtraFields
// each TAB becomes kMarkFF; in Prislista TABs stay and each CR LF becomes kMarkFF then kMarkFE, so
// every value stays on one line.
TEST_F(ClientDetails, FileTextAndEscapes)
{
    TClientInfo r = fullRecord();
    ASSERT_TRUE(SaveClientInfo(dir.filePath("c.enc"), r));
    const QString text = plainText(dir, "c.enc");
    const QString ff(kMarkFF), fe(kMarkFE);
    const QString expected = QStringLiteral("[Kund]\r\nKundnummer=12345678\r\nPassword=hemligt=ord\r\n"
                                            "Företag=Åkeri & Söner AB\r\nKontakt=Märta Ek\r\n"
                                            "Utdel=Storgatan 1\r\nPost=123 45 Växjö\r\nTele=0470-123 45\r\n"
                                            "Epost=marta@example.se\r\nOrgNr=556000-0000\r\n"
                                            "Lev1=Lager 2\r\nLev2=Box 12\r\nLev3=111 11\r\nLev4=Stockholm\r\n"
                                            "Lev5=Sverige\r\nLevAdr=1\r\nMasterIns=1\r\nMaster=4321\r\n") +
                             "ExtraFields=AboutWeb=www.example.se" + ff + "MifareExternal=A;B" + ff +
                             "Tom=\r\n" + "Prislista=Kort\t25 kr" + ff + fe + "Hållare\t10 kr" + ff + fe +
                             "\r\n" + "\r\n[Fält]\r\n1=Namn *\r\n3=Adress\r\n4=Kort nr -\r\n5=Magnetkod\r\n";
    EXPECT_EQ(text, expected);
}

// A record with only a number still gets Kundnummer, Prislista and an empty [Fält] section; the
// flags, Master, ExtraFields and every numbered field line are left out.
TEST_F(ClientDetails, OptionalLinesAreLeftOut)
{
    TClientInfo r;
    r.Number = QStringLiteral("1234");
    ASSERT_TRUE(SaveClientInfo(dir.filePath("c.enc"), r));
    const QString text = plainText(dir, "c.enc");
    for (const char *absent : {"LevAdr", "MasterIns", "Master=", "ExtraFields", "Magnetkod", "\n1="})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
    EXPECT_TRUE(text.endsWith(QStringLiteral("Prislista=\r\n\r\n[Fält]\r\n")));
}

TEST_F(ClientDetails, AlwaysAZeroAfterTheText)
{
    // The stored size is the plain size plus one zero byte, rounded up to a multiple of 8: 0 gives
    // 8, 15 gives 16, 16 gives 24 because the zero needs a byte of its own, and 17 gives 24.
    // Deciphering returns exactly the plain bytes.
    for (const auto &[size, stored] : {std::pair{0, 8}, {15, 16}, {16, 24}, {17, 24}}) {
        const QByteArray plain(size, 'x');
        const QByteArray cipher = EncipherClientText(plain);
        EXPECT_EQ(cipher.size(), stored) << size;
        EXPECT_EQ(DecipherClientText(cipher), plain);
    }
}

// Everything after the first zero byte is ignored, so the Tele line behind it leaves Telephone
// empty.
TEST_F(ClientDetails, ReadingStopsAtTheFirstZeroByte)
{
    QByteArray plain("[Kund]\r\nKundnummer=1234\r\n");
    plain.append('\0');
    plain.append("Tele=999\r\n");
    dir.write("c.enc", EncipherClientText(plain));
    TClientInfo r;
    ASSERT_TRUE(ReadClientInfo(dir.filePath("c.enc"), r));
    EXPECT_EQ(r.Number, QStringLiteral("1234"));
    EXPECT_EQ(r.Telephone, QString());
}

// [Other] is skipped and [KUND] counts as the customer section; the last Kundnummer in it wins, a
// value keeps any '=' after the first, and a second [Kund] is not read. In [Fält] entries are
// placed by number, not file order, non-numeric keys are ignored, and the Magnetkod line sets
// HasMagCode and ends the list while its star is still counted.
TEST_F(ClientDetails, SectionsKeysAndMarks)
{
    writePlain(dir, "c.enc",
               QStringLiteral("[Other]\r\nKundnummer=0000\r\n[KUND]\r\nkundnummer=1111\r\n"
                              "Kundnummer=2222\r\nTele\r\nPost=a=b\r\n[Fält]\r\n2=Andra -\r\n1=Första *\r\n"
                              "x=ignored\r\n3=Magnetkod *\r\n4=Efter\r\n[Kund]\r\nEpost=late@x\r\n"));
    TClientInfo r;
    ASSERT_TRUE(ReadClientInfo(dir.filePath("c.enc"), r));
    EXPECT_EQ(r.Number, QStringLiteral("2222")); // last match in the first [Kund]
    EXPECT_EQ(r.ZipCity, QStringLiteral("a=b"));
    EXPECT_EQ(r.Email, QString()); // a second [Kund] section is not read
    EXPECT_EQ(r.FieldList, (QStringList{QStringLiteral("Första"), QStringLiteral("Andra")}));
    EXPECT_EQ(r.StarFields, QStringLiteral("1\t3"));
    EXPECT_EQ(r.DashFields, QStringLiteral("2"));
    EXPECT_TRUE(r.HasMagCode); // and nothing after it
}

TEST_F(ClientDetails, MissingNumbersBecomeEmptyLines)
{
    writePlain(dir, "c.enc", QStringLiteral("[Fält]\r\n1=A\r\n4=D\r\n"));
    TClientInfo r;
    ASSERT_TRUE(ReadClientInfo(dir.filePath("c.enc"), r));
    EXPECT_EQ(r.FieldList, (QStringList{QStringLiteral("A"), QString(), QString(), QStringLiteral("D")}));
    EXPECT_FALSE(r.HasMagCode);
    EXPECT_EQ(GetClientFieldList(dir.filePath("c.enc")), QStringLiteral("A\t\t\tD\t"));
}

// Numbers of 6, 0, 3 and 9 characters are each refused with one message, leave Loaded false and
// write no file; the other tests save numbers of 4 and 8 characters.
TEST_F(ClientDetails, WrongCustomerNumberLengthIsRefused)
{
    ScriptedMessages messages;
    for (const char *number : {"123456", "", "123", "123456789"}) {
        TClientInfo r;
        r.Number = QString::fromLatin1(number);
        EXPECT_FALSE(SaveClientInfo(dir.filePath("c.enc"), r)) << number;
        EXPECT_EQ(messages.lastText(), QStringLiteral("Felaktigt Kundnr"));
        EXPECT_FALSE(r.Loaded);
    }
    EXPECT_EQ(messages.shown().size(), 4u);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("c.enc")));
}

// An empty path falls back to the record's FileName; with neither the save fails, and so does a
// path into a missing folder.
TEST_F(ClientDetails, SaveUsesTheRecordsFileNameWhenNoneIsGiven)
{
    TClientInfo r;
    r.Number = QStringLiteral("1234");
    EXPECT_FALSE(SaveClientInfo(QString(), r));
    r.FileName = dir.filePath("own.enc");
    ASSERT_TRUE(SaveClientInfo(QString(), r));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("own.enc")));
    EXPECT_FALSE(SaveClientInfo(dir.filePath("no/folder/c.enc"), r));
}

// A failed load leaves Loaded false. Loading the same file twice still gives four fields, so the
// list is replaced, not appended to.
TEST_F(ClientDetails, LoadFillsTheGlobalRecord)
{
    TClientInfo r = fullRecord();
    const QString path = dir.filePath("c.enc");
    ASSERT_TRUE(SaveClientInfo(path, r));
    EXPECT_FALSE(LoadClientInfo(dir.filePath("absent.enc")));
    EXPECT_FALSE(ClientInfo.Loaded);
    ASSERT_TRUE(LoadClientInfo(path));
    ASSERT_TRUE(LoadClientInfo(path)); // loading again does not add the fields twice
    EXPECT_EQ(ClientInfo.FieldList.size(), 4);
    EXPECT_EQ(ClientInfo.Company, r.Company);
    EXPECT_EQ(GetClientFieldList(QString()), QStringLiteral("Namn\t\tAdress\tKort nr\t"));

    // Without a price list the global record keeps the one it held.
    writePlain(dir, "noprice.enc", QStringLiteral("[Kund]\r\nKundnummer=1234\r\n"));
    ASSERT_TRUE(LoadClientInfo(dir.filePath("noprice.enc")));
    EXPECT_EQ(ClientInfo.Number, QStringLiteral("1234"));
    EXPECT_EQ(ClientInfo.PriceList, r.PriceList);
    TClientInfo fresh;
    ASSERT_TRUE(ReadClientInfo(dir.filePath("noprice.enc"), fresh));
    EXPECT_EQ(fresh.PriceList, QString());
}

// Reading under a different key than the save used still succeeds but yields no number and no
// fields.
TEST_F(ClientDetails, OtherKeysGiveEmptyFields)
{
    TClientInfo r = fullRecord();
    ApplyCipherKeyOverrides(QStringList{QStringLiteral("CustomerFileKey=SomeOtherKey12345")});
    ASSERT_TRUE(SaveClientInfo(dir.filePath("c.enc"), r));
    ResetCipherKeys();
    TClientInfo read;
    ASSERT_TRUE(ReadClientInfo(dir.filePath("c.enc"), read));
    EXPECT_EQ(read.Number, QString());
    EXPECT_TRUE(read.FieldList.isEmpty());
}

// Loading fills ResellerNo from the first four characters of a 7-character number and leaves it
// empty for a 4-character one. GetClientResellerNo answers only for an 8-character Number, taking
// Master when it is set and the first four characters otherwise.
TEST_F(ClientDetails, ResellerNumbers)
{
    writePlain(dir, "c.enc", QStringLiteral("[Kund]\r\nKundnummer=1234567\r\n"));
    ASSERT_TRUE(LoadClientInfo(dir.filePath("c.enc")));
    EXPECT_EQ(ClientInfo.ResellerNo, QStringLiteral("1234"));
    EXPECT_EQ(GetClientResellerNo(), QString()); // only 8-char numbers
    ClientInfo.Number = QStringLiteral("90011234");
    EXPECT_EQ(GetClientResellerNo(), QStringLiteral("9001"));
    ClientInfo.Master = QStringLiteral("9002");
    EXPECT_EQ(GetClientResellerNo(), QStringLiteral("9002"));
    writePlain(dir, "d.enc", QStringLiteral("[Kund]\r\nKundnummer=1234\r\n"));
    ASSERT_TRUE(LoadClientInfo(dir.filePath("d.enc")));
    EXPECT_EQ(ClientInfo.ResellerNo, QString());
}

// Extra is a TAB-separated list of name=value items: a trailing TAB adds no item, an item without
// '=' has an empty value, indexes count from 0 and lookups by name ignore case. GetClientAboutText
// looks in these items first and falls back to built-in texts only for Master 9001 and 9002.
TEST_F(ClientDetails, ExtraItemsAndAboutTexts)
{
    ClientInfo.Extra = QStringLiteral("AboutWeb=www.own.example\tMifareExternal=A;B\tFlag\t");
    EXPECT_EQ(CountClientExtras(), 3);
    EXPECT_EQ(GetClientExtraName(1), QStringLiteral("MifareExternal"));
    EXPECT_EQ(GetClientExtraValue(1), QStringLiteral("A;B"));
    EXPECT_EQ(GetClientExtraName(2), QStringLiteral("Flag"));
    EXPECT_EQ(GetClientExtraValue(2), QString());
    EXPECT_EQ(GetClientExtra(QStringLiteral("mifareexternal")), QStringLiteral("A;B"));
    EXPECT_EQ(GetClientExtra(QStringLiteral("Absent")), QString());
    EXPECT_EQ(GetClientAboutText(QStringLiteral("AboutWeb")), QStringLiteral("www.own.example"));
    EXPECT_EQ(GetClientAboutText(QStringLiteral("AboutMail")), QString());

    // Built-in texts of the two resellers.
    ClientInfo.Master = QStringLiteral("9001");
    EXPECT_FALSE(GetClientAboutText(QStringLiteral("AboutMail")).isEmpty());
    EXPECT_FALSE(GetClientAboutText(QStringLiteral("AboutSupport")).isEmpty());
    EXPECT_EQ(GetClientAboutText(QStringLiteral("AboutWeb")), QStringLiteral("www.own.example"));
    ClientInfo.Master = QStringLiteral("9002");
    EXPECT_FALSE(GetClientAboutText(QStringLiteral("AboutMail")).isEmpty());
    EXPECT_EQ(GetClientAboutText(QStringLiteral("AboutSupport")), QString());
    ClientInfo.Master = QStringLiteral("5555");
    EXPECT_EQ(GetClientAboutText(QStringLiteral("AboutMail")), QString());
    EXPECT_EQ(GetClientAboutText(QStringLiteral("Other")), QString());
}

// The id is the base name after a leading "Client" in any case and one separator, or the text
// before the first space, or the whole base name otherwise; backslash paths are split too, and a
// bare "Client" gives an empty id.
TEST(ClientIdFromFileName, Cases)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Client_12345678.enc", "12345678"},
        {"/opt/vantix/Client/client 1234.enc", "1234"},
        {"C:\\Prog\\Client\\Client-5678.clt", "5678"},
        {"Client.enc", ""},
        {"1234 Företaget.clt", "1234"},
        {"1234.clt", "1234"},
        {"Other.enc", "Other"},
    };
    for (const auto &[name, id] : cases)
        EXPECT_EQ(GetClientIdFromFileName(QString::fromUtf8(name)), QString::fromUtf8(id)) << name;
}

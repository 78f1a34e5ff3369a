/*
 * Drives the card reader and mag encoder dialogs through modal runs and checks the helper
 * functions behind them. Each dialog test calls OnNextModal before the function that opens the
 * dialog. The callback inspects and steers the dialog while it is modal, then accepts or rejects
 * it. The test checks the function's return value and its in-out arguments afterwards. The reader
 * dialog tests share kFields and a fixture that writes two reader definitions into a DeviceFolder.
 */
#include "database/dates/date_dialog.h"
#include "devices/mag_encoder/mag_encoder_dialog.h"
#include "devices/card_reader/reader_settings_dialog.h"
#include "devices/card_reader/search_format_dialog.h"
#include "tests/database/modal_runner.h"
#include "tests/devices/device_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace vantix::devices;
using vantix::devices::testing::DeviceFolder;
using vantix::test::OnNextModal;

namespace {

// A search format is "start,count" text, and start 1 with count 0 is stored as an empty string.
// The next call reads that empty text back as start 1. A rejected dialog returns false and leaves
// the caller's format untouched, even after a box was changed.
TEST(SearchFormat, StartOneWithCountZeroIsStoredEmpty)
{
    QString format = QStringLiteral("3,5");
    OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgSearchFormat *>(d);
        EXPECT_EQ(dialog->startBox()->value(), 3);
        EXPECT_EQ(dialog->countBox()->value(), 5);
        dialog->startBox()->setValue(1);
        dialog->countBox()->setValue(0);
        dialog->accept();
    });
    EXPECT_TRUE(EditSearchFormat(format));
    EXPECT_EQ(format, QString());

    OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgSearchFormat *>(d);
        EXPECT_EQ(dialog->startBox()->value(), 1);
        dialog->startBox()->setValue(3);
        dialog->countBox()->setValue(5);
        dialog->accept();
    });
    EXPECT_TRUE(EditSearchFormat(format));
    EXPECT_EQ(format, QStringLiteral("3,5"));
    // Describing "3,5" names both parts; with a count of 0, as in "4,0", only the start is named.
    EXPECT_EQ(DescribeSearchFormat(format), QStringLiteral("Från tecken 3 och 5 antal tecken"));
    EXPECT_EQ(DescribeSearchFormat(QStringLiteral("4,0")), QStringLiteral("Från tecken 4"));

    OnNextModal([](QDialog *d) {
        static_cast<TdlgSearchFormat *>(d)->startBox()->setValue(9);
        d->reject();
    });
    EXPECT_FALSE(EditSearchFormat(format));
    EXPECT_EQ(format, QStringLiteral("3,5"));
}

TEST(SearchFormat, PartsThatAreNoNumbersReadAsStartOneAndCountZero)
{
    EXPECT_EQ(ParseSearchFormat(QStringLiteral("x,7")).start, 1);
    EXPECT_EQ(ParseSearchFormat(QStringLiteral("x,7")).count, 7);
    // A negative start passes through the parser unchanged; only a part that is not a number falls
    // back, to start 1 or count 0.
    EXPECT_EQ(ParseSearchFormat(QStringLiteral("-2,y")).start, -2);
    EXPECT_EQ(ParseSearchFormat(QStringLiteral("-2,y")).count, 0);
    // The dialog's spin boxes clamp what they are given, so 500 shows as 100 and -500 as -100, and
    // format() reads back the clamped values.
    TdlgSearchFormat dialog(QStringLiteral("500,-500"));
    EXPECT_EQ(dialog.format(), QStringLiteral("100,-100"));
}

// Definitions with Printer=1 are printer encoders. With the third argument true they are left out
// of the list, and selecting one disables the port box and its label.
TEST(MagEncoderChoice, StandaloneChoiceHidesPrinterEncodersAndAPrinterEncoderHasNoPort)
{
    DeviceFolder folder;
    folder.writeDefinition("Encoder", "Desk", {"Type=Generic"});
    folder.writeDefinition("Encoder", "Card printer", {"Printer=1", "Start1=~1"});

    OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TfrmTerminal *>(d);
        QStringList items;
        for (int i = 0; i < dialog->interfaceBox()->count(); ++i)
            items << dialog->interfaceBox()->itemText(i);
        EXPECT_EQ(items, (QStringList{"(Används ej)", "Desk"}));
        // The given name "desk" is matched regardless of case, and port number 12 is shown as
        // Com12.
        EXPECT_EQ(dialog->interfaceBox()->currentText(), QStringLiteral("Desk"));
        EXPECT_EQ(dialog->portBox()->currentText(), QStringLiteral("Com12"));
        EXPECT_TRUE(dialog->portBox()->isEnabled());
        dialog->accept();
    });
    QString choice;
    EXPECT_TRUE(SelectMagEncoder(QStringLiteral("desk"), 12, true, choice));
    // The choice is the encoder name, a tab and the port number.
    EXPECT_EQ(choice, QStringLiteral("Desk\t12"));

    OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TfrmTerminal *>(d);
        // With the third argument false the list holds the not-used entry and both definitions,
        // three items.
        EXPECT_EQ(dialog->interfaceBox()->count(), 3);
        EXPECT_EQ(dialog->interfaceBox()->currentIndex(), 0); // the given name is gone
        EXPECT_FALSE(dialog->portBox()->isEnabled());
        dialog->interfaceBox()->setCurrentText(QStringLiteral("Card printer"));
        EXPECT_FALSE(dialog->portBox()->isEnabled());
        EXPECT_FALSE(dialog->portLabel()->isEnabled());
        dialog->interfaceBox()->setCurrentText(QStringLiteral("Desk"));
        EXPECT_TRUE(dialog->portBox()->isEnabled());
        dialog->interfaceBox()->setCurrentIndex(0);
        dialog->accept();
    });
    // An unknown name falls back to index 0. Accepting that gives an empty name but keeps the port
    // number, hence "\t2".
    EXPECT_TRUE(SelectMagEncoder(QStringLiteral("Removed"), 2, false, choice));
    EXPECT_EQ(choice, QStringLiteral("\t2"));

    OnNextModal([](QDialog *d) { d->reject(); });
    // Rejecting returns false and, unlike the search format, clears the choice.
    EXPECT_FALSE(SelectMagEncoder(QStringLiteral("Desk"), 2, false, choice));
    EXPECT_EQ(choice, QString());
}

// Field lines as the reader dialog receives them: the field name before the first equals sign,
// then tab-separated properties. Note has no FieldDisplay and Bare has no properties at all.
const QStringList kFields{
    "CardNo=FieldDisplay=Kortnummer\tFieldTypeSimpleEng=String",
    "Status=FieldDisplay=Status\tFieldTypeSimpleEng=Integer\tStatusValues=1=Aktiv;2=Spärrad;10=Makulerad",
    "Issued=FieldDisplay=Utfärdat\tFieldTypeSimpleEng=DateTime",
    "Note=FieldTypeSimpleEng=Text",
    "Bare",
};

TEST(ReaderSettingsLogic, TheValuePageFitsTheWriteField)
{
    const QList<ReaderField> fields = ParseReaderFields(kFields);
    ASSERT_EQ(fields.size(), 5);
    // Without FieldDisplay the display text falls back to the field name.
    EXPECT_EQ(fields[3].display, QStringLiteral("Note"));
    EXPECT_FALSE(fields[4].hasProperties);
    // The page follows the write field's type. String gives Standard and Integer with StatusValues
    // gives Status. DateTime gives Date while the second argument is true and Format when it is
    // false.
    EXPECT_EQ(ValuePageFor(fields[0], true), ReaderValuePage::Standard);
    EXPECT_EQ(ValuePageFor(fields[1], true), ReaderValuePage::Status);
    EXPECT_EQ(ValuePageFor(fields[2], true), ReaderValuePage::Date);
    EXPECT_EQ(ValuePageFor(fields[2], false), ReaderValuePage::Format);
}

TEST(ReaderSettingsLogic, ControlsFollowTheReaderTheFieldListAndTheTicks)
{
    // The four flags are read by position. With the first false nothing is enabled. With the
    // second false only the port stays enabled. With the third false the write list is on while
    // the search list and the value are off.
    const ReaderControlStates none = ReaderControlsEnabled(false, true, true, true);
    EXPECT_FALSE(none.port || none.search || none.write || none.value);
    const ReaderControlStates noList = ReaderControlsEnabled(true, false, false, false);
    EXPECT_TRUE(noList.port);
    EXPECT_FALSE(noList.search || noList.write);
    const ReaderControlStates writeOnly = ReaderControlsEnabled(true, true, false, true);
    EXPECT_TRUE(writeOnly.writeList);
    EXPECT_FALSE(writeOnly.searchList || writeOnly.value);
    const ReaderControlStates all = ReaderControlsEnabled(true, true, true, true);
    EXPECT_TRUE(all.searchList && all.writeList && all.value);
}

TEST(ReaderSettingsLogic, DatumStartsFromTodayPlusTheDaysAfterAMenuText)
{
    const QDate today(2024, 2, 27);
    // Whatever the brace text, the start is today shifted by the signed day count after it.
    // 2024-02-27 plus 3 is 2024-03-01 in this leap year, and minus 27 is 2024-01-31. Text that is
    // not a menu token gives no start.
    EXPECT_EQ(DateMenuStart(QStringLiteral("{Dagens datum}"), today), today);
    EXPECT_EQ(DateMenuStart(QStringLiteral("{Denna månad}+3"), today), QDate(2024, 3, 1));
    EXPECT_EQ(DateMenuStart(QStringLiteral("{Detta år}-27"), today), QDate(2024, 1, 31));
    EXPECT_EQ(DateMenuStart(QStringLiteral("2024-05-01"), today), std::nullopt);
}

class ReaderSettingsDialog : public ::testing::Test
{
protected:
    // Two readers, Scanner of type Bar and Stripe of type Mag, give the reader box entries to
    // match and pick.
    void SetUp() override
    {
        folder.writeDefinition("Reader", "Scanner", {"Type=Bar"});
        folder.writeDefinition("Reader", "Stripe", {"Type=Mag"});
    }
    DeviceFolder folder;
};

TEST_F(ReaderSettingsDialog, ReturnsTheChosenReaderSearchAndStatusValue)
{
    QString interface = QStringLiteral("stripe");
    int port = 4;
    QString searchField = QStringLiteral("Kortnummer");
    QString searchFormat = QStringLiteral("2,6");
    QString writeField = QStringLiteral("Status");
    QString writeData = QStringLiteral("2");
    OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgReader *>(d);
        // The in-out interface "stripe" selects the Stripe entry regardless of case.
        EXPECT_EQ(dialog->readerBox()->currentText(), QStringLiteral("Stripe"));
        EXPECT_FALSE(dialog->readerBox()->itemIcon(1).isNull());
        EXPECT_EQ(dialog->portBox()->currentText(), QStringLiteral("Com4"));
        EXPECT_TRUE(dialog->searchCheck()->isChecked());
        EXPECT_EQ(dialog->searchFormatEdit()->text(), QStringLiteral("Från tecken 2 och 6 antal tecken"));
        // Status is an Integer field with StatusValues, so the status page shows, with the stored
        // value 2 selected as its text Spärrad.
        EXPECT_EQ(dialog->currentPage(), ReaderValuePage::Status);
        EXPECT_EQ(dialog->valueLabel()->text(), QStringLiteral("Värde"));
        EXPECT_EQ(dialog->statusBox()->currentText(), QStringLiteral("Spärrad"));
        // Index 2 of the status list is Makulerad, stored back as its value 10. Port index 6 comes
        // back as port 7, just as port 4 was shown as Com4.
        dialog->statusBox()->setCurrentIndex(2);
        dialog->portBox()->setCurrentIndex(6);
        dialog->accept();
    });
    ASSERT_TRUE(ReaderSettings(interface, port, searchField, searchFormat, writeField, writeData, kFields));
    EXPECT_EQ(interface, QStringLiteral("Stripe"));
    EXPECT_EQ(port, 7);
    EXPECT_EQ(searchField, QStringLiteral("Kortnummer"));
    EXPECT_EQ(searchFormat, QStringLiteral("2,6"));
    EXPECT_EQ(writeField, QStringLiteral("Status"));
    EXPECT_EQ(writeData, QStringLiteral("10"));
}

TEST_F(ReaderSettingsDialog, WritingWithoutSearchingStoresAFormatOfTheMessage)
{
    QString interface = QStringLiteral("Scanner");
    int port = 1;
    QString searchField = QStringLiteral("Kortnummer");
    QString searchFormat;
    QString writeField = QStringLiteral("Utfärdat");
    QString writeData = QStringLiteral("{Dagens datum}");
    OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgReader *>(d);
        // Utfärdat is a DateTime field, so while searching is ticked the date page shows the
        // stored menu text.
        EXPECT_EQ(dialog->currentPage(), ReaderValuePage::Date);
        EXPECT_EQ(dialog->dateEdit()->text(), QStringLiteral("{Dagens datum}"));
        // Unticking search switches the value page to Format and disables the search field box.
        dialog->searchCheck()->setChecked(false);
        EXPECT_EQ(dialog->currentPage(), ReaderValuePage::Format);
        EXPECT_EQ(dialog->valueLabel()->text(), QStringLiteral("Formatering"));
        EXPECT_FALSE(dialog->searchBox()->isEnabled());
        dialog->setWriteFormat(QStringLiteral("5,2"));
        dialog->accept();
    });
    ASSERT_TRUE(ReaderSettings(interface, port, searchField, searchFormat, writeField, writeData, kFields));
    // With search off the search field comes back empty, and the write data is the format text set
    // on the Format page.
    EXPECT_EQ(searchField, QString());
    EXPECT_EQ(writeField, QStringLiteral("Utfärdat"));
    EXPECT_EQ(writeData, QStringLiteral("5,2"));
}

TEST_F(ReaderSettingsDialog, TheDateMenuFillsTheDateField)
{
    // Built directly rather than through a modal run, so its date menu actions can be found by
    // object name and triggered.
    TdlgReader dialog("Scanner", 1, "Kortnummer", "", "Utfärdat", "", kFields);
    const auto trigger = [&](const char *name) {
        dialog.dateMenu()->findChild<QAction *>(QLatin1String(name))->trigger();
    };
    trigger("miThisMonth");
    EXPECT_EQ(dialog.dateEdit()->text(), QStringLiteral("{Denna månad}"));
    trigger("miThisYear");
    EXPECT_EQ(dialog.dateEdit()->text(), QStringLiteral("{Detta år}"));

    // The picker opens at DateMenuStart of the current text, here tomorrow, taken from the real
    // current date.
    dialog.dateEdit()->setText(QStringLiteral("{Dagens datum}+1"));
    const QDate tomorrow = QDate::currentDate().addDays(1);
    OnNextModal([&](QDialog *d) {
        auto *picker = static_cast<vantix::database::DateDialog *>(d);
        EXPECT_EQ(picker->date(), tomorrow);
        picker->setDate(QDate(2025, 6, 30));
        // With an empty clock text only the date is written back.
        picker->setClockText(QString());
        picker->accept();
    });
    trigger("miDate");
    EXPECT_EQ(dialog.dateEdit()->text(), QStringLiteral("2025-06-30"));

    // A rejected picker leaves the text as it was.
    OnNextModal([](QDialog *d) { d->reject(); });
    trigger("miDate");
    EXPECT_EQ(dialog.dateEdit()->text(), QStringLiteral("2025-06-30"));
}

TEST_F(ReaderSettingsDialog, NotUsedReturnsAnEmptyInterfaceAndNoFieldListAllowsNoSearch)
{
    QString interface = QStringLiteral("Scanner");
    int port = 2;
    QString searchField = QStringLiteral("Kortnummer");
    QString searchFormat = QStringLiteral("3,5");
    QString writeField = QStringLiteral("Note");
    QString writeData = QStringLiteral("x");
    OnNextModal([](QDialog *d) {
        auto *dialog = static_cast<TdlgReader *>(d);
        // An empty field list disables and unticks search even though a search field was passed
        // in.
        EXPECT_FALSE(dialog->searchCheck()->isEnabled());
        EXPECT_FALSE(dialog->searchCheck()->isChecked());
        // Index 0 is the not-used entry, and it disables the port box.
        dialog->readerBox()->setCurrentIndex(0);
        EXPECT_FALSE(dialog->portBox()->isEnabled());
        dialog->accept();
    });
    ASSERT_TRUE(ReaderSettings(interface, port, searchField, searchFormat, writeField, writeData, {}));
    // Not used returns an empty interface and keeps the port number, while the four field and
    // format strings are emptied.
    EXPECT_EQ(interface, QString());
    EXPECT_EQ(port, 2);
    EXPECT_EQ(searchField, QString());
    EXPECT_EQ(searchFormat, QString());
    EXPECT_EQ(writeField, QString());
    EXPECT_EQ(writeData, QString());
}

} // namespace

/*
 * Tests reading and saving the main window's settings on each database engine: values shared by
 * the project, values kept per workstation and the capture values, all through a settings store
 * tied to a workstation name. The readers fill the fields, capture, image export and print button
 * objects held by a Targets, and the savers read them from there, so the tests check those objects
 * directly. Saving goes one group at a time, and the capture overlay and preview are written only
 * when they changed. The tests cover first-start defaults, a round trip of every group, a second
 * workstation, stored values outside their range and a save that fails.
 */
#include "app/settings/main_settings.h"

#include "capture/settings/capture_settings.h"
#include "database/connection/db_connection.h"
#include "database/fields/card_fields.h"
#include "database/images/image_export.h"
#include "database/projects/settings_store.h"
#include "printing/print_buttons/print_button_storage.h"
#include "printing/print_buttons/print_buttons.h"
#include "tests/database/card_db_fixture.h"

namespace vantix::app {
namespace {

using database::SettingsStore;

// Everything the settings readers and writers touch, held by the test.
struct Targets
{
    database::CardFields fields;
    capture::CaptureSettings capture;
    database::ImageExportSettings imageExport;
    printing::PrintButtonListSet buttons;
    bool asList = false;
    // The readers fill these members and the savers read them, so the test checks and sets them
    // straight on the Targets.
    SettingsTargets get() { return {fields, capture, imageExport, buttons, asList}; }
};

const QSize kScreen(1920, 1080);
const QString kProgram = QStringLiteral("/opt/vantix/");
const QString kProject = QStringLiteral("/data/Project/Lund/");

class MainSettingsTest : public test::CardDbTest
{
protected:
    // Project values are read first, then the workstation values inside one settings batch, then
    // the capture values stored for the whole system.
    MainSettings read(const QString &workstation, Targets &t)
    {
        SettingsStore store(*c, workstation);
        MainSettings s;
        s.project = ReadProjectSystemSettings(store, kProject, card.logTableExists(), t.get());
        store.BeginSettingsBatch();
        // "&Skriv ut" and "Kontor" give the default print button its name and printer when none is
        // stored.
        s.workstation = ReadWorkstationSettings(store, kScreen, kProgram, "&Skriv ut", "Kontor", t.get());
        store.EndSettingsBatch();
        ReadCaptureSystemValues(store, t.capture);
        return s;
    }
    bool save(const QString &workstation, int group, const MainSettings &s, Targets &t)
    {
        SettingsStore store(*c, workstation);
        // Each save writes one group and returns false when the store refuses it.
        return SaveProjectSettings(store, group, s, kProgram, t.get());
    }
};

TEST_P(MainSettingsTest, AFirstStartOnAnEmptyStoreGivesTheDefaults)
{
    Targets t;
    const MainSettings s = read("PC-1", t);
    const MainWindowPlacement &w = s.workstation.window;
    // The default 1024 by 576 window is centred on the 1920 by 1080 screen: (1920 - 1024) / 2 =
    // 448 and (1080 - 576) / 2 = 252.
    EXPECT_EQ(QRect(w.left, w.top, w.width, w.height), QRect(448, 252, 1024, 576));
    EXPECT_EQ(w.state, StoredNormal);
    EXPECT_EQ(w.rightPanelWidth, 424);
    EXPECT_EQ(w.personCardListHeight, 95);
    EXPECT_EQ(s.workstation.editCard, EditCardWindowSettings());
    EXPECT_EQ(s.workstation.layoutSize, 100);
    EXPECT_EQ(s.workstation.newButton, NewButtonDefault());
    // The first search field is empty by default, and the other two name ClientNumber and Field1.
    EXPECT_EQ(s.workstation.searchFields[0], "");
    EXPECT_EQ(s.workstation.searchFields[1], "ClientNumber");
    EXPECT_EQ(s.workstation.searchFields[2], "Field1");
    EXPECT_EQ(s.workstation.reader, ReaderSettings());
    EXPECT_EQ(s.workstation.coder, CoderSettings());
    // One print button named like btPrint on the current printer.
    EXPECT_EQ(printing::CountPrintButtons(t.buttons), 1);
    EXPECT_EQ(t.buttons.PrintButtonNames, "&Skriv ut");
    EXPECT_EQ(t.buttons.PrintButtonPrinters, "Kontor");
    EXPECT_EQ(t.buttons.PrintButtonOrientations, "0");
    EXPECT_EQ(t.buttons.PrintButtonChangeStatus, "1");
    EXPECT_FALSE(t.asList);

    const ProjectSettings &p = s.project;
    EXPECT_EQ(p.inputLayout, 1);
    EXPECT_EQ(p.clientInputLayout, 1);
    // The folders default to subfolders of the project, while the image export folder defaults to
    // the program folder.
    EXPECT_EQ(p.common.LayoutDirectory, kProject + "Layout/");
    EXPECT_EQ(p.common.ReportDirectory, kProject + "Report/");
    EXPECT_EQ(p.permitImport.directory, kProject + "Import/");
    EXPECT_TRUE(p.common.ShowAllRecords);
    EXPECT_TRUE(p.common.CheckIfReady);
    EXPECT_FALSE(p.common.LogEventsEnabled);
    EXPECT_EQ(p.common.NewCardStatus, 2);
    EXPECT_TRUE(p.archiveGroup.isEmpty());
    EXPECT_EQ(p.exportButtonEvent, 3);
    EXPECT_EQ(p.validity.validFromType, 1);
    EXPECT_EQ(p.validity.validToType, 3);
    EXPECT_EQ(p.validity.validToPlusMonths, 36);

    const capture::CaptureSettings defaults;
    EXPECT_EQ(t.capture.PhotoCaptureMethod, 3);
    EXPECT_EQ(t.capture.SignatureCaptureMethod, 4);
    EXPECT_EQ(t.capture.CaptureOverlayColor, defaults.CaptureOverlayColor);
    EXPECT_EQ(t.capture.CaptureOverlayAlpha, 127);
    EXPECT_TRUE(t.capture.ImportBoth);
    EXPECT_EQ(t.imageExport.exportImageDirectory, kProgram);
    EXPECT_EQ(t.imageExport.photoExportNameFormat, "{Field1} {Field2}");
    EXPECT_EQ(t.imageExport.signatureExportNameFormat, "{Field1} {Field2} s");
}

TEST_P(MainSettingsTest, EveryGroupRoundTripsForItsWorkstationOnly)
{
    Targets t;
    MainSettings s = read("PC-1", t);
    // Every value set here differs from its default, so a round trip that loses one shows.
    s.workstation.window = {900, 700, 10, 20, StoredMaximised, 300, 120};
    s.workstation.editCard = {800, 500, 300, 2, 190};
    s.workstation.layoutSize = 0;
    s.workstation.newButton = {NewDefaultItem::ForNewPerson, NewDefaultChoice::LastUsed};
    s.workstation.searchFields = {"Period:ValidTo", "", "ClientName"};
    s.workstation.replaceField = "Field2";
    s.project.common.AutomaticSearch = true;
    s.project.inputLayout = 3;
    s.project.inputLayoutFieldsOnly = true;
    s.project.clientInputLayout = 2;
    s.project.exportButtonEvent = 5;
    t.fields.inputFieldOrder = "Field2\tField1";
    t.fields.clientInputFieldOrder = "ClientName;Email";
    t.capture.CaptureOverlayColor = 0x0000FF;
    t.capture.CaptureOverlayAlpha = 40;
    t.capture.PhotoCaptureMethod = 1;
    t.capture.SignatureCaptureMethod = 3;
    t.capture.PhotoVideoDriver = "cam0";
    t.capture.SplitPosition = 60;
    t.capture.SplitVertical = true;
    t.capture.ImportBoth = false;
    t.capture.SignatureDsFormat = "MJPG";
    t.capture.PhotoProportion = "3:4\t300";
    t.capture.SignatureProportion = "4:1";
    t.capture.CapturePreviewArea = "1\t2\t3\t4";
    t.capture.CapturePreviewChanged = true;
    t.capture.CaptureAdjustControls = 1;
    t.imageExport.exportImageDirectory = kProgram + "Export/";
    t.imageExport.exportImageResolution = 300;
    t.imageExport.exportPhotoAuto = true;
    t.imageExport.photoExportNameFormat = "{CardNumber}";
    t.buttons.PrintButtonNames = "Kort\tKopia;1";
    t.buttons.PrintButtonPrinters = "PDF\tPrintFile";
    t.buttons.PrintButtonMifare = QString("Type=Fargo") + QChar(0xFF) + "Active=1\t";
    t.buttons.PrintButtonPrePrintImages = "\t1";
    t.asList = true;
    // The three groups are saved one after another so that every value set above gets stored.
    for (const int group : {PrintButtonsGroup, WindowAndListGroup, CaptureAndExportGroup})
        EXPECT_TRUE(save("PC-1", group, s, t)) << group;
    // A save that wrote the preview clears its changed flag.
    EXPECT_FALSE(t.capture.CapturePreviewChanged);

    // A fresh Targets makes sure the values come from the store and not from the objects just
    // written.
    Targets back;
    const MainSettings again = read("PC-1", back);
    EXPECT_EQ(again.workstation.window, s.workstation.window);
    EXPECT_EQ(again.workstation.editCard, s.workstation.editCard);
    EXPECT_EQ(again.workstation.layoutSize, 0);
    EXPECT_EQ(again.workstation.newButton, s.workstation.newButton);
    EXPECT_EQ(again.workstation.searchFields, s.workstation.searchFields);
    EXPECT_EQ(again.workstation.replaceField, "Field2");
    EXPECT_TRUE(again.project.common.AutomaticSearch);
    EXPECT_EQ(again.project.inputLayout, 3);
    EXPECT_TRUE(again.project.inputLayoutFieldsOnly);
    EXPECT_EQ(again.project.clientInputLayout, 2);
    EXPECT_EQ(again.project.exportButtonEvent, 5);
    EXPECT_EQ(back.fields.inputFieldOrder, "Field2\tField1");
    EXPECT_EQ(back.fields.clientInputFieldOrder, "ClientName;Email");
    EXPECT_EQ(back.capture.CaptureOverlayColor, 0x0000FF);
    EXPECT_EQ(back.capture.CaptureOverlayAlpha, 40);
    EXPECT_EQ(back.capture.PhotoCaptureMethod, 1);
    EXPECT_EQ(back.capture.SignatureCaptureMethod, 3);
    EXPECT_EQ(back.capture.PhotoVideoDriver, "cam0");
    EXPECT_EQ(back.capture.SplitPosition, 60);
    EXPECT_TRUE(back.capture.SplitVertical);
    EXPECT_FALSE(back.capture.ImportBoth);
    EXPECT_EQ(back.capture.SignatureDsFormat, "MJPG");
    EXPECT_EQ(back.capture.PhotoProportion, "3:4\t300");
    EXPECT_EQ(back.capture.SignatureProportion, "4:1");
    EXPECT_EQ(back.capture.CapturePreviewArea, "1\t2\t3\t4");
    EXPECT_EQ(back.capture.CaptureAdjustControls, 1);
    EXPECT_EQ(back.imageExport.exportImageDirectory, kProgram + "Export/");
    EXPECT_EQ(back.imageExport.exportImageResolution, 300);
    EXPECT_TRUE(back.imageExport.exportPhotoAuto);
    EXPECT_EQ(back.imageExport.photoExportNameFormat, "{CardNumber}");
    EXPECT_EQ(back.buttons.PrintButtonNames, t.buttons.PrintButtonNames);
    EXPECT_EQ(back.buttons.PrintButtonPrinters, t.buttons.PrintButtonPrinters);
    EXPECT_EQ(back.buttons.PrintButtonMifare, t.buttons.PrintButtonMifare);
    EXPECT_EQ(back.buttons.PrintButtonPrePrintImages, t.buttons.PrintButtonPrePrintImages);
    EXPECT_TRUE(back.asList);

    // Another workstation shares the project's values and keeps its own.
    Targets other;
    const MainSettings elsewhere = read("PC-2", other);
    // PC-2 gets the default window, layout size, print button and capture method, so these are
    // stored per workstation.
    EXPECT_EQ(elsewhere.workstation.window, DefaultWindowPlacement(kScreen));
    EXPECT_EQ(elsewhere.workstation.layoutSize, 100);
    EXPECT_EQ(other.buttons.PrintButtonNames, "&Skriv ut");
    EXPECT_EQ(other.capture.PhotoCaptureMethod, 3);
    // The input layout, export event, photo proportion and overlay alpha come from PC-1's save, so
    // they are stored for the project.
    EXPECT_EQ(elsewhere.project.inputLayout, 3);
    EXPECT_EQ(elsewhere.project.exportButtonEvent, 5);
    EXPECT_EQ(other.capture.PhotoProportion, "3:4\t300");
    EXPECT_EQ(other.capture.CaptureOverlayAlpha, 40);
}

TEST_P(MainSettingsTest, StoredValuesOutsideTheirRangeTakeTheRulesOfTheTable)
{
    SettingsStore store(*c, "PC-1");
    // From types None, Today and Last read as 0, 1 and 2, "today" too, and any other text as 1; to
    // types add Plus as 3 and read any other text as 3; export events 0, 7 and 9 become 3 while 1
    // and 6 are kept.
    const struct
    {
        const char *fromType;
        const char *toType;
        const char *exportEvent;
        int fromExpected;
        int toExpected;
        int eventExpected;
    } cases[] = {
        {"None", "None", "0", 0, 0, 3},   {"Last", "Today", "7", 2, 1, 3}, {"today", "Last", "9", 1, 2, 3},
        {"Soon", "Later", "6", 1, 3, 6}, {"Today", "Plus", "1", 1, 3, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.fromType);
        // Each case stores the texts and reads them back into fresh targets.
        store.SetSystemValue("ValidFromType", k.fromType);
        store.SetSystemValue("ValidToType", k.toType);
        store.SetSystemValue("Export button last event", k.exportEvent);
        Targets t;
        const ProjectSettings p = ReadProjectSystemSettings(store, kProject, false, t.get());
        EXPECT_EQ(p.validity.validFromType, k.fromExpected);
        EXPECT_EQ(p.validity.validToType, k.toExpected);
        EXPECT_EQ(p.exportButtonEvent, k.eventExpected);
    }
    store.SetSystemValue("ValidFromType", "Last");
    // A text that is not a date leaves that date invalid, while "2024-05-31" is read as that date.
    store.SetSystemValue("ValidFromLast", "no date");
    store.SetSystemValue("ValidToType", "Last");
    store.SetSystemValue("ValidToLast", "2024-05-31");
    // A colour that is not hex gives the default overlay colour.
    store.SetSystemValue("CaptureOverlayColor", "zz");
    store.SetSystemValue("Log events", "1");
    Targets t;
    const ProjectSettings p = ReadProjectSystemSettings(store, kProject, false, t.get());
    EXPECT_FALSE(p.validity.validFromLast.isValid());
    EXPECT_EQ(p.validity.validToLast, QDate(2024, 5, 31));
    EXPECT_EQ(t.capture.CaptureOverlayColor, capture::CaptureSettings().CaptureOverlayColor);
    // Without the table "Log" nothing is logged.
    EXPECT_FALSE(p.common.LogEventsEnabled);
    // With the table present the stored "1" turns logging on.
    EXPECT_TRUE(ReadProjectSystemSettings(store, kProject, true, t.get()).common.LogEventsEnabled);
}

TEST_P(MainSettingsTest, TheOverlayAndThePreviewAreWrittenOnlyWhenTheyChanged)
{
    // These rows exist only once the overlay or the preview has been written.
    const QString overlayRows = "SELECT 1 FROM \"System\" WHERE \"Name\" IN ('CaptureOverlayColor', "
                                "'CaptureOverlayAlpha', 'Capture preview')";
    Targets t;
    MainSettings s = read("PC-1", t);
    // Saving unchanged values writes none of the three rows.
    ASSERT_TRUE(save("PC-1", WindowAndListGroup, s, t));
    EXPECT_EQ(test::CountRows(*c, overlayRows), 0);
    t.capture.CaptureOverlayColor = 0x0000FF; // red
    ASSERT_TRUE(save("PC-1", WindowAndListGroup, s, t));
    // Any workstation reads the colour, written with its lowest byte first, so 0x0000FF is stored
    // as "FF0000"; the unchanged alpha adds no row.
    EXPECT_EQ(SettingsStore(*c, "PC-2").GetSystemValue("CaptureOverlayColor"), "FF0000");
    EXPECT_EQ(test::CountRows(*c, overlayRows), 1);
    // The grey it starts with is stored as no colour.
    t.capture.CaptureOverlayColor = 0x808080;
    // The print buttons group does not write the overlay, so the stored red stays.
    ASSERT_TRUE(save("PC-1", PrintButtonsGroup, s, t));
    EXPECT_EQ(SettingsStore(*c, "PC-2").GetSystemValue("CaptureOverlayColor"), "FF0000");
    ASSERT_TRUE(save("PC-1", WindowAndListGroup, s, t));
    // The window and list group does write it, replacing the red.
    EXPECT_EQ(SettingsStore(*c, "PC-2").GetSystemValue("CaptureOverlayColor"), "");
    t.capture.CapturePreviewArea = "5\t6";
    ASSERT_TRUE(save("PC-1", PrintButtonsGroup, s, t));
    // The preview is not written while its changed flag is clear.
    EXPECT_EQ(SettingsStore(*c, "PC-2").GetSystemValue("Capture preview"), "");
    t.capture.CapturePreviewChanged = true;
    ASSERT_TRUE(save("PC-1", PrintButtonsGroup, s, t));
    // With the flag set the print buttons group writes it, tabs becoming ";".
    EXPECT_EQ(SettingsStore(*c, "PC-2").GetSystemValue("Capture preview"), "5;6");
}

// A capture preview changed in a session whose save of a group failed
// while it wrote the group's values (another workstation held them; on
// SQLite, whose lock refuses the group before it begins, a value refused)
// is written by the next save.
TEST_P(MainSettingsTest, APreviewChangedBeforeAFailedSaveIsWrittenByTheNextOne)
{
    Targets t;
    MainSettings s = read("PC-1", t);
    ASSERT_TRUE(save("PC-1", PrintButtonsGroup, s, t));
    t.capture.CapturePreviewArea = "7\t8\t9\t10";
    t.capture.CapturePreviewChanged = true;
    // A second connection can hold the System table against the first.
    const auto other = db.open();
    ASSERT_TRUE(other);
    const bool sqlite = GetParam() == test::Engine::Sqlite;
    // SQLite gets triggers that abort each insert and update on "System"; on other engines the
    // second connection locks the table exclusively in an open transaction.
    if (sqlite) {
        for (const char *change : {"INSERT", "UPDATE"})
            test::Exec(*c, QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON \"System\" "
                                          "BEGIN SELECT RAISE(ABORT, 'read-only settings'); END")
                               .arg(QLatin1String(change)));
    } else {
        test::Exec(*other, "BEGIN");
        test::Exec(*other, "LOCK TABLE \"System\" IN EXCLUSIVE MODE");
    }
    {
        // The short lock wait keeps the refused save from blocking for long, and it ends with its
        // scope before the lock or the triggers are removed.
        const database::ShortLockWait brief(*c, 100);
        EXPECT_FALSE(save("PC-1", PrintButtonsGroup, s, t));
    }
    if (sqlite) {
        test::Exec(*c, "DROP TRIGGER refuse_INSERT");
        test::Exec(*c, "DROP TRIGGER refuse_UPDATE");
    } else {
        test::Exec(*other, "ROLLBACK");
    }
    // The failed save stored no preview and kept the flag set.
    EXPECT_EQ(SettingsStore(*c, "PC-2").GetSystemValue("Capture preview"), "");
    EXPECT_TRUE(t.capture.CapturePreviewChanged) << "the change is still to be written";

    // A save of another group also writes the pending preview and clears the flag.
    ASSERT_TRUE(save("PC-1", WindowAndListGroup, s, t));
    EXPECT_EQ(SettingsStore(*c, "PC-2").GetSystemValue("Capture preview"), "7;8;9;10");
    EXPECT_FALSE(t.capture.CapturePreviewChanged);
}

INSTANTIATE_ON_ENGINES(MainSettingsTest);

TEST(NewButtonDefault, ReadsAndWritesTheFourStoredTexts)
{
    const struct
    {
        const char *text;
        NewDefaultItem item;
        NewDefaultChoice choice;
    } cases[] = {
        {"Selected Last", NewDefaultItem::ForSelectedPerson, NewDefaultChoice::LastUsed},
        {"New Last", NewDefaultItem::ForNewPerson, NewDefaultChoice::LastUsed},
        {"Selected", NewDefaultItem::ForSelectedPerson, NewDefaultChoice::SelectedPerson},
        {"New", NewDefaultItem::ForNewPerson, NewDefaultChoice::NewPerson},
    };
    for (const auto &k : cases) {
        // The state starts as LastUsed so each read has to set the choice from the text.
        NewButtonDefault state{k.item, NewDefaultChoice::LastUsed};
        ReadNewButtonDefault(k.text, state);
        EXPECT_EQ(state.choice, k.choice) << k.text;
        // Writing the pair back gives the same text.
        EXPECT_EQ(NewButtonDefaultText({k.item, k.choice}), k.text);
    }
    NewButtonDefault kept{NewDefaultItem::ForNewPerson, NewDefaultChoice::NewPerson};
    // An unknown text leaves the state as it was.
    ReadNewButtonDefault("Sometimes", kept);
    EXPECT_EQ(kept, (NewButtonDefault{NewDefaultItem::ForNewPerson, NewDefaultChoice::NewPerson}));
    // A new person combined with the selected person's choice has no text.
    EXPECT_EQ(NewButtonDefaultText({NewDefaultItem::ForNewPerson, NewDefaultChoice::SelectedPerson}), "");
}

} // namespace
} // namespace vantix::app

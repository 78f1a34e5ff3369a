/*
 * Checks the helpers that turn the encoder settings, a tab-separated Name=Value string, into an
 * encoder kind, an active flag and a set of dialog panels, and the helper that writes a
 * MifareSettingsChoice back into that string. The TdlgMifareSettings tests build the dialog from
 * the settings, a type list and a field list. They then check which parts are hidden and that
 * settingsResult matches applying an equivalent choice. The last test covers the station seam used
 * by the print job: with no installed station, a job that encodes fails with a message.
 */
#include "devices/chip_settings/mifare_settings.h"

#include "devices/chip_settings/mifare_settings_dialog.h"
#include "devices/printer_chip/printer_chip_station.h"

#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "printing/card_printing/chip_station.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>

namespace vantix::devices {
namespace {

TEST(MifareSettings, TheTypeDecidesTheEncoderKind)
{
    // Type matching ignores case and finds the words anywhere in the value. Empty settings give no
    // encoder, while settings with no Type item still give the PCSC kind.
    const struct
    {
        const char *settings;
        int kind;
    } cases[] = {
        {"", printing::MifareEncoderNone},
        {"Type=Fargo PCSC\tActive=1", printing::MifareEncoderFargoPcsc},
        {"Type=my FARGO pcsc unit", printing::MifareEncoderFargoPcsc},
        {"Type=Fargo", printing::MifareEncoderFargo},
        {"Type=fargo com", printing::MifareEncoderFargo},
        {"Type=Datacard", printing::MifareEncoderPcsc},
        {"Type=PCSC", printing::MifareEncoderPcsc},
        {"Active=1", printing::MifareEncoderPcsc},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetMifareEncoderKind(c.settings), c.kind) << c.settings;
    // Only Active=1 counts as active, and a missing Active item counts as off.
    EXPECT_TRUE(IsMifareEncodingActive("Type=PCSC\tActive=1"));
    EXPECT_FALSE(IsMifareEncodingActive("Type=PCSC\tActive=0"));
    EXPECT_FALSE(IsMifareEncodingActive("Type=PCSC"));
    // The station the print job reaches gives the same answers.
    PrinterChipStation station;
    EXPECT_EQ(station.GetMifareEncoderKind("Type=Fargo PCSC"), printing::MifareEncoderFargoPcsc);
    EXPECT_TRUE(station.IsMifareEncodingActive("Active=1"));
}

TEST(MifareSettings, TheTypeDecidesWhichPartsTheDialogShows)
{
    // Each row gives a type and whether the driver, port, hopper and encoding panels show for it.
    const struct
    {
        const char *type;
        bool driver, port, hopper, encoding;
    } cases[] = {
        {"Fargo PCSC", true, false, true, true},
        {"Fargo", false, true, true, false},
        {"Datacard", true, false, false, true},
        {"PCSC", true, false, false, true},
        {"Other", false, true, false, false},
    };
    for (const auto &c : cases) {
        const MifareSettingsPanels panels = MifareSettingsPanelsFor(c.type);
        EXPECT_EQ(panels.driver, c.driver) << c.type;
        EXPECT_EQ(panels.port, c.port) << c.type;
        EXPECT_EQ(panels.hopper, c.hopper) << c.type;
        EXPECT_EQ(panels.encoding, c.encoding) << c.type;
    }
}

TEST(MifareSettings, ListsAndChoicesHaveTheirDefaults)
{
    // An empty type list defaults to a single PCSC choice; otherwise the list is split on tabs.
    EXPECT_EQ(MifareTypeChoices(""), QStringList{"PCSC"});
    EXPECT_EQ(MifareTypeChoices("Fargo\tDatacard"), (QStringList{"Fargo", "Datacard"}));
    const QStringList readers{"Reader A", "Reader B", "Reader C"};
    // Reader names match without regard to case. With no match the test expects index 1 of three,
    // a lone reader gives 0 and an empty list gives -1.
    EXPECT_EQ(PreferredReaderIndex(readers, "reader c"), 2);
    EXPECT_EQ(PreferredReaderIndex(readers, "gone"), 1);
    EXPECT_EQ(PreferredReaderIndex({"Only"}, ""), 0);
    EXPECT_EQ(PreferredReaderIndex({}, ""), -1);
    EXPECT_EQ(EncodeMethodIndex("None"), 0);
    EXPECT_EQ(EncodeMethodIndex("NoPreview"), 2);
    EXPECT_EQ(EncodeMethodIndex("WithPreview"), 1);
    // An unknown method falls back to index 1, the same index as WithPreview.
    EXPECT_EQ(EncodeMethodIndex("odd"), 1);
}

TEST(MifareSettings, TheChoiceIsWrittenBackAsTheTypeUsesIt)
{
    MifareSettingsChoice fargo;
    fargo.type = "Fargo";
    fargo.fieldShown = true;
    fargo.field = "CardSerial";
    fargo.decimal = true;
    fargo.port = "COM4";
    fargo.hopper = 2;
    fargo.pauseShown = true;
    fargo.pause = 1500;
    fargo.driver = "Reader A";
    fargo.active = true;
    // Only the fields this type shows are written: Driver keeps its old value, EncodeMethod is
    // removed and decimal is written as Dec.
    const QString written = ApplyMifareSettingsChoice("Type=PCSC\tDriver=Old\tEncodeMethod=NoPreview", fargo);
    EXPECT_EQ(GetPropValue("Type", written), "Fargo");
    EXPECT_EQ(GetPropValue("MifareID", written), "CardSerial");
    EXPECT_EQ(GetPropValue("MifareIDFormat", written), "Dec");
    EXPECT_EQ(GetPropValue("Port", written), "COM4");
    EXPECT_EQ(GetPropValue("Hopper", written), "2");
    EXPECT_EQ(GetPropValue("Pause", written), "1500");
    EXPECT_EQ(GetPropValue("Driver", written), "Old"); // not shown, kept
    EXPECT_EQ(IndexOfPropName("EncodeMethod", written), -1);
    EXPECT_EQ(GetPropValue("Active", written), "1");

    MifareSettingsChoice reader;
    reader.type = "Fargo PCSC";
    reader.fieldShown = true;
    reader.driver = "Reader B";
    reader.hopper = 1;
    reader.encodeIndex = 0;
    // An empty field with the field shown removes MifareID. Port is kept because this type hides
    // the port panel, Pause is removed because it is not shown, encodeIndex 0 writes None, and
    // active left false writes 0.
    const QString pcsc = ApplyMifareSettingsChoice("MifareID=CardSerial\tPort=COM2", reader);
    EXPECT_EQ(IndexOfPropName("MifareID", pcsc), -1); // the empty choice
    EXPECT_EQ(GetPropValue("MifareIDFormat", pcsc), "Hex");
    EXPECT_EQ(GetPropValue("Driver", pcsc), "Reader B");
    EXPECT_EQ(GetPropValue("Port", pcsc), "COM2");
    EXPECT_EQ(GetPropValue("Hopper", pcsc), "1");
    EXPECT_EQ(IndexOfPropName("Pause", pcsc), -1);
    EXPECT_EQ(GetPropValue("EncodeMethod", pcsc), "None");
    EXPECT_EQ(GetPropValue("Active", pcsc), "0");
}

TEST(MifareSettingsDialog, OneTypeHidesTheChoiceAndTheFieldsFollowTheList)
{
    const TdlgMifareSettings dialog("Type=Fargo\tPort=COM3\tHopper=1\tMifareID=Serial\tMifareIDFormat=Dec\tActive=1",
                                    "Fargo", "Name=Namn\tSerial=Serienummer", false);
    EXPECT_TRUE(dialog.paType->isHidden());
    EXPECT_TRUE(dialog.paPCSC->isHidden());
    EXPECT_FALSE(dialog.paFargoCom->isHidden());
    EXPECT_FALSE(dialog.paFargoHopper->isHidden());
    EXPECT_TRUE(dialog.gbEncoding->isHidden());
    EXPECT_TRUE(dialog.btFargoPaus->isHidden());
    EXPECT_EQ(dialog.cbPort->currentText(), "COM3");
    // The stored names appear as captions: hopper 1, field Serial and format Dec are each shown by
    // their caption, and item 0 of the field list is the empty choice.
    EXPECT_EQ(dialog.cbHopper->currentText(), "Fack 1");
    EXPECT_EQ(dialog.cbField->currentText(), "Serienummer");
    EXPECT_EQ(dialog.cbField->itemText(0), "");
    EXPECT_EQ(dialog.cbMFIDFormat->currentText(), "Decimalt");
    EXPECT_TRUE(dialog.ckActive->isChecked());
    // An untouched dialog writes back the same string as applying the same choice to the same
    // settings.
    EXPECT_EQ(dialog.settingsResult(),
              ApplyMifareSettingsChoice(
                  "Type=Fargo\tPort=COM3\tHopper=1\tMifareID=Serial\tMifareIDFormat=Dec\tActive=1", [] {
                      MifareSettingsChoice same;
                      same.type = "Fargo";
                      same.fieldShown = true;
                      same.field = "Serial";
                      same.decimal = true;
                      same.port = "COM3";
                      same.hopper = 1;
                      same.active = true;
                      return same;
                  }()));

    // The reader list is asked for; a machine without readers tells it.
    ScriptedMessages messages;
    // No settings and no types give PCSC. With no field list both ID boxes are hidden, while the
    // encoding box stays visible.
    const TdlgMifareSettings noFields("", "", "", true);
    EXPECT_EQ(noFields.cbType->currentText(), "PCSC");
    EXPECT_TRUE(noFields.paType->isHidden());
    EXPECT_TRUE(noFields.gbMifareID->isHidden());
    EXPECT_TRUE(noFields.gbMifareIDSep->isHidden());
    EXPECT_FALSE(noFields.gbEncoding->isHidden());
    EXPECT_EQ(noFields.cbEncode->currentText(), "Granska innan kodning");
}

TEST(ChipStationSeam, WithoutAStationAJobThatEncodesFailsWithAMessage)
{
    // The installed station is cleared first, so the no-station case holds whatever an earlier
    // test installed.
    printing::InstallChipStation(nullptr);
    ScriptedMessages messages;
    printing::ChipStation *station = nullptr;
    // A job that does not encode goes through without a station and without a message.
    EXPECT_TRUE(printing::ChipStationForJob("Type=Fargo\tActive=0", station));
    EXPECT_TRUE(printing::ChipStationForJob("", station));
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(printing::ChipStationForJob("Type=Fargo\tActive=1", station));
    EXPECT_EQ(station, nullptr);
    EXPECT_EQ(messages.lastText(), "Ingen chipkodare finns, så kortet skrevs inte ut.");

    PrinterChipStation installed;
    printing::InstallChipStation(&installed);
    EXPECT_TRUE(printing::ChipStationForJob("Type=Fargo\tActive=1", station));
    EXPECT_EQ(station, &installed);
    // The station is uninstalled again, so no later test finds a pointer to this stack object.
    printing::InstallChipStation(nullptr);
}

} // namespace
} // namespace vantix::devices

/*
 * Tests the stripe encoder settings, tab-separated Key=Value strings holding a type, per-track
 * start texts and stop texts. The checks cover the four-item prefix list built for each type, the
 * presets looked up by type name, the mapping between settings and the dialog's form in both
 * directions, and the dialog itself, driven through OnNextModal.
 */
#include "printing/stripe_settings/stripe_settings.h"

#include "foundation/text/property_string.h"
#include "printing/stripe_settings/stripe_settings_dialog.h"
#include "tests/database/modal_runner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QCheckBox>
#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

TEST(StripeSettings, ThePrefixListPerPrinterType)
{
    struct Case
    {
        QString settings;
        QStringList items; // empty: no list
    };
    // Active=0 gives no list even for a preset. Custom takes its fourth item only from "Stop": a
    // lone Stop1 is ignored, and unequal Stop1..Stop3 without "Stop" give "".
    const Case cases[] = {
        {"Active=1\tType=Fargo\t", {"~1%", "~2;", "~3;", "?"}},
        {"Type=datacard\t", {"~1%", "~2;", "~3;", "?"}},
        {"Active=0\tType=Fargo\t", {}},
        {"Active=0\tType=Custom\tStart1=x\t", {}},
        {"Type=Zebra\t", {"~C0&B 1 ", "~C0&B 2 ", "~C0&B 3 ", ""}},
        {"Type=Prima 4\tActive=1\t", {"~?1", "~?2", "~?3", ""}},
        {"Type=MagiCard\t", {"~1,BPI210,MPC7,COEH,%", "~2,BPI75,MPC5,COEH,;", "~3,BPI210,MPC5,COEH,;", "?"}},
        {"Type=Custom\tStart1=%\tStart3=;\tStop=?\tStop1=!\t", {"%", "", ";", "?"}},
        {"Type=Custom\tStart1=%\tStop1=?\tStop2=;\tStop3=?\t", {"%", "", "", ""}},
        // Start texts typed while a preset is chosen are kept, the preset decides.
        {"Type=Fargo\tStart1=mine\t", {"~1%", "~2;", "~3;", "?"}},
        {"Type=Unknown\tStart1=x\t", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        const QString list = BuildMagPrefixList(c.settings);
        if (c.items.isEmpty()) {
            EXPECT_EQ(list, "") << c.settings.toStdString();
            continue;
        }
        // Four items as the engine's prefix list holds them.
        EXPECT_EQ(CountItems(list), 4) << c.settings.toStdString();
        EXPECT_EQ(SplitItems(list), c.items) << c.settings.toStdString();
    }
    // SendOrder is part of the MagiCard preset but is not carried into the list.
    EXPECT_FALSE(BuildMagPrefixList("Type=MagiCard\t").contains("SendOrder"));
}

TEST(StripeSettings, PresetsAndTheirStopValues)
{
    // The lookup ignores case ("MAGICARD", "prima 4"), and the stored Type is the preset's own
    // spelling, "Prima4".
    EXPECT_EQ(GetMagEncodePreset("MAGICARD"), "Start1=~1,BPI210,MPC7,COEH,%\tStart2=~2,BPI75,MPC5,COEH,;\t"
                                              "Start3=~3,BPI210,MPC5,COEH,;\tStop=?\tType=MagiCard\tSendOrder=Last\t");
    EXPECT_EQ(GetPropValue("Type", GetMagEncodePreset("prima 4")), "Prima4");
    EXPECT_EQ(GetMagEncodePreset("Custom"), "");
    EXPECT_EQ(GetMagEncodePresetValue("Fargo", "Stop2"), "?");
    EXPECT_EQ(GetMagEncodePresetValue("Zebra", "Stop3"), "");
    EXPECT_EQ(GetMagEncodePresetValue("Datacard", "Start2"), "~2;");
    // Custom has no preset, so its settings pass through unchanged.
    EXPECT_EQ(ResolveMagEncodeSettings("Type=CUSTOM\tStart1=a\t"), "Type=CUSTOM\tStart1=a\t");
}

TEST(StripeSettings, TheDialogsValuesMapToTheSettings)
{
    // A missing per-track stop falls back to "Stop", so stop[0] and stop[2] are "?" and stop[1]
    // comes from Stop2.
    MagEncodeForm form = ReadMagEncodeForm("Type=Custom\tStop=?\tStop2=;\tStart1=%\tActive=1\tSpeed=fast\t");
    EXPECT_EQ(form.type, 0);
    EXPECT_EQ(form.start[0], "%");
    EXPECT_EQ(form.stop[0], "?");
    EXPECT_EQ(form.stop[1], ";");
    EXPECT_EQ(form.stop[2], "?");
    EXPECT_TRUE(form.active);
    EXPECT_FALSE(ReadMagEncodeForm("Type=Fargo\t").active);
    // Type indices: 0 is Custom, also used for unknown names, and zebra is 3.
    EXPECT_EQ(ReadMagEncodeForm("Type=zebra\t").type, 3);
    EXPECT_EQ(ReadMagEncodeForm("Type=Nothing\t").type, 0);

    // Unequal stop texts: no "Stop"; the other keys pass through.
    QString settings = WriteMagEncodeForm(form, "Type=Custom\tStop=?\tSpeed=fast\t");
    EXPECT_EQ(GetPropValue("Stop", settings), "");
    EXPECT_FALSE(HasProp("Stop", settings));
    EXPECT_EQ(GetPropValue("Stop2", settings), ";");
    EXPECT_EQ(GetPropValue("Speed", settings), "fast");
    EXPECT_EQ(GetPropValue("Type", settings), "Custom");
    EXPECT_FALSE(HasProp("Start2", settings)); // an empty field removes its key
    // With unequal stops and no "Stop", the fourth item of the list is empty.
    EXPECT_EQ(SplitItems(BuildMagPrefixList(settings)).value(3), "");

    form.stop = {"?", "?", "?"};
    form.type = 4;
    form.active = false;
    settings = WriteMagEncodeForm(form, {});
    // Three equal stops collapse into a single "Stop".
    EXPECT_EQ(GetPropValue("Stop", settings), "?");
    // Index 4 is written as "Prima 4" with a space, unlike the preset's own "Prima4".
    EXPECT_EQ(GetPropValue("Type", settings), "Prima 4");
    EXPECT_EQ(GetPropValue("Active", settings), "0");
    EXPECT_EQ(GetPropValue("Start1", settings), "%");

    std::array<QString, 3> start;
    std::array<QString, 3> stop;
    MagEncodePresetTexts(2, start, stop);
    EXPECT_EQ(start[1], "~2;");
    EXPECT_EQ(stop[2], "?");
}

TEST(StripeSettings, TheDialogShowsPresetsReadOnlyAndStoresEgenAsCustom)
{
    // A preset with a typed Start1 shows that the hidden custom text survives.
    QString settings = "Type=Fargo\tStart1=mine\tActive=1\tSendOrder=First\t";
    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgMagEncoderSettings *>(dialog);
        EXPECT_EQ(d->typeCombo()->currentText(), "Fargo");
        // Page 1 holds the preset's read-only texts and page 0 the editable custom fields.
        EXPECT_EQ(d->pages()->currentIndex(), 1);
        EXPECT_EQ(d->fixedStartEdit(0)->text(), "~1%");
        EXPECT_EQ(d->fixedStopEdit(1)->text(), "?");
        EXPECT_TRUE(d->fixedStartEdit(0)->isReadOnly());
        EXPECT_EQ(d->startEdit(0)->text(), "mine");
        EXPECT_TRUE(d->activeBox()->isChecked());
        // Index 0 is Egen, stored as "Custom".
        d->typeCombo()->setCurrentIndex(0);
        EXPECT_EQ(d->pages()->currentIndex(), 0);
        d->stopEdit(0)->setText("?");
        d->stopEdit(1)->setText("?");
        d->stopEdit(2)->setText("?");
        dialog->accept();
    });
    ASSERT_TRUE(EditMagEncodeSettings(settings));
    EXPECT_EQ(GetPropValue("Type", settings), "Custom");
    EXPECT_EQ(GetPropValue("Stop", settings), "?");
    EXPECT_EQ(GetPropValue("SendOrder", settings), "First");
    // The hidden "mine" becomes the custom start once the preset is left.
    EXPECT_EQ(SplitItems(BuildMagPrefixList(settings)), QStringList({"mine", "", "", "?"}));

    test::OnNextModal([](QDialog *dialog) {
        auto *d = static_cast<TdlgMagEncoderSettings *>(dialog);
        EXPECT_EQ(d->typeCombo()->currentText(), "Egen");
        d->typeCombo()->setCurrentIndex(3);
        // Rejecting returns false and keeps the settings, even after the combo was changed.
        dialog->reject();
    });
    const QString before = settings;
    EXPECT_FALSE(EditMagEncodeSettings(settings));
    EXPECT_EQ(settings, before);
}

} // namespace
} // namespace vantix::printing

/*
 * Turns a MifareSettings property string into what the rest of the program needs: the encoder
 * kind, whether encoding is on, the dialog panels a type shows, and the settings rebuilt from the
 * dialog's choices. Type tests are substring matches that ignore case, so the order of the tests
 * decides cases where they overlap. ApplyMifareSettingsChoice writes Driver, Port, Hopper and
 * Pause only where the chosen type shows them and leaves those items as stored otherwise.
 */
#include "devices/chip_settings/mifare_settings.h"

#include "devices/printer_chip/fargo_station.h"

#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"

namespace vantix::devices {

namespace {

QString typeOf(const QString &settings)
{
    return GetPropValue(QStringLiteral("Type"), settings);
}

bool has(const QString &type, const char *part)
{
    return type.contains(QLatin1String(part), Qt::CaseInsensitive);
}

const QStringList &encodeMethods()
{
    static const QStringList methods{QStringLiteral("None"), QStringLiteral("WithPreview"),
                                     QStringLiteral("NoPreview")};
    return methods;
}

} // namespace

int GetMifareEncoderKind(const QString &settings)
{
    if (settings.isEmpty())
        return printing::MifareEncoderNone;
    const QString type = typeOf(settings);
    // "fargo pcsc" is tested before "fargo" because any type containing it also contains "fargo".
    // For example, "Fargo PCSC" gives 3, "Fargo" gives 2 and "PCSC" gives 1.
    if (has(type, "fargo pcsc"))
        return printing::MifareEncoderFargoPcsc;
    if (has(type, "fargo"))
        return printing::MifareEncoderFargo;
    return printing::MifareEncoderPcsc;
}

bool IsMifareEncodingActive(const QString &settings)
{
    return GetPropValue(QStringLiteral("Active"), settings) == QLatin1String("1");
}

MifareSettingsPanels MifareSettingsPanelsFor(const QString &type)
{
    MifareSettingsPanels panels;
    // A "Fargo PCSC" type shows the driver and the hopper but no port; a plain "Fargo" type shows
    // the port and the hopper.
    panels.driver = has(type, "PCSC") || has(type, "Datacard");
    panels.port = !panels.driver;
    panels.hopper = has(type, "Fargo");
    panels.encoding = panels.driver;
    return panels;
}

QStringList MifareTypeChoices(const QString &typeList)
{
    QStringList types = SplitItems(typeList);
    if (types.isEmpty())
        types.append(QStringLiteral("PCSC"));
    return types;
}

int PreferredReaderIndex(const QStringList &readers, const QString &driver)
{
    for (int i = 0; i < readers.size(); ++i)
        if (SameTextCI(readers.at(i), driver))
            return i;
    // With no match, the result is the second reader when there are two or more, 0 for a single
    // reader, and -1 for an empty list (size 0 minus 1).
    return readers.size() > 1 ? 1 : int(readers.size()) - 1;
}

int EncodeMethodIndex(const QString &method)
{
    if (method == encodeMethods().at(0))
        return 0;
    if (method == encodeMethods().at(2))
        return 2;
    return 1;
}

QString EncodeMethodAt(int index)
{
    // Any index out of range, including -1 from an empty list, falls back to "WithPreview".
    return encodeMethods().value(index, encodeMethods().at(1));
}

QString ApplyMifareSettingsChoice(const QString &settings, const MifareSettingsChoice &choice)
{
    const MifareSettingsPanels panels = MifareSettingsPanelsFor(choice.type);
    QString result = SetPropValue(QStringLiteral("Type"), choice.type, settings);
    // Without the group the dialog showed no field to choose: the stored
    // one stays.
    if (choice.fieldShown) {
        result = SetPropValue(QStringLiteral("MifareID"), choice.field, result);
        result = SetPropValue(QStringLiteral("MifareIDFormat"),
                              choice.decimal ? QStringLiteral("Dec") : QStringLiteral("Hex"), result);
    }
    if (panels.driver)
        result = SetPropValue(QStringLiteral("Driver"), choice.driver, result);
    if (panels.port)
        result = SetPropValue(QStringLiteral("Port"), choice.port, result);
    if (panels.hopper) {
        result = SetPropInt(QStringLiteral("Hopper"), result, choice.hopper);
        if (choice.pauseShown)
            result = SetPropInt(QStringLiteral("Pause"), result, choice.pause);
    }
    // Called on every apply for any type that has a port or hopper panel.
    if (panels.port || panels.hopper)
        RegisterFargoSdk();
    // Without the encoding panel, the EncodeMethod item is set empty.
    result = SetPropValue(QStringLiteral("EncodeMethod"), panels.encoding ? EncodeMethodAt(choice.encodeIndex) : QString(),
                          result);
    return SetPropValue(QStringLiteral("Active"), choice.active ? QStringLiteral("1") : QStringLiteral("0"), result);
}

} // namespace vantix::devices

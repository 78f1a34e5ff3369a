/*
 * Builds and reads the TAB-separated name=value settings text of a magnetic stripe: a built-in
 * printer type expands into its start, stop and type items, "Custom" keeps the stored texts, and
 * "Active" set to "0" turns encoding off. The print side takes the resolved texts as a four-item
 * list through BuildMagPrefixList. The settings dialog goes through ReadMagEncodeForm,
 * WriteMagEncodeForm and MagEncodePresetTexts, which map the type between its name in the settings
 * and its position in MagEncoderTypeItems. Position 0 ("Egen") is written as "Custom".
 */
#include "printing/stripe_settings/stripe_settings.h"

#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"

namespace vantix::printing {

namespace {

// One built-in printer type: the name a type is matched against, the three track start texts, an
// optional common stop text, the stored type name and an optional raw item appended as it stands.
struct Preset
{
    const char *name;
    const char *start[3];
    const char *stop; // nullptr: none
    const char *type;
    const char *extra; // a further item, or nullptr
};

// The Zebra start texts end with a blank.
const Preset kPresets[] = {
    {"Datacard", {"~1%", "~2;", "~3;"}, "?", "DataCard", nullptr},
    {"Fargo", {"~1%", "~2;", "~3;"}, "?", "Fargo", nullptr},
    {"Zebra", {"~C0&B 1 ", "~C0&B 2 ", "~C0&B 3 "}, nullptr, "Zebra", nullptr},
    {"Prima 4", {"~?1", "~?2", "~?3"}, nullptr, "Prima4", nullptr},
    {"MagiCard",
     {"~1,BPI210,MPC7,COEH,%", "~2,BPI75,MPC5,COEH,;", "~3,BPI210,MPC5,COEH,;"},
     "?",
     "MagiCard",
     "SendOrder=Last"},
};

// One settings item, ended by a TAB: Item("Stop", "?") gives "Stop=?\t".
QString Item(const QString &name, const QString &value)
{
    return name + '=' + value + '\t';
}

// Tracks are indexed 0..2 but keys count from 1: Key("Start", 0) gives "Start1".
QString Key(const char *prefix, int track)
{
    return QLatin1String(prefix) + QString::number(track + 1);
}

} // namespace

QString GetMagEncodePreset(const QString &type)
{
    // The first preset whose name matches, ignoring case, wins. "MagiCard" yields Start1..Start3,
    // Stop and Type, then its extra item followed by a TAB.
    for (const Preset &preset : kPresets) {
        if (!SameTextCI(type, QLatin1String(preset.name)))
            continue;
        QString text;
        for (int track = 0; track < 3; ++track)
            text += Item(Key("Start", track), QString::fromUtf8(preset.start[track]));
        if (preset.stop)
            text += Item(QStringLiteral("Stop"), QString::fromUtf8(preset.stop));
        text += Item(QStringLiteral("Type"), QString::fromUtf8(preset.type));
        if (preset.extra)
            text += QString::fromUtf8(preset.extra) + '\t';
        return text;
    }
    // "Custom", "Egen" and any other name without a preset give an empty text.
    return {};
}

QString GetMagEncodePresetValue(const QString &type, const QString &key)
{
    const QString preset = GetMagEncodePreset(type);
    // Presets hold only one "Stop", so a per-track key such as "Stop2" that the preset lacks is
    // answered with the common stop text.
    if (!HasProp(key, preset) && key.startsWith(QLatin1String("Stop"), Qt::CaseInsensitive))
        return GetPropValue(QStringLiteral("Stop"), preset);
    return GetPropValue(key, preset);
}

QString ResolveMagEncodeSettings(const QString &settings)
{
    // Only the value "0" turns the stripe off; any other value goes on to resolve the type.
    if (GetPropValue(QStringLiteral("Active"), settings) == QLatin1String("0"))
        return {};
    const QString type = GetPropValue(QStringLiteral("Type"), settings);
    // For "Custom" the stored texts are used as they are, per-track stops included. Any other type
    // is replaced by its preset, so stored start and stop texts are ignored, and a type with no
    // preset resolves to empty.
    if (SameTextCI(type, QStringLiteral("Custom")))
        return settings;
    return GetMagEncodePreset(type);
}

QString BuildMagPrefixList(const QString &settings)
{
    const QString resolved = ResolveMagEncodeSettings(settings);
    if (resolved.isEmpty())
        return {};
    QString list;
    // The list is positional: three start texts and then the stop text. Each slot ends with a TAB
    // whether or not its key exists, so Zebra, which has no stop, still gives four items.
    for (const char *key : {"Start1", "Start2", "Start3", "Stop"})
        list += GetPropValue(QLatin1String(key), resolved) + '\t';
    return list;
}

const QStringList &MagEncoderTypeItems()
{
    // The dialog's combo box uses these by position and the settings store them by name. Index 0
    // is the entry for the user's own texts.
    static const QStringList items{QStringLiteral("Egen"),  QStringLiteral("Datacard"), QStringLiteral("Fargo"),
                                   QStringLiteral("Zebra"), QStringLiteral("Prima 4"),  QStringLiteral("MagiCard")};
    return items;
}

MagEncodeForm ReadMagEncodeForm(const QString &settings)
{
    MagEncodeForm form;
    const QString type = GetPropValue(QStringLiteral("Type"), settings);
    const QStringList &items = MagEncoderTypeItems();
    // A type that matches no entry, "Custom" included, leaves the index at 0.
    for (int i = 0; i < items.size(); ++i)
        if (SameTextCI(items[i], type))
            form.type = i;
    for (int track = 0; track < 3; ++track)
        form.start[track] = GetPropValue(Key("Start", track), settings);
    // A common "Stop" fills all three tracks first, and "Stop1".."Stop3" then override it per
    // track. Settings holding only "Stop" therefore show that text on every track.
    if (HasProp(QStringLiteral("Stop"), settings))
        form.stop.fill(GetPropValue(QStringLiteral("Stop"), settings));
    for (int track = 0; track < 3; ++track)
        if (HasProp(Key("Stop", track), settings))
            form.stop[track] = GetPropValue(Key("Stop", track), settings);
    // Only the value "1" shows the box as checked.
    form.active = GetPropValue(QStringLiteral("Active"), settings) == QLatin1String("1");
    return form;
}

QString WriteMagEncodeForm(const MagEncodeForm &form, const QString &settings)
{
    const QStringList &items = MagEncoderTypeItems();
    // An index outside the list is treated as 0 and written as "Custom", not as a preset name.
    const int type = form.type > 0 && form.type < items.size() ? form.type : 0;
    QString text = SetPropValue(QStringLiteral("Type"), type == 0 ? QStringLiteral("Custom") : items[type], settings);
    for (int track = 0; track < 3; ++track) {
        text = SetPropValue(Key("Start", track), form.start[track], text);
        // Per-track stops are written for preset types too, so they are still there when the user
        // goes back to own texts.
        text = SetPropValue(Key("Stop", track), form.stop[track], text);
    }
    // The common "Stop" holds the shared text when all three tracks agree and is empty otherwise.
    // BuildMagPrefixList reads only this key.
    const bool sameStop = form.stop[0] == form.stop[1] && form.stop[1] == form.stop[2];
    text = SetPropValue(QStringLiteral("Stop"), sameStop ? form.stop[0] : QString(), text);
    return SetPropValue(QStringLiteral("Active"), form.active ? QStringLiteral("1") : QStringLiteral("0"), text);
}

void MagEncodePresetTexts(int type, std::array<QString, 3> &start, std::array<QString, 3> &stop)
{
    // QStringList::value gives an empty name for an index out of range. Index 0 ("Egen") has no
    // preset either, so both cases give empty texts.
    const QString name = MagEncoderTypeItems().value(type);
    for (int track = 0; track < 3; ++track) {
        start[track] = GetMagEncodePresetValue(name, Key("Start", track));
        stop[track] = GetMagEncodePresetValue(name, Key("Stop", track));
    }
}

} // namespace vantix::printing

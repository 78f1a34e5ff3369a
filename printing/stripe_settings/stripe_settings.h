#pragma once

#include <QString>
#include <QStringList>

#include <array>

// Magnetic stripe settings of a print button: the start and stop texts a
// card printer expects around each track's data, given directly ("Custom")
// or by one of the built-in printer types.
namespace vantix::printing {

// The preset of a printer type (ignoring case): "Start1".."Start3", "Stop"
// where the type has one, and "Type"; empty for any other name.
QString GetMagEncodePreset(const QString &type);
// The preset's value of key; a "Stop1".."Stop3" the preset lacks gives its "Stop".
QString GetMagEncodePresetValue(const QString &type, const QString &key);
// Empty when "Active" is "0"; the settings themselves for "Custom"; else the preset of "Type".
QString ResolveMagEncodeSettings(const QString &settings);
// The four texts the print engine wraps the tracks in (start of tracks 1-3
// and the stop text), each item followed by a TAB; empty when the stripe is
// not encoded. Only "Stop" reaches the list, never "Stop1".."Stop3".
QString BuildMagPrefixList(const QString &settings);

// The choices of the settings dialog's type list; "Egen" is stored as "Custom".
const QStringList &MagEncoderTypeItems();

// What the settings dialog shows.
struct MagEncodeForm
{
    int type = 0; // index into MagEncoderTypeItems
    std::array<QString, 3> start;
    std::array<QString, 3> stop;
    bool active = false;
};
MagEncodeForm ReadMagEncodeForm(const QString &settings);
// The settings with the form's values; other keys pass unchanged.
QString WriteMagEncodeForm(const MagEncodeForm &form, const QString &settings);
// The read-only start and stop texts shown for a preset type.
void MagEncodePresetTexts(int type, std::array<QString, 3> &start, std::array<QString, 3> &stop);

} // namespace vantix::printing

#pragma once

#include "capture/settings/capture_settings.h"

#include <QStringList>

// The entries of the capture settings' method lists: "{Används ej}",
// "DS - <camera>", "Twain - Standard", "Twain - <scanner>", "Fil" and the
// found plug-ins; which entry shows a stored method, and the method an
// entry stores.
namespace vantix::capture {

struct CapturePluginState;

// The devices and plug-ins the lists offer.
struct MethodSources
{
    QStringList cameras;
    QStringList scanners;
    bool canonCd = false;
    bool canonPr = false;
    bool canonEos = false;
    bool pad = false;
};
MethodSources CurrentMethodSources();

QStringList PhotoMethodEntries(const MethodSources &sources);
// The photo's entries without the camera plug-ins, which the signature
// cannot use, and the signature pad when it was found.
QStringList SignatureMethodEntries(const MethodSources &sources);

// The method of an entry (index 0 is "not used").
int MethodOfEntry(int index, const QString &entry);
// The entry that shows a stored method with its device or source name.
int EntryOfMethod(const QStringList &entries, int method, const QString &deviceName, bool signature);
// The device or source part of an entry; empty for "Standard".
QString EntryDeviceName(const QString &entry);

// What OK stores for one kind's entry.
struct MethodChoice
{
    int method = MethodNotUsed;
    QString deviceName; // camera or scanner; empty: the standard one
    bool fileChosen = false;
};
MethodChoice ChoiceOfEntry(int index, const QString &entry, bool signature);

// The split of one scan is offered only when both kinds use the same
// scanner entry.
bool SplitOffered(bool allowSplit, int photoIndex, int signatureIndex, const QString &photoEntry);

// The miniature's split line: 10..90 (the handle 6 pixels before it,
// within 4..84).
int SplitLineFromHandle(int handle);
QString SplitLabelText(int position);

} // namespace vantix::capture

#pragma once

#include <QString>
#include <QStringList>

// What the two image settings dialogs edit, without widgets: the parts of a
// data image's location text, and the line effect's items.
namespace vantix::layout {
struct ImageRecord;
}

namespace vantix::editor {

// The extension list: "(Automatisk)" first.
QStringList DataImageExtensions();

// A data image's location: a folder ("" = the automatic path), a file name
// with field tokens, and the entry of the extension list.
struct DataImageLocation
{
    QString folder;
    QString name;
    int extension = 0;
};
DataImageLocation SplitDataImageLocation(const QString &data);
QString JoinDataImageLocation(const DataImageLocation &location);

// The line effect as the dialog shows it.
struct LineEffect
{
    QString lineSpace = QStringLiteral("1,00");
    int threshold = 127;
    QString colour = QStringLiteral("000000"); // RRGGBB
};
LineEffect LineEffectOf(const layout::ImageRecord &record);
// Writes ImFx "Line" and the three line items.
void WriteLineEffect(layout::ImageRecord &record, const LineEffect &effect);
// The line space after one step of the up-down: 0.25 up, or down while the
// result stays at or above 0; written "0.00".
QString StepLineSpace(const QString &text, int direction);

} // namespace vantix::editor

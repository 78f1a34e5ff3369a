#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Old ".lay" layouts: the binary component stream of a designer form with
// label, image, shape and 2-of-5 controls, turned into layout records.
namespace vantix::layout {

// Asks the user for an image in place of a missing logo; "" when cancelled.
using AskForLogoPathFunction = std::function<QString(const QString &missingPath)>;

struct LegacyImportResult
{
    QStringList records;
    QStringList failedClasses; // components whose values did not convert
};

// The scan shared by both converters, over the file's bytes. Editor mode
// adds ver to the header, converts pixels at the zoom and looks for logos
// beside the file before asking; print mode drops images whose file is missing.
struct LegacyImportOptions
{
    bool editor = false;
    double zoom = 1.0;
    QString versionText = QStringLiteral("4.20");
    QString layoutFile; // for the logo search beside it
    AskForLogoPathFunction askForLogoPath;
};
LegacyImportResult ConvertLegacyStream(const QByteArray &bytes, const LegacyImportOptions &options);

// The print engine's converter: records appended; a missing file adds nothing.
void ConvertLegacyLayout(const QString &fileName, QStringList &lines);
// The editor's converter: a missing file and unconvertible components are
// reported to the user. Returns false for a missing file.
bool ImportLegacyLayout(const QString &fileName, QStringList &lines, double zoom,
                        const AskForLogoPathFunction &askForLogoPath);

// The colour names of the old stream as colour numbers ("clRed" -> "255").
QString LegacyColorValue(const QString &value);
// The stored form of a path below the program folder ("\logo\a.jpg").
QString MakeProgramStoredPath(const QString &nativePath);

} // namespace vantix::layout

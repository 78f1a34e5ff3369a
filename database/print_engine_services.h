#pragma once

#include <QString>

// What the card database asks of the print engine about layout files. The
// print engine implements it and installs it at start; until then the
// answers say "no photo" and the default widths.
namespace vantix::database {

class PrintEngineServices
{
public:
    virtual ~PrintEngineServices() = default;
    // The layout file (or its back side) holds a photo object; false when
    // the file does not exist.
    virtual bool LayoutHasPhoto(const QString &layoutFile) const = 0;
    // Millimetres of the first photo / signature object; 30 without one.
    virtual double GetLayoutPhotoWidth(const QString &layoutFile) const = 0;
    virtual double GetLayoutSignatureWidth(const QString &layoutFile) const = 0;
    // The layout shown by the card display; empty when none.
    virtual QString DisplayedLayout() const = 0;
    // Its file (the folder, the name and ".kvb"); empty when none.
    virtual QString DisplayedLayoutFile() const = 0;
    // The folder of the card layouts.
    virtual QString LayoutDirectory() const = 0;
};

// The installed services; nullptr before the print engine installs them.
PrintEngineServices *GetPrintEngineServices();
void SetPrintEngineServices(PrintEngineServices *services);

} // namespace vantix::database

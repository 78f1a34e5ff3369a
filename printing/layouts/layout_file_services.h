#pragma once

#include "database/print_engine_services.h"

// The print engine's answers to the card database's questions about layout
// files, over the layout queries. The main window installs the one
// instance at start (SetPrintEngineServices(&LayoutFileServices())).
namespace vantix::printing {

class LayoutFileAnswers final : public database::PrintEngineServices
{
public:
    bool LayoutHasPhoto(const QString &layoutFile) const override;
    double GetLayoutPhotoWidth(const QString &layoutFile) const override;
    double GetLayoutSignatureWidth(const QString &layoutFile) const override;
    QString DisplayedLayout() const override;
    QString DisplayedLayoutFile() const override;
    QString LayoutDirectory() const override;
};

database::PrintEngineServices &LayoutFileServices();

} // namespace vantix::printing

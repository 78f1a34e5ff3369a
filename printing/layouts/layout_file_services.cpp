/*
 * Answers the database's layout questions by forwarding each PrintEngineServices method to the
 * free layout query of the same name, or to the card view's displayed-layout state.
 * LayoutFileServices hands out one function-local static instance that lives until the program
 * exits.
 */
#include "printing/layouts/layout_file_services.h"

#include "printing/card_view/layout_view.h"
#include "printing/layouts/layout_queries.h"

namespace vantix::printing {

bool LayoutFileAnswers::LayoutHasPhoto(const QString &layoutFile) const
{
    // The printing:: qualifier is needed because the member's own name would otherwise hide the
    // free function, and the call would recurse.
    return printing::LayoutHasPhoto(layoutFile);
}

double LayoutFileAnswers::GetLayoutPhotoWidth(const QString &layoutFile) const
{
    return printing::GetLayoutPhotoWidth(layoutFile);
}

double LayoutFileAnswers::GetLayoutSignatureWidth(const QString &layoutFile) const
{
    return printing::GetLayoutSignatureWidth(layoutFile);
}

QString LayoutFileAnswers::DisplayedLayout() const
{
    return printing::DisplayedLayout();
}

QString LayoutFileAnswers::DisplayedLayoutFile() const
{
    return DisplayedLayoutState().DisplayedLayoutFile;
}

QString LayoutFileAnswers::LayoutDirectory() const
{
    return printing::LayoutDirectory();
}

database::PrintEngineServices &LayoutFileServices()
{
    static LayoutFileAnswers answers;
    return answers;
}

} // namespace vantix::printing

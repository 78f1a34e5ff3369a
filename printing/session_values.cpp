/*
 * Keeps the one installed SessionValues provider in a file-level pointer and answers the session
 * queries through it, giving empty names and the default ratios while none is installed.
 */
#include "printing/session_values.h"

namespace vantix::printing {
namespace {
SessionValues *g_session = nullptr;
} // namespace

SessionValues *GetSessionValues()
{
    return g_session;
}

void SetSessionValues(SessionValues *values)
{
    g_session = values;
}

QString SessionUser()
{
    return g_session ? g_session->LoggedInUser() : QString();
}

QString SessionUserName()
{
    return g_session ? g_session->LoggedInUserName() : QString();
}

double SessionProportionRatio(int kind)
{
    // Kind 1 takes the signature default and any other kind the photo default; a provider ratio
    // not above 0, NaN included, also falls back, so the result is always above 0.
    const double fallback = kind == 1 ? kDefaultSignatureRatio : kDefaultPhotoRatio;
    const double ratio = g_session ? g_session->GetProportionRatio(kind) : fallback;
    return ratio > 0 ? ratio : fallback;
}

} // namespace vantix::printing

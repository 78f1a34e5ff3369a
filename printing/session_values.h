#pragma once

#include <QString>

// What the card view and the single-card print job read of the session,
// which folders built after printing own: the logged-in user's login and
// full name, and the photo and signature proportions of the capture
// settings. The main window implements it and installs it at start. Until
// then the names read empty and the ratios take their defaults.
namespace vantix::printing {

class SessionValues
{
public:
    virtual ~SessionValues() = default;
    // Published to layouts as "User".
    virtual QString LoggedInUser() const = 0;
    // Published to layouts as "Username".
    virtual QString LoggedInUserName() const = 0;
    // Width / height of the configured proportion: kind 0 the photo, 1 the
    // signature.
    virtual double GetProportionRatio(int kind) const = 0;
};

SessionValues *GetSessionValues();
void SetSessionValues(SessionValues *values);

inline constexpr double kDefaultPhotoRatio = 0.75;
inline constexpr double kDefaultSignatureRatio = 4.0;

// The installed provider's answers, or the stated defaults without one. A
// ratio that is not above 0 also gives the default.
QString SessionUser();
QString SessionUserName();
double SessionProportionRatio(int kind);

} // namespace vantix::printing

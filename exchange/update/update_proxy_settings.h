#pragma once

#include <QString>

#include <optional>

// The update client's proxy: the file "UpdateOnline.cfg" in the program
// folder, the proxy options the HTTP calls take, and the system proxy
// offered when the user switches the proxy on.
namespace vantix::exchange {

inline constexpr char kProxySettingsFileName[] = "UpdateOnline.cfg";

struct UpdateProxySettings
{
    QString address;
    QString port = QStringLiteral("80");
    QString userId;
    QString password;
    bool useProxy = false;
};

// The defaults, then the file's values when it exists (an empty port is "80").
UpdateProxySettings LoadUpdateProxySettings(const QString &programFolder);
// Removes the file when the settings are the defaults (no address, not
// used, port "80"); otherwise writes it with the password enciphered.
// False, leaving the file as it was, when it cannot be written or the
// password cannot be enciphered.
bool SaveUpdateProxySettings(const QString &programFolder, const UpdateProxySettings &settings);

// The proxy options of every request of a run: the four items when the
// proxy is used, else none.
QString ProxyOptionsOf(const UpdateProxySettings &settings);

struct SystemProxy
{
    QString host;
    QString port; // "" when the value names none
};
// The system proxy (httpProxyValue: http_proxy, a URL) worth offering
// while the address edit is empty and the port edit is empty or "80": only
// when its host and its port both differ from the edits.
std::optional<SystemProxy> SystemProxyToOffer(const QString &address, const QString &port,
                                              const QString &httpProxyValue);

} // namespace vantix::exchange

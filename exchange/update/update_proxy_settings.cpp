/*
 * Reads and writes the proxy settings file as name=value lines, and turns the settings into the
 * option string the HTTP calls take. On disk the password is "Encrypted.Hex:" plus hex enciphered
 * with the program's proxy key and IV. On load, a value without that prefix is taken as plain
 * text. SystemProxyToOffer works only from the edit values and a proxy URL.
 */
#include "exchange/update/update_proxy_settings.h"

#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/system/trace_log.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace vantix::exchange {

namespace {

const QString kEncryptedPrefix = QStringLiteral("Encrypted.Hex");

QString settingsFile(const QString &programFolder)
{
    return programFolder + (programFolder.endsWith('/') ? "" : "/") +
           QString::fromLatin1(kProxySettingsFileName);
}

QString readPassword(const QString &value)
{
    // Only the text before the first colon is compared, ignoring case. A value with no colon or
    // another prefix is returned as it stands.
    const qsizetype colon = value.indexOf(':');
    if (colon < 0 || value.left(colon).compare(kEncryptedPrefix, Qt::CaseInsensitive) != 0)
        return value;
    const CipherKeySettings &keys = CipherKeys();
    return DecryptHexToText(keys.ProxyPasswordKey, keys.ProxyPasswordIV, value.mid(colon + 1));
}

} // namespace

UpdateProxySettings LoadUpdateProxySettings(const QString &programFolder)
{
    UpdateProxySettings s;
    const auto lines = ReadAnsiLines(settingsFile(programFolder));
    if (!lines)
        return s;
    for (const QString &line : *lines) {
        // Lines without "=" are skipped. Names are trimmed and matched ignoring case, and when a
        // name repeats, the last line wins. Values keep their blanks, except the Proxy flag.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1);
        const auto is = [&name](const char *n) {
            return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
        };
        if (is("ProxyAddress"))
            s.address = value;
        else if (is("ProxyPort"))
            s.port = value;
        else if (is("ProxyUserID"))
            s.userId = value;
        else if (is("ProxyPassword"))
            s.password = readPassword(value);
        else if (is("Proxy"))
            s.useProxy = value.trimmed() == QLatin1String("1");
    }
    if (s.port.isEmpty())
        s.port = QStringLiteral("80");
    return s;
}

bool SaveUpdateProxySettings(const QString &programFolder, const UpdateProxySettings &settings)
{
    const QString file = settingsFile(programFolder);
    // Default settings mean no file, and a file that is already missing counts as success. The
    // user ID and password alone do not keep the file.
    if (settings.address.isEmpty() && !settings.useProxy && settings.port == QLatin1String("80"))
        return !QFileInfo::exists(file) || QFile::remove(file);

    QString password;
    if (!settings.password.isEmpty()) {
        const CipherKeySettings &keys = CipherKeys();
        const QString hex = EncryptTextToHex(keys.ProxyPasswordKey, keys.ProxyPasswordIV, settings.password);
        // An empty result counts as failure and nothing is written, so the existing file stays as
        // it was.
        if (hex.isEmpty()) {
            WriteLogIfEnabled(
                QStringLiteral("UpdateOnline.cfg: the proxy password cannot be enciphered; not saved"), true);
            return false;
        }
        password = kEncryptedPrefix + ':' + hex;
    }
    QStringList lines;
    // Empty values are left out. Proxy is always written, as "1" or "0".
    const auto add = [&lines](const char *name, const QString &value) {
        if (!value.isEmpty())
            lines << QString::fromLatin1(name) + '=' + value;
    };
    add("ProxyAddress", settings.address);
    add("ProxyPort", settings.port);
    add("ProxyUserID", settings.userId);
    add("ProxyPassword", password);
    add("Proxy", settings.useProxy ? QStringLiteral("1") : QStringLiteral("0"));
    return WriteAnsiLines(file, lines);
}

QString ProxyOptionsOf(const UpdateProxySettings &settings)
{
    if (!settings.useProxy)
        return {};
    // The address goes under the item name "Proxy", and the password is passed in plain text.
    QString options = SetPropValue(QStringLiteral("Proxy"), settings.address, QString());
    options = SetPropValue(QStringLiteral("ProxyPort"), settings.port, options);
    options = SetPropValue(QStringLiteral("ProxyUserID"), settings.userId, options);
    return SetPropValue(QStringLiteral("ProxyPassword"), settings.password, options);
}

std::optional<SystemProxy> SystemProxyToOffer(const QString &address, const QString &port,
                                              const QString &httpProxyValue)
{
    if (!address.isEmpty() || !(port.isEmpty() || port == QLatin1String("80")))
        return std::nullopt;
    QString value = httpProxyValue.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (!value.contains(QLatin1String("://")))
        value.prepend(QLatin1String("http://"));
    const QUrl url(value);
    const SystemProxy proxy{url.host(), url.port() > 0 ? QString::number(url.port()) : QString()};
    // Equal ports block the offer. An empty edit with a port-less value ("" and "") is not
    // offered, and neither is edit "80" with system port 80.
    if (proxy.host.isEmpty() || proxy.host == address || proxy.port == port)
        return std::nullopt;
    return proxy;
}

} // namespace vantix::exchange

/*
 * Builds the update client's server addresses and local file names from string rules, and checks
 * that names received from the server stay inside a target folder. ResolveUpdateEndpoints starts
 * from fixed sub-folders of the server base and lets items override them in a fixed order, so a
 * later override wins. The customer-file helpers map a file's extension to a type, and that type
 * then picks the caption text, the install folder and whether an installed copy is compared. No
 * state is kept between calls.
 */
#include "exchange/update/update_names.h"

#include "foundation/files/file_names.h"
#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "foundation/files/stored_path.h"
#include "foundation/text/text_case.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace vantix::exchange {

namespace {

// Callers treat an empty result as "not set".
QString extra(const char *name, const QString &clientExtra)
{
    return GetPropValue(QString::fromLatin1(name), clientExtra);
}

} // namespace

UpdateEndpoints ResolveUpdateEndpoints(const QString &server, const QString &clientExtra,
                                       const QString &settings)
{
    const QString base = AddTrailingBackslash(server.trimmed());
    UpdateEndpoints e{base + QStringLiteral("download/auto/"), base + QStringLiteral("kundfiler/"),
                      base + QStringLiteral("cgi-bin/kundfiler.asp"), base + QStringLiteral("updates/")};
    // Overrides run in this order: the edition flag, then OnlineDir.ClientBase (folder and page),
    // OnlineDir.Client (folder and page again), OnlineDir.ClientAsp (page only). So Client "x/"
    // with ClientAsp "y.asp" gives folder "x/" and page "y.asp".
    if (extra(kEditionFlagItem, clientExtra) == QLatin1String("1")) {
        e.clientFolder = base + QStringLiteral("edition/kundfiler/");
        e.clientPage = base + QStringLiteral("cgi-bin/edition_kundfiler.asp");
    }
    if (const QString v = extra("OnlineDir.Auto", clientExtra); !v.isEmpty())
        e.packageFolder = v;
    if (const QString v = extra("OnlineDir.ClientBase", clientExtra); !v.isEmpty()) {
        e.clientFolder = v + QStringLiteral("kundfiler/");
        e.clientPage = v + QStringLiteral("plus_kundfiler.asp");
    }
    if (const QString v = extra("OnlineDir.Client", clientExtra); !v.isEmpty()) {
        e.clientFolder = v;
        e.clientPage = v + QStringLiteral("kundfiler.asp");
    }
    if (const QString v = extra("OnlineDir.ClientAsp", clientExtra); !v.isEmpty())
        e.clientPage = v;
    if (const QString v = extra("OnlineDir.Update", clientExtra); !v.isEmpty())
        e.updatesFolder = v;
    // Applied after OnlineDir.Auto, so the settings' "url" wins over it.
    if (const QString v = GetPropValue(QStringLiteral("url"), settings); !v.isEmpty())
        e.packageFolder = v;
    // Only the package folder gets a trailing separator after the overrides; client and updates
    // folders from overrides are used exactly as given.
    e.packageFolder = AddTrailingBackslash(e.packageFolder);
    return e;
}

UpdateNames ResolveUpdateNames(const QString &programBaseName, const QString &languageName,
                               const QString &settings)
{
    UpdateNames n;
    n.base = LowerCaseNordic(programBaseName);
    n.package = GetPropValue(QStringLiteral("fil"), settings);
    if (n.package.isEmpty())
        n.package = QStringLiteral("auto_") + n.base;
    // With base "kort" and language "sv" the defaults are "kort-sv.chm" and "kort-sv.pdf"; with no
    // language they are "kort.chm" and "kort.pdf". The package defaults to "auto_kort".
    const QString stem = languageName.isEmpty() ? n.base : n.base + '-' + languageName;
    n.helpName = GetPropValue(QStringLiteral("HelpName"), settings);
    if (n.helpName.isEmpty())
        n.helpName = stem + QStringLiteral(".chm");
    n.manualName = GetPropValue(QStringLiteral("ManualName"), settings);
    if (n.manualName.isEmpty())
        n.manualName = stem + QStringLiteral(".pdf");
    return n;
}

QString PackageFileName(const QString &package)
{
    return package + QStringLiteral(".run");
}

QString NewProgramPath(const QString &programPath)
{
    return programPath + QStringLiteral("_new");
}

QString OldProgramPath(const QString &programPath)
{
    return programPath + QStringLiteral(".old");
}

QString FileAddress(const QString &folder, const QString &name)
{
    // Only the name is encoded, and "/" is encoded too, so a name cannot add a folder level: "a
    // b#.pdf" becomes "a%20b%23.pdf".
    return folder + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

bool IsPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(':'))
        return false;
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

QString PathInsideFolder(const QString &folder, const QString &relativePath)
{
    // Any empty part, from "a//b" or a leading or trailing "/", fails IsPlainFileName and rejects
    // the whole path.
    const QStringList parts = relativePath.split('/');
    for (const QString &part : parts)
        if (!IsPlainFileName(part))
            return {};
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString path = root;
    bool existing = true;
    // While every earlier part exists, each part is looked up ignoring case and the spelling found
    // on disk is kept. After the first missing part, the rest are appended as given.
    for (const QString &part : parts) {
        const QString next = path + '/' + part;
        const QString found = existing ? FindPathIgnoringCase(next) : QString();
        existing = !found.isEmpty();
        path = existing ? found : next;
    }
    // The last word: the cleaned path still lies below the folder.
    if (!QDir::cleanPath(path).startsWith(root + '/'))
        return {};
    return path;
}

CustomerFileType CustomerFileTypeOf(const QString &fileName)
{
    // The suffix after the last dot, lower-cased: "Logo.JPG" is Image, but "x.jpeg" is Unknown.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("clt"))
        return CustomerFileType::Client;
    if (ext == QLatin1String("kvb"))
        return CustomerFileType::Layout;
    if (ext == QLatin1String("kvc"))
        return CustomerFileType::Backside;
    if (ext == QLatin1String("kvm"))
        return CustomerFileType::Template;
    if (ext == QLatin1String("jpg"))
        return CustomerFileType::Image;
    if (ext == QLatin1String("tuv"))
        return CustomerFileType::SafeArchive;
    return CustomerFileType::Unknown;
}

QString CustomerFileTypeText(CustomerFileType type)
{
    switch (type) {
    case CustomerFileType::Client:
        return TranslateText(QStringLiteral("Client file"), QStringLiteral("Klientfil"));
    case CustomerFileType::Layout:
        return TranslateText(QStringLiteral("Layout"), QStringLiteral("Layout"));
    case CustomerFileType::Backside:
        return TranslateText(QStringLiteral("Backside"), QStringLiteral("Baksida"));
    case CustomerFileType::Template:
        return TranslateText(QStringLiteral("Template"), QStringLiteral("Kortmall"));
    case CustomerFileType::Image:
        return TranslateText(QStringLiteral("Image"), QStringLiteral("Bildfil"));
    case CustomerFileType::SafeArchive:
        return TranslateText(QStringLiteral("SafeTuv-archive"), QStringLiteral("SafeTuv-paket"));
    case CustomerFileType::Unknown:
        break;
    }
    return TranslateText(QStringLiteral("Unknown"), QStringLiteral("Okänd"));
}

QString CustomerFileFolder(CustomerFileType type, const QString &programFolder)
{
    // Client goes to "client", and the three layout types go to "layout"; each is resolved
    // ignoring case and gets a trailing separator. Image, SafeArchive and Unknown stay in the
    // program folder.
    const QString root = AddTrailingBackslash(programFolder);
    switch (type) {
    case CustomerFileType::Client:
        return AddTrailingBackslash(ResolvePathIgnoringCase(root + QStringLiteral("client")));
    case CustomerFileType::Layout:
    case CustomerFileType::Backside:
    case CustomerFileType::Template:
        return AddTrailingBackslash(ResolvePathIgnoringCase(root + QStringLiteral("layout")));
    default:
        return root;
    }
}

bool ComparesInstalledCopy(CustomerFileType type)
{
    return type == CustomerFileType::Client || type == CustomerFileType::Layout ||
           type == CustomerFileType::Backside || type == CustomerFileType::Template;
}

QString CustomerFileCaption(const QString &fileName, const QString &customerNumber)
{
    // With number "1234": "1234-Logo.kvb" and "1234 Logo.kvb" both give "Logo.kvb", while
    // "12345.kvb" and "1234.clt" are unchanged. The size check keeps at() in range.
    if (!customerNumber.isEmpty() && fileName.size() > customerNumber.size() &&
        fileName.startsWith(customerNumber)) {
        const QChar next = fileName.at(customerNumber.size());
        if (next == ' ' || next == '-')
            return fileName.mid(customerNumber.size() + 1);
    }
    return fileName;
}

bool IsNamedForCustomer(const QString &fileName, const QString &customerNumber)
{
    // Unlike the caption, "." also counts: "1234.clt" is the customer's, "12345-x.kvb" is not, and
    // an empty number matches nothing.
    if (customerNumber.isEmpty() || fileName.size() <= customerNumber.size() ||
        !fileName.startsWith(customerNumber))
        return false;
    const QChar next = fileName.at(customerNumber.size());
    return next == '-' || next == ' ' || next == '.';
}

} // namespace vantix::exchange

#pragma once

#include "exchange/update/http_transfer.h"
#include "exchange/update/update_names.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// The online update without its window: look on the update server for a
// newer program package, help file, manual and language file and for the
// files put out for this customer; download the ticked ones, checking each
// against its signature; install them; hand over to the restart program.
namespace vantix::exchange {

// Where the program and its customer details are, and whom to trust.
struct UpdateContext
{
    QString server;        // the update server's base address, with its scheme
    QString settings;      // update settings: Apphandle, apptitle, url, fil, HelpName, ManualName
    QString programFolder; // ends with "/"
    QString programPath;   // the running program's real path (symbolic links resolved)
    QString programBaseName;
    QString customerNumber;
    QString customerExtra;
    QString customerMaster;
    QString customerFile; // the loaded customer details file
    bool masterInstallation = false;
    QString languageName; // "" when no language file is loaded
    QString languageFile;
    QByteArray publicKey; // the key update files must be signed with
    int timeoutMs = kHttpDefaultTimeoutMs;
};

// The running program's context; the server comes from the program INI
// file ([OnlineUpdate] Server), the key is the program's own.
UpdateContext RunningProgramUpdateContext(const QString &settings);
inline constexpr char kUpdateIniSection[] = "OnlineUpdate";
inline constexpr char kUpdateServerKey[] = "Server";

enum class UpdateEntryKind { Package, Help, Manual, Language, CustomerFile };

struct UpdateEntry
{
    UpdateEntryKind kind = UpdateEntryKind::CustomerFile;
    QString caption;
    QString size;
    QString type;
    QString date;
    QString file;   // the name to fetch
    QString folder; // the folder address it comes from
    bool ticked = false;
};

// The words of a search whose package request failed: the address and the
// cause for a server not reached or answering with an error; "" when the
// server answered that it has no such package.
QString SearchFailureText(const QString &address, const HttpFailure &failure);
// The words of a search made with no update server address set, naming the
// setting that gives it.
QString NoServerAddressText();

class UpdateClient
{
public:
    explicit UpdateClient(UpdateContext context);

    const UpdateContext &context() const { return m_context; }
    const UpdateEndpoints &endpoints() const { return m_endpoints; }
    const UpdateNames &names() const { return m_names; }

    // Fills the file list; true when the program package is on the server.
    // proxyOptions serve every request until the next search.
    bool search(const QString &proxyOptions);
    // After a search that did not find the package because the server could
    // not be reached or answered with an error: that, naming the address and
    // the cause. "" when the server answered that it has no such package.
    const QString &searchFailureText() const { return m_searchFailureText; }
    std::vector<UpdateEntry> &entries() { return m_entries; }
    const std::vector<UpdateEntry> &entries() const { return m_entries; }
    bool anyTicked() const;

    struct DownloadReport
    {
        std::function<void(const UpdateEntry &, int percent)> progress;
        std::function<void(const QString &line)> log;
    };
    // Downloads the ticked entries and runs a program package that arrived;
    // true when at least one file arrived with a valid signature.
    bool download(const DownloadReport &report);
    // True when the program package arrived, ended with status 0 and left a
    // new program file that is not empty: finish() then puts it in place.
    bool packageArrived() const { return m_restartNeeded; }

    // Installs what arrived; a package that failed is told, its program file
    // left as it was. True only when the restart program was
    // started (the caller then ends the program).
    bool finish();

    // Abandons the running request and the rest of the search or download;
    // a running program package is ended with the processes it started, and
    // nothing it left is put in place.
    void cancel();
    bool cancelled() const { return m_cancelled; }

    // Where the program, its restart program and the new program file live.
    QString programFolderOfExecutable() const;

private:
    struct Downloaded
    {
        QString path;
        QString name;
    };

    void addPackageEntry(const QString &headers);
    void addUpdatesEntry(UpdateEntryKind kind, const QString &caption, const QString &type,
                         const QString &file, const QString &folder, const QString &localFile);
    void readCustomerListing(const QString &number, bool ownListing);
    void showCustomerMessage(const QString &name, bool deleteAfter);
    bool downloadPackage(const UpdateEntry &entry, const DownloadReport &report);
    bool fetchEntry(const UpdateEntry &entry, const QString &target, const DownloadReport &report);
    static void logDownload(const UpdateEntry &entry, const DownloadReport &report, bool arrived,
                            const QString &problem = {});
    bool downloadFile(const UpdateEntry &entry, const DownloadReport &report);
    bool fetchSigned(const QString &address, const QString &target, const HttpProgress &progress,
                     QString *problem = nullptr);
    void runPackage();
    void installCustomerFiles();
    void installOtherFiles();
    bool ensureRestartProgram();
    void removeFromServer(const QString &name);
    QString privateFolder();

    UpdateContext m_context;
    UpdateEndpoints m_endpoints;
    UpdateNames m_names;
    QString m_proxyOptions;
    QString m_searchFailureText;
    std::vector<UpdateEntry> m_entries;
    std::vector<Downloaded> m_customerFiles;
    std::vector<Downloaded> m_otherFiles;
    QString m_packagePath;
    QString m_packageFailure; // why the package's new program is not put in place
    bool m_restartNeeded = false;
    bool m_cancelled = false;
    qint64 m_packageGroup = 0; // the running package's process group, 0 when none
    std::unique_ptr<QTemporaryDir> m_temp;
};

} // namespace vantix::exchange

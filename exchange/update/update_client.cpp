/*
 * Finds what the update server offers, fetches the ticked items with their signatures and puts
 * them in place, in the order search(), download(), finish(). search() rebuilds m_entries from
 * HEAD requests for the package, help, manual and language file and from the customer listings;
 * the caller then sets each entry's ticked flag. download() fetches the package into the program's
 * folder and other files into a private temporary folder, recording them in m_customerFiles and
 * m_otherFiles, then runs the package, which writes a new program file. finish() places the files,
 * reports a package failure and starts the restart program or swaps the program file itself. Every
 * HTTP call blocks while events run, so cancel() can arrive mid-call; m_cancelled is checked
 * between steps.
 */
#include "exchange/update/update_client.h"

#include "exchange/update/update_dates.h"
#include "exchange/update/update_install.h"
#include "exchange/update/update_signature.h"
#include "foundation/system/app_folders.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/system/client_info.h"
#include "foundation/files/file_listing.h"
#include "foundation/files/file_names.h"
#include "foundation/files/private_temporary_file.h"
#include "foundation/system/ini_file.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/progress/status_dialog.h"
#include "foundation/files/stored_path.h"
#include "foundation/system/trace_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <csignal>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

namespace vantix::exchange {

namespace {

// "\r\n" comes first in the alternation so a CR LF pair is one break; otherwise "a\r\nb" would
// split into "a", "" and "b" instead of "a" and "b". Empty text gives one empty line.
QStringList textLines(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

// "name=value" lines: the value of the first line of that name (ignoring case).
QString lineValue(const QString &text, const QString &name)
{
    // eq > 0 skips lines without "=" and lines starting with it; "Version = 2.1" gives "2.1" for
    // the name "version". When no line matches, the result is empty, which callers treat as
    // absent.
    for (const QString &line : textLines(text)) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// A negative count gives an empty text, so the entry shows no size rather than a wrong one.
QString sizeText(qint64 bytes)
{
    return bytes >= 0 ? FormatSizeKB(bytes) : QString();
}

// A missing file gives an invalid date, which callers test with isValid before comparing.
QDateTime modified(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

QString downloadedText()
{
    return TranslateText(QStringLiteral("downloaded OK"), QStringLiteral("nedladdad OK"));
}

QString failedText()
{
    return TranslateText(QStringLiteral("failed to download"), QStringLiteral("misslyckades att ladda ner"));
}

void refuseSignature(const QString &name)
{
    ShowInfo(TranslateFmt(
        QStringLiteral("The signature of %s is missing or wrong; the update of that file was refused."),
        QStringLiteral("Signaturen för %s saknas eller stämmer inte; uppdateringen av filen avbröts."),
        {name}));
}

// Adds the owner's execute bits to the present permissions; a failure to set them is not checked
// here.
void makeExecutable(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

} // namespace

// Gathers everything the client needs from the running program, so UpdateClient itself reads no
// global state. The language name and file stay empty unless a language is loaded, and search()
// then offers no language entry.
UpdateContext RunningProgramUpdateContext(const QString &settings)
{
    UpdateContext c;
    c.server = ReadIniString(QString::fromLatin1(kUpdateIniSection), QString::fromLatin1(kUpdateServerKey),
                             QString());
    c.settings = settings;
    c.programFolder = GetAppFolder();
    c.programPath = QFileInfo(ModuleFileName()).canonicalFilePath();
    c.programBaseName = GetExeBaseNameOnly();
    c.customerNumber = ClientInfo.Number;
    c.customerExtra = ClientInfo.Extra;
    c.customerMaster = ClientInfo.Master;
    c.customerFile = ClientInfo.FileName;
    c.masterInstallation = ClientInfo.MasterSettings;
    c.languageName = LanguageLoaded ? LanguageName : QString();
    c.languageFile = LanguageLoaded ? LanguageFilePath : QString();
    c.publicKey = ProgramUpdatePublicKey();
    return c;
}

// m_endpoints and m_names are built from m_context, so m_context must be declared before them in
// the class for these initializers to see its moved-in value.
UpdateClient::UpdateClient(UpdateContext context)
    : m_context(std::move(context))
    , m_endpoints(ResolveUpdateEndpoints(m_context.server, m_context.customerExtra, m_context.settings))
    , m_names(ResolveUpdateNames(m_context.programBaseName, m_context.languageName, m_context.settings))
{
    // The trailing separator lets later code append a file name directly, as in programFolder +
    // helpName.
    m_context.programFolder = AddTrailingBackslash(m_context.programFolder);
}

// Taken from the canonical path of the running file, so it can differ from
// m_context.programFolder; the package and restart program live here.
QString UpdateClient::programFolderOfExecutable() const
{
    return AddTrailingBackslash(QFileInfo(m_context.programPath).absolutePath());
}

bool UpdateClient::anyTicked() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const UpdateEntry &e) { return e.ticked; });
}

// The flag stops loops and later steps; the abort makes a waiting HTTP call return false at once.
void UpdateClient::cancel()
{
    m_cancelled = true;
    AbortHttpRequest();
    // The package and whatever it started end at once: none of them is
    // left to write the new program file after it was removed.
    if (m_packageGroup > 0)
        ::kill(-pid_t(m_packageGroup), SIGKILL);
}

// The folder is made on first use and kept until m_temp is reset, which download() does at its
// start. An empty result means it could not be made, and callers treat that as a failed download.
QString UpdateClient::privateFolder()
{
    if (!m_temp)
        m_temp = std::make_unique<QTemporaryDir>(
            QDir(TemporaryFolder()).filePath(QStringLiteral("vantix-update-XXXXXX")));
    return m_temp->isValid() ? m_temp->path() + '/' : QString();
}

// ---- Search ----

QString SearchFailureText(const QString &address, const HttpFailure &failure)
{
    // NotFound and None give an empty text, so a missing package makes search() return false
    // without a message.
    switch (failure.kind) {
    case HttpFailure::Kind::Unreachable:
        return TranslateText(QStringLiteral("The update server cannot be reached at %1: %2."),
                             QStringLiteral("Uppdateringsservern kan inte nås på %1: %2."))
            .arg(address, failure.cause);
    case HttpFailure::Kind::ServerError:
        return TranslateText(QStringLiteral("The update server answered %1 with an error: %2."),
                             QStringLiteral("Uppdateringsservern svarade på %1 med ett fel: %2."))
            .arg(address, failure.cause);
    default:
        return {};
    }
}

QString NoServerAddressText()
{
    return TranslateFmt(QStringLiteral("No update server address is set: give it as %s under [%s] in the "
                                       "program's INI file."),
                        QStringLiteral("Ingen adress till uppdateringsservern är angiven: ange den som %s under "
                                       "[%s] i programmets INI-fil."),
                        {QString::fromLatin1(kUpdateServerKey), QString::fromLatin1(kUpdateIniSection)});
}

// All state from an earlier search is dropped here, so searching again never lists an entry twice.
bool UpdateClient::search(const QString &proxyOptions)
{
    m_proxyOptions = proxyOptions;
    m_entries.clear();
    m_cancelled = false;
    m_searchFailureText.clear();

    QString headers;
    const QString packageAddress = m_endpoints.packageFolder + PackageFileName(m_names.package);
    // Without a server's address the package's is a bare path, which no
    // request can reach: the missing setting is named instead.
    const bool noServer = m_context.server.trimmed().isEmpty() && QUrl(packageAddress).scheme().isEmpty();
    HttpFailure failure;
    // No request is made without a server; failure then keeps the cause for SearchFailureText.
    const bool found = !noServer && HttpHead(packageAddress, headers, m_proxyOptions, m_context.timeoutMs, &failure);
    if (noServer)
        m_searchFailureText = NoServerAddressText();
    else if (!found)
        m_searchFailureText = SearchFailureText(packageAddress, failure);
    // The package entry is pushed first, which download() relies on; help, manual and language are
    // only looked for when the package exists.
    if (found) {
        addPackageEntry(headers);
        addUpdatesEntry(UpdateEntryKind::Help, m_names.helpName,
                        TranslateText(QStringLiteral("Help file"), QStringLiteral("Hjälpfil")),
                        m_names.helpName, m_endpoints.updatesFolder,
                        m_context.programFolder + m_names.helpName);
        addUpdatesEntry(UpdateEntryKind::Manual, m_names.manualName,
                        TranslateText(QStringLiteral("Manual"), QStringLiteral("Manual")), m_names.manualName,
                        m_endpoints.updatesFolder, m_context.programFolder + m_names.manualName);
        // The language file is looked for under updatesFolder with the base name and "-" added as
        // a prefix to the folder, and it is compared with the loaded language file.
        if (!m_context.languageName.isEmpty()) {
            const QString language = QFileInfo(m_context.languageFile).fileName();
            addUpdatesEntry(UpdateEntryKind::Language, language,
                            TranslateText(QStringLiteral("Language"), QStringLiteral("Språk")), language,
                            m_endpoints.updatesFolder + m_names.base + '-', m_context.languageFile);
        }
    }
    // The customer listings are read whether or not the package was found, so customer files can
    // be offered on their own.
    readCustomerListing(m_context.customerNumber, true);
    // Only an eight-character customer number on a master installation also reads the reseller's
    // listing. Example: number "12345678" with an empty master reads listing "1234"; a
    // four-character master such as "9876" is used as it stands.
    if (m_context.customerNumber.size() == 8 && m_context.masterInstallation) {
        const QString reseller = m_context.customerMaster.size() == 4 ? m_context.customerMaster
                                                                      : m_context.customerNumber.left(4);
        readCustomerListing(reseller, false);
    }
    // Reports only whether the package was found, even when other entries were added.
    return found;
}

void UpdateClient::addPackageEntry(const QString &headers)
{
    // The package's info file beside it supplies version and date; when it cannot be fetched or
    // the search was cancelled, info is empty and both fall back below.
    const QDateTime serverDate = ServerDateOf(headers);
    QString info;
    if (m_cancelled || !HttpGet(m_endpoints.packageFolder + m_names.package + QStringLiteral(".txt"), info,
                                m_proxyOptions, {}, m_context.timeoutMs))
        info.clear();
    const QString version = lineValue(info, QStringLiteral("Version"));
    const QString infoDate = lineValue(info, QStringLiteral("Date"));

    UpdateEntry e;
    e.kind = UpdateEntryKind::Package;
    e.caption = TranslateText(QStringLiteral("Application update"), QStringLiteral("Programuppdatering"));
    e.size = sizeText(ContentLengthOf(headers));
    // Example: "Version=2.1" in the info file gives the type "Ver 2.1"; without it the generic
    // update text is shown.
    e.type = version.isEmpty() ? TranslateText(QStringLiteral("Update"), QStringLiteral("Uppdatering"))
                               : QStringLiteral("Ver ") + version;
    e.date = infoDate.isEmpty() ? ServerDateText(serverDate) : infoDate;
    e.file = PackageFileName(m_names.package);
    e.folder = m_endpoints.packageFolder;
    // The installed program as new as the package (same UTC day or later)
    // leaves it unticked; the user may still tick it.
    const QDateTime installed = modified(m_context.programPath);
    // Ticked whenever either date is missing. Example: a reply without a usable date gives an
    // invalid serverDate, so the entry is ticked.
    e.ticked = !(serverDate.isValid() && installed.isValid() && !OlderByDay(installed, serverDate));
    m_entries.push_back(e);
}

// Adds an entry only when the server answers the HEAD request; a file the server does not hold is
// never listed.
void UpdateClient::addUpdatesEntry(UpdateEntryKind kind, const QString &caption, const QString &type,
                                   const QString &file, const QString &folder, const QString &localFile)
{
    QString headers;
    if (m_cancelled || !HttpHead(FileAddress(folder, file), headers, m_proxyOptions, m_context.timeoutMs))
        return;
    const QDateTime serverDate = ServerDateOf(headers);
    // The local copy is looked for ignoring case; no local copy ticks the entry.
    const QString local = FindPathIgnoringCase(localFile);
    UpdateEntry e;
    e.kind = kind;
    e.caption = caption;
    e.size = sizeText(ContentLengthOf(headers));
    e.type = type;
    e.date = ServerDateText(serverDate);
    e.file = file;
    e.folder = folder;
    e.ticked = local.isEmpty() || OlderByDay(modified(local), serverDate);
    m_entries.push_back(e);
}

// Each non-blank listing line gives its items 0, 1 and 2 as name, size and date. The customer's
// message file is shown instead of listed.
void UpdateClient::readCustomerListing(const QString &number, bool ownListing)
{
    QString listing;
    if (m_cancelled || !HttpGet(m_endpoints.clientPage + QStringLiteral("?kundnr=") + number, listing,
                                m_proxyOptions, {}, m_context.timeoutMs))
        return;
    const QString message = number + QStringLiteral("-mess.txt");
    for (const QString &line : textLines(listing)) {
        if (m_cancelled)
            return;
        if (line.trimmed().isEmpty())
            continue;
        const QString name = GetItem(0, line);
        if (name.compare(message, Qt::CaseInsensitive) == 0) {
            showCustomerMessage(name, ownListing);
            continue;
        }
        // A name that fails IsPlainFileName gets no entry and is only logged, so it never joins a
        // local path.
        if (!IsPlainFileName(name)) {
            WriteLogIfEnabled(QStringLiteral("Online update: refused the listed name \"%1\"").arg(name),
                              true);
            continue;
        }
        const CustomerFileType type = CustomerFileTypeOf(name);
        bool numeric = false;
        // A size that does not parse leaves the entry without a size instead of showing zero.
        const qint64 bytes = GetItem(1, line).trimmed().toLongLong(&numeric);
        UpdateEntry e;
        e.kind = UpdateEntryKind::CustomerFile;
        // Only the customer's own listing gets the derived caption; reseller entries show the bare
        // name.
        e.caption = ownListing ? CustomerFileCaption(name, number) : name;
        e.size = numeric ? sizeText(bytes) : QString();
        e.type = CustomerFileTypeText(type);
        e.date = GetItem(2, line);
        e.file = name;
        e.folder = m_endpoints.clientFolder;
        // Types that are compared with an installed copy are ticked only when that copy is missing
        // or older by day; all others are always ticked.
        if (ComparesInstalledCopy(type)) {
            const QString installed =
                FindPathIgnoringCase(CustomerFileFolder(type, m_context.programFolder) + name);
            e.ticked = installed.isEmpty() || OlderByDay(modified(installed), ListingDate(e.date));
        } else {
            e.ticked = true;
        }
        m_entries.push_back(e);
    }
}

// Only a message from the customer's own listing is deleted after it is shown; a reseller's stays
// on the server.
void UpdateClient::showCustomerMessage(const QString &name, bool deleteAfter)
{
    QString text;
    if (!HttpGet(FileAddress(AddTrailingBackslash(m_endpoints.clientFolder), name), text, m_proxyOptions, {},
                 m_context.timeoutMs))
        return; // kept on the server for the next search
    ShowMessageBoxCaption(text,
                          TranslateText(QStringLiteral("Client message"), QStringLiteral("Kundmeddelande")),
                          MbIconInformation, MbOk);
    if (deleteAfter)
        removeFromServer(name);
}

// A GET with the delete request in its query; its outcome is ignored, so a failed delete leaves
// the file listed for the next search.
void UpdateClient::removeFromServer(const QString &name)
{
    QString ignored;
    HttpGet(FileAddress(m_endpoints.clientPage + QStringLiteral("?proc=delete&fil="), name), ignored,
            m_proxyOptions, {}, m_context.timeoutMs);
}

// ---- Download ----

bool UpdateClient::download(const DownloadReport &report)
{
    // Resetting m_temp deletes the earlier private folder with its files before anything new
    // arrives.
    m_cancelled = false;
    m_restartNeeded = false;
    m_packageFailure.clear();
    m_temp.reset(); // nothing left over from an earlier download
    m_customerFiles.clear();
    m_otherFiles.clear();
    bool any = false;
    std::size_t next = 0;
    // The package, when present, is first because search() adds it before anything else; it is
    // fetched before the other files.
    if (!m_entries.empty() && m_entries.front().kind == UpdateEntryKind::Package) {
        next = 1;
        if (m_entries.front().ticked)
            any = downloadPackage(m_entries.front(), report);
    }
    // The loop stops at the first check after a cancel; entries already fetched stay recorded.
    for (; next < m_entries.size() && !m_cancelled; ++next)
        if (m_entries[next].ticked && downloadFile(m_entries[next], report))
            any = true;
    // The package runs only after every download and only when the wizard was not cancelled.
    if (m_restartNeeded && !m_cancelled)
        runPackage();
    return any;
}

// Fetches the file and its signature file (target + ".sig"); a file whose
// signature is missing or wrong is deleted with a message.
bool UpdateClient::fetchSigned(const QString &address, const QString &target, const HttpProgress &progress,
                               QString *problem)
{
    // Passing the target name makes HttpGet write the document to that file instead of returning
    // text.
    QString file = target;
    if (m_cancelled || !HttpGet(address, file, m_proxyOptions, progress, m_context.timeoutMs, problem))
        return false;
    QString signature = target + QString::fromLatin1(kSignatureSuffix);
    // An old signature file is removed first, so a stale one can never vouch for the new file.
    QFile::remove(signature);
    const bool fetched = !m_cancelled && HttpGet(address + QString::fromLatin1(kSignatureSuffix), signature,
                                                 m_proxyOptions, {}, m_context.timeoutMs, problem);
    // A failed signature fetch and a failed check are handled alike: both files go and, unless
    // cancelled, the user is told.
    if (fetched && VerifyUpdateFile(target, signature, m_context.publicKey))
        return true;
    QFile::remove(target);
    QFile::remove(signature);
    if (!m_cancelled)
        refuseSignature(QFileInfo(target).fileName());
    return false;
}

void UpdateClient::logDownload(const UpdateEntry &entry, const DownloadReport &report, bool arrived,
                               const QString &problem)
{
    if (report.log)
        report.log(entry.caption + ' ' + (arrived ? downloadedText() : failedText()) +
                   (problem.isEmpty() ? QString() : QLatin1Char(' ') + problem));
}

// The target is removed first, so a failed fetch leaves no file from an earlier run; progress
// starts at 0 to reset the display.
bool UpdateClient::fetchEntry(const UpdateEntry &entry, const QString &target, const DownloadReport &report)
{
    QFile::remove(target);
    if (report.progress)
        report.progress(entry, 0);
    // Captures entry and report by reference, which is valid because fetchSigned finishes before
    // this function returns.
    const HttpProgress progress = [&](int percent) {
        if (report.progress)
            report.progress(entry, percent);
    };
    QString problem;
    const bool arrived = fetchSigned(FileAddress(entry.folder, entry.file), target, progress, &problem);
    logDownload(entry, report, arrived, problem);
    return arrived;
}

// The package is stored beside the program, since it must write the new program file there; an
// unwritable folder fails before any download.
bool UpdateClient::downloadPackage(const UpdateEntry &entry, const DownloadReport &report)
{
    const QString folder = programFolderOfExecutable();
    if (!QFileInfo(folder).isWritable()) {
        ShowInfo(TranslateFmt(
            QStringLiteral("The program folder %s cannot be written; the program cannot be updated."),
            QStringLiteral("Programmappen %s kan inte skrivas; programmet kan inte uppdateras."), {folder}));
        logDownload(entry, report, false);
        return false;
    }
    m_packagePath = folder + entry.file;
    if (!fetchEntry(entry, m_packagePath, report))
        return false;
    // Makes download() run the package once all files have arrived.
    m_restartNeeded = true;
    return true;
}

bool UpdateClient::downloadFile(const UpdateEntry &entry, const DownloadReport &report)
{
    // Each download in a folder of its own: listed names may repeat.
    const QString base = privateFolder();
    // Numbered by the count of earlier successful downloads. Example: after two files arrived, the
    // next goes to "<private>/2"; a failed download adds none, so its number is reused.
    const QString folder = base + QString::number(m_customerFiles.size() + m_otherFiles.size());
    if (base.isEmpty() || !IsPlainFileName(entry.file) || !QDir().mkpath(folder)) {
        logDownload(entry, report, false);
        return false;
    }
    const QString target = folder + '/' + entry.file;
    if (!fetchEntry(entry, target, report))
        return false;
    (entry.kind == UpdateEntryKind::CustomerFile ? m_customerFiles : m_otherFiles)
        .push_back({target, entry.file});
    return true;
}

namespace {

// Why the package's work cannot be put in place, or "" when it can: the
// package ended by itself with status 0 and left a new program file that is
// not empty. A cut file of some size still passes; nothing tells it apart.
QString PackageFailureText(const QProcess &package, bool started, const QString &newProgram)
{
    // Checks go from start to exit to the file left behind; the first failing check gives the
    // reason.
    if (!started)
        return TranslateText(QStringLiteral("the install package could not be started (%1)"),
                             QStringLiteral("installationspaketet kunde inte startas (%1)"))
            .arg(package.errorString());
    if (package.exitStatus() == QProcess::CrashExit)
        return TranslateText(QStringLiteral("the install package was stopped before it ended (signal %1)"),
                             QStringLiteral("installationspaketet avbröts innan det var klart (signal %1)"))
            .arg(package.exitCode());
    if (package.exitCode() != 0)
        return TranslateText(QStringLiteral("the install package ended with error code %1"),
                             QStringLiteral("installationspaketet avslutades med felkod %1"))
            .arg(package.exitCode());
    const QFileInfo file(newProgram);
    // A missing file and a directory of that name are both refused.
    if (!file.isFile())
        return TranslateText(QStringLiteral("the install package left no new program file %1"),
                             QStringLiteral("installationspaketet lämnade ingen ny programfil %1"))
            .arg(file.fileName());
    if (file.size() == 0)
        return TranslateText(QStringLiteral("the new program file %1 that the install package left is empty"),
                             QStringLiteral("den nya programfilen %1 som installationspaketet lämnade är tom"))
            .arg(file.fileName());
    return {};
}

QString PackageCancelledText()
{
    return TranslateText(QStringLiteral("the update was cancelled while the install package ran"),
                         QStringLiteral("uppdateringen avbröts medan installationspaketet kördes"));
}

QString PackageNotInstalledText(const QString &reason)
{
    return TranslateText(QStringLiteral("The application update was not installed: %1. The program is unchanged."),
                         QStringLiteral("Programuppdateringen installerades inte: %1. Programmet är oförändrat."))
        .arg(reason);
}

} // namespace

// Any failure text stored here survives until finish() shows it, unless the wizard was cancelled.
void UpdateClient::runPackage()
{
    m_packageFailure.clear();
    const QString newProgram = NewProgramPath(m_context.programPath);
    ShowStatus(TranslateText(QStringLiteral("Extracting update"), QStringLiteral("Packar upp uppdatering")));
    // A file left by an earlier run must not pass for this package's work.
    if (QFileInfo::exists(newProgram) && !QFile::remove(newProgram)) {
        m_packageFailure =
            TranslateText(QStringLiteral("the file %1 left by an earlier update cannot be removed"),
                          QStringLiteral("filen %1 från en tidigare uppdatering kan inte tas bort"))
                .arg(QFileInfo(newProgram).fileName());
    } else {
        // The downloaded file carries no execute bit until this adds it.
        makeExecutable(m_packagePath);
        QProcess package;
        package.setProgram(m_packagePath);
        // The package writes the new program file it is given beside the program.
        package.setArguments({newProgram});
        package.setWorkingDirectory(programFolderOfExecutable());
        // Nobody answers a package that asks: it reads the end of its input.
        package.setStandardInputFile(QProcess::nullDevice());
        // A group of its own, so that it and the processes it starts can be
        // ended together.
        package.setChildProcessModifier([] { ::setpgid(0, 0); });
        package.start();
        const bool started = package.waitForStarted();
        if (started) {
            // setpgid(0, 0) made the package leader of its own group, so its process id is also
            // the group id that cancel() kills.
            m_packageGroup = package.processId();
            // The package may already have ended; the loop then is skipped.
            if (package.state() != QProcess::NotRunning) {
                // Until it ends or the wizard is cancelled.
                QEventLoop loop;
                QObject::connect(&package, &QProcess::finished, &loop, &QEventLoop::quit);
                // Checked again after connecting: an end before the connection would never quit
                // the loop. While the loop runs, events can call cancel().
                if (package.state() != QProcess::NotRunning)
                    loop.exec();
            }
            // What it started and left running ends with it, before its
            // file is judged: nothing writes that file afterwards.
            ::kill(-pid_t(m_packageGroup), SIGKILL);
            // Reset so a later cancel() kills nothing.
            m_packageGroup = 0;
        }
        // A cancel takes precedence over whatever state the package ended in.
        m_packageFailure = m_cancelled ? PackageCancelledText() : PackageFailureText(package, started, newProgram);
        // A failed or cancelled run leaves no new program file for finish() to swap in.
        if (!m_packageFailure.isEmpty())
            QFile::remove(newProgram);
    }
    CloseStatus();
    // The package and its signature are removed in every case.
    QFile::remove(m_packagePath);
    QFile::remove(m_packagePath + QString::fromLatin1(kSignatureSuffix));
    if (!m_packageFailure.isEmpty()) {
        // Stops finish() from trying a restart or swap.
        m_restartNeeded = false;
        WriteLogIfEnabled(QStringLiteral("Online update: the program package was not installed: %1")
                              .arg(m_packageFailure),
                          true);
    }
    // A cancelled wizard closes without a finish to tell it.
    if (m_cancelled)
        ShowInfo(PackageNotInstalledText(std::exchange(m_packageFailure, QString())));
}

// ---- Finish ----

void UpdateClient::installCustomerFiles()
{
    // The archive key below joins the package prefix with the customer number; an archive unpacks
    // into an "unpacked" folder beside its download.
    const ArchiveTargets targets{m_context.programFolder, m_context.customerNumber, m_context.customerFile};
    for (const Downloaded &file : m_customerFiles) {
        const CustomerFileType type = CustomerFileTypeOf(file.name);
        if (type == CustomerFileType::SafeArchive) {
            // An archive is unpacked, never moved; the server keeps one that failed.
            if (InstallUpdateArchive(file.path, CipherKeys().UpdatePackagePrefix + m_context.customerNumber,
                                     QFileInfo(file.path).absolutePath() + QStringLiteral("/unpacked"),
                                     targets))
                removeFromServer(file.name);
            continue;
        }
        const QString target = PathInsideFolder(CustomerFileFolder(type, m_context.programFolder), file.name);
        // A file is removed from the server only after it was placed and only when its name marks
        // it for this customer, so shared reseller files stay listed.
        if (PlaceUpdateFile(file.path, target) && IsNamedForCustomer(file.name, m_context.customerNumber))
            removeFromServer(file.name);
    }
}

void UpdateClient::installOtherFiles()
{
    // A downloaded file matching the loaded language's name replaces that language file; the
    // others go to the program folder. Placement results are not checked here.
    const QString languageFileName = QFileInfo(m_context.languageFile).fileName();
    for (const Downloaded &file : m_otherFiles) {
        const bool language = !m_context.languageName.isEmpty() &&
                              file.name.compare(languageFileName, Qt::CaseInsensitive) == 0;
        PlaceUpdateFile(file.path, language ? m_context.languageFile
                                            : PathInsideFolder(m_context.programFolder, file.name));
    }
}

// Fetches the restart program when the server has one and the program's
// folder holds none that its signature file vouches for.
bool UpdateClient::ensureRestartProgram()
{
    const QString name = QString::fromLatin1(kRestartProgramName);
    const QString local = programFolderOfExecutable() + name;
    const QString localSignature = local + QString::fromLatin1(kSignatureSuffix);
    QString headers;
    if (!HttpHead(m_endpoints.packageFolder + name, headers, m_proxyOptions, m_context.timeoutMs))
        return false;
    if (QFileInfo(local).isFile() && VerifyUpdateFile(local, localSignature, m_context.publicKey))
        return true;
    ShowStatus(TranslateFmt(QStringLiteral("Downloading %s update"),
                            QStringLiteral("Hämtar uppdatering av %s"), {name}));
    const QString base = privateFolder();
    // The status shown above is closed on every path.
    if (base.isEmpty()) {
        CloseStatus();
        return false;
    }
    // Fetched into its own subfolder, so it cannot collide with downloads numbered by
    // downloadFile.
    const QString folder = base + QStringLiteral("restart");
    const QString fetched = folder + '/' + name;
    // Put in place as every update file is: an earlier copy stays until the
    // new one takes its name, and one that may not be replaced is told.
    const bool ok = QDir().mkpath(folder) && fetchSigned(m_endpoints.packageFolder + name, fetched, {}) &&
                    PlaceUpdateFile(fetched, local) &&
                    PlaceUpdateFile(fetched + QString::fromLatin1(kSignatureSuffix), localSignature);
    CloseStatus();
    if (ok)
        makeExecutable(local);
    return ok;
}

// Customer and other files are placed first, whether or not the package succeeded.
bool UpdateClient::finish()
{
    if (!m_customerFiles.empty())
        installCustomerFiles();
    if (!m_otherFiles.empty())
        installOtherFiles();
    // Shows a package failure once; runPackage already cleared it when it told a cancel.
    if (!m_packageFailure.isEmpty())
        ShowInfo(PackageNotInstalledText(m_packageFailure));
    if (!m_restartNeeded)
        return false;

    // Its result is not needed: the lines below check the file and its signature themselves.
    ensureRestartProgram();
    const QString folder = programFolderOfExecutable();
    const QString restart = folder + QString::fromLatin1(kRestartProgramName);
    if (QFileInfo(restart).isFile()) {
        if (VerifyUpdateFile(restart, restart + QString::fromLatin1(kSignatureSuffix), m_context.publicKey)) {
            // The restart program waits for this process to end, puts the
            // new program file in place and starts it.
            const QStringList arguments{GetPropValue(QStringLiteral("Apphandle"), m_context.settings),
                                        NewProgramPath(m_context.programPath), m_context.programPath,
                                        GetPropValue(QStringLiteral("apptitle"), m_context.settings)};
            // Returns true only when the restart program was started, which finish() uses to
            // signal that the restart is under way.
            if (QProcess::startDetached(restart, arguments, folder))
                return true;
        } else {
            refuseSignature(QString::fromLatin1(kRestartProgramName)); // not run; the swap below still works
        }
    }

    // Without a restart program the swap is done here, and it needs a new program file that is not
    // empty.
    const QString newProgram = NewProgramPath(m_context.programPath);
    if (!QFileInfo(newProgram).isFile() || QFileInfo(newProgram).size() == 0)
        return false;
    const QString oldProgram = OldProgramPath(m_context.programPath);
    // Example: program "app" and old "app.old" (names illustrative): any earlier "app.old" is
    // removed, "app" becomes "app.old", and then the new file becomes "app".
    bool ok = (!QFileInfo::exists(oldProgram) || QFile::remove(oldProgram)) &&
              QFile::rename(m_context.programPath, oldProgram);
    if (ok && !QFile::rename(newProgram, m_context.programPath)) {
        // A failed second rename puts the old program back under its own name.
        QFile::rename(oldProgram, m_context.programPath);
        ok = false;
    }
    if (ok) {
        makeExecutable(m_context.programPath);
        ShowInfo(TranslateText(QStringLiteral("Update complete. Please restart application."),
                               QStringLiteral("Uppdateringen slutförd. Starta om programmet.")));
    } else {
        ShowInfo(TranslateText(QStringLiteral("Failed to restart application."),
                               QStringLiteral("Misslyckades att köra omstartningsproceduren.")));
    }
    // Always false on this path: the user is told to restart the program.
    return false;
}

} // namespace vantix::exchange

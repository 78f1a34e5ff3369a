#pragma once

#include <QString>

// Where the update server keeps what, and the names of the files the
// update client looks for, fetches and installs.
namespace vantix::exchange {

struct UpdateEndpoints
{
    QString packageFolder; // install packages, their info files, the restart program
    QString clientFolder;  // files put out for customers
    QString clientPage;    // lists and deletes a customer's files
    QString updatesFolder; // help file, manual, language files
};

// From the server's base address (scheme and host, "/" added when missing),
// the customer details extra items (OnlineDir.*) and the update settings
// ("url" for the package folder).
UpdateEndpoints ResolveUpdateEndpoints(const QString &server, const QString &clientExtra,
                                       const QString &settings);

// The extra item that switches to the edition's own customer-files folder
// and page (value "1").
inline constexpr char kEditionFlagItem[] = "OnlineDir.Edition";

struct UpdateNames
{
    QString base;       // the program's name, lower case
    QString package;    // "auto_" + base, or the settings' "fil"
    QString helpName;   // base[-language].chm, or the settings' "HelpName"
    QString manualName; // base[-language].pdf, or the settings' "ManualName"
};

// programBaseName: the running program's name without extension
// (GetExeBaseNameOnly); languageName: "" when no language file is loaded.
UpdateNames ResolveUpdateNames(const QString &programBaseName, const QString &languageName,
                               const QString &settings);

// The files of a program update here: the package (a program that writes
// the new program file), the restart program that swaps it in after the
// program has ended, and the new and previous program files beside the
// running one.
QString PackageFileName(const QString &package); // package + ".run"
inline constexpr char kRestartProgramName[] = "restart";
QString NewProgramPath(const QString &programPath); // <program>_new
QString OldProgramPath(const QString &programPath); // <program>.old

// The address of a file in a server folder: the name percent-encoded, so
// that "#", "?" or "%" in it stay part of the name.
QString FileAddress(const QString &folder, const QString &name);

// A name from the server that may become a file here: not empty, not "."
// or "..", no "/" or "\", no control character and not Qt's resource
// prefix ":".
bool IsPlainFileName(const QString &name);
// folder + relative path when every part is a plain name; "" otherwise.
// Folders that exist are matched ignoring case.
QString PathInsideFolder(const QString &folder, const QString &relativePath);

enum class CustomerFileType { Client, Layout, Backside, Template, Image, SafeArchive, Unknown };

CustomerFileType CustomerFileTypeOf(const QString &fileName);
// The type column's text, translated.
QString CustomerFileTypeText(CustomerFileType type);
// The folder a customer file is installed to: "client/" or "layout/" under
// the program folder, else the program folder itself.
QString CustomerFileFolder(CustomerFileType type, const QString &programFolder);
// Whether a customer file has an installed copy that decides its tick.
bool ComparesInstalledCopy(CustomerFileType type);

// The name shown for a listed file: without a leading customer number
// followed by a blank or "-".
QString CustomerFileCaption(const QString &fileName, const QString &customerNumber);
// Files named for the customer (number followed by "-", a blank or ".")
// are removed from the server once installed.
bool IsNamedForCustomer(const QString &fileName, const QString &customerNumber);

} // namespace vantix::exchange

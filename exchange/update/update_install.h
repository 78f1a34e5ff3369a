#pragma once

#include <QString>

// Putting downloaded update files in place: single files and the entries
// of protected archives. Failures are shown to the user; the remaining
// files are still installed.
namespace vantix::exchange {

// Moves source to target, replacing an existing target in one step
// (MoveFileIntoPlace): a failed move leaves it as it was. Shows "Kunde inte
// flytta filen %s" with the cause (also in *problem) when the move fails;
// an empty target (a name that would leave its folder) counts as a failed
// move.
bool PlaceUpdateFile(const QString &source, const QString &target, QString *problem = nullptr);

struct ArchiveTargets
{
    QString programFolder;
    QString customerNumber;
    QString customerFile; // the loaded customer details file
};

// Unpacks a protected archive: customer details files (.clt) into the
// customer details file's folder (else "Client/" under the program folder
// when it exists, else the program folder) without their sub-folder, every
// other entry into the program folder with its sub-folder. Entries are
// first extracted into workFolder, a private folder. Shows why the archive
// cannot be opened, or the list of entries that failed; true when every
// entry was installed.
bool InstallUpdateArchive(const QString &archive, const QString &password, const QString &workFolder,
                          const ArchiveTargets &targets);

} // namespace vantix::exchange

#pragma once

#include <QIODevice>
#include <QString>

// The protected archive: several files, each deflated on its own, in one
// Blowfish-enciphered container with a digest of the enciphered body.
// One archive is open per process at a time; nothing here dispatches events.
namespace vantix {

// fileList: one line per file, either a whole path or TAB fields (0 name,
// 1 sub-folder text, 5 folder to read from). Missing files are left out.
bool CreateSafeArchive(const QString &fileList, const QString &archiveFile, const QString &key,
                       const QString &title, const QString &keyId);
// Number of entries (1 or more) or a negative code (SafeArchiveErrorText).
// The deciphered content stays in memory, or with useTempFile in a private
// temporary file of the program's temporary folder that is removed on close.
int OpenSafeArchive(const QString &archiveFile, const QString &key, bool useTempFile);
bool CloseSafeArchive();
// Field of an entry's index line, from 0; "" without an open archive or entry.
QString GetSafeEntryField(int field, int entry);
// Appends the member's bytes at the stream's position; its size or a negative code.
qint64 ExtractSafeEntryToStream(int entry, QIODevice &target);
// Writes the member into the folder (the program's temporary folder when
// empty, which the caller then sees and which is not made when missing),
// with its stored sub-folder when asked; its size or a negative code.
// Members whose path would leave the folder are refused.
qint64 ExtractSafeEntry(int entry, QString &targetFolder, bool withSubFolder);
// Why the last CreateSafeArchive, OpenSafeArchive or ExtractSafeEntry
// could not make or write its file in the program's temporary folder
// (TemporaryFolderProblem: "the temporary folder /x does not exist"); ""
// when it had no such trouble.
QString SafeArchiveTemporaryProblem();
// Why the last CreateSafeArchive or ExtractSafeEntry could not write the
// archive or the member's file (FileWriteProblem, naming it); "" when it
// wrote it or failed before.
QString SafeArchiveFileProblem();
// The message of a code from -1 to -18; "" for others.
QString SafeArchiveErrorText(int code);

} // namespace vantix

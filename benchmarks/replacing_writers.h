#pragma once

#include <QString>

#include <functional>
#include <vector>

// Every writer of the program that replaces a file, each called on a name
// in a folder as the program calls it, for the table test of the writers
// on a full disk and its benchmark.
namespace vantix::bench {

struct ReplacingWriter
{
    QString name;     // as the table shows it
    QString fileName; // the file it writes, in the folder it is given
    // Whether a failure gives its cause in the program's words (a chip
    // dump traces it instead: a dump never stops a chip operation).
    bool toldCause = true;
    // Writes fileName in folder; false with the cause in problem.
    std::function<bool(const QString &folder, QString &problem)> write;
};

// The writers; what they read (an archive, a document served on this
// machine, an update file) is made in scratch, which needs room and must
// live as long as they are used. Message boxes are the caller's to catch.
std::vector<ReplacingWriter> ReplacingWriters(const QString &scratch);

} // namespace vantix::bench

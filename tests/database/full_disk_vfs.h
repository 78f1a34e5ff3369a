#pragma once

#include <QtGlobal>

#include <vector>

// A full disk without root, as SQLite's own tests make one: while it lives,
// a default SQLite VFS that passes everything to the real one but fails
// writes with SQLITE_FULL once a budget of bytes has been written (to the
// database, its journal or any other file SQLite writes). Connections
// opened after it is made use it; close them before it goes.
namespace vantix::test {

class FullDiskVfs
{
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs &) = delete;
    FullDiskVfs &operator=(const FullDiskVfs &) = delete;

    // From now on at most budget more bytes are written; -1: no limit.
    // The counts below start again.
    void limit(qint64 budget);
    // Bytes written since the last limit(); a write that was refused counts
    // nothing.
    qint64 written() const;
    // Where each write since the last limit() began (its bytes before it):
    // a budget of one of these plus one fails exactly that write.
    const std::vector<qint64> &writeStarts() const;
    bool refused() const;
};

} // namespace vantix::test

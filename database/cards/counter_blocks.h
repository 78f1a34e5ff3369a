#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// PersonIDs and card numbers for a long run of new rows (the data import),
// reserved in blocks, each block in a short transaction of its own on a
// second connection: the run's own transaction then holds no counter, and a
// card saved meanwhile on another workstation takes the numbers after the
// block instead of waiting for the whole run. Used where the engine locks
// rows (PostgreSQL); SQLite's write transaction locks the whole file anyway.
//
// Numbers a run reserved and did not keep stay unused: those of rows that
// failed, and all of a run that was rolled back. The unused end of the
// last block goes back to the counter when the blocks end, unless another
// workstation has taken numbers after it meanwhile.
namespace vantix::database {

class DbConnection;

class CounterBlocks
{
public:
    // Reserves on a connection of its own to the same database as
    // connection (opened on first use).
    explicit CounterBlocks(DbConnection &connection, int blockSize = 50);
    ~CounterBlocks();
    CounterBlocks(const CounterBlocks &) = delete;
    CounterBlocks &operator=(const CounterBlocks &) = delete;

    // -1 or an empty text when no block could be reserved (LastDbError
    // says why).
    qint64 nextPersonId();
    QString nextCardNumber();

private:
    DbConnection *own();
    void returnUnused();

    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace vantix::database

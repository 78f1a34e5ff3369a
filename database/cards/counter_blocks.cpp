#include "database/cards/counter_blocks.h"

#include "database/cards/card_numbers.h"
#include "database/cards/person_matching.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"

namespace vantix::database {

struct CounterBlocks::Impl
{
    Impl(DbConnection &connection, int size)
        : main(connection)
        , blockSize(std::max(1, size))
    {}
    DbConnection &main;
    int blockSize;
    std::unique_ptr<DbConnection> connection;
    bool openTried = false;
    // The block in use: [nextPerson, lastPerson] and cardNumbers from cardAt.
    qint64 nextPerson = 0;
    qint64 lastPerson = -1;
    QStringList cardNumbers;
    int cardAt = 0;
};

CounterBlocks::CounterBlocks(DbConnection &connection, int blockSize)
    : m(std::make_unique<Impl>(connection, blockSize))
{}

CounterBlocks::~CounterBlocks()
{
    returnUnused();
}

DbConnection *CounterBlocks::own()
{
    if (!m->openTried) {
        m->openTried = true;
        QString error;
        // The card database's second connection, opened as the first was.
        m->connection = DbConnection::OpenForCards(m->main.details(), &error);
    }
    // Without a second connection the numbers come one by one on the
    // run's own, in its transaction, as they did before blocks.
    return m->connection ? m->connection.get() : &m->main;
}

qint64 CounterBlocks::nextPersonId()
{
    if (m->nextPerson > m->lastPerson) {
        DbConnection *c = own();
        const int size = c == &m->main ? 1 : m->blockSize;
        const qint64 first = ReservePersonIds(*c, size);
        if (first < 0)
            return -1;
        m->nextPerson = first;
        m->lastPerson = first + size - 1;
    }
    return m->nextPerson++;
}

QString CounterBlocks::nextCardNumber()
{
    if (m->cardAt >= m->cardNumbers.size()) {
        DbConnection *c = own();
        const QStringList block = ReserveCardNumbers(*c, c == &m->main ? 1 : m->blockSize);
        if (block.isEmpty())
            return {};
        m->cardNumbers = block;
        m->cardAt = 0;
    }
    return m->cardNumbers.at(m->cardAt++);
}

void CounterBlocks::returnUnused()
{
    if (!m->connection)
        return;
    // Only while the counter still stands at the block's end: numbers
    // taken after it by another workstation keep theirs.
    if (m->nextPerson <= m->lastPerson)
        CompareAndSetSystemValue(*m->connection, QString::fromLatin1(kPersonIdCounter),
                                 QString::number(m->lastPerson), QString::number(m->nextPerson - 1));
    if (m->cardAt < m->cardNumbers.size()) {
        const QString first = m->cardNumbers.front();
        const QString back =
            m->cardAt > 0
                ? m->cardNumbers.at(m->cardAt - 1)
                : QString::number(first.toLongLong() - 1).rightJustified(first.size(), QLatin1Char('0'));
        CompareAndSetSystemValue(*m->connection, QStringLiteral("CardNumber"), m->cardNumbers.back(), back);
    }
}

} // namespace vantix::database

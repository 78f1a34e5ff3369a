#pragma once

#include <QtGlobal>

// A connection held by something that may outlive it (unit state, a context
// kept between commands): get() is nullptr once the connection is closed,
// never a freed object, also when a new connection later takes the same
// address. A reopened database is a new connection: whoever reopens it
// binds its holders again.
namespace vantix::database {

class DbConnection;

class ConnectionRef
{
public:
    ConnectionRef() = default;
    ConnectionRef(DbConnection *connection); // NOLINT: implicit, as a pointer is
    DbConnection *get() const;
    explicit operator bool() const { return get() != nullptr; }
    bool refersTo(const DbConnection *connection) const { return connection && get() == connection; }

private:
    DbConnection *m_connection = nullptr;
    quint64 m_serial = 0;
};

} // namespace vantix::database

#pragma once

#include <QByteArrayView>

// The numbers of .xls records and of the compound file around them.
namespace vantix::exchange {

// Little-endian numbers, the caller having bounded `at`.
inline quint16 XlsU16(QByteArrayView b, qint64 at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

inline quint32 XlsU32(QByteArrayView b, qint64 at)
{
    return quint32(XlsU16(b, at)) | quint32(XlsU16(b, at + 2)) << 16;
}

} // namespace vantix::exchange

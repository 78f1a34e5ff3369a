/*
 * Printers gtest uses when a QString, QByteArray or QVariant expectation fails: text is quoted
 * with each TAB shown as an arrow, and bytes are shown as spaced hex.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <ostream>

// Readable failure output for Qt strings (TAB shown as "→").
inline void PrintTo(const QString &text, std::ostream *os)
{
    QString shown = text;
    shown.replace('\t', QChar(0x2192));
    *os << '"' << shown.toUtf8().constData() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << "bytes(" << bytes.toHex(' ').constData() << ')';
}

// The variant's type name comes first, then its text form.
inline void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << value.typeName() << '(' << value.toString().toUtf8().constData() << ')';
}

#pragma once

#include "exchange/import_sources/source_table.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Text files (txt, csv, prn, dat, skv) described by the Schema.ini beside
// them: whether the first line holds the column names, and the delimiter.
namespace vantix::exchange {

struct TextLayout
{
    bool header = false;
    QString delimiter = QStringLiteral("\t");
    QString error; // a layout this reader cannot read
};

// The layout of the Format and ColNameHeader values of Schema.ini.
TextLayout TextLayoutFromSchema(const QString &format, const QString &colNameHeader);
// The file's section of the Schema.ini in its folder (as BuildConnectionSpec
// writes it); nullopt when there is none.
std::optional<TextLayout> ReadSchemaIniLayout(const QString &filePath);

// Bytes of a text file as text: UTF-8 with a byte-order mark or when the
// bytes are valid UTF-8, otherwise Windows-1252.
QString DecodeTextFile(const QByteArray &bytes);

// Records of delimited text: a field in double quotes may hold the
// delimiter, line breaks and doubled quotes; lines without any character
// are no records.
std::vector<QStringList> SplitDelimitedText(const QString &text, const QString &delimiter);

// The file as one table named after the file with its extension; empty
// fields are NULL, unnamed columns F1, F2 ...
bool ReadTextSource(const QString &filePath, const TextLayout &layout, SourceTable &table, QString *error);

} // namespace vantix::exchange

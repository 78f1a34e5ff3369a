/*
 * Maps the program's numeric field type codes to four display names each, and turns a column type
 * as a database declares it into one of those codes and a text size. The names come from one table
 * indexed by code, so each code's row must sit at its enum value, and any code outside the table
 * reads as the first, unknown row. ClassifyDeclaredType works on the trimmed, lower-cased text,
 * tests prefixes in a fixed order and keeps a size only for the wide-string code.
 */
#include "database/sql/field_types.h"

#include <QRegularExpression>

#include <array>

namespace vantix::database {

namespace {

// One row per code: English name, English simple name, shown name and shown simple name; the
// simple names are empty where a code has none.
struct TypeNames
{
    const char *eng;
    const char *simpleEng;
    const char *name;
    const char *simple;
};

// Row n holds the names of code n, e.g. row 24 for FtWideString and row 25 for FtLargeInt, so rows
// must not be reordered or removed.
constexpr std::array<TypeNames, 30> kNames{{
    {"Unknown", "", "Okänt", ""},
    {"String", "String", "Enkel text", "Text"},
    {"Smallint", "Integer", "Kort heltal", "Heltal"},
    {"Integer", "Integer", "Heltal", "Heltal"},
    {"Word", "Integer", "Positivt heltal", "Heltal"},
    {"Boolean", "Bit", "Logiskt", "Logiskt"},
    {"Float", "Float", "Decimaltal", "Decimaltal"},
    {"Currency", "Float", "Valuta", "Decimaltal"},
    {"BCD", "Float", "BCD", "Decimaltal"},
    {"Date", "DateTime", "Datum", "Datum/Tid"},
    {"Time", "DateTime", "Tid", "Datum/Tid"},
    {"DateTime", "DateTime", "Datum/Tid", "Datum/Tid"},
    {"Bytes", "Bytes", "Binärt", "Binärt"},
    {"VarBytes", "Bytes", "Binärt variabel", "Binärt"},
    {"AutoInc", "AutoInc", "Räknare", "Räknare"},
    {"Blob", "Blob", "Objekt", "Objekt"},
    {"Memo", "Text", "PM", "PM"},
    {"Graphic", "Blob", "Grafik", "Objekt"},
    {"FmtMemo", "Text", "Formaterat PM", "PM"},
    {"ParadoxOle", "ParadoxOle", "ParadoxOle", "ParadoxOle"},
    {"DBaseOle", "DbaseOle", "DBaseOle", "DbaseOle"},
    {"TypedBinary", "Blob", "Binärt typbestämd", "Objekt"},
    {"Cursor", "", "Markör", ""},
    {"FixedChar", "String", "Tecken", "Text"},
    {"WideString", "String", "Text", "Text"},
    {"LargeInt", "Integer", "Stort heltal", "Heltal"},
    {"ADT", "", "ADT", ""},
    {"Array", "String", "Samling", "Samling"},
    {"Reference", "", "Referens", ""},
    {"DataSet", "", "Datauppsättning", ""},
}};

// A negative code, or one of 30 and above, falls back to row 0, so the name functions give the
// unknown names rather than reading past the table.
const TypeNames &entry(int code)
{
    return kNames[code >= 0 && code < int(kNames.size()) ? code : 0];
}

} // namespace

QString FieldTypeNameEng(int code)
{
    return QString::fromUtf8(entry(code).eng);
}

bool IsTextFieldType(int code)
{
    return code == FtString || code == FtWideString || code == FtMemo || code == FtFmtMemo;
}

QString FieldTypeSimpleNameEng(int code)
{
    return QString::fromUtf8(entry(code).simpleEng);
}

QString FieldTypeName(int code)
{
    return QString::fromUtf8(entry(code).name);
}

QString FieldTypeSimpleName(int code)
{
    return QString::fromUtf8(entry(code).simple);
}

DeclaredType ClassifyDeclaredType(const QString &declared, int size)
{
    // Captures the first number after an opening parenthesis: "nvarchar(50)" gives 50, while
    // "nvarchar(max)" gives no match.
    static const QRegularExpression sized(QStringLiteral("\\(\\s*(\\d+)"));
    const QString t = declared.trimmed().toLower();
    DeclaredType result;
    result.size = size;
    // A size the caller passes wins; the declared one is read only when the passed size is zero or
    // less.
    if (const auto m = sized.match(t); m.hasMatch() && size <= 0)
        result.size = m.captured(1).toInt();
    auto starts = [&t](const char *p) { return t.startsWith(QLatin1String(p)); };
    // Prefixes are tested in order, more specific ones first: "nvarchar(max)" becomes memo before
    // "nvarchar" can claim it, "datetime" and "timestamp" are tested before "date" and "time", and
    // "bigint" and "int8" before "int". A type that matches no prefix stays unknown.
    if (t.isEmpty())
        result.code = FtUnknown;
    else if (starts("nvarchar(max)") || starts("varchar(max)") || starts("ntext") || starts("text") ||
             starts("memo") || starts("longtext") || starts("clob"))
        result.code = FtMemo, result.size = 0;
    else if (starts("nvarchar") || starts("varchar") || starts("character varying") || starts("nchar") ||
             starts("char") || starts("character") || starts("string"))
        result.code = FtWideString;
    else if (starts("smallint") || starts("int2") || starts("tinyint"))
        result.code = FtSmallint;
    else if (starts("bigint") || starts("int8"))
        result.code = FtLargeInt;
    else if (starts("int") || starts("counter") || starts("long"))
        result.code = FtInteger;
    else if (starts("bit") || starts("bool") || starts("yesno"))
        result.code = FtBoolean;
    else if (starts("money") || starts("currency"))
        result.code = FtCurrency;
    else if (starts("numeric") || starts("decimal"))
        result.code = FtBCD;
    else if (starts("float") || starts("double") || starts("real"))
        result.code = FtFloat;
    else if (starts("datetime") || starts("smalldatetime") || starts("timestamp"))
        result.code = FtDateTime;
    else if (starts("date"))
        result.code = FtDate;
    else if (starts("time"))
        result.code = FtTime;
    else if (starts("blob") || starts("bytea") || starts("image") || starts("varbinary") ||
             starts("longbinary") || starts("binary"))
        result.code = FtBlob;
    // Only wide strings keep a size: "NVARCHAR(50)" gives code 24 with size 50, while
    // "decimal(10,2)" gives code 8 with size 0 although the pattern read 10.
    if (result.code != FtWideString)
        result.size = 0;
    return result;
}

} // namespace vantix::database

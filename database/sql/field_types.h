#pragma once

#include <QString>

// The field data type codes the program shows and stores (0 unknown ...
// 29 dataset) and their four names.
namespace vantix::database {

enum FieldTypeCode : int {
    FtUnknown = 0,
    FtString = 1,
    FtSmallint = 2,
    FtInteger = 3,
    FtWord = 4,
    FtBoolean = 5,
    FtFloat = 6,
    FtCurrency = 7,
    FtBCD = 8,
    FtDate = 9,
    FtTime = 10,
    FtDateTime = 11,
    FtBytes = 12,
    FtVarBytes = 13,
    FtAutoInc = 14,
    FtBlob = 15,
    FtMemo = 16,
    FtGraphic = 17,
    FtFmtMemo = 18,
    FtWideString = 24,
    FtLargeInt = 25,
};

// String, wide string, memo and formatted memo: the columns that hold text.
bool IsTextFieldType(int code);

QString FieldTypeNameEng(int code);
QString FieldTypeSimpleNameEng(int code);
QString FieldTypeName(int code);
QString FieldTypeSimpleName(int code);

// The code and size a declared column type stands for ("NVARCHAR(50)",
// "character varying", "NTEXT", "timestamp without time zone" ...).
struct DeclaredType
{
    int code = FtUnknown;
    int size = 0;
};
DeclaredType ClassifyDeclaredType(const QString &declared, int size = 0);

} // namespace vantix::database

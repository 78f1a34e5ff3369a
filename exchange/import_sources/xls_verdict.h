#pragma once

// What reading an .xls file as the workbook library (freexl) would read it
// comes to: whether the library may be given it, else why not.
namespace vantix::exchange {

enum class XlsVerdict {
    Sound,             // the library may open it
    NoWorkbook,        // no Excel workbook at all
    Damaged,           // a length, position or count beyond what the file holds
    ValueOutsideSheet, // a sheet holds a value outside the size it states
    SizeAfterCells,    // a sheet states its size after its first cells, which the library then loses
    Protected,         // enciphered: the library would read ciphertext as records
    TooManyCells,      // the sheets state far more cells than the file can hold
    TooLarge           // the library would keep more than kXlsLibraryMemoryLimit for it
};

} // namespace vantix::exchange

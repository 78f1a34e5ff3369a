#pragma once

#include <xlsxwriter.h>

#include <cstdio>
#include <type_traits>

// A constant-memory sheet keeps its rows in a temporary file of the
// library's own, which it writes without looking at the writes and offers
// no call to reach. Its struct member is read here, for the one version of
// the library whose struct was looked at: another version stops the build
// until someone checks that the member still holds the rows' file and sets
// the version here.
namespace vantix::exchange {

inline constexpr int kSheetRowFileLibraryVersion = 114; // libxlsxwriter 1.1.4

static_assert(LXW_VERSION_ID == kSheetRowFileLibraryVersion,
              "libxlsxwriter is not the version whose worksheet::optimize_tmpfile was checked: check it, then "
              "set kSheetRowFileLibraryVersion");
static_assert(std::is_same_v<decltype(lxw_worksheet::optimize_tmpfile), FILE *>);

// The file a constant-memory sheet's rows wait in until the workbook is
// closed; null without a sheet.
inline FILE *SheetRowFile(const lxw_worksheet *sheet)
{
    return sheet ? sheet->optimize_tmpfile : nullptr;
}

} // namespace vantix::exchange

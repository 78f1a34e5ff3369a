#pragma once

#include "database/grid_pages/row_marks.h"

// The grids of this folder name the marks as they did before the marks
// moved beside the page model.
namespace vantix::exchange {

using database::RowMarks;
using database::RowRange;

} // namespace vantix::exchange

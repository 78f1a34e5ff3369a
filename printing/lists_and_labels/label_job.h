#pragma once

#include "printing/engine/print_engine.h"

#include <QString>

#include <functional>

// Label sheets: one record on each label, across and then down, sheet
// after sheet; the objects outside the first label print once per sheet.
namespace vantix::printing {

// Called before every label with true when the label has no photo object
// (so no photo need be loaded); it puts the next record into the field
// table (and the engine's photo) and returns false when there is none.
using NextLabelRecord = std::function<bool(bool noPhotoObject)>;

// Prints the sheet layout (".kve") on the printer (2) or shows its first
// sheet in the preview (1). On the program's PDF printer the sheets are the
// pages of one PDF file, a new one for each job (see pdf_output.h); a
// failed write of it ends the job, which says once that it was not saved.
// orientation: 1 portrait, 2 landscape, other the printer's own (an ori in
// the header wins on the printer). A positive
// totalCount gives "Sidor totalt"; a positive labelsDone continues the
// page and label numbering after that many labels. Sets "Sida", "Rad" and
// "EtNr" for every label.
// False when nothing could be printed: a missing file, a sheet geometry
// that is refused (reported), no printer, a label that could not be drawn,
// a PDF file that could not be written (reported). *failureTold says
// whether the user was told why: not for a missing file or output kind, nor
// for a cancelled PDF file dialog.
// stopped, when given, is asked once the records have ended: true when the
// caller's records stopped on a failure of their own (told by the caller),
// and then nothing of the run is written, printed or shown, and the result
// is false.
bool PrintLabelSheet(const QString &layoutFile, int outputKind, int orientation,
                     const NextLabelRecord &nextRecord, int totalCount = 0, int labelsDone = 0,
                     bool *failureTold = nullptr, const std::function<bool()> &stopped = {});

} // namespace vantix::printing

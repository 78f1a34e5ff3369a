#pragma once

#include <QString>

#include <functional>

class QPainter;
class QPdfWriter;

// PDF output of the card job: a document sized to the layout (or its print
// mould), written to the file named in the PDF settings.
namespace vantix::printing {

// "Filename", "NameFormat", "Author", "Creator", "Title", "Resolution".
QString &PdfSettings();
int PdfResolution();

// Asks for the PDF file: (proposed name, initial folder) -> the chosen
// name, "" when cancelled. The default shows a save dialog.
using PdfFileChooser = std::function<QString(const QString &proposedName, const QString &folder)>;
void SetPdfFileChooser(PdfFileChooser chooser);

// The layout's page size in millimetres (the mould's when it names one).
bool GetLayoutPageSize(const QString &layoutFile, double &widthMm, double &heightMm);

// Starts the document; false when the user cancelled the file dialog or
// the document could not start.
bool StartPdfDocument(const QString &layoutFile);
// The painter and writer of the open document (none when closed).
QPainter *PdfPainter();
QPdfWriter *PdfWriter();
// With save the document is written to "Filename"; a failure is reported
// to the user and gives false. Without save it is dropped (true).
bool FinishPdfDocument(bool save);

} // namespace vantix::printing

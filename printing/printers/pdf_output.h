#pragma once

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QPainter;
class QPdfWriter;

// PDF output of the card job: a document sized to the layout (or its print
// mould), written to the file named in the PDF settings. A file that exists
// is never written over without the user having chosen it in the save
// dialog: a later job writes a new file of the same folder, named by
// "NameFormat" (with a number when that name is taken).
namespace vantix::printing {

// "Filename", "NameFormat", "Author", "Creator", "Title", "Resolution".
QString &PdfSettings();
int PdfResolution();

// Asks for the PDF file: (proposed name, initial folder) -> the chosen
// name, "" when cancelled. Without one (the default, or an empty function)
// a save dialog asks, above the window the user works in.
using PdfFileChooser = std::function<QString(const QString &proposedName, const QString &folder)>;
void SetPdfFileChooser(PdfFileChooser chooser);

// The layout's page size in millimetres (the mould's when it names one).
bool GetLayoutPageSize(const QString &layoutFile, double &widthMm, double &heightMm);
// The page a PDF job of the layout is drawn on: that size in whole points,
// never turned. Invalid when a PDF page cannot have it (the writer then
// keeps the page it has).
QPageSize PdfLayoutPageSize(const QString &layoutFile);

// Starts the document; false when the user cancelled the file dialog or
// the document could not start, which is told and sets *failureTold.
// Within a run it adds a page to the run's, false once a write of the run's
// file has failed (told by the run's end, not here).
bool StartPdfDocument(const QString &layoutFile, bool *failureTold = nullptr);
// The painter and writer of the open document (none when closed).
QPainter *PdfPainter();
QPdfWriter *PdfWriter();
// With save the document is written to "Filename" (or the next free name
// when that was taken meanwhile); a failure is reported to the user and
// gives false, and the next job asks for its file, starting in the folder
// of the one that failed. Without save it is dropped (true). Within a run the page
// stays in the run's document, which is written when the run ends.
bool FinishPdfDocument(bool save);
// True once a write of the open document's file has failed: nothing drawn
// after it reaches the file. A job of many pages draws no more and
// finishes the document with save, which says once that it was not saved.
bool PdfWriteFailed();

// The files written since the last call, in order; the caller tells the
// user where its output went.
QStringList TakeWrittenPdfFiles();
// True when the user cancelled a PDF file dialog since the last call: a
// caller that reports its job's failure says nothing for a cancel.
bool TakePdfFileChoiceCancelled();
// Tells the user where a job's output went: english and swedish hold %1
// for the files, one a line. Nothing when files is empty.
void TellWrittenPdfFiles(const QStringList &files, const QString &english, const QString &swedish);

// A run of jobs that makes one document (every card of "Alla i listan..."):
// the jobs started while it is open add their pages to one document, which
// goes to its file as it is drawn and gets its name when the run ends. An
// inner run joins the outer one. A cancelled file dialog ends the run: its
// later jobs ask nothing and print nothing. So does a failed write of its
// file: its later jobs draw nothing, and its end says once that the file
// could not be saved.
//
// What records a job of the run as done (a card marked printed, its print
// event) is the caller's to do once end() says the document is written.

// The jobs drawn on the open run's document so far; 0 outside a run.
int PdfRunJobs();
// True once the open run draws no more: the user cancelled its file
// dialog, or a write of its file failed. Its caller stops its loop.
bool PdfRunStopped();

class PdfRun
{
public:
    PdfRun();
    ~PdfRun();
    PdfRun(const PdfRun &) = delete;
    PdfRun &operator=(const PdfRun &) = delete;
    // Writes the document when a job drew on it; false when it could not
    // be written (the user has been told that the cards stay as they were).
    bool end();

private:
    bool m_open = true;
};

} // namespace vantix::printing

#pragma once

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
// name, "" when cancelled. The default shows a save dialog.
using PdfFileChooser = std::function<QString(const QString &proposedName, const QString &folder)>;
void SetPdfFileChooser(PdfFileChooser chooser);

// The layout's page size in millimetres (the mould's when it names one).
bool GetLayoutPageSize(const QString &layoutFile, double &widthMm, double &heightMm);

// Starts the document; false when the user cancelled the file dialog or
// the document could not start. Within a run it adds a page to the run's.
bool StartPdfDocument(const QString &layoutFile);
// The painter and writer of the open document (none when closed).
QPainter *PdfPainter();
QPdfWriter *PdfWriter();
// With save the document is written to "Filename" (or the next free name
// when that was taken meanwhile); a failure is reported to the user and
// gives false. Without save it is dropped (true). Within a run the page
// stays in the run's document, which is written when the run ends.
bool FinishPdfDocument(bool save);

// The files written since the last call, in order; the caller tells the
// user where its output went.
QStringList TakeWrittenPdfFiles();
// Tells the user where a job's output went: english and swedish hold %1
// for the files, one a line. Nothing when files is empty.
void TellWrittenPdfFiles(const QStringList &files, const QString &english, const QString &swedish);

// A run of jobs that makes one document (every card of "Alla i listan..."):
// the jobs started while it is open add their pages to one document, which
// is written once, when the run ends. An inner run joins the outer one.
// A cancelled file dialog ends the run: its later jobs ask nothing and
// print nothing.
//
// Work that records a job of the run as done (a card marked printed, its
// print event) is held until the document is written: it is done then, in
// the order held, and dropped when the document cannot be written.

// The jobs drawn on the open run's document so far; 0 outside a run.
int PdfRunJobs();
// Holds work for a job drawn on the run's document; key names what the
// work records (a card).
void HoldUntilPdfRunWritten(qint64 key, std::function<void()> work);
// True while work held for the key waits for the run's document.
bool PdfRunHolds(qint64 key);
// True once the user cancelled the open run's file dialog.
bool PdfRunCancelled();

class PdfRun
{
public:
    PdfRun();
    ~PdfRun();
    PdfRun(const PdfRun &) = delete;
    PdfRun &operator=(const PdfRun &) = delete;
    // Writes the document when a job drew on it, then does the held work;
    // false when it could not be written (the user has been told, and the
    // held work is dropped).
    bool end();

private:
    bool m_open = true;
};

} // namespace vantix::printing

#pragma once

#include "printing/lists_and_labels/list_table.h"
#include "printing/engine/print_engine.h"

#include <QString>

#include <memory>

// List printing: a job driven by its caller's record loop, row by row,
// over as many pages as the rows need. A list layout (".kvl") prints its
// list object as a table; any other layout is drawn whole for every
// record, stacked down the page under its page layout ("mal").
namespace vantix::printing {

// What the begin phase is given; -1 means counted or taken from the layout.
struct ListPrintSettings
{
    int outputKind = OutputPreview; // 1 preview, 2 printer, 6 PDF file
    int pageNumber = -1;            // "PageNo"; -1: the running page number
    int pageCount = -1;             // "PageCount"; -1: from the row count
    int rowCount = -1;              // -1: not known
    int orientation = 0;            // printer: 0 from the layout, 1 portrait, 2 landscape
    int rowsPerPage = -1;           // -1: the list object's rco (else 50), or what fits
    int columns = -1;               // stacked layouts: records across
    double scalePercent = 100;
    double offsetXMm = 0;
    double offsetYMm = 0;
};

// One list job: start (phase 1), one printRow per record after the caller
// has put its values into the field table (phase 2), then end (phase 3)
// or abort (phase 4). It holds the print engine from start to end, so no
// other job runs in between. When start finds no target (no printer, a
// cancelled PDF file dialog, another job running) the later phases do
// nothing and return false.
class ListPrintJob : public ListColumns
{
public:
    ListPrintJob();
    ~ListPrintJob(); // aborts a job that was started and not ended
    ListPrintJob(const ListPrintJob &) = delete;
    ListPrintJob &operator=(const ListPrintJob &) = delete;

    // A printer whose selected name is "pdf" (any case) writes a PDF file.
    // False when the job has no target; a missing layout is reported.
    bool start(const QString &layoutFile, const ListPrintSettings &settings);
    // Draws one row, starting a new page first when the page is full.
    // layoutFile "" keeps the layout; another file is taken at the next
    // page. False without a target, once the preview is done, when the row
    // could not be drawn (the job is then aborted and the reason shown), or
    // once a write of the PDF file has failed (the job then ends, saying
    // that the file could not be saved).
    bool printRow(const QString &layoutFile = {});
    // Prints, saves or shows the last page. False without a target or when
    // the document could not be finished.
    bool end();
    // Drops the document; nothing reaches the printer or the PDF file.
    void abort();

    bool hasTarget() const { return bool(m_state); }
    // After start, printRow or end gave false: whether the job told the
    // user why (a layout missing or not loaded, another job running, a row it
    // could not draw, a printer or PDF file it could not start or finish).
    // False for what it said nothing of: no layout named, no target of the
    // output kind, a cancelled PDF file dialog.
    bool failureTold() const { return m_failureTold; }
    // The preview was closed with anything but its next-page button: the
    // caller stops its loop.
    bool listPreviewDone() const { return m_previewDone; }
    // The layout's list object line, "" when it has none.
    QString printListObjectLine() const;
    int pageNumber() const;

private:
    struct State;
    // False, told, when the layout or its mould cannot be loaded.
    bool loadLayout(State &state, const QString &layoutFile);
    bool openTarget(State &state, const QString &layoutFile);
    void computePaging(State &state);
    bool newPage(State &state);
    bool drawRow(State &state);
    void fail(const QString &message);
    // Notes that the failure at hand was told; false.
    bool told();

    std::unique_ptr<State> m_state;
    bool m_previewDone = false;
    bool m_failureTold = false;
};

// True when the last list job that ended printed a list layout; the label
// preview then takes that job's page size.
bool LastListJobPrintedListLayout();

} // namespace vantix::printing

#pragma once

#include "printing/lists_and_labels/label_job.h"
#include "tests/common/temp_dir.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace vantix::printing::testing {

// A 3 x 8 label sheet on A4 with margins 5, 10, 5, 10 mm (labels 66,67 x
// 34,625 mm): a blue heading on the left margin line (the sheet's), a
// black 10 mm square at (7, 12) in the first label, and the line
// "Sida n" at the top right. extra adds records.
QString WriteLabelSheet(const test::TempDir &dir, const QString &name, const QString &extra = {},
                        const QString &headerExtra = {});
// Whether the label at (column, row) of that sheet shows its black square.
bool LabelMarkAt(const QImage &page, int column, int row, int dpi);

// Feeds records to a label job and notes the numbers each label got.
class LabelFeed
{
public:
    explicit LabelFeed(int records)
        : m_records(records)
    {}
    NextLabelRecord callback();
    // Notes the last label when the job stopped without asking again.
    void finish();

    int calls = 0;
    std::vector<bool> noPhoto;
    QStringList etNr;
    QStringList rad;
    QStringList sida;

private:
    void note();
    int m_records;
};

} // namespace vantix::printing::testing

/*
 * Provides helpers for the label job tests. WriteLabelSheet writes a fixed A4 sheet layout of 3 x
 * 8 labels, LabelMarkAt checks one label's black square on a drawn page, and LabelFeed supplies
 * records to the job. LabelFeed notes each finished label's EtNr, Rad and Sida values the next
 * time the job asks for a record, or when finish is called.
 */
#include "tests/printing/label_fixture.h"

#include "layout/fields/field_table.h"
#include "tests/printing/card_fixture.h"

namespace vantix::printing::testing {

QString WriteLabelSheet(const test::TempDir &dir, const QString &name, const QString &extra,
                        const QString &headerExtra)
{
    QStringList records = {
        "typcsz\twid210\thei297\tetk3\tetr8\teml5\temt10\temr5\temb10\t" + headerExtra,
        "typshp\ttop2\tlft5\twid20\thei5\tknd0\tbcl16711680\tpcl-1\t",
        "typshp\ttop12\tlft7\twid10\thei10\tknd0\tbcl0\tpcl0\t",
        "typftx\ttop1\tlft150\twid50\thei6\tfnmDejaVu Sans\tfsz4\tdat!!special:ft\"Sida \"!kd\"Sida\"!\t",
    };
    if (!extra.isEmpty())
        records.append(extra);
    return WriteLayout(dir, name, records);
}

bool LabelMarkAt(const QImage &page, int column, int row, int dpi)
{
    // The labels are 200/3 mm wide (210 minus 5 + 5 margins, over 3 columns) and 34.625 mm tall
    // (297 minus 10 + 10, over 8 rows). The sampled 3 mm square sits 3.5 mm inside the 10 mm
    // square at (7, 12), so it spans 10.5 to 13.5 mm.
    const double x = 7 + 3.5 + column * 200.0 / 3;
    const double y = 12 + 3.5 + row * 34.625;
    const QRect square(Px(x, dpi), Px(y, dpi), Px(3, dpi), Px(3, dpi));
    // More than half of the sampled pixels must be dark, so a few stray pixels from neighbouring
    // drawing do not count as a mark.
    return CountDark(page, square) > square.width() * square.height() / 2;
}

NextLabelRecord LabelFeed::callback()
{
    // Trace with 2 records. The first call sets Person1 and notes nothing. The second call notes
    // label 1 and sets Person2. The third call notes label 2 and returns false, because calls
    // becomes 3. Each call also records its noPhoto flag, including the final refused one.
    return [this](bool noPhotoObject) {
        if (calls > 0 && calls <= m_records)
            note(); // the label of the previous record has been drawn
        noPhoto.push_back(noPhotoObject);
        ++calls;
        if (calls > m_records)
            return false;
        layout::SetFieldValue("Name", QStringLiteral("Person%1").arg(calls));
        return true;
    };
}

void LabelFeed::finish()
{
    // The same range check as in the callback: after a refused call, calls exceeds the record
    // count and the last label has already been noted, so nothing is noted twice.
    if (calls > 0 && calls <= m_records)
        note();
}

void LabelFeed::note()
{
    etNr.append(layout::FindFieldValue("EtNr"));
    rad.append(layout::FindFieldValue("Rad"));
    sida.append(layout::FindFieldValue("Sida"));
}

} // namespace vantix::printing::testing

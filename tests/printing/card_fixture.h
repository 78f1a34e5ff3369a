#pragma once

#include "printing/card_printing/card_data_source.h"
#include "tests/common/temp_dir.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vantix::printing::testing {

// A card record held in memory, its images read from real files.
class MemoryCardSource : public CardDataSource
{
public:
    QStringList fields;
    QMap<QString, QString> values;
    QString photoFile;
    QString signatureFile;

    QStringList ListEditableFields() const override { return fields; }
    QString GetFieldText(const QString &column) const override { return values.value(column); }
    bool LoadPersonImages(QImage &photo, QImage &signature) const override;
    void set(const QString &name, const QString &value);
};

// Writes a solid picture file.
QString WriteSolidImage(const test::TempDir &dir, const QString &name, QSize size, const QColor &colour);
// A picture of noise, its own for each seed, which no compression makes
// small: each one drawn adds its whole size to a PDF file.
QImage NoiseImage(QSize size, int seed);
// Writes a layout file of records.
QString WriteLayout(const test::TempDir &dir, const QString &name, const QStringList &records);

// A white 24-bit bitmap at the resolution.
QImage CanvasAt(QSize size, int dpi);
// The card's own size at the resolution.
QSize CardPixels(double widthMm, double heightMm, int dpi);
// Millimetres to pixels at the resolution.
int Px(double mm, int dpi);

// Runs the card job onto a caller canvas (a bitmap at dpi).
bool RenderToImage(const QString &layoutFile, QImage &image, int dpi, int sideSelection, int outputKind = 5);

bool IsNear(QRgb pixel, const QColor &colour, int tolerance = 12);
// Dark pixels (all channels below 100) inside the rectangle; their bounds.
int CountDark(const QImage &image, const QRect &rect, QRect *bounds = nullptr);
int CountColour(const QImage &image, const QRect &rect, const QColor &colour, int tolerance = 20,
                QRect *bounds = nullptr);

// Runs a program and returns its standard output ("" when it cannot run).
QString RunTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr);
int PdfPageCount(const QString &pdfFile);

// The standard test card: front with every object kind, and a back.
struct TestCard
{
    QString front;
    QString back;
    QString photo;
    QString logo;
};
QStringList StandardFrontRecords(const QString &extraHeader = {});
TestCard WriteStandardCard(const test::TempDir &dir, bool withBack, const QString &extraHeader = {});
MemoryCardSource StandardRecord(const TestCard &card);

// The data of the symbols zbar reads in a barcode picture laid on a wide
// white margin.
QList<QByteArray> DecodeBarcodePicture(const QImage &picture);

} // namespace vantix::printing::testing

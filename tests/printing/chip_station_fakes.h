/*
 * Fake chip stations for the printing tests, standing in for a card printer's chip encoder.
 * FakeChipStation appends each call to `calls`, and on every read it snapshots the field table
 * lines and the chip layout. It fails `failures` reads before returning `uid`, and for a DataCard
 * read it paints onto the in-memory `page`. SimulatedDataCardStation instead opens a printer by
 * name, falling back to the current one, and wraps it in a SpooledPrinter whose painter begins
 * only when first asked for. A DataCard job runs as ReadAndEncodeDatacardChip, then
 * DataCardPainter, then FinishDatacardJob or AbortDatacardJob.
 */
#pragma once

#include "foundation/text/property_string.h"
#include "layout/fields/field_table.h"
#include "printing/card_printing/chip_station.h"
#include "printing/printers/printer_selection.h"
#include "printing/printers/printer_spool.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

#include <memory>

// Card printers' chip stations for the printing tests, which the devices
// folder's real ones cannot reach.
namespace vantix::printing::testing {

// A card printer's chip station that reads a fixed identifier and records
// what it was asked to write: the field table as it stood then.
class FakeChipStation : public ChipStation
{
public:
    // Reported for any non-empty settings string; tests change it to pick the encoder the code
    // under test sees.
    int kind = MifareEncoderFargo;
    QString uid = QStringLiteral("04A1B2C3");
    int failures = 0; // reads that fail before one succeeds
    bool continueResult = true;
    QStringList calls;
    QStringList valuesAtRead;
    QString chipLayoutAtRead;
    QImage page{400, 260, QImage::Format_RGB32};
    std::unique_ptr<QPainter> painter;

    int GetMifareEncoderKind(const QString &settings) const override
    {
        // Empty settings report no encoder whatever `kind` holds, so a test turns encoding off by
        // passing "".
        return settings.isEmpty() ? MifareEncoderNone : kind;
    }
    bool IsMifareEncodingActive(const QString &settings) const override
    {
        return IsPropTrue(QStringLiteral("Active"), settings);
    }
    bool GetFargoMifareID(QString &text, const QString &printer, const QString &, const QString &chipLayout,
                          FargoCardWait &) override
    {
        calls << "GetFargoMifareID(" + printer + ")";
        return read(text, chipLayout);
    }
    bool GetMifareID_PCSC(QString &, const QString &, const QString &) override { return false; }
    bool ReadAndEncodeDatacardChip(QString &text, const QString &printer, const QString &, const QString &chipLayout,
                                   bool magData, bool printData) override
    {
        // The flags go into the recorded call, so tests can assert exactly which ones the code
        // under test passed.
        calls << QStringLiteral("ReadAndEncodeDatacardChip(%1,%2,%3)").arg(printer).arg(magData).arg(printData);
        if (!read(text, chipLayout))
            return false;
        // Each successful read clears the page and replaces the painter; assigning the new
        // unique_ptr destroys the previous painter, which ends its painting.
        page.fill(Qt::white);
        painter = std::make_unique<QPainter>(&page);
        return true;
    }
    bool ContinueDatacardJob(bool finish) override
    {
        calls << QStringLiteral("ContinueDatacardJob(%1)").arg(finish);
        // Lets a test make the continuation step fail.
        return continueResult;
    }
    bool FinishDatacardJob(const QString &) override
    {
        calls << "FinishDatacardJob";
        // Destroying the painter ends painting on `page`, so the test can inspect the finished
        // page.
        painter.reset();
        return true;
    }
    bool DataCardDocumentEnded() const override { return true; }
    bool AbortDatacardJob() override
    {
        calls << "AbortDatacardJob";
        painter.reset();
        return true;
    }
    QString DataCardLastStep() const override { return QStringLiteral("SmartCardContinue"); }
    QPainter *DataCardPainter() override { return painter.get(); }
    double DataCardResolution() const override { return 118; }
    bool DataCard_NextPage() override { return true; }

private:
    bool read(QString &text, const QString &chipLayout)
    {
        // The snapshot comes before the failure check, so even a failed read records what the
        // field table and chip layout held at that moment.
        valuesAtRead = layout::FieldTableLines();
        chipLayoutAtRead = chipLayout;
        // With failures = 2, the first two reads return false with the error text and the third
        // returns `uid`.
        if (failures > 0) {
            --failures;
            text = QStringLiteral("Kortet saknas\tFel 7");
            return false;
        }
        text = uid;
        return true;
    }
};

// A DataCard printer's chip station as the devices folder's job runs it:
// the card read at once, then drawn on the printer the job opens for the
// button's printer (the queue's own medium, never turned, from its
// margins), its document queued whole at the end.
class SimulatedDataCardStation : public FakeChipStation
{
public:
    SimulatedDataCardStation() { kind = MifareEncoderPcsc; }

    std::unique_ptr<QPrinter> OpenDataCardPrinter(const QString &printer) override
    {
        // An empty button printer falls back to whatever printer is current.
        return CreatePrinterNamed(printer.isEmpty() ? GetCurrentPrinterName() : printer);
    }
    bool ReadAndEncodeDatacardChip(QString &text, const QString &printer, const QString &, const QString &,
                                   bool magData, bool printData) override
    {
        calls << QStringLiteral("ReadAndEncodeDatacardChip(%1,%2,%3)").arg(printer).arg(magData).arg(printData);
        // If the printer cannot be opened, the read fails and no job exists afterwards.
        std::unique_ptr<QPrinter> opened = OpenDataCardPrinter(printer);
        if (!opened)
            return false;
        job = std::make_unique<SpooledPrinter>(std::move(opened));
        // Cleared for each new job, so a previous job's finished state cannot carry over.
        ended = false;
        text = uid;
        return true;
    }
    bool ContinueDatacardJob(bool finish) override
    {
        calls << QStringLiteral("ContinueDatacardJob(%1)").arg(finish);
        // finish = true aborts the job here, so a following FinishDatacardJob finds no job and
        // returns false.
        if (finish)
            AbortDatacardJob();
        return true;
    }
    QPainter *DataCardPainter() override
    {
        // Begins the painter on the spooled printer the first time it is asked for and reuses it
        // while active; returns null without a job or when begin fails.
        if (!job || (!jobPainter.isActive() && !job->begin(jobPainter)))
            return nullptr;
        return &jobPainter;
    }
    // 0 while no job is open.
    double DataCardResolution() const override { return job ? job->printer().resolution() : 0; }
    bool FinishDatacardJob(const QString &) override
    {
        calls << "FinishDatacardJob";
        // True only when the painter was begun and the spool finished; the job is dropped either
        // way.
        ended = job && jobPainter.isActive() && job->finish(jobPainter);
        job.reset();
        return ended;
    }
    bool DataCardDocumentEnded() const override { return ended; }
    bool AbortDatacardJob() override
    {
        calls << "AbortDatacardJob";
        // The painter is ended before the job is destroyed, because it paints on the job's device.
        if (jobPainter.isActive())
            jobPainter.end();
        job.reset();
        return true;
    }

private:
    std::unique_ptr<SpooledPrinter> job;
    QPainter jobPainter;
    bool ended = false;
};

} // namespace vantix::printing::testing

#include "printing/card_printing/card_record_job.h"

#include "database/cards/record_operations.h"
#include "database/windows/status_window.h"
#include "foundation/system/client_info.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_case.h"
#include "foundation/system/trace_log.h"
#include "layout/fields/field_table.h"
#include "layout/images/graphic.h"
#include "printing/card_printing/card_job.h"
#include "printing/card_printing/card_offsets.h"
#include "printing/card_printing/card_print_definition.h"
#include "printing/card_printing/card_print_run.h"
#include "printing/card_printing/card_record_fields.h"
#include "printing/card_printing/chip_station.h"
#include "printing/layouts/layout_queries.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/pdf_output.h"
#include "printing/printers/printer_info.h"
#include "printing/printers/printer_selection.h"
#include "printing/stripe_settings/stripe_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace vantix::printing {

namespace {

void PumpMessages()
{
    QCoreApplication::processEvents();
}

void Pause(int milliseconds)
{
    PumpMessages();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    PumpMessages();
}

bool AskYes(const QString &text)
{
    return ShowMessageBox(text, MbIconQuestion, MbYesNo) == IdYes;
}

// The chip layout file named by the card layout's summary, in its folder
// (with ".kvx" or ".xml" found as the layout queries find it); "" when the
// settings encode nothing or the layout names none.
QString ChipLayoutFor(const QString &layoutFile, const QString &chipSettings, const QString &summary)
{
    if (SameTextCI(GetPropValue(QStringLiteral("EncodeMethod"), chipSettings), QStringLiteral("None")))
        return {};
    const QString chip = GetPropValue(QStringLiteral("ChipData"), summary);
    if (chip.isEmpty())
        return {};
    const QString found = FindChipLayoutFile(layoutFile);
    return found.startsWith(QLatin1String("Error: ")) ? QFileInfo(layoutFile).dir().filePath(chip) : found;
}

void PublishChipId(const QString &chipSettings, const QString &uid)
{
    layout::SetFieldValue(QStringLiteral("MifareID"), uid);
    const QString field = GetPropValue(QStringLiteral("MifareID"), chipSettings);
    if (!field.isEmpty())
        layout::SetFieldValue(field, uid);
}

// How a step of a card's pass ended: the pass goes on, the card is left
// (nothing of it printed, a run goes on), or a run stops here.
struct StepEnd
{
    bool goesOn = true;
    RunStop stop = RunStop::None;
};
constexpr StepEnd kGoesOn{};
constexpr StepEnd kCardLeft{false, RunStop::None};
constexpr StepEnd Stops(RunStop stop)
{
    return {false, stop};
}

// The printer a name could not reach: told as the scheduler's silence when
// that is the cause, as there is then no other printer to offer.
StepEnd TellPrinterMissing(const QString &printer)
{
    const bool answers = PrintSchedulerAnswers();
    ShowMessageBoxFlags(answers ? QStringLiteral("Skrivaren %1 finns inte.").arg(printer)
                                : SchedulerNotAnsweringText(printer),
                        MbIconError);
    return Stops(answers ? RunStop::PrinterMissing : RunStop::SchedulerSilent);
}

// The wanted printer cannot be found (by its name, or by its queue when the
// card is made): the user is asked, once a run, whether to print on the
// default printer (else the first installed), and the answer holds for the
// run's later cards. The card's pass never offers the button's copy
// printer (notOffered).
StepEnd AskForMissingPrinter(const QString &wanted, const QString &notOffered)
{
    if (const std::optional<QString> chosen = RunPrinterFor(wanted))
        return TellPrinterMissing(*chosen);
    if (!PrintSchedulerAnswers()) {
        ShowMessageBoxFlags(SchedulerNotAnsweringText(wanted), MbIconError);
        return Stops(RunStop::SchedulerSilent);
    }
    const QString offered = OfferedPrinterFor({wanted, notOffered});
    if (offered.isEmpty()) {
        // Nothing to offer: an empty choice would print on the system's
        // default printer, which may be the very copy printer.
        const bool copyPrinterLeft = PrinterInstalled(notOffered);
        ShowMessageBoxFlags(
            copyPrinterLeft
                ? TranslateText(QStringLiteral("The printer %1 could not be found, and no printer other than the "
                                               "copy printer %2 is installed. The card is not printed."),
                                QStringLiteral("Kunde inte hitta skrivare %1, och ingen annan skrivare än "
                                               "kopieskrivaren %2 finns. Kortet skrivs inte ut."))
                      .arg(wanted, notOffered)
                : TranslateText(QStringLiteral("The printer %1 could not be found, and no other printer is "
                                               "installed. The card is not printed."),
                                QStringLiteral("Kunde inte hitta skrivare %1, och ingen annan skrivare finns. "
                                               "Kortet skrivs inte ut."))
                      .arg(wanted),
            MbIconWarning);
        return Stops(RunStop::NoOtherPrinter);
    }
    if (!AskYes(QStringLiteral(
                    "Kunde inte hitta skrivare %1. Vill du fortsätta att skriva ut kortet på skrivare %2?")
                    .arg(wanted, offered)))
        return Stops(RunStop::PrinterDeclined);
    KeepRunPrinter(wanted, offered);
    if (!SelectPrinterByName(offered))
        return TellPrinterMissing(offered);
    return kGoesOn;
}

// The printer of the definition made current, chosen by its name.
StepEnd ChoosePrinter(const QString &wanted, const QString &notOffered)
{
    if (wanted.isEmpty())
        return kGoesOn;
    if (IsHttpPrinter(wanted)) {
        // No service takes cards over HTTP here: never print it on a
        // printer the user did not choose.
        ShowMessageBoxFlags(QStringLiteral("Skrivaren %1 skickar kort över HTTP, vilket inte går att använda. "
                                           "Kortet skrivs inte ut.")
                                .arg(wanted),
                            MbIconError);
        return Stops(RunStop::HttpPrinter);
    }
    if (const std::optional<QString> chosen = RunPrinterFor(wanted)) {
        if (SelectPrinterByName(*chosen))
            return kGoesOn;
        // The printer the user chose is gone as well: never print on one
        // the user did not choose.
        return TellPrinterMissing(*chosen);
    }
    if (SelectPrinterByName(wanted))
        return kGoesOn;
    return AskForMissingPrinter(wanted, notOffered);
}

QString ProgramFolder()
{
    const QString &folder = CardPrintSettings().programFolder;
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

struct ChipRead
{
    bool fargo = false;
    bool datacard = false;
    QString uid;
};

// Whatever the layout check says, or with it off: a card is never printed
// from a front that cannot be loaded (told; a run stops, as every later
// card would fare the same). A back or page layout that cannot be loaded is
// asked about once (a run's cards share it): "Ja" prints the card, and the
// run's later ones, without it, and it is not opened again; "Nej" stops
// the run. Then the check's questions about the card's photo and signature.
StepEnd LayoutSidesPrintable(const QString &layoutFile, const QString &name, const QImage &photo,
                             const QImage &signature)
{
    const CardSidesLoad sides = LoadCardSides(layoutFile);
    if (sides.front != layout::LayoutLoad::Loaded) {
        TellLayoutNotLoaded(sides.front, layoutFile, name);
        return Stops(RunStop::LayoutUnloadable);
    }
    if (!sides.brokenSide.isEmpty()) {
        if (!AskYes(LayoutCheckText(BackUnreadable, name)))
            return Stops(RunStop::SideRefused);
        LeaveSideOut(sides.brokenSide);
    }
    if (!CardPrintSettings().checkIfReady)
        return kGoesOn;
    // The back was read (or is left out) above.
    const bool checkBack = sides.brokenSide.isEmpty() && !sides.backLeftOut;
    const int code = CheckLayoutImages(layoutFile, !photo.isNull() && photo.width() > 0,
                                       !signature.isNull() && signature.width() > 0, checkBack);
    if (code == LayoutUnreadable) {
        ShowMessageBoxFlags(LayoutCheckText(code, name), MbIconError);
        return Stops(RunStop::LayoutUnloadable);
    }
    if (code == BackUnreadable) {
        // Broken since it was read above: asked as above, once.
        if (!AskYes(LayoutCheckText(code, name)))
            return Stops(RunStop::SideRefused);
        LeaveSideOut(BackSideFileOf(layoutFile, Engine().frontLines.value(0)));
        return kGoesOn;
    }
    if (LayoutCheckAsks(code) && !AskYes(LayoutCheckText(code, name)))
        return kCardLeft;
    return kGoesOn;
}

// Step 8 and 9: the chip read (and written) before the card is drawn.
// A run stops when the Fargo printer's station could not read the card in
// its three attempts, or the user would not wait for it (told).
StepEnd ReadChip(ChipStation &station, const PrintDefinition &d, const QString &layoutFile, ChipRead &chip,
                 bool &magData, bool &printData)
{
    const QString &settings = d.chipSettings;
    const int kind = station.GetMifareEncoderKind(settings);
    if (!station.IsMifareEncodingActive(settings))
        return kGoesOn;
    const bool encodes = !SameTextCI(GetPropValue(QStringLiteral("EncodeMethod"), settings), QStringLiteral("None"));
    if (DrawsOnDataCardPage(station, settings)) {
        const QString summary = GetLayoutFileEncodeSummary(layoutFile);
        magData = GetPropValue(QStringLiteral("MagData"), summary) == QLatin1String("1");
        printData = GetPropValue(QStringLiteral("PrintData"), summary) == QLatin1String("1");
        const QString chipLayout = ChipLayoutFor(layoutFile, settings, summary);
        QString uid;
        if (!station.ReadAndEncodeDatacardChip(uid, d.printer, settings, chipLayout, magData, printData)) {
            if (!uid.isEmpty())
                ShowMessageBoxCaption(QString(uid).replace(QLatin1Char('\t'), QStringLiteral("\r\n")),
                                      QStringLiteral("Error"), MbIconError, MbOk);
            station.AbortDatacardJob();
            return kCardLeft;
        }
        PublishChipId(settings, uid);
        if (!station.ContinueDatacardJob(!magData && !printData)) {
            ShowMessageBoxCaption(station.DataCardLastStep(), QStringLiteral("Error"), MbIconError, MbOk);
            station.AbortDatacardJob();
            return kCardLeft;
        }
        chip.datacard = true;
        chip.uid = uid;
        return kGoesOn;
    }
    if (kind == MifareEncoderFargo || kind == MifareEncoderFargoPcsc) {
        const QString chipLayout =
            encodes ? ChipLayoutFor(layoutFile, settings, GetLayoutFileEncodeSummary(layoutFile)) : QString();
        QString reasons;
        FargoCardWait wait;
        for (int attempt = 0; attempt < 3 && !wait.ended; ++attempt) {
            PumpMessages();
            QString text;
            if (station.GetFargoMifareID(text, d.printer, settings, chipLayout, wait)) {
                WriteLogIfEnabled(QStringLiteral("Läs Mifare OK - ") + text, true);
                PublishChipId(settings, text);
                chip.fargo = true;
                chip.uid = text;
                return kGoesOn;
            }
            WriteLogIfEnabled(QStringLiteral("Läs Mifare Fel - ") + text, true);
            reasons = text;
        }
        // Told once, after the attempts: the user who pressed print learns
        // why nothing came out.
        const QString printer = d.printer.isEmpty() ? GetCurrentPrinterName() : d.printer;
        QString message =
            TranslateText(QStringLiteral("The chip station of the printer %1 could not read the "
                                         "card's chip, so the card was not printed."),
                          QStringLiteral("Chipstationen i skrivaren %1 kunde inte läsa kortets "
                                         "chip, så kortet skrevs inte ut."))
                .arg(printer);
        if (!reasons.isEmpty())
            message += QStringLiteral("\r\n\r\n") +
                       QString(reasons).replace(QLatin1Char('\t'), QStringLiteral("\r\n"));
        ShowMessageBoxFlags(message, MbIconWarning);
        return Stops(RunStop::ChipUnread);
    }
    return kGoesOn;
}

// Step 10: the card drawn, on the DataCard job's page or through the job.
bool DrawCard(ChipStation *station, const ChipRead &chip, const PrintDefinition &d, const QString &layoutFile,
              int outputKind, int sides, PrinterFault &fault)
{
    PrintEngine &engine = Engine();
    if (chip.datacard && station) {
        QPainter *painter = station->DataCardPainter();
        if (!painter) {
            station->AbortDatacardJob();
            return false;
        }
        SetCallerCanvas(painter, station->DataCardResolution());
        engine.datacardPageCallback = [station](int) { station->DataCard_NextPage(); };
        engine.imagesFirst = d.imagesFirst;
        const bool drawn =
            PrintCardLayout(layoutFile, OutputDatacardPage, d.orientation, true, 100, d.offsetX, d.offsetY);
        engine.imagesFirst = false;
        if (!drawn) {
            station->AbortDatacardJob();
            return false;
        }
        station->FinishDatacardJob(QString());
        PumpMessages();
        if (!station->DataCardDocumentEnded()) {
            // The printer took no document (told): the card that went on
            // stays blank and is dropped, and a run stops here.
            fault = PrinterFault::NoDocument;
            station->AbortDatacardJob();
            return false;
        }
        return true;
    }
    engine.imagesFirst = d.imagesFirst;
    const bool drawn = PrintCardJob(layoutFile, outputKind, d.orientation, false, sides, true, 100, d.offsetX,
                                    d.offsetY, &fault);
    engine.imagesFirst = false;
    return drawn;
}

void ReportNotRecorded(const PrintWriteBack &w, const database::RowBuffer &record)
{
    if (!w.failed())
        return;
    // A run stops at the card, so it is named, and all that was not written
    // of it is said in one message.
    if (CardPrintRunOpen()) {
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The card of %1 is printed, but %2 could not be saved in its "
                                                         "record.\r\n\r\n%3"),
                                          QStringLiteral("Kortet med %1 är utskrivet, men %2 kunde inte sparas i "
                                                         "posten.\r\n\r\n%3"))
                                .arg(CardNamesText({CardNameOf(record)}), NotWrittenText(w), w.error),
                            MbIconWarning);
        return;
    }
    PrintWriteBack withoutStatus = w;
    withoutStatus.statusFailed = false;
    if (withoutStatus.failed()) {
        ShowMessageBoxFlags(TranslateText(QStringLiteral("The card is printed, but %1 could not be saved in its "
                                                         "record.\r\n\r\n%2"),
                                          QStringLiteral("Kortet är utskrivet, men %1 kunde inte sparas i posten.\r\n\r\n%2"))
                                .arg(NotWrittenText(withoutStatus), w.error),
                            MbIconWarning);
    }
    if (w.statusFailed)
        ShowInfo(QStringLiteral("Fel: kunde inte ändra kortstatus."));
}

// Which pass of a job runs, and what the card's pass left to its copy's.
struct Pass
{
    bool copy = false;
    // The first pass of a job is the one that says whether the card waits
    // for a PDF run's document; a copy after a waiting card waits with it,
    // and its print date is the card's.
    bool first = true;
    bool cardWaits = false;
    // The card's write-back failed: the copy writes no print date again
    // (it would wait and fail the same), only its own chip's number.
    bool cardNotRecorded = false;
};

// Before anything of the card is drawn or recorded: whether it can be
// printed, and on which printer. A refusal of a card of its own comes here.
StepEnd CardPrintable(const PrintDefinition &d, int buttonIndex, bool copy, const QString &layoutFile,
                      const QString &name, const QImage &photo, const QImage &signature,
                      const QString &notOffered)
{
    const StepEnd sides = LayoutSidesPrintable(layoutFile, name, photo, signature);
    if (!sides.goesOn)
        return sides;
    const StepEnd printer = ChoosePrinter(d.printer, notOffered);
    if (!printer.goesOn)
        return printer;
    // Measured on the page the card is drawn on (the printer's it goes to,
    // or the DataCard station's); the run's next card has the same offsets.
    if (!CardOffsetsOnPage(d, buttonIndex, copy, layoutFile))
        return Stops(RunStop::OffPage);
    return kGoesOn;
}

// One pass: the button's card or its copy printer's.
CardPrintResult RunPass(int printMode, int buttonIndex, database::RowBuffer &record, const Pass &pass,
                        const QImage &signature, const QImage &photo)
{
    CardPrintResult result;
    PumpMessages();
    const bool copy = pass.copy;
    const PrintDefinition d = ReadPrintDefinition(PrintButtonLists(), buttonIndex, copy);
    // A card is never offered its copy's printer in place of its own.
    const QString notOffered =
        copy ? QString() : ReadPrintDefinition(PrintButtonLists(), buttonIndex, true).printer;
    const QString prefixList = BuildMagPrefixList(d.stripeSettings);
    const bool printing = printMode == PrintModePrint;

    QString name = d.layout;
    if (name.isEmpty())
        name = database::GetFieldText(QStringLiteral("layout"), record);
    name = BareLayoutName(name);
    if (name.trimmed().isEmpty()) {
        // Neither the button nor the card names a layout: nothing to look for.
        ShowInfo(TranslateText(QStringLiteral("The card has no layout, so it cannot be printed."),
                               QStringLiteral("Kortet har ingen layout och kan inte skrivas ut.")));
        return result;
    }
    const QString layoutFile = FindCardLayoutFile(name, LayoutDirectory(), ClientInfo);
    if (layoutFile.isEmpty()) {
        ShowInfo(QStringLiteral("Hittar inte layout ") + name);
        return result;
    }

    if (printing) {
        const StepEnd printable = CardPrintable(d, buttonIndex, copy, layoutFile, name, photo, signature, notOffered);
        if (!printable.goesOn) {
            result.stop = printable.stop;
            return result;
        }
    }

    if (d.offsetY == 998) {
        ShowPrinterTest();
        return result;
    }
    if (d.offsetY == 9982) {
        WritePrinterCapsFile(QDir(ProgramFolder()).filePath(QStringLiteral("printercaps.txt")));
        return result;
    }

    PrintEngine &engine = Engine();
    FillFieldTable(record);
    engine.photo = photo.isNull() ? QImage() : layout::ToBitmap24(photo);
    engine.signature = signature.isNull() ? QImage() : layout::ToBitmap24(signature);
    const int outputKind = printing ? OutputPrinter : OutputPreview;
    const int sides = printing ? SidesFrontThenBack
                               : (printMode == PrintModePreviewBack ? SidesPreviewBack : SidesPreviewFront);
    engine.prefixList = SplitItems(prefixList);

    ChipStation *station = nullptr;
    ChipRead chip;
    bool magData = false;
    bool printData = false;
    if (printing) {
        if (!ChipStationForJob(d.chipSettings, station)) {
            FreePhotoImages();
            return result;
        }
        const StepEnd read = station ? ReadChip(*station, d, layoutFile, chip, magData, printData) : kGoesOn;
        if (!read.goesOn) {
            result.stop = read.stop;
            FreePhotoImages();
            return result;
        }
    }

    if (chip.fargo) {
        // The card waits in the printer: say so while it is drawn.
        database::CloseStatusWindow();
        database::ShowStatusWindow(TranslateText(QStringLiteral("Fargo Mifare"), QStringLiteral("Fargo Mifare")),
                                   TranslateText(QStringLiteral("Printing card, wait..."),
                                                 QStringLiteral("Skriver kort, vänta...")),
                                   {}, {});
    }
    const int runJobsBefore = PdfRunJobs();
    PrinterFault fault = PrinterFault::None;
    bool drawn = DrawCard(station, chip, d, layoutFile, outputKind, sides, fault);
    if (fault == PrinterFault::Missing) {
        // The printer chosen went away before its queue held the card:
        // nothing of it went anywhere, and it is asked about as a printer
        // not found, once; the card goes to the printer the user names.
        const StepEnd asked =
            AskForMissingPrinter(d.printer.isEmpty() ? GetCurrentPrinterName() : d.printer, notOffered);
        result.stop = asked.stop;
        if (asked.goesOn) {
            drawn = DrawCard(station, chip, d, layoutFile, outputKind, sides, fault);
            if (fault == PrinterFault::Missing)
                result.stop = TellPrinterMissing(GetCurrentPrinterName()).stop;
        }
    }
    if (fault == PrinterFault::NoDocument)
        result.stop = RunStop::NoDocument;
    if (chip.fargo)
        database::CloseStatusWindow();
    if (!drawn) {
        FreePhotoImages();
        return result;
    }
    result.printed = true;

    if (printing) {
        const QString chipField = chip.uid.isEmpty() ? QString()
                                                     : GetPropValue(QStringLiteral("MifareID"), d.chipSettings);
        const bool changeStatus = d.changeStatus && !copy;
        const bool waits = record.connection() && (pass.first ? PdfRunJobs() > runJobsBefore : pass.cardWaits);
        const PrintWriteBack written = waits || pass.cardNotRecorded
                                           ? WriteBackChipId(record, chipField, chip.uid)
                                           : WriteBackPrint(record, chipField, chip.uid, changeStatus);
        result.waitsForRun = waits;
        result.changeStatus = waits && changeStatus;
        result.notRecorded = written.failed();
        ReportNotRecorded(written, record);
    }
    FreePhotoImages();

    if (chip.fargo) {
        const QString pause = GetPropValue(QStringLiteral("Pause"), d.chipSettings);
        if (!pause.isEmpty()) {
            WriteLogIfEnabled(QStringLiteral("Pause: ") + pause, true);
            bool ok = false;
            const int ms = pause.toInt(&ok);
            if (ok && ms > 0)
                Pause(ms);
        }
    }
    return result;
}

} // namespace

CardPrintOptions &CardPrintSettings()
{
    static CardPrintOptions options;
    return options;
}

CardPrintResult RunCardPrintJob(int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                                const QImage &signature, const QImage &photo)
{
    // A side the user would print without is read once for the card's
    // passes (once for a run's cards).
    const LeftOutSides leftOut;
    // A print that could not be recorded stops a run as a printer's refusal
    // does: its next card would meet the same lock or lost server.
    const auto stopUnrecorded = [](CardPrintResult &r) {
        if (r.notRecorded && !r.stopsRun())
            r.stop = RunStop::NotRecorded;
    };
    if (copyMode == CopyModeCopyOnly) {
        CardPrintResult copyResult = RunPass(printMode, buttonIndex, record, Pass{true}, signature, photo);
        stopUnrecorded(copyResult);
        return copyResult;
    }
    CardPrintResult result = RunPass(printMode, buttonIndex, record, Pass{}, signature, photo);
    stopUnrecorded(result);
    if (!result.printed || copyMode != CopyModeCardThenCopy ||
        GetItem(buttonIndex, PrintButtonLists().PrintButtonCopyPrinters).isEmpty())
        return result;
    // The copy's outcome is its own: the card above is printed and recorded
    // whatever happens to it.
    const Pass copyPass{true, false, result.waitsForRun, result.notRecorded};
    const CardPrintResult copyResult = RunPass(printMode, buttonIndex, record, copyPass, signature, photo);
    result.notRecorded = result.notRecorded || copyResult.notRecorded;
    stopUnrecorded(result);
    if (!copyResult.printed) {
        result.copyFailed = true;
        // A run stops at the copy printer as at the card's: its next copy
        // would fare the same. A printer that took no document, or could
        // not be reached, has said so, and once is enough.
        if (!result.stopsRun())
            result.stop = copyResult.stop;
        const RunStop why = copyResult.stop;
        if (why == RunStop::None || why == RunStop::PrinterDeclined || why == RunStop::HttpPrinter ||
            why == RunStop::SideRefused)
            ShowMessageBoxFlags(QStringLiteral("Kopian av kortet skrevs inte ut."), MbIconWarning);
    }
    return result;
}

bool PrintCardRecord(int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                     const QImage &signature, const QImage &photo)
{
    return RunCardPrintJob(printMode, buttonIndex, record, copyMode, signature, photo).printed;
}

} // namespace vantix::printing

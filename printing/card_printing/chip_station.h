#pragma once

#include <QString>

#include <memory>

class QPainter;
class QPrinter;

// What the single-card print job asks of the card printer's chip station:
// the kind of a print button's chip settings, the chip identifier read
// (and the chip written) in a Fargo printer or through a PC/SC reader in
// the printer, and the DataCard printer's interactive job, whose page the
// card is drawn on. The devices folder implements it
// (devices/printer_chip/printer_chip_station.h); app/ installs it at start. While none
// is installed, a job whose chip settings ask for encoding fails with a
// message (ChipStationForJob) and never prints an unencoded card.
namespace vantix::printing {

// Kinds of chip settings (MifareEncoderKind).
enum MifareEncoderKind : int {
    MifareEncoderNone = 0,    // no settings
    MifareEncoderPcsc = 1,    // a PC/SC reader, also the DataCard printer's
    MifareEncoderFargo = 2,   // the Fargo plug-in reads the identifier
    MifareEncoderFargoPcsc = 3, // the Fargo plug-in moves the card, a PC/SC reader reads it
};

// What one card's attempts at a Fargo printer's chip station share: the
// user is asked at most once a card whether to go on waiting for the
// printer, and a No (or Cancel in the waiting window) ends the card's
// attempts.
struct FargoCardWait
{
    bool asked = false; // the question was put; while not ended, a Yes
    bool ended = false; // the user would not wait on: no further attempt
};

class ChipStation
{
public:
    virtual ~ChipStation() = default;

    virtual int GetMifareEncoderKind(const QString &settings) const = 0;
    // "Active" is "1".
    virtual bool IsMifareEncodingActive(const QString &settings) const = 0;

    // Feeds a card into the Fargo printer's chip station and reads its
    // identifier (writing the chip from chipLayout in PC/SC mode). True
    // with the identifier in uidOrErrors; false with the reasons there (a
    // TAB list, maybe empty) and the card sent to the reject bin. wait is
    // the card's, shared by its attempts.
    virtual bool GetFargoMifareID(QString &uidOrErrors, const QString &printerName, const QString &settings,
                                  const QString &chipLayout, FargoCardWait &wait) = 0;
    // Reads the identifier of the card at the printer's PC/SC reader and,
    // with a chip layout, writes the chip. False, after a message, when
    // either failed or the write preview was cancelled.
    virtual bool GetMifareID_PCSC(QString &uid, const QString &settings, const QString &chipLayout) = 0;

    // The DataCard job: opens the printer's interactive job, feeds the card
    // to the chip station, reads and writes the chip. False after the
    // reasons were shown; uid then holds any text left to show.
    virtual bool ReadAndEncodeDatacardChip(QString &uid, const QString &printerName, const QString &settings,
                                           const QString &chipLayout, bool magData, bool printData) = 0;
    // Lets the waiting card go on; with finish the job also ends unprinted.
    // The real result: false means the card did not go on (the caller shows
    // DataCardLastStep, calls AbortDatacardJob and fails the job).
    virtual bool ContinueDatacardJob(bool finish) = 0;
    // After the card was drawn: ends the page and the document, switches the
    // interactive mode off and releases the printer ("SkipEndPageDoc",
    // "SkipInteractiveOffRelese" as "1" leave those steps out).
    virtual bool FinishDatacardJob(const QString &options) = 0;
    // After FinishDatacardJob: the card's document reached the printer.
    // False when the printer took none (its refusal was told): the card is
    // not printed.
    virtual bool DataCardDocumentEnded() const = 0;
    // Tells the printer to abort and closes whatever the job opened.
    virtual bool AbortDatacardJob() = 0;
    // The step that failed last, "" after success.
    virtual QString DataCardLastStep() const = 0;

    // Where the card is drawn in the DataCard job (SetCallerCanvas with
    // output kind 25): the job's painter, nullptr while no document is
    // open, and its resolution in dots per inch.
    virtual QPainter *DataCardPainter() = 0;
    virtual double DataCardResolution() const = 0;
    // Ends the page and starts the next one: the engine's
    // datacardPageCallback between the card's sides.
    virtual bool DataCard_NextPage() = 0;

    // The printer a DataCard job on printerName ("" the current printer)
    // opens and draws the card on, not begun: the offsets check measures
    // its page. None when it cannot be opened; a station that does not say
    // leaves the card's page unknown, as a printer not found does.
    virtual std::unique_ptr<QPrinter> OpenDataCardPrinter(const QString &printerName);
};

// True when a print job with these chip settings draws the card on the
// DataCard job's page: encoding is active and of the PC/SC kind (the
// DataCard printer's own reader).
bool DrawsOnDataCardPage(const ChipStation &station, const QString &chipSettings);

// The installed station; nullptr while none is.
ChipStation *InstalledChipStation();
// app/ at start; nullptr removes it.
void InstallChipStation(ChipStation *station);

// For a print job with these chip settings: true with the station to use
// (nullptr when none is installed and the settings ask for no encoding);
// false, after telling the user, when the settings ask for encoding
// ("Active" is "1") and no station is installed.
bool ChipStationForJob(const QString &chipSettings, ChipStation *&station);

} // namespace vantix::printing

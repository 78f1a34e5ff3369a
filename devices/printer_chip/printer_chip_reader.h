#pragma once

#include <QString>

// The PC/SC reader built into a card printer: reading the identifier of
// the card the printer holds at its chip station and writing its chip
// while it waits there (the print job), and the connection the main
// window's printer-chip menu reads or clears a card through.
namespace vantix::devices {

// The last card state reported for the printer's reader (-1 and "" after
// a clear); the waits of these flows look only at these.
int PrinterChipStatusCode();
QString PrinterChipStatusText();
void PrinterChipStatusCallback(int code, const QString &text, const QString &detail);

// settings: the chip settings ("Driver" the reader, "EncodeMethod",
// "MifareIDFormat"). Finds the reader, waits for the card, connects it,
// reads its identifier and, with a chip layout file, writes the chip from
// the print engine's values (an "id06" layout also with the card's LF
// number). True with uid once everything is done and the reader released.
// False, after a message, when any step failed, the write failed or its
// preview was cancelled (then cancelled, when given, is set); the reader
// is released and a DataCard card waiting at the station is let go with
// its job ended unprinted.
bool GetMifareID_PCSC(QString &uid, const QString &settings, const QString &chipLayout,
                      bool *cancelled = nullptr);

// The same search, wait and connect; the card stays connected and the
// status window open for ReadPrinterChip or ClearChip. The card wait is
// longer and not cancelled.
bool ConnectPrinterMifareReader(const QString &settings);
// Reads and shows the chip over the print engine's values; true at once
// without a chip layout.
bool ReadPrinterChip(const QString &chipLayout);
// Disconnects (leaving the card), releases the context (its result) and
// closes the status window.
bool ReleasePrinterMifareReader();

// The LF serial number of a connected ID06 card: block 16 (or, when the
// user agrees, block 17) read with the transport key. "" when none.
void ReadId06LfNumber(QString &text);

} // namespace vantix::devices

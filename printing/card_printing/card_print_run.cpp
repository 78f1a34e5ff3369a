/*
 * Keeps the state of one card print run in a single static optional, which the outermost
 * CardPrintRun opens and its destructor closes, so nested runs share the state of the first. While
 * a run is open, RunPrinterFor and KeepRunPrinter remember the printer chosen for a wanted name,
 * and RunPrinterAnswer and KeepRunPrinterAnswer cache answers about printers by key. Outside a run
 * every lookup finds nothing and keeping does nothing. RunPrintRecords writes each printed card
 * back to its record, collects the cards whose write-back failed, and tell shows one warning for
 * all of them.
 */
#include "printing/card_printing/card_print_run.h"

#include "database/cards/record_operations.h"
#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"

#include <QHash>

namespace vantix::printing {

namespace {

// Both maps last only as long as the outer run, so the next run asks about its printers again.
struct OpenCardRun
{
    // The wanted printer's name in lower case (as queues are found) and
    // the printer chosen instead.
    QHash<QString, QString> printerFor;
    // What the offsets check asked about the run's printers.
    QHash<QString, QVariant> printerAnswers;
};

std::optional<OpenCardRun> &OpenCardRunState()
{
    // A function-local static: there is one run state for the whole process, created on the first
    // call.
    static std::optional<OpenCardRun> run;
    return run;
}

// A message names at most this many cards; a box of a thousand would
// stand taller than the screen, its button out of reach.
constexpr int kCardsNamedInMessage = 50;

} // namespace

CardPrintRun::CardPrintRun()
    : m_outer(!OpenCardRunState())
{
    if (m_outer)
        OpenCardRunState().emplace();
}

CardPrintRun::~CardPrintRun()
{
    // Only the owner resets, so an inner run that ends keeps the outer run's choices and answers.
    if (m_outer)
        OpenCardRunState().reset();
}

bool CardPrintRunOpen()
{
    return OpenCardRunState().has_value();
}

std::optional<QString> RunPrinterFor(const QString &wanted)
{
    if (!OpenCardRunState())
        return std::nullopt;
    // The lookup lowercases the name just as KeepRunPrinter does, so "HP" and "hp" find the same
    // choice.
    const auto found = OpenCardRunState()->printerFor.constFind(wanted.toLower());
    if (found == OpenCardRunState()->printerFor.constEnd())
        return std::nullopt;
    return *found;
}

void KeepRunPrinter(const QString &wanted, const QString &chosen)
{
    if (OpenCardRunState())
        OpenCardRunState()->printerFor.insert(wanted.toLower(), chosen);
}

std::optional<QVariant> RunPrinterAnswer(const QString &key)
{
    if (!OpenCardRunState())
        return std::nullopt;
    // Answer keys are matched exactly, case included; the shown callers lowercase printer names
    // inside their keys themselves.
    const auto found = OpenCardRunState()->printerAnswers.constFind(key);
    if (found == OpenCardRunState()->printerAnswers.constEnd())
        return std::nullopt;
    return *found;
}

void KeepRunPrinterAnswer(const QString &key, const QVariant &answer)
{
    if (OpenCardRunState())
        OpenCardRunState()->printerAnswers.insert(key, answer);
}

CardName CardNameOf(const database::RowBuffer &record, qint64 cardId)
{
    CardName name;
    // An empty record leaves the number empty and the id at its default; a cardId of zero or more
    // replaces the record's key.
    if (!record.isEmpty()) {
        name.number = database::GetFieldText(QStringLiteral("CardNumber"), record).trimmed();
        name.id = record.key();
    }
    if (cardId >= 0)
        name.id = cardId;
    return name;
}

QString CardNamesText(const QList<CardName> &cards)
{
    QStringList numbers;
    QStringList ids;
    // Only the first 50 cards are named. For example, cards numbered "A" and "B" plus one without
    // a number and id 7 give "kortnummer A, B, CardID 7".
    for (qsizetype i = 0; i < cards.size() && i < kCardsNamedInMessage; ++i) {
        if (!cards[i].number.isEmpty())
            numbers << cards[i].number;
        else
            ids << QString::number(cards[i].id);
    }
    QStringList parts;
    if (!numbers.isEmpty())
        parts << QStringLiteral("kortnummer ") + numbers.join(QStringLiteral(", "));
    if (!ids.isEmpty())
        parts << QStringLiteral("CardID ") + ids.join(QStringLiteral(", "));
    QString text = parts.join(QStringLiteral(", "));
    // With 120 cards, 50 are named and " och 70 till" is added.
    if (cards.size() > kCardsNamedInMessage)
        text += QStringLiteral(" och %1 till").arg(cards.size() - kCardsNamedInMessage);
    return text;
}

QString NotWrittenText(const PrintWriteBack &written)
{
    QStringList what;
    if (written.chipIdFailed)
        what << QStringLiteral("MifareID");
    if (written.printedDateFailed)
        what << QStringLiteral("utskriftsdatum");
    if (written.statusFailed)
        what << QStringLiteral("kortstatus");
    return what.join(QStringLiteral(", "));
}

bool RunPrintRecords::record(database::RowBuffer &row, qint64 cardId, bool changeStatus)
{
    PrintWriteBack written;
    // A row without a connection counts the same as a query that failed to open.
    const bool opened = row.connection() && database::OpenCardQuery(*row.connection(), cardId, row);
    // A card another workstation deleted meanwhile is gone, not a record
    // that failed: the caller tells it so.
    if (opened && row.isEmpty())
        return false;
    // A card that could not be opened is counted as its printed date not saved, with the reason
    // read from the row.
    if (!opened) {
        written.printedDateFailed = true;
        written.error = WriteBackFailureReason(row);
    } else if (m_lockedOrLost) {
        written = WriteBackNotTried(row, changeStatus);
    } else {
        written = WriteBackPrinted(row, changeStatus);
        m_lockedOrLost = written.lockedOrLost;
    }
    if (!written.failed())
        return true;
    m_notRecorded << CardNameOf(row, cardId);
    // The flags are combined with OR across cards, and only the first non-empty error text is
    // kept.
    m_failed.printedDateFailed = m_failed.printedDateFailed || written.printedDateFailed;
    m_failed.statusFailed = m_failed.statusFailed || written.statusFailed;
    if (m_failed.error.isEmpty())
        m_failed.error = written.error;
    return false;
}

void RunPrintRecords::tell() const
{
    // When every card was recorded, no box is shown.
    if (m_notRecorded.isEmpty())
        return;
    QString text = TranslateText(QStringLiteral("The cards are printed, but %1 could not be saved in the records of "
                                                "%2 cards: %3."),
                                 QStringLiteral("Korten är utskrivna, men %1 kunde inte sparas i posterna för %2 kort: "
                                                "%3."))
                       .arg(NotWrittenText(m_failed))
                       .arg(m_notRecorded.size())
                       .arg(CardNamesText(m_notRecorded));
    if (!m_failed.error.isEmpty())
        text += QStringLiteral("\r\n\r\n") + m_failed.error;
    ShowMessageBoxFlags(text, MbIconWarning);
}

} // namespace vantix::printing

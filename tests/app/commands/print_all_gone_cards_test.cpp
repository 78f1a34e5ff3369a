// "Alla i listan..." and "Klara för tillverkning..." whose cards another
// workstation deletes while the run prints: the cards still there are
// printed and recorded, a card gone when its turn comes is passed over, and
// the run's closing words name how many of the cards asked for were gone, in
// the same message as the file they were written to. A card deleted after
// it was drawn into the file is told as gone too, never as a record that
// could not be saved.
#include "tests/app/commands/print_button_lock_fixture.h"
#include "tests/printing/card_fixture.h"

#include <algorithm>

namespace vantix::app {
namespace {

class PrintAllGoneCards : public PrintButtonLockTest
{
protected:
    // The cards whose row is still there.
    int cardsThere(const QList<qint64> &cards)
    {
        int there = 0;
        for (const qint64 card : cards) {
            QSqlQuery q(project().database());
            q.prepare(QStringLiteral("SELECT 1 FROM \"Data\" WHERE \"CardID\" = ?"));
            q.addBindValue(card);
            there += q.exec() && q.next();
        }
        return there;
    }
    // The cards whose Status is the given one.
    int withStatus(const QList<qint64> &cards, int status)
    {
        int with = 0;
        for (const qint64 card : cards) {
            QSqlQuery q(project().database());
            q.prepare(QStringLiteral("SELECT \"Status\" FROM \"Data\" WHERE \"CardID\" = ?"));
            q.addBindValue(card);
            with += q.exec() && q.next() && q.value(0).toInt() == status;
        }
        return with;
    }
};

TEST_P(PrintAllGoneCards, TheClosingWordsCountTheCardsFoundGone)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    enum class Command { AllInList, ReadyForProduction };
    const struct
    {
        const char *what;
        Command command;
        int deleteWhenDrawn; // the card handed to the print job at which the others are deleted
        QList<int> deleted;  // places in the run
        QList<int> drawn;    // the places whose pages are in the file
        QString gone;        // the closing words' second paragraph
    } cases[] = {
        {"the second and the third card deleted before their turn", Command::AllInList, 1, {1, 2}, {0},
         QStringLiteral("2 av de 3 korten fanns inte längre och skrevs inte ut.")},
        {"the same, ready for production", Command::ReadyForProduction, 1, {1, 2}, {0},
         QStringLiteral("2 av de 3 korten fanns inte längre och skrevs inte ut.")},
        {"the first card deleted once drawn", Command::AllInList, 2, {0}, {0, 1, 2},
         QStringLiteral("1 av de 3 korten i filen fanns inte längre när den var skriven; deras utskrift sparades "
                        "inte.")},
        {"the same, ready for production", Command::ReadyForProduction, 2, {0}, {0, 1, 2},
         QStringLiteral("1 av de 3 korten i filen fanns inte längre när den var skriven; deras utskrift sparades "
                        "inte.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QList<qint64> run = prepare();
        ASSERT_EQ(run.size(), kRunCards);
        if (c.command == Command::ReadyForProduction) {
            QStringList ids;
            for (const qint64 card : run)
                ids << QString::number(card);
            test::Exec(project(), QStringLiteral("UPDATE \"Data\" SET \"Status\" = CASE WHEN \"CardID\" IN (%1) "
                                                 "THEN 2 ELSE 1 END")
                                      .arg(ids.join(QLatin1Char(','))));
            std::sort(run.begin(), run.end()); // the dialog's order
        }
        for (const QString &file : pdfFiles())
            QFile::remove(dir.filePath(QStringLiteral("out/") + file));
        // The cards to delete, kept aside to be put back for the next case.
        QStringList doomed;
        for (const int place : c.deleted)
            doomed << QString::number(run[place]);
        test::Exec(project(), QStringLiteral("CREATE TABLE \"GoneCards\" AS SELECT * FROM \"Data\" WHERE \"CardID\" "
                                             "IN (%1)")
                                  .arg(doomed.join(QLatin1Char(','))));
        auto other = otherWorkstation();
        ASSERT_TRUE(other);
        QList<qint64> handed;
        exchange::SetCardRecordPrinter([&](int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                                           const QImage &signature, const QImage &photo) {
            handed << record.value(QStringLiteral("CardID")).toLongLong();
            if (handed.size() == c.deleteWhenDrawn)
                for (const int place : c.deleted)
                    test::Exec(*other, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = %1").arg(run[place]));
            return printing::RunCardPrintJob(printMode, buttonIndex, record, copyMode, signature, photo);
        });
        QList<qint64> kept;
        QList<qint64> drawn;
        for (int place = 0; place < kRunCards; ++place) {
            if (!c.deleted.contains(place))
                kept << run[place];
            if (c.drawn.contains(place))
                drawn << run[place];
        }
        const std::size_t told = messages.shown().size();
        if (c.command == Command::ReadyForProduction) {
            messages.answer(IdOk); // where the file went
            messages.answer(IdYes);
            chooseReadyForProduction();
        } else {
            choosePrintAll();
        }
        // The print job as the window installs it, for the next case.
        exchange::SetCardRecordPrinter(printing::RunCardPrintJob);

        EXPECT_EQ(handed, drawn) << "no card drawn that was gone at its turn";
        const QStringList files = pdfFiles();
        ASSERT_EQ(files.size(), 1);
        const QString pdf = dir.filePath(QStringLiteral("out/") + files[0]);
        EXPECT_EQ(printing::testing::PdfPageCount(pdf), drawn.size());
        EXPECT_EQ(cardsThere(run), kept.size());
        EXPECT_EQ(printedCards(kept), kept.size()) << "the cards still there are recorded";
        const QString closing = QStringLiteral("Korten skrevs till %1").arg(QDir::toNativeSeparators(pdf)) +
                                QStringLiteral("\r\n\r\n") + c.gone;
        QStringList expected{closing};
        if (c.command == Command::ReadyForProduction) {
            expected << QStringLiteral("Vill du ändra status på de %1 utskrivna tillstånden till tillverkade?")
                            .arg(kept.size());
            EXPECT_EQ(withStatus(kept, 1), kept.size()) << "marked produced";
        }
        EXPECT_EQ(shownSince(told), expected) << "told once, in the closing words";

        test::Exec(project(), QStringLiteral("INSERT INTO \"Data\" SELECT * FROM \"GoneCards\""));
        test::Exec(project(), QStringLiteral("DROP TABLE \"GoneCards\""));
        window->btGetClick();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintAllGoneCards, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app

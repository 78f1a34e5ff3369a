// "Alla i listan..." whose cards another workstation deletes while the run
// prints: the cards still there are printed and recorded, the gone ones are
// passed over, and the run's closing words name how many of the cards asked
// for were gone, in the same message as the file they were written to.
#include "tests/app/commands/print_button_lock_fixture.h"
#include "tests/printing/card_fixture.h"

namespace vantix::app {
namespace {

using PrintAllGoneCards = PrintButtonLockTest;

TEST_P(PrintAllGoneCards, TheClosingWordsCountTheCardsFoundGone)
{
    if (const QString skip = startOnEngine(); !skip.isEmpty())
        GTEST_SKIP() << skip.toStdString();
    const struct
    {
        const char *what;
        QList<int> deleted; // places in the run, deleted once its first card is drawn
        QString gone;       // the closing words' second paragraph
    } cases[] = {
        {"the second and the third card deleted", {1, 2},
         QStringLiteral("2 av de 3 korten fanns inte längre och skrevs inte ut.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<qint64> run = prepare();
        ASSERT_EQ(run.size(), kRunCards);
        for (const QString &file : pdfFiles())
            QFile::remove(dir.filePath(QStringLiteral("out/") + file));
        auto other = otherWorkstation();
        ASSERT_TRUE(other);
        QList<qint64> handed;
        exchange::SetCardRecordPrinter([&](int printMode, int buttonIndex, database::RowBuffer &record, int copyMode,
                                           const QImage &signature, const QImage &photo) {
            handed << record.value(QStringLiteral("CardID")).toLongLong();
            if (handed.size() == 1)
                for (const int place : c.deleted)
                    test::Exec(*other, QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = %1").arg(run[place]));
            return printing::RunCardPrintJob(printMode, buttonIndex, record, copyMode, signature, photo);
        });
        const std::size_t told = messages.shown().size();
        choosePrintAll();
        exchange::SetCardRecordPrinter({});

        QList<qint64> kept;
        for (int place = 0; place < kRunCards; ++place)
            if (!c.deleted.contains(place))
                kept << run[place];
        EXPECT_EQ(handed, kept) << "the cards still there, and only they";
        const QStringList files = pdfFiles();
        ASSERT_EQ(files.size(), 1);
        const QString pdf = dir.filePath(QStringLiteral("out/") + files[0]);
        EXPECT_EQ(printing::testing::PdfPageCount(pdf), kept.size());
        EXPECT_EQ(printedCards(kept), kept.size());
        const QStringList said = shownSince(told);
        QString closing = QStringLiteral("Korten skrevs till %1").arg(QDir::toNativeSeparators(pdf));
        if (!c.gone.isEmpty())
            closing += QStringLiteral("\r\n\r\n") + c.gone;
        EXPECT_EQ(said, QStringList{closing}) << "told once, in the closing words";
        EXPECT_EQ(messages.shown().back().icon(), MbIconInformation);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintAllGoneCards, testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql),
                         test::EngineName);

} // namespace
} // namespace vantix::app

// The report editor and a report's run while another workstation holds the
// card table so that it cannot be read: what could not be read is told in
// the program's words, never as fields gone or as a report without cards,
// and the report's file is left byte for byte as it was. A field is still
// removed, and named, when the fields were read and it is not among them.
#include "database/connection/db_connection.h"
#include "database/fields/card_fields.h"
#include "database/grid_pages/keyed_page_model.h"
#include "exchange/reports/report_editor_dialog.h"
#include "exchange/reports/report_runner.h"
#include "tests/common/temp_dir.h"
#include "tests/exchange/report_fixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace vantix;
using namespace vantix::exchange;
using vantix::test::Engine;
using vantix::test::Exec;

namespace {

const QString kLockWords = QStringLiteral("En annan arbetsstation höll uppgifterna låsta");
const QString kRemoved = QStringLiteral("saknas bland tillgängliga fält");

// The demo's card list report, with a rule, as the editor writes it.
const QByteArray kStored = "Fields=ClientName;CardNumber;Field2;ValidTo\r\n"
                           "Sorting=[CardNumber]\r\n"
                           "Rules=Status:=:1\r\n"
                           "ColumnWidths=ClientName=200;CardNumber=100;Field2=120;ValidTo=100\r\n"
                           "PrintOut=Method=File\r\n"
                           "Layout=Standard\r\n";

enum class Held { Nothing, BeforeTheContext, AfterTheContext };
enum class Step { Edit, Run };

struct Case
{
    const char *name;
    Held held;
    Step step;
    QByteArray stored;     // the report's file before
    QByteArray after;      // its bytes after (empty: as before)
    const char *told;      // the start of the one message told; "" for none
    bool lockWords;        // the message ends in the lock's words
    const char *count;     // the editor's record count at OK
};

class ReportReadFailureTest : public test::ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ReportDirectory() = folder.path() + QLatin1Char('/');
        addSample();
        SetReportFileChooser([this](const QString &) { return output.filePath(QStringLiteral("kortlista.txt")); });
    }
    void TearDown() override
    {
        SetReportFileChooser({});
        ReportDbTest::TearDown();
    }

    // The context as the main window sets it: the card table's columns read
    // now, or the failure when they could not be read.
    void setContextAsTheWindowDoes()
    {
        QString failure;
        const std::optional<QSqlRecord> record = ReadReportTableColumns(*c, QStringLiteral("Data"), &failure);
        std::optional<QString> fields;
        if (record)
            fields = card.fields().GetFieldLabelList(database::CardColumnsOf(*record, c->catalogue()));
        SetReportContext(fields, card.fields().fieldWidths, {}, false, {}, 3, card, QStringLiteral("Data"), failure);
    }

    std::unique_ptr<database::DbConnection> hold()
    {
        auto other = db.open();
        if (!other)
            return other;
        if (GetParam() == Engine::PostgreSql) {
            Exec(*other, "BEGIN");
            Exec(*other, "LOCK TABLE \"Data\" IN ACCESS EXCLUSIVE MODE");
        } else {
            // A write pending under the exclusive lock, as an import holds it.
            Exec(*other, "BEGIN EXCLUSIVE");
            Exec(*other, "UPDATE \"Data\" SET \"Field2\" = 'pågår'");
        }
        return other;
    }

    // Runs the editor on "Kortlista" and clicks OK once it shows; the
    // record count as the editor showed it then.
    int editAndClickOk(QString *count)
    {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [poll, count] {
            auto *editor = qobject_cast<ReportEditorDialog *>(QApplication::activeModalWidget());
            if (!editor || !editor->isVisible()) {
                QTimer::singleShot(5, *poll);
                return;
            }
            *count = editor->laStat->text();
            QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("btOK")), Qt::LeftButton);
        };
        QTimer::singleShot(0, *poll);
        return EditReportDefinition(QStringLiteral("Kortlista"));
    }

    test::TempDir folder;
    test::TempDir output;
};

TEST_P(ReportReadFailureTest, AReadThatFailsIsToldAndTheReportIsKeptAsStored)
{
    const QByteArray withGone = QByteArray(kStored).replace("Field2;", "Field2;Borta;");
    const Case cases[] = {
        {"the editor, nothing held", Held::Nothing, Step::Edit, kStored, {}, "", false, "2 poster"},
        {"the editor, a field truly gone", Held::Nothing, Step::Edit, withGone, kStored,
         "Fältet Borta saknas bland tillgängliga fält och har tagits bort från rapporten.", false, "2 poster"},
        {"the editor, the fields not read", Held::BeforeTheContext, Step::Edit, kStored, {},
         "Fälten i rapporten Kortlista kunde inte kontrolleras: fälten i databasen ", true,
         "Korten kunde inte läsas."},
        {"the editor, its preview not read", Held::AfterTheContext, Step::Edit, kStored, {},
         "Rapportens kort kunde inte läsas från databasen ", true, "Korten kunde inte läsas."},
        {"a run, the fields not read", Held::BeforeTheContext, Step::Run, withGone, {},
         "Rapporten Kortlista kunde inte köras: fälten i databasen ", true, ""},
        {"a run, its cards not read", Held::AfterTheContext, Step::Run, kStored, {},
         "Rapportens kort kunde inte läsas från databasen ", true, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        folder.write(QStringLiteral("Kortlista.rep"), k.stored);
        QFile::remove(output.filePath(QStringLiteral("kortlista.txt")));
        // The lock wait shortened, so that a wait costs the test little.
        database::ShortLockWait shortWait(*c, 200);
        std::unique_ptr<database::DbConnection> other;
        if (k.held == Held::BeforeTheContext) {
            other = hold();
            ASSERT_TRUE(other);
        }
        setContextAsTheWindowDoes();
        if (k.held == Held::AfterTheContext) {
            other = hold();
            ASSERT_TRUE(other);
        }
        const std::size_t before = messages.shown().size();
        QString count;
        if (k.step == Step::Edit)
            EXPECT_EQ(editAndClickOk(&count), 1);
        else
            RunReportByName(QStringLiteral("Kortlista"), 1);
        if (other)
            Exec(*other, "ROLLBACK");

        QStringList told;
        for (std::size_t i = before; i < messages.shown().size(); ++i)
            told << messages.shown()[i].text;
        const QString expected = QString::fromUtf8(k.told);
        if (expected.isEmpty()) {
            EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral("\n---\n")).toStdString();
        } else {
            EXPECT_EQ(told.size(), 1) << "told once: " << told.join(QStringLiteral("\n---\n")).toStdString();
            const QString first = told.value(0);
            EXPECT_TRUE(first.startsWith(expected)) << first.toStdString();
            EXPECT_EQ(first.contains(kLockWords), k.lockWords) << first.toStdString();
            if (k.lockWords) {
                EXPECT_FALSE(first.contains(kRemoved));
            }
        }
        EXPECT_EQ(count, QString::fromUtf8(k.count));
        EXPECT_EQ(folder.read(QStringLiteral("Kortlista.rep")), k.after.isEmpty() ? k.stored : k.after);
        if (k.step == Step::Run) {
            EXPECT_FALSE(QFile::exists(output.filePath(QStringLiteral("kortlista.txt")))) << "nothing written";
            EXPECT_FALSE(ReportRunning());
        }
    }
}

INSTANTIATE_ON_ENGINES(ReportReadFailureTest);

} // namespace

// The demo as a new user meets it: the main window on the demo installation
// at a normal size, its list, search, editor, print button, layouts, report
// and delete, each judged by what the window, the database and the written
// files show.
#include "app/card_list/card_list_panel.h"
#include "app/card_editor/card_editor_dialog.h"
#include "app/commands/card_command_group.h"
#include "app/commands/print_command_group.h"
#include "editor/window/editor_window.h"
#include "editor/window/layout_entries.h"
#include "exchange/reports/report_definition.h"
#include "exchange/reports/report_runner.h"
#include "foundation/format_settings.h"
#include "foundation/text/property_string.h"
#include "foundation/system/app_folders.h"
#include "layout/elements/element_controls.h"
#include "layout/records/layout_record.h"
#include "layout/layout_units.h"
#include "layout/records/object_record.h"
#include "layout/files/packed_layout_file.h"
#include "printing/card_view/layout_view_names.h"
#include "printing/card_view/layout_view_values.h"
#include "printing/printers/pdf_output.h"
#include "printing/print_buttons/print_buttons.h"
#include "printing/engine/print_engine.h"
#include "printing/printers/printer_selection.h"
#include "tests/app/demo_window_fixture.h"
#include "tests/app/modal_closer.h"
#include "tests/database/modal_runner.h"
#include "tests/printing/card_fixture.h"
#include "tests/printing/private_cups.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolButton>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

namespace vantix::app {
namespace {

using printing::testing::RunTool;

// One word of a PDF page as poppler lays it out, in millimetres.
struct PdfWord
{
    // What the word says, with "&amp;" turned back into "&".
    QString text;
    // The word's bounds in millimetres, from the top left corner of the page.
    QRectF box;
};

// The words of the first page (pdftotext -bbox: points, origin top left).
std::vector<PdfWord> PdfWords(const QString &pdf)
{
    // Only page 1 is read ("-f 1 -l 1"), and the output goes to stdout ("-"), so the word list
    // comes back as one HTML string with no file written.
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                                QStringLiteral("1"), QStringLiteral("-l"),
                                                                QStringLiteral("1"), pdf, QStringLiteral("-")});
    // Each match has four coordinates in points and the word's text. The pattern expects the
    // attributes in exactly the order xMin, yMin, xMax, yMax, and no nested tags inside a word.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    // One point is 1/72 inch and an inch is 25.4 mm, so 72 points become 25.4 mm and 1 point is
    // about 0.353 mm.
    constexpr double mmPerPoint = 25.4 / 72.0;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // The top left corner comes from captures 1 and 2, and the bottom right from 3 and 4.
        // QRectF(from, to) then gives width and height as their differences.
        const QPointF from(m.captured(1).toDouble() * mmPerPoint, m.captured(2).toDouble() * mmPerPoint);
        const QPointF to(m.captured(3).toDouble() * mmPerPoint, m.captured(4).toDouble() * mmPerPoint);
        QString text = m.captured(5);
        // Only "&amp;" is unescaped, so any other entity stays in the text as written.
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.push_back({text, QRectF(from, to)});
    }
    return words;
}

// Builds a QRectF as (left, top, width, height) from the record's four number strings. The test
// compares it with word boxes in millimetres, so it takes the parsed layout numbers as
// millimetres.
QRectF BoxMm(const layout::RecordBox &box)
{
    const auto mm = [](const QString &v) { return layout::ParseLayoutNumber(v).value; };
    return {mm(box.lft), mm(box.top), mm(box.wid), mm(box.hei)};
}

// A print scheduler of its own (without queues), so that a printer the
// demo cannot find is a missing queue, not a scheduler that does not answer,
// whatever runs on the machine.
class DemoRoadTest : public test::DemoWindowTest, protected printing::testing::CupsForSuite
{
protected:
    using printing::testing::CupsForSuite::SetUpTestSuite;
    using printing::testing::CupsForSuite::TearDownTestSuite;

    // Sets the PDF target and its file chooser before startWindow, so every print in the test
    // lands in dir/Kort.pdf without a file dialog.
    void SetUp() override
    {
        ASSERT_TRUE(created);
        pdf = dir.filePath("Kort.pdf");
        printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), pdf, QString());
        printing::SetPdfFileChooser([this](const QString &, const QString &) { return pdf; });
        printing::SelectPrinterByName({});
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        showAtNormalSize();
    }
    // The PDF settings, the file chooser, the printer selection and the report file chooser are
    // set through globals, so they are put back here. Otherwise the next test would see this
    // test's paths.
    void TearDown() override
    {
        printing::SetPdfFileChooser([](const QString &, const QString &) { return QString(); });
        printing::PdfSettings().clear();
        printing::SelectPrinterByName({});
        exchange::SetReportFileChooser({});
    }
    // The window's own card connection, so queries see what the window has stored.
    database::DbConnection &db() { return *window->cards().connection(); }
    // CardID of the given row of the window's card list, in the list's current order.
    qint64 listedCard(int row) { return window->cards().cardList().record(row).value("CardID").toLongLong(); }
    // Reads one column of one card straight from the database. It gives "(none)" when the query
    // fails or no row has that CardID, which tells a deleted card apart from an empty value. The
    // column name is spliced into the SQL, so it must be a plain column name.
    QString cardValue(qint64 cardId, const char *column)
    {
        QSqlQuery q(db().database());
        q.prepare(QString("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(column));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0).toString() : QString("(none)");
    }
    // Selects the row through column 1 of the grid. processEvents lets the change of current row
    // reach the card panel and the info lines before the caller reads them.
    void selectRow(int row)
    {
        window->cardList().ui().DBGrid1->setCurrentIndex(window->cardList().ui().DBGrid1->model()->index(row, 1));
        QApplication::processEvents();
    }
    // Shown texts of the window's labels (the card panel, counter and info line).
    QString shownTexts() const
    {
        QStringList texts;
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        for (const QTreeWidget *lines : window->findChildren<QTreeWidget *>())
            for (int i = 0; lines->isVisible() && i < lines->topLevelItemCount(); ++i)
                for (int c = 0; c < lines->columnCount(); ++c)
                    texts << lines->topLevelItem(i)->text(c);
        return texts.join('\n');
    }

    // Path of the PDF the printer writes, set in SetUp.
    QString pdf;
};

// The body runs twice. The second pass starts from a fresh window after a normal close, which
// shows that the saved splitter sizes bring the panels back open.
TEST_F(DemoRoadTest, TheListShowsEveryCardAndKeepsItsPanelsOpenAfterACleanClose)
{
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "after a clean close");
        EXPECT_EQ(listed(), demo::kDemoCards);
        EXPECT_EQ(rowsInView(), demo::kDemoCards);
        const QList<int> panels = window->ui.Splitter1->sizes();
        const QList<int> lists = window->cardList().ui().listSplitter->sizes();
        // The minimums are in pixels and only need the panels to be open, not any exact size.
        EXPECT_GE(panels.value(0), 240) << "card list half";
        EXPECT_GE(panels.value(1), 160) << "card panel";
        EXPECT_GE(lists.value(0), 120) << "card list";
        EXPECT_GE(lists.value(1), 40) << "person's cards";
        // The counter and the information line show their text at full height.
        for (const QTreeWidget *line : {window->cardList().ui().lvDS1, window->cardList().ui().lvDS2}) {
            ASSERT_GT(line->topLevelItemCount(), 0);
            const QRect item = line->visualItemRect(line->topLevelItem(0));
            // The first item must lie wholly inside the viewport and be at least one font line
            // high, so its text is not cut off.
            EXPECT_TRUE(line->viewport()->rect().contains(item)) << line->objectName().toStdString();
            EXPECT_GE(item.height(), line->fontMetrics().height()) << line->objectName().toStdString();
        }
        // No raw column name in the list's titles.
        for (int c = 0; c < window->cardList().ui().DBGrid1->model()->columnCount(); ++c) {
            if (!window->cardList().ui().DBGrid1->isColumnHidden(c)) {
                // Flags headers that look like database names: "Field" plus one digit (as in
                // "Field2"), or a capitalised word with another capital inside (as in
                // "ClientName"). A shown title such as "Kundnamn" matches neither.
                EXPECT_FALSE(window->cardList().ui().DBGrid1->model()
                                 ->headerData(c, Qt::Horizontal)
                                 .toString()
                                 .contains(QRegularExpression(QStringLiteral("^(Field\\d|[A-Z][a-z]+[A-Z]\\w*)$"))))
                    << window->cardList().ui().DBGrid1->model()->headerData(c, Qt::Horizontal).toString().toStdString();
            }
        }
        // The window is closed before it is destroyed, so it goes through its normal close and
        // saves its state. ResetDemoProgramState then clears what the next start would otherwise
        // inherit.
        window->close();
        window.reset();
        test::ResetDemoProgramState();
        // A program folder without the standard report layout gets it at start.
        ASSERT_TRUE(QFile::remove(dir.filePath("SYS/Rapport.kvl")));
        ASSERT_TRUE(startWindow()) << messages.lastText().toStdString();
        EXPECT_TRUE(QFile::exists(dir.filePath("SYS/Rapport.kvl")));
        // The second pass measures the new window at the same normal size as the first.
        showAtNormalSize();
    }
}

TEST_F(DemoRoadTest, ASearchForANameListsOnlyThatPersonsCards)
{
    // Row 3's name is used as the search text. The check that fewer than all cards come back
    // relies on the demo having more than one person.
    const QString name = window->cards().cardList().record(3).value("ClientName").toString();
    ASSERT_FALSE(name.isEmpty());
    // The filter goes through the card list's own first filter box, as a user would type it, and
    // btGetClick then runs the search.
    window->cardList().SetFilterColumn(0, QStringLiteral("ClientName"));
    window->cardList().ui().cbFilter[0]->setEditText(name);
    window->btGetClick();
    ASSERT_GT(listed(), 0);
    EXPECT_LT(listed(), demo::kDemoCards);
    for (int row = 0; row < listed(); ++row)
        EXPECT_EQ(window->cards().cardList().record(row).value("ClientName").toString(), name);
    // The view must show exactly as many rows as the model holds.
    EXPECT_EQ(rowsInView(), listed());
}

TEST_F(DemoRoadTest, TheEditorShowsTheCardsUserAndSavesAChange)
{
    selectRow(4);
    const qint64 card = listedCard(4);
    QString shownUser;
    // The handler runs when the editor opens as a modal dialog. setText alone leaves a QLineEdit
    // unmodified, so setModified(true) makes the change look typed.
    test::OnNextModal([&shownUser](QDialog *d) {
        auto *editor = static_cast<TdlgEditCard *>(d);
        shownUser = editor->laUserValue->text();
        auto *field = qobject_cast<QLineEdit *>(editor->FindFieldInput("Field2"));
        if (field) {
            field->setText(QStringLiteral("Ekonomi"));
            field->setModified(true);
        }
        editor->btOK->click();
    });
    window->cardCommands().btEditClick();
    // The user the editor shows must match the card's stored "User" column and must not be empty.
    EXPECT_EQ(shownUser, cardValue(card, "User"));
    EXPECT_FALSE(shownUser.isEmpty());
    EXPECT_EQ(cardValue(card, "Field2"), "Ekonomi");
    EXPECT_EQ(listed(), demo::kDemoCards);
    // After saving, the list keeps the edited card as its current row.
    EXPECT_EQ(listedCard(window->cardList().ui().DBGrid1->currentIndex().row()), card);
}

// A card made with "Ny" continues the demo's card numbers at their width,
// in the editor and in the saved row.
TEST_F(DemoRoadTest, ANewCardContinuesTheDemosCardNumbers)
{
    QSqlQuery last(db().database());
    // The demo's highest card number, seven digits wide with leading zeros.
    ASSERT_TRUE(last.exec("SELECT MAX(\"CardNumber\") FROM \"Data\"") && last.next());
    ASSERT_EQ(last.value(0).toString(), "0000015");
    QString shown;
    test::OnNextModal([&shown](QDialog *d) {
        // Any other dialog is rejected, so an unexpected modal cannot hang the test.
        auto *editor = qobject_cast<TdlgEditCard *>(d);
        if (!editor) {
            d->reject();
            return;
        }
        shown = editor->edCardNumber->text();
        EXPECT_TRUE(editor->SetFieldInputText("ClientName", "Ny Kund"));
        editor->btOK->click();
        // If OK did not close the editor (for example because a check refused the card), the
        // editor is rejected so that the modal ends; the expectations below then fail instead.
        if (editor->isVisible())
            editor->reject();
    });
    // The answer is queued before the click because the question is asked while the editor is
    // being saved.
    messages.answer(IdYes); // "Foto saknas. Vill du spara kortet ändå?"
    window->ui.btNew->click();
    // One more than "0000015", kept at seven digits.
    EXPECT_EQ(shown, "0000016");
    QSqlQuery made(db().database());
    // The newest card is the one with the highest CardID.
    ASSERT_TRUE(made.exec("SELECT \"CardNumber\", \"ClientName\" FROM \"Data\" WHERE \"CardID\" = "
                          "(SELECT MAX(\"CardID\") FROM \"Data\")") &&
                made.next());
    EXPECT_EQ(made.value(1).toString(), "Ny Kund");
    EXPECT_EQ(made.value(0).toString(), "0000016");
    EXPECT_EQ(listed(), demo::kDemoCards + 1);
}

// Prints the first card through the print button, then checks three things: the file, the message
// naming it, and the card's "Printed" column.
TEST_F(DemoRoadTest, ThePrintButtonWritesAPdfWhoseTextsLieInsideTheirBoxes)
{
    selectRow(0);
    const qint64 card = listedCard(0);
    window->ui.btPrint->click();
    ASSERT_TRUE(QFile::exists(pdf)) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.lastText().contains(QDir::toNativeSeparators(pdf))) << messages.lastText().toStdString();
    // A card counts as printed once its "Printed" column is no longer empty.
    EXPECT_NE(cardValue(card, "Printed"), "");

    // The card's texts, each expected inside the box of its record.
    QStringList lines;
    ASSERT_TRUE(layout::LoadLayoutText(dir.filePath("Project/Demo/Layout/Kort.kvb"), lines));
    struct Expected
    {
        QRectF box;
        QString text;
    };
    std::vector<Expected> texts;
    for (const QString &line : lines) {
        const layout::RecordReadResult read = layout::ReadObjectRecord(line);
        ASSERT_NE(read.status, layout::RecordReadStatus::Broken) << line.toStdString();
        const auto *text = read.record ? std::get_if<layout::TextRecord>(&*read.record) : nullptr;
        if (!text)
            continue;
        // The database field is the part of "dat" before '[', so "ClientName[DB]" gives
        // "ClientName".
        const QString field = text->dat.section('[', 0, 0);
        // A "dtx" record takes its text from the card's column; any other text record prints its
        // "dat" as it stands.
        QString value = text->typ == u"dtx" ? cardValue(card, field.toUtf8().constData()) : text->dat;
        if (field == u"ValidTo")
            value = value.left(10);
        texts.push_back({BoxMm(text->box), value});
    }
    // The demo card has exactly five text records; a different count means the layout has changed.
    ASSERT_EQ(texts.size(), 5u);

    const std::vector<PdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.empty()) << "no text on the page";
    for (const Expected &expected : texts) {
        QStringList found;
        for (const PdfWord &word : words) {
            // A word belongs to a box when the word's centre lies in it. The whole word may then
            // stick out by at most 0.3 mm on each side.
            if (!expected.box.contains(word.box.center()))
                continue;
            found << word.text;
            EXPECT_TRUE(expected.box.adjusted(-0.3, -0.3, 0.3, 0.3).contains(word.box))
                << word.text.toStdString() << " drawn at " << word.box.x() << "," << word.box.y() << " "
                << word.box.width() << "x" << word.box.height() << " mm, outside its box";
        }
        // The words found in a box, joined by spaces in pdftotext's order, must give that record's
        // text exactly.
        EXPECT_EQ(found.join(' '), expected.text);
    }
    // The reverse check: no word on the page may lie outside every text box.
    for (const PdfWord &word : words) {
        bool inABox = false;
        for (const Expected &expected : texts)
            inABox = inABox || expected.box.contains(word.box.center());
        EXPECT_TRUE(inABox) << word.text.toStdString() << " lies in no text box";
    }

    // The page as poppler draws it: the card's size with the blue band on top.
    const QString prefix = dir.filePath("page");
    // At 150 dpi a card 86 × 54 mm becomes about 508 × 319 pixels (86 / 25.4 × 150 ≈ 507.9). The
    // checks below allow 3 pixels either way.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                                         QStringLiteral("-singlefile"), pdf, prefix});
    const QImage page(prefix + ".png");
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 86 / 25.4 * 150, 3);
    EXPECT_NEAR(page.height(), 54 / 25.4 * 150, 3);
    // The pixel 10 from the right edge and 5 from the top lies in the band, and it may be off by
    // the given tolerance.
    EXPECT_TRUE(printing::testing::IsNear(page.pixel(page.width() - 10, 5), QColor(0x60, 0x60, 0xA0), 80))
        << QColor(page.pixel(page.width() - 10, 5)).name().toStdString();
}

TEST_F(DemoRoadTest, ThePreviewsPrintButtonPrintsAndAMissingPrinterIsNamedInTheQuestion)
{
    selectRow(1);
    const qint64 card = listedCard(1);
    // "Skriv ut" in the preview prints the card shown.
    test::OnNextModal(test::PrintFromPreview);
    window->ui.btPreview->click();
    ASSERT_TRUE(QFile::exists(pdf)) << messages.lastText().toStdString();
    EXPECT_NE(cardValue(card, "Printed"), "");
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                    .contains(cardValue(card, "ClientName").section(' ', 0, 0)));

    // A button whose printer is gone names the printer it would use instead.
    if (!cupsProblem().isEmpty())
        GTEST_SKIP() << cupsProblem().toStdString();
    // The old PDF is removed, so that its absence at the end shows nothing was printed after the
    // "No" answer.
    QFile::remove(pdf);
    // The print button list now names only a printer that does not exist.
    printing::PrintButtonLists().PrintButtonPrinters = QStringLiteral("Borta\t");
    const QString current = printing::GetCurrentPrinterName();
    ASSERT_FALSE(current.isEmpty()) << "the PDF printer is always installed";
    // "No" to the question means printing stops, so no new PDF may appear.
    messages.answer(IdNo);
    window->ui.btPrint->click();
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().back().text,
              QStringLiteral("Kunde inte hitta skrivare Borta. Vill du fortsätta att skriva ut kortet på skrivare %1?")
                  .arg(current));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(DemoRoadTest, TheLayoutEditorOpensEveryDemoLayoutWithoutRefusingARecord)
{
    // The demo's card layout and the standard report layout are both checked.
    const QString files[] = {dir.filePath("Project/Demo/Layout/Kort.kvb"), dir.filePath("SYS/Rapport.kvl")};
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        QStringList lines;
        ASSERT_TRUE(layout::LoadLayoutText(file, lines));
        int records = 0;
        for (const QString &line : lines) {
            const layout::RecordReadResult read = layout::ReadObjectRecord(line);
            EXPECT_NE(read.status, layout::RecordReadStatus::Broken) << line.toStdString();
            // Only records read as Ok count, and list records are left out because they are not
            // counted as controls on the card panel. The editor must show exactly that many
            // element controls.
            records += read.status == layout::RecordReadStatus::Ok && read.record &&
                       !std::holds_alternative<layout::ListRecord>(*read.record);
        }
        const std::size_t before = messages.shown().size();
        int objects = -1;
        test::OnNextModal([&objects](QDialog *d) {
            if (auto *editor = qobject_cast<editor::TMain *>(d))
                objects = int(layout::ElementControls(editor->cardPanel()).size());
            d->reject();
        });
        editor::EditCardLayout(file, printing::ListLayoutFieldNames(window->cards().fields(), db()));
        // Opening must not show any message, since a refused record would be reported.
        EXPECT_EQ(messages.shown().size(), before) << messages.lastText().toStdString();
        EXPECT_EQ(objects, records);
    }
}

// The mouse taken to a point of the editor's card panel and clicked there.
void ClickCard(editor::TMain &editor, const QPoint &pos)
{
    // The event position is in the panel's own coordinates. A move comes first, then press and
    // release, as a real click delivers them.
    QWidget *panel = editor.cardPanel();
    const QPointF at(pos);
    QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // On the press the left button is held; on the release no button is held any more.
        QMouseEvent event(type, at, panel->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &event);
    }
}

// "Redigera" answered with a text, as the user types it.
void AnswerTextDialog(const QString &text)
{
    // This must be called before the action that opens the "Redigera" dialog. The dialog is
    // accepted even if the "re" edit is not found, so the dialog never blocks.
    test::OnNextModal([text](QDialog *d) {
        if (auto *edit = d->findChild<QTextEdit *>("re"))
            edit->setPlainText(text);
        d->accept();
    });
}

// X, Y, B and H of the editor's panel.
QStringList ShownPosition(const editor::TMain &editor)
{
    QStringList shown;
    // The order is left, top, width, height, which matches SavedBox for a direct comparison.
    for (const char *name : {"eLeft", "eTop", "eWidth", "eHeight"})
        shown << editor.findChild<QLineEdit *>(name)->text();
    return shown;
}

// The box of the text holding the words as the layout file has it.
QStringList SavedBox(const QString &file, const QString &words)
{
    // Gives the box strings of the first text record whose line contains the words. The list is
    // empty if the file cannot be read or no such text exists, which then fails the comparison.
    QStringList lines;
    if (!layout::LoadLayoutText(file, lines))
        return {};
    for (const QString &line : lines) {
        const layout::RecordReadResult read = layout::ReadObjectRecord(line);
        const auto *text = read.record ? std::get_if<layout::TextRecord>(&*read.record) : nullptr;
        if (text && line.contains(words))
            return {text->box.lft, text->box.top, text->box.wid, text->box.hei};
    }
    return {};
}

// The layout editor on the demo card: a text changed with "Redigera" and a
// new text placed show at once the size their file gets, and the object
// list gives each text's font size as the panel does.
TEST_F(DemoRoadTest, TheLayoutEditorShowsATextsNewSizeAtOnceAndItsFontSizeAsThePanelDoes)
{
    const QString file = dir.filePath("Project/Demo/Layout/Kort.kvb");
    QStringList before, changed, placed, panelSizes, listed;
    // Every step runs inside the editor's modal loop. The results are copied into the captured
    // lists, and the assertions run only after EditCardLayout has returned.
    test::OnNextModal([&](QDialog *d) {
        auto *editor = qobject_cast<editor::TMain *>(d);
        layout::TextControl *valid = nullptr;
        for (QWidget *control : editor ? layout::ElementControls(editor->cardPanel()) : QList<QWidget *>())
            if (auto *text = dynamic_cast<layout::TextControl *>(control);
                text && text->label().caption() == "Giltigt t.o.m.")
                valid = text;
        if (!valid) {
            ADD_FAILURE() << "no text \"Giltigt t.o.m.\" in the editor";
            d->reject();
            return;
        }
        // Clicking the text's centre selects it, so the position fields show its box.
        ClickCard(*editor, valid->geometry().center());
        before = ShownPosition(*editor);
        // The answer is set before btWordWrap is clicked, because that button opens the text
        // dialog.
        AnswerTextDialog("Giltigt till och med\nsista dagen");
        editor->findChild<QToolButton *>("btWordWrap")->click(); // the panel's "Text"
        changed = ShownPosition(*editor);
        panelSizes << editor->findChild<QComboBox *>("cbFontSize")->currentText();

        // Choosing the tool whose Tag is KindText puts the editor in text-placing mode. The click
        // at (40, 150) then asks for the text through the dialog answered just before.
        for (QToolButton *tool : editor->findChild<QToolBar *>("ToolBar2")->findChildren<QToolButton *>())
            if (tool->property("Tag").toInt() == layout::KindText)
                tool->click();
        AnswerTextDialog("Ny text");
        ClickCard(*editor, QPoint(40, 150));
        placed = ShownPosition(*editor);
        panelSizes << editor->findChild<QComboBox *>("cbFontSize")->currentText();

        test::OnNextModal([&listed](QDialog *list) {
            if (auto *rows = list->findChild<QTreeWidget *>())
                for (int i = 0; i < rows->topLevelItemCount(); ++i)
                    listed << rows->topLevelItem(i)->text(0);
            list->reject();
        });
        // The object list opens as its own modal and is read by the inner handler. Save1Click then
        // writes the layout file that SavedBox reads.
        editor->ObjectList1Click();
        editor->Save1Click();
        d->reject();
    });
    editor::EditCardLayout(file, printing::ListLayoutFieldNames(window->cards().fields(), db()));

    ASSERT_EQ(before.size(), 4);
    // Two lines of text must change the height that the editor shows.
    EXPECT_NE(changed.at(3), before.at(3)) << "two lines need another height";
    // What the editor shows at once must equal what is saved to the file, string for string.
    EXPECT_EQ(changed, SavedBox(file, "sista dagen"));
    EXPECT_EQ(placed, SavedBox(file, "Ny text"));
    ASSERT_EQ(panelSizes.size(), 2);
    const QString rows = listed.join('\n');
    // Each row of the object list must carry the same font size the panel's combo box showed for
    // that text, just before its caption.
    EXPECT_TRUE(rows.contains(" " + panelSizes.at(0) + " (Giltigt till och med")) << rows.toStdString();
    EXPECT_TRUE(rows.contains(" " + panelSizes.at(1) + " (Ny text)")) << rows.toStdString();
}

TEST_F(DemoRoadTest, TheDemoReportWritesEveryCardToATextFileAndPrintsThroughTheStandardLayout)
{
    // The report is looked up by its menu text.
    QAction *report = nullptr;
    for (QAction *item : window->ui.pmReport->actions())
        if (item->text() == QLatin1String(demo::kDemoReport))
            report = item;
    ASSERT_TRUE(report) << "the report menu offers the demo's report";

    const QString text = dir.filePath("Kortlista.txt");
    // The report chooser returns a fixed path, so no file dialog opens.
    exchange::SetReportFileChooser([text](const QString &) { return text; });
    report->trigger();
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << messages.lastText().toStdString();
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("[\r\n]+")),
                                                                     Qt::SkipEmptyParts);
    // Lines are split on any run of CR/LF with empty ones dropped, so the file holds one title
    // line plus one line per card.
    ASSERT_EQ(rows.size(), demo::kDemoCards + 1) << "titles and one row per card";
    for (int card = 1; card <= demo::kDemoCards; ++card)
        EXPECT_EQ(rows.filter(QStringLiteral("%1").arg(card, 7, 10, QLatin1Char('0'))).size(), 1) << card;

    // The same report on paper: through SYS/Rapport.kvl, from the preview's
    // "Skriv ut" onto the PDF printer.
    const QString definitionFile = dir.filePath("Project/Demo/Report/Kortlista.rep");
    auto definition = exchange::ReadReportDefinition(definitionFile);
    ASSERT_TRUE(definition);
    // The report's output is rewritten to go to the PDF printer. The same report then runs again
    // through the preview.
    definition->printOut = QStringList{QStringLiteral("Method=Printer"), QStringLiteral("Printer=PDF")};
    ASSERT_TRUE(exchange::WriteReportDefinition(definitionFile, *definition));
    const QString paper = dir.filePath("Kortlista.pdf");
    // The PDF target is moved, so the report's PDF does not overwrite the card PDF path.
    printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), paper, QString());
    test::OnNextModal(test::PrintFromPreview);
    report->trigger();
    ASSERT_TRUE(QFile::exists(paper)) << messages.lastText().toStdString();
    const QString printed = RunTool(QStringLiteral("pdftotext"), {paper, QStringLiteral("-")});
    for (int card = 1; card <= demo::kDemoCards; ++card)
        EXPECT_TRUE(printed.contains(QStringLiteral("%1").arg(card, 7, 10, QLatin1Char('0')))) << card;
}

TEST_F(DemoRoadTest, ADeletedCardLeavesNoTraceInTheView)
{
    // A person with one card, so that nothing else shows the name.
    QSqlQuery single(db().database());
    // Groups by person and keeps persons with exactly one card, highest CardID first, so the first
    // row is a card whose name nothing else shows.
    ASSERT_TRUE(single.exec("SELECT MIN(\"CardID\") FROM \"Data\" GROUP BY \"PersonID\" HAVING COUNT(*) = 1 "
                            "ORDER BY 1 DESC") &&
                single.next());
    const qint64 card = single.value(0).toLongLong();
    int row = -1;
    for (int r = 0; r < listed(); ++r)
        if (listedCard(r) == card)
            row = r;
    ASSERT_GE(row, 0);
    selectRow(row);
    const QString name = cardValue(card, "ClientName");
    const QString cardLine = QStringLiteral("KortID: %1").arg(card);
    // Before the delete, the card panel shows the card's line and the card view holds its name.
    // Without this the checks after the delete would prove nothing.
    ASSERT_TRUE(shownTexts().contains(cardLine)) << shownTexts().toStdString();
    ASSERT_EQ(printing::LookupLayoutViewValue(QStringLiteral("ClientName")), name);

    messages.answer(IdYes);
    window->cardCommands().btDeleteClick();
    QApplication::processEvents();
    // "(none)" means the row is gone from the database.
    EXPECT_EQ(cardValue(card, "CardID"), "(none)");
    EXPECT_EQ(listed(), demo::kDemoCards - 1);
    const qint64 current = window->mainListRecord().value("CardID").toLongLong();
    ASSERT_GT(current, 0);
    EXPECT_NE(current, card);
    const QString shown = shownTexts();
    EXPECT_FALSE(shown.contains(cardLine)) << shown.toStdString();
    // The info line now shows the new current card.
    EXPECT_TRUE(shown.contains(QStringLiteral("KortID: %1").arg(current))) << shown.toStdString();
    // The card view draws the card now current.
    EXPECT_EQ(printing::LookupLayoutViewValue(QStringLiteral("ClientName")), cardValue(current, "ClientName"));
    // The counter text repeats the new card count twice, around " / " and " - ".
    EXPECT_TRUE(shown.contains(QStringLiteral(" / %1 - %1").arg(demo::kDemoCards - 1))) << shown.toStdString();
}

// A clerk's day on the PDF printer and the demo's own layout and report.

QString PdfText(const QString &pdf, int page = 0)
{
    // With page 0 the whole PDF is read; a positive page limits pdftotext to that page.
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // simplified() collapses line breaks and runs of spaces, so a name split across lines still
    // matches with single spaces.
    return RunTool(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-")).simplified();
}

// The messages that say where output went.
QStringList WrittenMessages(const ScriptedMessages &messages)
{
    // Only messages that report where output was written.
    QStringList texts;
    for (const MessageRequest &m : messages.shown())
        if (m.text.contains(QStringLiteral(" skrevs till ")))
            texts << m.text;
    return texts;
}

TEST_F(DemoRoadTest, AllInTheListOnThePdfPrinterPutsEveryCardIntoOnePdf)
{
    selectRow(0);
    // The print button under the mouse is set and its popup is built first, so miPrintAllClick
    // acts for button 0 as it would from the menu. The count question is accepted.
    window->printCommands().setPrintButtonUnderMouse(0);
    window->printCommands().pmPrintCopyPopup();
    test::OnNextModal([](QDialog *count) { count->accept(); });
    window->printCommands().miPrintAllClick();

    ASSERT_TRUE(QFile::exists(pdf)) << messages.lastText().toStdString();
    // One page per card. Page row+1 must hold the name of the card in list row row, so pages
    // follow the list's order.
    ASSERT_EQ(printing::testing::PdfPageCount(pdf), demo::kDemoCards);
    for (int row = 0; row < demo::kDemoCards; ++row) {
        const QString name = cardValue(listedCard(row), "ClientName");
        EXPECT_TRUE(PdfText(pdf, row + 1).contains(name)) << row << ": " << name.toStdString();
        EXPECT_NE(cardValue(listedCard(row), "Printed"), "") << row;
    }
    // Said once, for the whole run, naming its file.
    const QStringList said = WrittenMessages(messages);
    // Exactly one written-to message for the whole run, not one per card.
    ASSERT_EQ(said.size(), 1) << said.join(" | ").toStdString();
    EXPECT_EQ(said[0], QStringLiteral("Korten skrevs till %1").arg(QDir::toNativeSeparators(pdf)));
}

TEST_F(DemoRoadTest, ASecondCardGoesToANewFileAndBothStayReadable)
{
    FormatSettings format = CurrentFormat();
    // A fixed clock, so the names of the later files are known beforehand: the first print uses
    // the chosen PDF path, the second a name taken from the clock, and the third the same name
    // with " (2)".
    ScopedFormat clock(format, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    const QString second = dir.filePath(QStringLiteral("20260102 030405.pdf"));
    const QString third = dir.filePath(QStringLiteral("20260102 030405 (2).pdf"));
    QStringList names;
    // Three prints, each of a different selected row and each to its own file.
    for (int row = 0; row < 3; ++row) {
        selectRow(row);
        names << cardValue(listedCard(row), "ClientName");
        window->ui.btPrint->click();
    }
    int row = 0;
    for (const QString &file : {pdf, second, third}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file)) << messages.lastText().toStdString();
        // Each file holds a single page, with the name of the card printed into it.
        EXPECT_EQ(printing::testing::PdfPageCount(file), 1);
        EXPECT_TRUE(PdfText(file).contains(names[row])) << names[row].toStdString();
        ++row;
    }
    EXPECT_EQ(WrittenMessages(messages),
              (QStringList{QStringLiteral("Kortet skrevs till %1").arg(QDir::toNativeSeparators(pdf)),
                           QStringLiteral("Kortet skrevs till %1").arg(QDir::toNativeSeparators(second)),
                           QStringLiteral("Kortet skrevs till %1").arg(QDir::toNativeSeparators(third))}));
}

TEST_F(DemoRoadTest, TheStandardReportPrintsItsFifteenRowsOnOnePage)
{
    QAction *report = nullptr;
    for (QAction *item : window->ui.pmReport->actions())
        if (item->text() == QLatin1String(demo::kDemoReport))
            report = item;
    ASSERT_TRUE(report);
    const QString definitionFile = dir.filePath("Project/Demo/Report/Kortlista.rep");
    auto definition = exchange::ReadReportDefinition(definitionFile);
    ASSERT_TRUE(definition);
    // The same rewrite to the PDF printer as in the demo report test.
    definition->printOut = QStringList{QStringLiteral("Method=Printer"), QStringLiteral("Printer=PDF")};
    ASSERT_TRUE(exchange::WriteReportDefinition(definitionFile, *definition));
    const QString paper = dir.filePath("Kortlista.pdf");
    printing::PdfSettings() = SetPropValue(QStringLiteral("Filename"), paper, QString());
    bool nextPageOffered = true;
    // The preview's "next page" button must not be offered, so all the rows fit on one page; the
    // preview is then printed.
    test::OnNextModal([&nextPageOffered](QDialog *preview) {
        auto *next = preview->findChild<QPushButton *>(QStringLiteral("btNext"));
        nextPageOffered = next && next->isVisible() && next->isEnabled();
        test::PrintFromPreview(preview);
    });
    report->trigger();
    ASSERT_TRUE(QFile::exists(paper)) << messages.lastText().toStdString();
    EXPECT_FALSE(nextPageOffered);
    EXPECT_EQ(printing::testing::PdfPageCount(paper), 1);
    const QString printed = PdfText(paper, 1);
    for (int card = 1; card <= demo::kDemoCards; ++card)
        EXPECT_TRUE(printed.contains(QStringLiteral("%1").arg(card, 7, 10, QLatin1Char('0')))) << card;
    // Every caption and value whole in its column.
    for (const char *caption : {"Kundnamn", "Kortnr", "Avdelning", "Giltigt tom"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(caption))) << caption << ": " << printed.toStdString();
    for (int row = 0; row < demo::kDemoCards; ++row) {
        const qint64 card = listedCard(row);
        // Whole values must appear in the text, so a cut-off name or department fails. ValidTo
        // again counts by its date part only.
        for (const char *column : {"ClientName", "Field2"})
            EXPECT_TRUE(printed.contains(cardValue(card, column))) << column << " of " << card;
        EXPECT_TRUE(printed.contains(cardValue(card, "ValidTo").left(10))) << card;
    }
    // No message may report something as missing ("saknas") while the report prints.
    for (const MessageRequest &m : messages.shown())
        EXPECT_FALSE(m.text.contains(QStringLiteral("saknas"))) << m.text.toStdString();
    EXPECT_EQ(WrittenMessages(messages),
              QStringList{QStringLiteral("Rapporten skrevs till %1").arg(QDir::toNativeSeparators(paper))});
}

TEST_F(DemoRoadTest, TheDemoCardPrintsOnlyValuesTheClerkCanChange)
{
    QStringList lines;
    ASSERT_TRUE(layout::LoadLayoutText(dir.filePath("Project/Demo/Layout/Kort.kvb"), lines));
    // A data text names its field as "datName[DB]", a value text as kd"Name".
    QStringList fields;
    // Three forms of field name are captured: after "\tdat" or "{" and before "[DB]" (capture 1),
    // or inside kd"…" (capture 2). For example "\tdatClientName[DB]" gives "ClientName".
    static const QRegularExpression field(QStringLiteral("(?:\\tdat|\\{)(\\w+)\\[DB\\]|kd\"(\\w+)\""));
    for (const QString &line : lines)
        for (auto it = field.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            fields << (m.hasCaptured(1) ? m.captured(1) : m.captured(2));
        }
    fields.removeDuplicates();
    // The duplicates are dropped first, so at least four distinct fields must print on the card.
    ASSERT_GE(fields.size(), 4) << fields.join(", ").toStdString();

    // Each is an input the editor shows and enables (the card number is
    // read-only there, renewed from the counter by a double click).
    selectRow(2);
    QStringList notEditable;
    test::OnNextModal([&](QDialog *d) {
        auto *editor = static_cast<TdlgEditCard *>(d);
        for (const QString &name : fields) {
            QWidget *input = editor->FindFieldInput(name);
            const auto *edit = qobject_cast<QLineEdit *>(input);
            // An input that is not a QLineEdit counts as typeable. A QLineEdit must not be
            // read-only, except CardNumber.
            const bool typed = !edit || !edit->isReadOnly() || name == QLatin1String("CardNumber");
            // A field fails if the editor has no input for it, hides it or disables it.
            if (!input || !input->isVisibleTo(editor) || !input->isEnabled() || !typed)
                notEditable << name;
        }
        editor->reject();
    });
    window->cardCommands().btEditClick();
    EXPECT_TRUE(notEditable.isEmpty()) << notEditable.join(", ").toStdString();
    // The card must not print "Group".
    EXPECT_FALSE(fields.contains(QStringLiteral("Group")));
}

} // namespace
} // namespace vantix::app

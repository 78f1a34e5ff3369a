/*
 * Tests the card editor. Table tests first check its plain rules: type-ahead, permit fields and
 * fitted widths. The dialog is then driven on a card database: a handler registered with
 * test::OnNextModal before EditCardRecord acts on the editor it opens. These tests check what is
 * saved, refused or kept after a conflict with a second connection, the export warning, input
 * sizes and layout, and the commands enabled by rights. CardEditorTest runs on SQLite only.
 * CardEditorPictureTest adds a photo taken from a file through the capture dialog and runs on both
 * SQLite and PostgreSQL.
 */
#include "app/card_editor/card_editor_dialog.h"
#include "app/card_editor/card_editor_rights.h"
#include "app/card_editor/card_input_rules.h"
#include "app/users/login_state.h"
#include "app/settings/main_settings.h"
#include "app/rights/rights.h"
#include "capture/capture_dialog/capture_dialog.h"
#include "capture/capture_dialog/capture_run.h"
#include "capture/image_files/image_file_folder.h"
#include "capture/settings/capture_settings.h"
#include "database/cards/card_numbers.h"
#include "database/images/image_export.h"
#include "database/images/person_images.h"
#include "database/cards/record_operations.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "tests/capture/capture_test_helpers.h"
#include "tests/common/temp_dir.h"
#include "tests/database/card_db_fixture.h"
#include "tests/database/modal_runner.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using namespace vantix;
using namespace vantix::app;

namespace {

TEST(CardEditorInputs, TypeAheadOnlyForPlainTextOfNewCardsAndNotAfterDeleting)
{
    // Each row gives the auto-complete setting, the edit mode, whether the input follows a delete,
    // the input type and the expected answer. Only the first row (all conditions met, input type
    // 0) completes.
    struct Case
    {
        bool autoComplete;
        CardEditMode mode;
        bool afterDelete;
        int inputType;
        bool completes;
    };
    const Case cases[] = {
        {true, CardEditMode::New, false, 0, true},   {false, CardEditMode::New, false, 0, false},
        {true, CardEditMode::Copy, false, 0, false}, {true, CardEditMode::Edit, false, 0, false},
        {true, CardEditMode::New, true, 0, false},   {true, CardEditMode::New, false, 2, false},
        {true, CardEditMode::New, false, 3, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShouldTypeAhead(c.autoComplete, c.mode, c.afterDelete, c.inputType), c.completes)
            << int(c.mode) << " " << c.afterDelete << " " << c.inputType;
    // The expected completion is all lower case, "anders", not the stored "Anders".
    EXPECT_EQ(CompleteTypedText("an", "Anders"), "anders");
}

TEST(CardEditorInputs, PermitFieldsFollowTheShownLayoutOnlyWhenAsked)
{
    const QStringList all{"Field1", "Field2", "Field3"};
    // An empty layout text keeps every field. A layout naming no permit field gives an empty list.
    // Names match ignoring case, and the result follows the order of all, not the layout: "field3"
    // before "Field1" in the layout still gives Field1 first. With the flag false the layout is
    // ignored.
    EXPECT_EQ(EditorPermitFields(all, true, ""), all) << "no layout shown";
    EXPECT_EQ(EditorPermitFields(all, true, "ClientName\t"), QStringList()) << "a layout without permit fields";
    EXPECT_EQ(EditorPermitFields(all, true, "field3\tField1\t"), QStringList({"Field1", "Field3"}));
    EXPECT_EQ(EditorPermitFields(all, false, "Field3\t"), all);
    EXPECT_EQ(PermitCellWidth(424, 4), 97);
    EXPECT_EQ(PermitCellWidth(424, 1), 400);
    EXPECT_EQ(ClientCellWidth(408, 2), 198);
}

TEST(CardEditorInputs, StoredWidthsGrowToShowAValueWholeAndWiderOnesStay)
{
    // Each case gives the stored address, input and window widths, the label width (0 when there
    // is no address block) and the widths expected back. Widths that are already large enough come
    // back unchanged.
    const struct
    {
        const char *why;
        CardEditorWidths stored;
        int labelWidth;
        CardEditorWidths fitted;
    } cases[] = {
        {"the defaults", {206, 324, 852}, 90, {304, 526, 946}},
        {"wide enough already", {400, 700, 1300}, 90, {400, 700, 1300}},
        {"no address block", {206, 324, 852}, 0, {206, 324, 852}},
        {"no address block, narrow", {206, 100, 300}, 0, {206, 222, 642}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const CardEditorWidths fitted = FittingCardEditorWidths(c.stored, c.labelWidth, 182);
        EXPECT_EQ(fitted.address, c.fitted.address);
        EXPECT_EQ(fitted.input, c.fitted.input);
        EXPECT_EQ(fitted.window, c.fitted.window);
    }
}

class CardEditorTest : public test::CardDbTest
{
protected:
    CardEditorContext context()
    {
        CardEditorContext ctx;
        ctx.cards = &card;
        ctx.settings = &settings;
        ctx.hasRight = [](const QString &) { return true; };
        return ctx;
    }
    QString dataText(qint64 cardId, const QString &column)
    {
        QSqlQuery q(c->database());
        q.prepare(QStringLiteral("SELECT \"%1\" FROM \"Data\" WHERE \"CardID\" = ?").arg(column));
        q.addBindValue(cardId);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // The handler only gets a QDialog. The cast holds because the modal opened by EditCardRecord
    // is the card editor.
    static TdlgEditCard *editor(QDialog *d) { return static_cast<TdlgEditCard *>(d); }
    MainSettings settings;
};

TEST_P(CardEditorTest, ANewCardTypedAndConfirmedIsSavedWithTheCounterNumber)
{
    // The number the counter gives before the editor opens is the one the editor is expected to
    // show.
    const QString number = database::NextCardNumber(*c, false);
    QString shown;
    test::OnNextModal([&shown](QDialog *d) {
        TdlgEditCard *e = editor(d);
        shown = e->edCardNumber->text();
        EXPECT_TRUE(e->SetFieldInputText("Field1", "Anna"));
        e->mAntKort->setPlainText("Första kortet");
        e->btOK->click();
    });
    ASSERT_TRUE(EditCardRecord(CardEditMode::New, nullptr, false, context()));
    EXPECT_EQ(shown, number);
    // -1 unless exactly one row exists, so the ASSERT_GE then fails.
    const qint64 id = test::CountRows(*c, "SELECT 1 FROM \"Data\"") == 1 ? maxCardId() : -1;
    ASSERT_GE(id, 1);
    EXPECT_EQ(dataText(id, "Field1"), "Anna");
    EXPECT_EQ(dataText(id, "CardNumber"), number);
    // No layout is shown here, so "ready for production" is saved as not ready.
    EXPECT_EQ(dataText(id, "Status"), "0");
    // After the save the counter has moved on, which shows that the displayed number was used.
    EXPECT_NE(database::NextCardNumber(*c, false), number);
    EXPECT_GE(settings.workstation.editCard.width, 100) << "the geometry is kept";
}

// Another workstation may take any number shown before the save, and a
// deleted highest card leaves MAX + 1 free while the database gives the next.
TEST_P(CardEditorTest, ANewCardShowsItsCardIdOnlyOnceSaved)
{
    // Deleting the highest card leaves MAX(CardID) + 1 free while the database gives the next id.
    // The editor must show an empty id until the save gives the real one.
    addCard({{"PersonID", 3}, {"Status", 1}, {"Field1", "Anna"}});
    const qint64 deleted = addCard({{"PersonID", 4}, {"Status", 1}, {"Field1", "Bo"}});
    QSqlQuery remove(c->database());
    ASSERT_TRUE(remove.exec(QStringLiteral("DELETE FROM \"Data\" WHERE \"CardID\" = %1").arg(deleted)));
    QString beforeSave = QStringLiteral("<not opened>");
    QString afterSave;
    test::OnNextModal([&](QDialog *d) {
        TdlgEditCard *e = editor(d);
        beforeSave = e->laCardIDValue->text();
        e->SetFieldInputText("Field1", "Cecilia");
        e->btOK->click();
        afterSave = e->laCardIDValue->text();
    });
    ASSERT_TRUE(EditCardRecord(CardEditMode::New, nullptr, false, context()));
    EXPECT_EQ(beforeSave, "");
    const qint64 saved = maxCardId();
    EXPECT_EQ(dataText(saved, "Field1"), "Cecilia");
    EXPECT_EQ(afterSave, QString::number(saved));
}

TEST_P(CardEditorTest, ARefusedSaveKeepsTheDialogOpenWithEverythingTyped)
{
    // With the counter disabled the card number is typed by the user. "12a" is refused, and the
    // second click with "123" saves from the same dialog.
    settings.project.cardNumbers.counterDisabled = true;
    bool stillOpen = false;
    QString keptField;
    test::OnNextModal([&](QDialog *d) {
        TdlgEditCard *e = editor(d);
        EXPECT_FALSE(e->edCardNumber->isReadOnly()) << "a typed card number";
        e->SetFieldInputText("Field1", "Bertil");
        e->edCardNumber->setText("12a");
        e->btOK->click();
        // True only when the first OK left the dialog open and unsaved.
        stillOpen = e->isVisible() && !e->saved();
        keptField = e->GetFieldInputText("Field1");
        e->edCardNumber->setText("123");
        e->btOK->click();
    });
    ASSERT_TRUE(EditCardRecord(CardEditMode::New, nullptr, false, context()));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(keptField, "Bertil");
    ASSERT_FALSE(messages.shown().empty());
    EXPECT_EQ(messages.shown().front().text, "Kortnummer är inte numeriskt.");
    // Exactly one row with "123" shows that the refused attempt stored nothing.
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"CardNumber\" = '123'"), 1);
}

TEST_P(CardEditorTest, AConflictIsShownAndTheUserChoosesToOverwrite)
{
    const qint64 id = addCard({{"PersonID", 3}, {"Status", 1}, {"Field1", "Anna"}, {"Field2", "Berg"}});
    // The row is read before the second connection changes Field1, so the save finds the stored
    // value different from what the editor read.
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.open(id));
    const auto other = db.open();
    std::vector<QString> asked;
    test::OnNextModal([&](QDialog *d) {
        TdlgEditCard *e = editor(d);
        EXPECT_EQ(e->GetFieldInputText("Field1"), "Anna");
        e->SetFieldInputText("Field2", "Lind");
        test::Exec(*other, "UPDATE \"Data\" SET \"Field1\" = 'Annika' WHERE \"CardID\" = ?", {id});
        // answer is captured by reference, so the same handler answers Cancel on the first click
        // and Yes on the second.
        int answer = IdCancel;
        e->askConflict = [&](const QString &text) {
            asked.push_back(text);
            return answer;
        };
        e->btOK->click();
        EXPECT_TRUE(e->isVisible()) << "Cancel keeps editing";
        EXPECT_EQ(e->GetFieldInputText("Field2"), "Lind");
        answer = IdYes;
        e->btOK->click();
    });
    ASSERT_TRUE(EditCardRecord(CardEditMode::Edit, &row, false, context()));
    // Yes keeps the other connection's Field1, which the editor never changed, and stores the
    // edited Field2.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(dataText(id, "Field1"), "Annika");
    EXPECT_EQ(dataText(id, "Field2"), "Lind");
    // After a save the list is reloaded and the edited card is the one to select.
    EXPECT_TRUE(EditorReloadedList());
    EXPECT_EQ(CardToSelect(), id);
}

TEST_P(CardEditorTest, APhotoChangedMeanwhileIsAConflictAndReloadingShowsTheStoredOne)
{
    const qint64 id = addCard({{"PersonID", 4}, {"Status", 1}, {"Field1", "Anna"}});
    QImage theirs(60, 80, QImage::Format_RGB32);
    theirs.fill(Qt::blue);
    QImage mine(60, 80, QImage::Format_RGB32);
    mine.fill(Qt::red);
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.open(id));
    const auto other = db.open();
    int asked = 0;
    bool reloadedTheirs = false;
    bool changedAfterReload = true;
    test::OnNextModal([&](QDialog *d) {
        TdlgEditCard *e = editor(d);
        e->imFoto->setPicture(layout::Graphic::FromBitmap(mine));
        // The flag is set directly so the save treats the photo as edited.
        PhotoChanged() = true;
        // The second connection stores a blue photo for person 4 after the editor has read the
        // pictures.
        ASSERT_TRUE(database::SavePersonImages(*other, 4, &theirs, nullptr));
        e->askConflict = [&](const QString &) {
            ++asked;
            // IdNo reloads instead of overwriting. The test expects the stored blue photo to be
            // shown and the changed flag to be cleared.
            return IdNo;
        };
        e->btOK->click();
        const QImage shown = e->imFoto->picture().image();
        reloadedTheirs = !shown.isNull() && qBlue(shown.pixel(30, 40)) > 150 && qRed(shown.pixel(30, 40)) < 100;
        changedAfterReload = PhotoChanged();
        // After the reload the second OK saves with the photo unchanged, so the other connection's
        // photo stays.
        e->btOK->click();
    });
    ASSERT_TRUE(EditCardRecord(CardEditMode::Edit, &row, false, context()));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(reloadedTheirs) << "the reload shows the photo as it is stored now";
    EXPECT_FALSE(changedAfterReload);
    QImage stored;
    ASSERT_TRUE(database::LoadPersonImages(*c, 4, &stored, nullptr));
    EXPECT_GT(qBlue(stored.pixel(30, 40)), 150) << "the other workstation's photo stays";
}

// A picture file the automatic export could not write after the save is
// warned of, as every failure that left something undone: the save stands.
TEST_P(CardEditorTest, AnAutomaticExportThatFailsAfterTheSaveIsAWarning)
{
    // ImageExport is global. It is restored right after EditCardRecord and before any ASSERT, so a
    // failed check cannot leave the export settings for later tests.
    const database::ImageExportSettings before = database::ImageExport;
    const test::TempDir exportDir;
    // The export folder is a path under the temporary folder that is never created, so writing the
    // picture fails after the card is saved.
    database::ImageExport.exportImageDirectory = exportDir.filePath("saknas") + "/";
    database::ImageExport.exportPhotoAuto = true;
    QImage photo(60, 80, QImage::Format_RGB32);
    photo.fill(Qt::red);
    test::OnNextModal([&](QDialog *d) {
        TdlgEditCard *e = editor(d);
        EXPECT_TRUE(e->SetFieldInputText("Field1", "Anna"));
        e->imFoto->setPicture(layout::Graphic::FromBitmap(photo));
        PhotoChanged() = true;
        QTest::mouseClick(e->btOK, Qt::LeftButton);
    });
    // The count is taken first, so exactly one new message, the warning, is expected.
    const std::size_t shown = messages.shown().size();
    const bool saved = EditCardRecord(CardEditMode::New, nullptr, false, context());
    database::ImageExport = before;
    ASSERT_TRUE(saved);
    EXPECT_EQ(test::CountRows(*c, "SELECT 1 FROM \"Data\" WHERE \"Field1\" = 'Anna'"), 1);
    ASSERT_EQ(messages.shown().size(), shown + 1);
    EXPECT_TRUE(messages.lastText().startsWith("Bilden kunde inte exporteras.\r\n")) << messages.lastText().toStdString();
    EXPECT_EQ(messages.shown().back().icon(), MbIconWarning);
}

// The stored widths of the halves are the defaults, made for a smaller font
// than this one; the window is as wide as a user's screen allows (the test
// screen is narrower than the fitted window).
TEST_P(CardEditorTest, AddressAndContactValuesShowWhole)
{
    settings.workstation.editCard.width = 1100;
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    TdlgEditCard dialog(CardEditMode::New, row, context());
    dialog.OpenRecord({});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QString value = QLatin1String(kSampleValue);
    // The editor must be at least 4 pixels wider than kSampleValue in this font, for both the
    // address and the client column.
    for (const char *column : {"StreetAddress", "ClientName"}) {
        SCOPED_TRACE(column);
        auto *edit = qobject_cast<QLineEdit *>(dialog.FindFieldInput(QLatin1String(column)));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(value) + 4);
    }
}

TEST_P(CardEditorTest, ReorderingTheInputsKeepsTextEnabledStateAndModifiedMark)
{
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    TdlgEditCard dialog(CardEditMode::New, row, context());
    dialog.OpenRecord({});
    dialog.show();
    auto *field1 = qobject_cast<QLineEdit *>(dialog.FindFieldInput("Field1"));
    auto *field2 = qobject_cast<QLineEdit *>(dialog.FindFieldInput("Field2"));
    ASSERT_TRUE(field1 && field2);
    field1->setText("Anna");
    field1->setModified(true);
    field2->setEnabled(false);
    // The order is changed and the caches cleared, so ArrangePermitInputs rebuilds the inputs in
    // the new order. The widgets are looked up again afterwards, because they may be new objects.
    card.fields().inputFieldOrder = "Field2\tField1\t";
    card.fields().clearCaches();
    dialog.ArrangePermitInputs(true);
    field1 = qobject_cast<QLineEdit *>(dialog.FindFieldInput("Field1"));
    field2 = qobject_cast<QLineEdit *>(dialog.FindFieldInput("Field2"));
    ASSERT_TRUE(field1 && field2);
    EXPECT_EQ(field1->text(), "Anna");
    EXPECT_TRUE(field1->isModified());
    EXPECT_FALSE(field2->isEnabled());
    // y * 10000 + x orders the inputs by row and then by column.
    EXPECT_LT(field2->y() * 10000 + field2->x(), field1->y() * 10000 + field1->x()) << "Field2 now comes first";
}

TEST_P(CardEditorTest, InputsTakeNoMoreThanTheirColumnHolds)
{
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.openEmpty());
    TdlgEditCard dialog(CardEditMode::New, row, context());
    dialog.OpenRecord({});
    dialog.show();
    auto *field1 = qobject_cast<QLineEdit *>(dialog.FindFieldInput("Field1"));
    auto *street = dialog.findChild<QLineEdit *>("edStreetAddress");
    ASSERT_TRUE(field1 && street);
    EXPECT_EQ(field1->maxLength(), 100);
    EXPECT_EQ(street->maxLength(), 100);
    EXPECT_EQ(dialog.edCardNumber->maxLength(), 50);
    // QLineEdit cuts text set beyond maxLength, so 100000 characters become 100.
    field1->setText(QString(100000, 'x'));
    EXPECT_EQ(field1->text().size(), 100);
    // Rebuilt inputs keep the limit.
    dialog.ArrangePermitInputs(true);
    EXPECT_EQ(qobject_cast<QLineEdit *>(dialog.FindFieldInput("Field1"))->maxLength(), 100);
}

// A value longer than its column, stored before imports checked sizes
// (SQLite keeps it), opens whole; the save names the column with the
// value cut, and stores once the user shortens it.
TEST_P(CardEditorTest, AnOverlongStoredValueOpensWholeAndTheSaveSaysWhy)
{
    // The suite is instantiated only for SQLite; the check still guards the test if it runs on
    // another engine.
    if (GetParam() != test::Engine::Sqlite)
        GTEST_SKIP() << "PostgreSQL never stores a value longer than its column";
    const QString stored = QString(150, 'L');
    const qint64 id = addCard({{"PersonID", 3}, {"Status", 1}, {"Field1", stored}});
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.open(id));
    QString opened, refusal;
    test::OnNextModal([&](QDialog *d) {
        auto *field1 = qobject_cast<QLineEdit *>(editor(d)->FindFieldInput("Field1"));
        opened = field1->text();
        editor(d)->btOK->click();
        refusal = messages.lastText();
        // Cutting the value to the column's 100 characters lets the second OK save it.
        field1->setText(stored.left(100));
        editor(d)->btOK->click();
    });
    EXPECT_TRUE(EditCardRecord(CardEditMode::Edit, &row, false, context()));
    EXPECT_EQ(opened, stored);
    // The refusal quotes the first 40 characters followed by "...", then names the length (150)
    // and the column's room (100). The size check below keeps the message short despite the long
    // value.
    EXPECT_TRUE(refusal.contains("Värdet \"" + QString(40, 'L') + "...\" kan inte sparas i fältet \"Field1\": det "
                                 "har 150 tecken och fältet rymmer 100."))
        << refusal.toStdString();
    EXPECT_LT(refusal.size(), 300);
    EXPECT_EQ(dataText(id, "Field1"), stored.left(100));
}

TEST_P(CardEditorTest, CancelStoresNothing)
{
    const qint64 id = addCard({{"PersonID", 3}, {"Status", 1}, {"Field1", "Anna"}});
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.open(id));
    test::OnNextModal([](QDialog *d) {
        editor(d)->SetFieldInputText("Field1", "Annika");
        editor(d)->btCancel->click();
    });
    EXPECT_FALSE(EditCardRecord(CardEditMode::Edit, &row, false, context()));
    EXPECT_EQ(dataText(id, "Field1"), "Anna");
}

TEST_P(CardEditorTest, TheEditorsCommandsFollowTheUsersType)
{
    // After each row name comes one flag per user type. The cases show type 1 following the first
    // flag column and type 2 the second, while type 0 has every command enabled.
    SetRightsTable("Typ A\tTyp B\t", {"Nytt, ändra kort\t1\t0", "Datafält\t0\t1", "Foto & signatur\t1\t0"});
    struct Case
    {
        int type;
        bool capture;
        bool fieldLayout;
        bool captureSettings;
    };
    const Case cases[] = {{0, true, true, true}, {1, true, false, true}, {2, false, true, false}};
    for (const Case &k : cases) {
        CurrentLogin().userType = k.type;
        CardEditorContext ctx = context();
        // Without hasRight the dialog uses the logged-in user's rights, which follow
        // CurrentLogin().userType.
        ctx.hasRight = nullptr; // the logged-in user's rights
        database::RowBuffer row(*c);
        row.openEmpty();
        TdlgEditCard dialog(CardEditMode::New, row, ctx);
        EXPECT_EQ(dialog.btCapture->isEnabled(), k.capture) << k.type;
        EXPECT_EQ(dialog.miFieldLayout->isEnabled(), k.fieldLayout) << k.type;
        EXPECT_EQ(dialog.miClientFieldLayout->isEnabled(), k.fieldLayout) << k.type;
        EXPECT_EQ(dialog.miCaptureSettings->isEnabled(), k.captureSettings) << k.type;
        EXPECT_FALSE(dialog.btAdjustImage->isEnabled()) << "nothing to adjust without a photo";
    }
    // The login and the rights table are global, so they are reset for the tests that follow.
    ResetLoginState();
    ResetRightsState();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, CardEditorTest, testing::Values(test::Engine::Sqlite), test::EngineName);

} // namespace

// A new photo taken from a file in the editor of a card whose person has
// pictures: the save compares what is stored with what the editor read at
// opening. Nobody else changed them: no question, the new photo stored and
// the signature kept. Another workstation's new photo meanwhile: asked.
class CardEditorPictureTest : public CardEditorTest
{
protected:
    // The capture settings and the chosen image file are global; they are reset before the base
    // fixture is torn down.
    void TearDown() override
    {
        capture::CurrentCaptureSettings() = capture::CaptureSettings();
        capture::ResetChosenImageFile();
        CardEditorTest::TearDown();
    }
    static QImage filled(Qt::GlobalColor colour)
    {
        QImage image(300, 400, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // Foto > Fotografera with the method "Fil": the file picked, then OK.
    static void takePhotoFromFile(TdlgEditCard *e, const QString &file)
    {
        // Two modals open in order: the file picker is given the file, then OK is clicked in the
        // capture dialog.
        test::RunModals({[file](QDialog *d) { test::PickFile(d, file); },
                         [](QDialog *d) { qobject_cast<capture::TdlgCapture *>(d)->btOk->click(); }});
        e->CaptureImages(capture::CapturePhotoOnly);
    }
    QImage storedPhoto()
    {
        QImage photo;
        EXPECT_TRUE(database::LoadPersonImages(*c, 4, &photo, nullptr));
        return photo;
    }
    test::TempDir files;
};

TEST_P(CardEditorPictureTest, ANewPhotoFromAFileIsSavedWithoutAQuestionUnlessAnotherChangedIt)
{
    const qint64 id = addCard({{"PersonID", 4}, {"Status", 1}, {"Field1", "Anna"}});
    const QImage blue = filled(Qt::blue);
    // A signature is stored as well, and its bytes are read so the test can check byte for byte
    // that the save left it alone.
    QImage black(200, 50, QImage::Format_RGB32);
    black.fill(Qt::black);
    ASSERT_TRUE(database::SavePersonImages(*c, 4, &blue, &black));
    QByteArray storedSignature;
    ASSERT_TRUE(database::ReadPersonPictureBytes(*c, 4, nullptr, &storedSignature));
    const QString red = files.filePath(QStringLiteral("red.jpg"));
    // JPEG is lossy, so the checks below compare colour channels against thresholds and not
    // against exact values.
    ASSERT_TRUE(filled(Qt::red).save(red, "JPG"));
    capture::CurrentCaptureSettings().PhotoCaptureMethod = capture::MethodFile;

    int asked = 0;
    bool photoChanged = false;
    database::RowBuffer row(*c);
    ASSERT_TRUE(row.open(id));
    test::OnNextModal([&](QDialog *d) {
        TdlgEditCard *e = editor(d);
        e->askConflict = [&](const QString &) {
            ++asked;
            return IdCancel;
        };
        takePhotoFromFile(e, red);
        photoChanged = PhotoChanged();
        e->btOK->click();
        // If OK left the editor open, rejecting it lets EditCardRecord return instead of waiting.
        if (e->isVisible())
            e->reject();
    });
    EXPECT_TRUE(EditCardRecord(CardEditMode::Edit, &row, false, context()));
    EXPECT_TRUE(photoChanged) << "the photo was taken";
    // Printing the last message on failure shows why the save asked or stopped.
    EXPECT_EQ(asked, 0) << messages.lastText().toStdString();
    QImage photo = storedPhoto();
    ASSERT_FALSE(photo.isNull());
    EXPECT_GT(qRed(photo.pixel(photo.width() / 2, photo.height() / 2)), 200) << "the new photo is stored";
    EXPECT_LT(qBlue(photo.pixel(photo.width() / 2, photo.height() / 2)), 60);
    QByteArray signatureAfter;
    ASSERT_TRUE(database::ReadPersonPictureBytes(*c, 4, nullptr, &signatureAfter));
    EXPECT_EQ(signatureAfter, storedSignature) << "the signature is left as it was";

    // Another workstation stores a photo while the editor is open: the save
    // asks, and Cancel keeps theirs.
    const auto other = db.open();
    ASSERT_TRUE(other);
    const QImage green = filled(Qt::green);
    database::RowBuffer again(*c);
    ASSERT_TRUE(again.open(id));
    test::OnNextModal([&](QDialog *d) {
        TdlgEditCard *e = editor(d);
        e->askConflict = [&](const QString &) {
            ++asked;
            return IdCancel;
        };
        // The other connection stores green after the editor opened and before the new photo is
        // taken, so the save sees a conflict.
        ASSERT_TRUE(database::SavePersonImages(*other, 4, &green, nullptr));
        takePhotoFromFile(e, red);
        e->btOK->click();
        if (e->isVisible())
            e->reject();
    });
    // Cancel in the conflict question, then the reject, make EditCardRecord return false with
    // nothing saved.
    EXPECT_FALSE(EditCardRecord(CardEditMode::Edit, &again, false, context()));
    EXPECT_EQ(asked, 1);
    photo = storedPhoto();
    ASSERT_FALSE(photo.isNull());
    EXPECT_GT(qGreen(photo.pixel(photo.width() / 2, photo.height() / 2)), 200) << "the other workstation's photo stays";
    EXPECT_LT(qRed(photo.pixel(photo.width() / 2, photo.height() / 2)), 60);
}

INSTANTIATE_TEST_SUITE_P(Engines, CardEditorPictureTest,
                         testing::Values(test::Engine::Sqlite, test::Engine::PostgreSql), test::EngineName);

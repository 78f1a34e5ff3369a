/*
 * Checks that a CardRecordSource built over one row of a real SQLite card database fills the
 * global field table and the engine's photo and signature images. The test lets an empty temp file
 * receive the schema, inserts one Data row and a photo for person 7, and opens the newest CardID
 * through a RowBuffer. It then calls FillCardRecord and reads the results back through
 * FindFieldValue and Engine(). The field table and photo images are shared, so the test frees both
 * at its end and later tests start empty.
 */
#include "printing/card_printing/card_record_source.h"

#include "database/card_database.h"
#include "database/images/person_images.h"
#include "database/cards/record_operations.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "layout/fields/field_table.h"
#include "printing/engine/print_engine.h"
#include "tests/common/temp_dir.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace vantix::printing {
namespace {

// The print job reads a card straight from a real card database file.
TEST(CardRecordSource, FillsTheFieldTableAndPicturesFromTheCardDatabase)
{
    test::TempDir dir;
    ScriptedMessages messages;
    ScopedFormat format(FormatSettings::Swedish());
    database::CardDatabase cards;
    cards.databaseName = dir.write("db.sqlite", {}); // an empty file gets the schema
    // When opening fails, the last message shown is printed with the failure so the reason appears
    // in the test output.
    ASSERT_TRUE(cards.OpenCardDatabase(false)) << messages.lastText().toStdString();
    database::DbConnection &c = *cards.connection();

    QSqlQuery insert(c.database());
    ASSERT_TRUE(
        insert.prepare("INSERT INTO \"Data\" (\"PersonID\", \"CardNumber\", \"Field1\") VALUES (?, ?, ?)"));
    insert.addBindValue(7);
    insert.addBindValue("000123");
    insert.addBindValue(QStringLiteral("Åsa"));
    ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    QImage photo(60, 80, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 30));
    ASSERT_TRUE(database::SavePersonImages(c, 7, &photo, nullptr));

    QSqlQuery last(c.database());
    // CardID is not named in the INSERT, so its value comes from the database; the table starts
    // empty, so MAX picks the row just inserted.
    ASSERT_TRUE(last.exec("SELECT MAX(\"CardID\") FROM \"Data\"") && last.next());
    database::RowBuffer record(c);
    ASSERT_TRUE(record.open(last.value(0).toLongLong()));

    const CardRecordSource source(record);
    // CardID is a column of the record, yet it must not be offered as an editable field.
    EXPECT_FALSE(source.ListEditableFields().contains("CardID"));
    FillCardRecord(source);
    EXPECT_EQ(layout::FindFieldValue("CardNumber"), "000123");
    EXPECT_EQ(layout::FindFieldValue("Field1"), QStringLiteral("Åsa"));
    // PersonID was bound as the integer 7 but reads back as the text "7", since the field table
    // holds strings.
    EXPECT_EQ(layout::FindFieldValue("PersonID"), "7");
    ASSERT_FALSE(Engine().photo.isNull());
    EXPECT_EQ(Engine().photo.size(), QSize(60, 80));
    // Only the photo was saved, with nullptr for the signature, so the signature image stays null.
    EXPECT_TRUE(Engine().signature.isNull());
    // Both are engine-wide and would otherwise leak into the next test.
    FreePhotoImages();
    layout::ClearFieldTable();
}

} // namespace
} // namespace vantix::printing

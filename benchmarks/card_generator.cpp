/*
 * Fills the "Data" and "Images" tables with a reproducible register of generated cards, all
 * inserted in one transaction. Person names, groups, dates and addresses come from fixed lists and
 * a seeded linear congruential sequence. Pictures are drawn with QPainter and stored as JPEG:
 * eight shared portraits for thumbnails and shared photos, or a portrait per person when own
 * photos are asked for. Options choose wide rows, signatures and large, grainy photos. The
 * statistics are refreshed once the transaction is committed.
 */
#include "benchmarks/card_generator.h"

#include "database/connection/db_connection.h"
#include "database/images/person_images.h"
#include "database/sql/sql_dialect.h"
#include "database/connection/transaction_scope.h"
#include "layout/images/image_save.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>

namespace vantix::bench {

namespace {

// 25 first names and 40 last names: GenerateCards picks them with s % 25 and (s / 25) % 40, so
// these counts and those moduli must change together.
const char *kFirst[] = {"Anna",  "Bo",   "Carl", "Dina",   "Erik",  "Frida", "Gustav", "Hanna", "Ivar",
                        "Julia", "Karl", "Lena", "Magnus", "Nora",  "Olof",  "Petra",  "Rune",  "Sara",
                        "Tove",  "Ulf",  "Vera", "Åsa",    "Örjan", "Ella",  "Lars"};
const char *kLast[] = {
    "Berg",     "Lind",       "Ström",      "Holm",      "Ek",       "Nyström",   "Sjöberg",   "Wall",
    "Dahl",     "Lund",       "Åberg",      "Falk",      "Hedlund",  "Sandberg",  "Engström",  "Björk",
    "Nord",     "Axelsson",   "Larsson",    "Karlsson",  "Nilsson",  "Berglund",  "Persson",   "Olsson",
    "Svensson", "Gustafsson", "Pettersson", "Jonsson",   "Jansson",  "Hansson",   "Bengtsson", "Jönsson",
    "Lindberg", "Jakobsson",  "Magnusson",  "Lindström", "Eriksson", "Andersson", "Johansson", "Mattsson"};
// Eight groups, matching next(8) in GenerateCards.
const char *kGroups[] = {"Stab", "Drift", "Vård", "Skola", "Teknik", "Ekonomi", "Bygg", "Arkiv"};

// A simple portrait: a coloured background, a head and shoulders.
QImage Portrait(int variant)
{
    QImage face(240, 320, QImage::Format_RGB32);
    // The hue depends on variant, so variant 3 gives hue 120, and each of the eight variants has
    // its own background.
    face.fill(QColor::fromHsv(variant * 40 % 360, 60, 230));
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((variant * 70 + 200) % 360, 120, 150));
    p.drawEllipse(QRectF(30, 220, 180, 180));
    p.setBrush(QColor(235, 200, 170));
    p.drawEllipse(QRectF(70, 70, 100, 130));
    p.setBrush(QColor::fromHsv(variant * 25 % 60, 160, 90 + variant % 4 * 30));
    // Chord angles are in sixteenths of a degree, so 0 to 180 * 16 is the upper half of the head.
    p.drawChord(QRectF(66, 56, 108, 100), 0, 180 * 16);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QRectF(96, 120, 10, 8));
    p.drawEllipse(QRectF(134, 120, 10, 8));
    return face;
}

// A portrait no other person has: the person's number written on it.
QImage OwnPortrait(int person)
{
    QImage face = Portrait(person);
    QPainter p(&face);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, face.width(), 40), Qt::AlignCenter, QString::number(person));
    return face;
}

// The same portrait at a camera's size, with a camera's grain, so that its
// JPEG is as large as a real photo's (about 98 KB).
QImage LargeOwnPortrait(int person)
{
    QImage face = OwnPortrait(person).scaled(600, 800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Seeded from the person, so the same person gets the same grain on every run.
    quint32 seed = quint32(person) * 2246822519u + 1;
    for (int y = 0; y < face.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(face.scanLine(y));
        for (int x = 0; x < face.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // (seed >> 24) % 45 is 0..44; minus 22 gives -22..22, and qBound keeps each channel
            // within 0..255.
            const int grain = int((seed >> 24) % 45) - 22;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + grain, 255), qBound(0, qGreen(c) + grain, 255),
                           qBound(0, qBlue(c) + grain, 255));
        }
    }
    return face;
}

// A written name: a few strokes of the person's own.
QImage OwnSignature(int person)
{
    QImage signature(400, 120, QImage::Format_RGB32);
    signature.fill(Qt::white);
    QPainter p(&signature);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 30, 90), 3));
    quint32 seed = quint32(person) * 2654435761u + 7;
    QPointF at(20, 60);
    for (int stroke = 0; stroke < 24; ++stroke) {
        seed = seed * 1664525u + 1013904223u;
        // x steps by 15 from 20 to 365; y is 25..94, from (seed >> 16) % 70.
        const QPointF next(20 + stroke * 15, 25 + double((seed >> 16) % 70));
        p.drawLine(at, next);
        at = next;
    }
    return signature;
}

QByteArray Jpeg(const QImage &image)
{
    QBuffer buffer;
    // Uses the stored-photo quality, so that the generated sizes match what the program itself
    // stores.
    layout::EncodeBitmapAsJpeg(image, database::kStoredJpegQuality, buffer);
    return buffer.data();
}

} // namespace

bool GenerateCards(database::DbConnection &c, const CardSetOptions &options, QString *error)
{
    // Sets *error only when error is non-null, and returns false so that callers can write return
    // fail(...).
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QList<QByteArray> thumbs;
    QList<QByteArray> photos;
    // Eight portraits are encoded once; rows reuse them by person % 8.
    for (int i = 0; i < 8; ++i) {
        const QImage face = Portrait(i);
        thumbs << Jpeg(database::MakeThumbnail(face, 48, 64));
        if (options.fullPhotos)
            photos << Jpeg(face);
    }
    database::TransactionScope tx(c);
    QSqlQuery insert(c.database());
    QSqlQuery image(c.database());
    insert.prepare(
        "INSERT INTO \"Data\" (\"PersonID\", \"ClientName\", \"ClientNumber\", \"CardNumber\", \"Group\", "
        "\"Status\", \"ValidFrom\", \"ValidTo\", \"Email\", \"StreetAddress\", \"PostalAddress\", \"Layout\", "
        "\"Field1\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    image.prepare(options.signatures
                      ? "INSERT INTO \"Images\" (\"PersonID\", \"PhotoMini\", \"Photo\", \"Signature\") VALUES (?, ?, ?, ?)"
                      : "INSERT INTO \"Images\" (\"PersonID\", \"PhotoMini\", \"Photo\") VALUES (?, ?, ?)");
    // A fixed seed, so the same options give the same register on every run.
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        // Gives 0..n-1, so n must be above zero.
        return int((seed >> 8) % quint32(n));
    };
    const QVariant noLayout = options.layout.isEmpty() ? QVariant() : QVariant(options.layout);
    for (int cardNo = 1; cardNo <= options.cards; ++cardNo) {
        // The first `persons` cards get their own persons; a later card reuses a random earlier
        // person. With persons 10 and cards 15, for example, cards 11..15 get persons among 1..10.
        const int person = cardNo <= options.persons ? cardNo : next(options.persons) + 1;
        const quint32 s = quint32(person) * 2654435761u;
        // Derived from the person alone, so a person's repeated cards share the name.
        const QString name = QString::fromUtf8(kFirst[s % 25]) + ' ' + QString::fromUtf8(kLast[(s / 25) % 40]);
        const QDate from = QDate(2020, 1, 1).addDays(next(2000));
        // Drawn even when activeCards ignores it, so later next() values do not depend on that
        // option.
        const int status = next(7);
        insert.addBindValue(person);
        insert.addBindValue(name);
        insert.addBindValue(QStringLiteral("K%1").arg(person, 6, 10, QLatin1Char('0')));
        // The card number is cardNo padded to seven digits, so it is unique; 42 gives "0000042".
        insert.addBindValue(QStringLiteral("%1").arg(cardNo, 7, 10, QLatin1Char('0')));
        insert.addBindValue(QString::fromUtf8(kGroups[next(8)]));
        insert.addBindValue(options.activeCards ? 1 : status);
        insert.addBindValue(c.dialect().dateValue(from));
        insert.addBindValue(c.dialect().dateValue(from.addYears(3)));
        // A wide row spreads its bytes over three listed columns.
        const auto wide = [&options, cardNo](const QString &text) {
            if (options.wideRowBytes <= 0)
                return text;
            QString filled = text;
            // Each of the three columns gets wideRowBytes / 3 characters. With 300, for example,
            // the text is repeated with the card number until it reaches 100 characters, then cut
            // there.
            while (filled.size() < options.wideRowBytes / 3)
                filled += QStringLiteral(" %1 %2").arg(text).arg(cardNo);
            return filled.left(options.wideRowBytes / 3);
        };
        insert.addBindValue(wide(name.toLower().replace(' ', '.') + "@example.se"));
        insert.addBindValue(wide(QStringLiteral("Storgatan %1").arg(next(200))));
        insert.addBindValue(wide(QStringLiteral("%1 Stad").arg(10000 + next(80000))));
        insert.addBindValue(noLayout);
        // Field1 holds the person padded to five digits: 42 gives "00042".
        insert.addBindValue(QStringLiteral("%1").arg(person, 5, 10, QLatin1Char('0')));
        if (!insert.exec())
            return fail(insert.lastError().text());
        // Only the first card of each person gets an Images row.
        if (cardNo <= options.persons) {
            image.addBindValue(person);
            image.addBindValue(thumbs[person % 8]);
            // Own photos apply only when fullPhotos is also set; without full photos, a typed null
            // byte array leaves Photo empty.
            if (options.fullPhotos && options.ownPhotos)
                image.addBindValue(Jpeg(options.largePhotos ? LargeOwnPortrait(person) : OwnPortrait(person)));
            else
                image.addBindValue(options.fullPhotos ? QVariant(photos[person % 8])
                                                      : QVariant(QMetaType(QMetaType::QByteArray)));
            if (options.signatures)
                image.addBindValue(Jpeg(OwnSignature(person)));
            if (!image.exec())
                return fail(image.lastError().text());
        }
    }
    // Nothing is committed unless every insert has succeeded.
    if (!tx.commit())
        return fail(QStringLiteral("The rows could not be committed."));
    QSqlQuery analyse(c.database());
    // Refreshes the planner statistics for the new rows; its result is not checked.
    analyse.exec("ANALYZE");
    return true;
}

} // namespace vantix::bench

/*
 * Maps object kinds to property pages, gives the translated name of what is selected, and finds
 * which property an edit changed by comparing two snapshots. PropertyPageFor builds on
 * PropertyPageForKind. ChangedPropertyName reads the plain values by position and the record, the
 * last entry, by its tagged keys.
 */
#include "editor/undo/property_snapshot.h"

#include "foundation/language/language.h"
#include "foundation/text/property_string.h"
#include "layout/layout_units.h"

namespace vantix::editor {

using namespace vantix::layout;

namespace {

// A tagged key of an object record, with the English and Swedish names that TranslateText chooses
// between.
struct RecordKeyName
{
    const char *key;
    const char *english;
    const char *swedish;
};

} // namespace

int PropertyPageForKind(int kind)
{
    switch (kind) {
    case KindFixedText:
    case KindDataText:
    case KindText:
        return PageText;
    case KindShape:
        return PageShape;
    case KindCardObject:
        return PageCard;
    case KindBarcode:
        return PageBarcode;
    case KindDataField:
        return PageInterfaceField;
    case KindFixedImage:
    case KindDynamicImage:
        return PageImage;
    default:
        // Every other kind, including 0, has no page.
        return PageNada;
    }
}

int PropertyPageFor(const QList<int> &selectedKinds, int currentKind)
{
    if (selectedKinds.isEmpty() || currentKind == 0)
        return PageNada;
    // For example, a text and a shape selected together give no page, even when the text is
    // current.
    for (int kind : selectedKinds)
        if (kind != currentKind)
            return PageNada;
    return PropertyPageForKind(currentKind);
}

QString SelectionDescription(int page, int count)
{
    const bool one = count == 1;
    // The singular is used for exactly one object; zero, two or more take the plural.
    const auto pick = [one](const char *key, const char *swedish, const char *keys, const char *swedishPlural) {
        return one ? TranslateText(QString::fromUtf8(key), QString::fromUtf8(swedish))
                   : TranslateText(QString::fromUtf8(keys), QString::fromUtf8(swedishPlural));
    };
    switch (page) {
    case PageText:
        return pick("text", "text", "texts", "texter");
    case PageShape:
        return pick("shape", "figur", "shapes", "figurer");
    case PageCard:
        return pick("card object", "kortobjekt", "card objects", "kortobjekten");
    case PageBarcode:
        return pick("barcode", "streckkod", "barcodes", "streckkoder");
    case PageImage:
        return pick("image", "bild", "images", "bilder");
    default:
        // Pages without a description, including the interface field page, give an empty text.
        return {};
    }
}

QString ChangedPropertyName(int page, const QStringList &before, const QStringList &after)
{
    QString name;
    // Values ahead of the record, each with its name.
    const auto compareValues = [&](std::initializer_list<const char *> names) {
        int i = 0;
        for (const char *n : names) {
            if (before.value(i) != after.value(i))
                name = QString::fromUtf8(n);
            ++i;
        }
    };
    // Runs after compareValues, so a differing record key wins over any value; a missing record
    // reads as an empty text on that side.
    const auto compareKeys = [&](std::initializer_list<RecordKeyName> keys) {
        const QString recordBefore = before.isEmpty() ? QString() : before.last();
        const QString recordAfter = after.isEmpty() ? QString() : after.last();
        for (const RecordKeyName &k : keys) {
            const QString key = QString::fromLatin1(k.key);
            if (GetTaggedValueCS(key, recordBefore) != GetTaggedValueCS(key, recordAfter))
                name = TranslateText(QString::fromUtf8(k.english), QString::fromUtf8(k.swedish));
        }
    };
    switch (page) {
    case PageText:
        // For example, a text whose size went from 10 to 12, with its print key unchanged, gives
        // storlek.
        compareValues({"typsnitt", "storlek", "fetstil", "kursiv", "färg", "justering", "text", "tillriktning"});
        compareKeys({{"prn", "do not print", "skriv inte ut"}});
        break;
    case PageShape:
        compareValues({"linjefärg", "linjebredd", "bakgrundsfärg", "typ"});
        compareKeys({{"prn", "do not print", "skriv inte ut"}});
        break;
    case PageCard:
        // A change to either width or height names the size.
        if (before.value(0) != after.value(0) || before.value(1) != after.value(1))
            name = QStringLiteral("storlek");
        compareKeys({{"bak", "front back", "baksida framsida"}, {"prn", "do not print", "skriv inte ut"}});
        break;
    case PageBarcode:
        compareKeys({{"btp", "type", "typ"},
                     {"dat", "data", "data"},
                     {"chk", "check digit", "checksiffra"},
                     {"tdt", "test data", "testdata"},
                     {"prn", "do not print", "skriv inte ut"}});
        break;
    case PageImage:
        compareKeys({{"knd", "type", "typ"}, {"dat", "data", "data"}, {"prn", "do not print", "skriv inte ut"}});
        break;
    default:
        break;
    }
    return name;
}

} // namespace vantix::editor

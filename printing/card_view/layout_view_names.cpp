/*
 * Reads a card's and a person's notes, lists the built-in values the card view fills in besides
 * the record's fields, and builds the property string that pairs each field name a layout may use
 * with the label shown for it. ReadLayoutViewNotes produces the notes that LayoutViewBuiltInValues
 * takes in. LayoutViewBuiltInValues and BuildLayoutFieldNames use the same names (CurrentDate,
 * Notes.Card, ClientInfo.*, ClientInfo.Extra.*), so every listed built-in name has a value.
 */
#include "printing/card_view/layout_view_names.h"

#include "database/fields/card_fields.h"
#include "database/cards/notes.h"
#include "foundation/numbers/conversion.h"
#include "foundation/dates/date_forms.h"
#include "foundation/dates/date_time_format.h"
#include "foundation/text/property_string.h"
#include "foundation/text/text_utils.h"

namespace vantix::printing {
namespace {

std::optional<qint64> IdOf(const QString &text)
{
    // Text that is not an integer, or does not convert to 64 bits, gives no id, so the matching
    // note is not read and stays empty.
    if (!IsInteger(text))
        return std::nullopt;
    const Converted<std::int64_t> id = ToInt64(text);
    return id ? std::optional<qint64>(id.value) : std::nullopt;
}

// Collects name and display pairs into one property string through SetPropValue. The lookup is
// held by reference, so a list must not outlive the lookup it was given.
class NameList
{
public:
    explicit NameList(const FieldLabelLookup &label)
        : m_label(label)
    {}
    void fixed(const QString &name, const QString &display) { m_props = SetPropValue(name, display, m_props); }
    void labelled(const QString &name) { fixed(name, labelOf(name)); }
    // A delivery column shows as "Lev. " and the address label when both
    // carry the same label.
    void delivery(const QString &name)
    {
        const QString own = labelOf(name);
        // mid(3) drops "Del", so "DelCountry" is compared with "Country"; when both labels match,
        // e.g. both "Land", the display becomes "Lev. Land", otherwise the column's own label.
        const QString address = labelOf(name.mid(3));
        fixed(name, own.compare(address, Qt::CaseInsensitive) == 0 ? QStringLiteral("Lev. ") + own : own);
    }
    QString props() const { return m_props; }

private:
    QString labelOf(const QString &name) const
    {
        // Without a lookup, or with an empty label, the field name itself is shown.
        const QString label = m_label ? m_label(name) : QString();
        return label.isEmpty() ? name : label;
    }
    const FieldLabelLookup &m_label;
    QString m_props;
};

} // namespace

LayoutViewNotes ReadLayoutViewNotes(database::DbConnection *connection, const QString &cardId,
                                    const QString &personId)
{
    LayoutViewNotes notes;
    // Without a connection both notes stay empty and no id is parsed.
    if (!connection)
        return notes;
    if (const auto id = IdOf(cardId))
        notes.card = database::GetCardNote(*connection, *id);
    if (const auto id = IdOf(personId))
        notes.person = database::GetPersonNote(*connection, *id);
    return notes;
}

LayoutViewValueList LayoutViewBuiltInValues(const QDateTime &now, const LayoutViewNotes &notes,
                                            const QString &user, const QString &userName,
                                            const TClientInfo &client)
{
    const DateTimeValue moment = ToDateTimeValue(now);
    LayoutViewValueList values{
        {QStringLiteral("CurrentDateTime"), FormatIsoDateShortTime(moment)},
        {QStringLiteral("CurrentDate"), FormatIsoDate(moment)},
        {QStringLiteral("CurrentTime"), FormatDateTime(QStringLiteral("hh:nn"), moment)},
        {QStringLiteral("Notes.Card"), notes.card},
        {QStringLiteral("Notes.Person"), notes.person},
        {QStringLiteral("User"), user},
        {QStringLiteral("Username"), userName},
        {QStringLiteral("ClientInfo.Number"), client.Number},
        {QStringLiteral("ClientInfo.Company"), client.Company},
        {QStringLiteral("ClientInfo.Contact"), client.Contact},
        {QStringLiteral("ClientInfo.Address"), client.Address},
        {QStringLiteral("ClientInfo.ZipCity"), client.ZipCity},
        {QStringLiteral("ClientInfo.Telephone"), client.Telephone},
        {QStringLiteral("ClientInfo.Email"), client.Email},
        {QStringLiteral("ClientInfo.Delivery1"), client.Delivery1},
        {QStringLiteral("ClientInfo.Delivery2"), client.Delivery2},
        {QStringLiteral("ClientInfo.Delivery3"), client.Delivery3},
        {QStringLiteral("ClientInfo.Delivery4"), client.Delivery4},
        {QStringLiteral("ClientInfo.Delivery5"), client.Delivery5},
    };
    // "Region=North" gives "ClientInfo.Extra.Region" with "North"; an item without '=' is a name
    // with an empty value. The value starts after the first '=', so it may hold more of them, and
    // empty items are skipped.
    for (const QString &item : SplitItems(client.Extra)) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        const QString name = eq < 0 ? item : item.left(eq);
        values.append({QStringLiteral("ClientInfo.Extra.") + name, eq < 0 ? QString() : item.mid(eq + 1)});
    }
    return values;
}

QString BuildLayoutFieldNames(const FieldLabelLookup &label, const QStringList &clientExtraFields,
                              const QStringList &permitFields, const QStringList &clientExtraNames)
{
    // The order of the calls is the order of the names in the string: client columns, extra and
    // permit fields, address, delivery address, card columns, then the built-in values.
    NameList list(label);
    for (const char *name : {"ClientName", "ClientNumber", "Ref", "Contact", "Email", "Telephone", "Mobile"})
        list.labelled(QString::fromLatin1(name));
    for (const QString &name : clientExtraFields + permitFields)
        list.labelled(name);
    for (const char *name : {"AddressRef", "CoAddress", "StreetAddress", "PostalAddress", "Country"})
        list.labelled(QString::fromLatin1(name));
    for (const char *name :
         {"DelAddressRef", "DelCoAddress", "DelStreetAddress", "DelPostalAddress", "DelCountry"})
        list.delivery(QString::fromLatin1(name));
    for (const char *name : {"Cardnumber", "ValidFrom", "ValidTo", "Created", "Changed", "Printed"})
        list.labelled(QString::fromLatin1(name));
    list.fixed(QStringLiteral("CurrentDateTime"), QStringLiteral("Dagens datum och klockslag"));
    list.fixed(QStringLiteral("CurrentDate"), QStringLiteral("Dagens datum"));
    list.fixed(QStringLiteral("CurrentTime"), QStringLiteral("Klockslag"));
    list.labelled(QStringLiteral("ExtPersonID"));
    list.labelled(QStringLiteral("Group"));
    list.fixed(QStringLiteral("Notes.Card"), QStringLiteral("Anteckning.Kort"));
    list.fixed(QStringLiteral("Notes.Person"), QStringLiteral("Anteckning.Person"));
    list.fixed(QStringLiteral("User"), QStringLiteral("Användare"));
    list.fixed(QStringLiteral("Username"), QStringLiteral("Användare namn"));
    const struct
    {
        const char *name;
        const char *display;
    } client[] = {
        {"Number", "Nummer"},         {"Company", "Företag"},  {"Contact", "Kontakt"},
        {"Address", "Adress"},        {"ZipCity", "Postnr och ort"}, {"Telephone", "Telefon"},
        {"Email", "Epost"},
    };
    // Client info names get fixed Swedish labels under "KlientInfo.", while their keys stay
    // "ClientInfo.".
    for (const auto &item : client)
        list.fixed(QStringLiteral("ClientInfo.") + QString::fromLatin1(item.name),
                   QStringLiteral("KlientInfo.") + QString::fromUtf8(item.display));
    // Delivery 1 to 5 matches the five delivery values that LayoutViewBuiltInValues supplies.
    for (int i = 1; i <= 5; ++i)
        list.fixed(QStringLiteral("ClientInfo.Delivery%1").arg(i), QStringLiteral("KlientInfo.Leverans %1").arg(i));
    for (const QString &name : clientExtraNames)
        list.fixed(QStringLiteral("ClientInfo.Extra.") + name, QStringLiteral("KlientInfo.Extra.") + name);
    return list.props();
}

QString ListLayoutFieldNames(database::CardFields &fields, database::DbConnection &connection)
{
    QStringList extraNames;
    // The extra names are taken by index, from 0 to CountClientExtras() - 1.
    for (int i = 0; i < CountClientExtras(); ++i)
        extraNames << GetClientExtraName(i);
    // The lambda asks the card fields for each column's label. The client extra and permit field
    // lists come from the connection as single strings, which SplitItems splits into names.
    return BuildLayoutFieldNames([&fields](const QString &column) { return fields.GetFieldLabel(column); },
                                 SplitItems(fields.ListClientExtraFields(connection, false, false)),
                                 SplitItems(fields.ListPermitFields(connection, false, false)), extraNames);
}

} // namespace vantix::printing

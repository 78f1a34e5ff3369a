#pragma once

#include "foundation/system/client_info.h"
#include "printing/card_view/layout_view_values.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantix::database {
class CardFields;
class DbConnection;
} // namespace vantix::database

// The names a card layout may use besides the record's own fields: the
// values the card view adds to every record, and the list of every name
// with its display name that the layout editor offers.
namespace vantix::printing {

struct LayoutViewNotes
{
    QString card;
    QString person;
};
// The card's and the person's notes; empty without a connection or an ID.
LayoutViewNotes ReadLayoutViewNotes(database::DbConnection *connection, const QString &cardId,
                                    const QString &personId);

// "CurrentDateTime", "CurrentDate", "CurrentTime", the notes, "User",
// "Username", the customer details as "ClientInfo." names and each extra
// customer item as "ClientInfo.Extra." + its name.
LayoutViewValueList LayoutViewBuiltInValues(const QDateTime &now, const LayoutViewNotes &notes,
                                            const QString &user, const QString &userName,
                                            const TClientInfo &client);

// A column's display name ("" when it has none).
using FieldLabelLookup = std::function<QString(const QString &column)>;
// The property string of name "=" display name for every name a layout
// may use; a later name replaces an earlier one of the same name.
QString BuildLayoutFieldNames(const FieldLabelLookup &label, const QStringList &clientExtraFields,
                              const QStringList &permitFields, const QStringList &clientExtraNames);
// The same for the card database's columns and the customer's extra items.
QString ListLayoutFieldNames(database::CardFields &fields, database::DbConnection &connection);

} // namespace vantix::printing

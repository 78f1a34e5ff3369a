#pragma once

#include "database/card_list/filter_rule.h"
#include "exchange/event_export/event_export_rules.h"
#include "foundation/system/client_info.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// What the event-export editor holds of one layout, read from and written
// to the lines of its ".eex" file, and the checks that keep its texts from
// being split when the file is read again.
namespace vantix::exchange {

// The application entries of the editor and what each writes.
const QStringList &EventExportApplications(); // "KV Vantix/Net", ...
int ApplicationIndexOf(const QString &value);
QString ApplicationValueOf(int index);

// The text separators offered; the first means none.
const QStringList &TextSeparatorEntries();
const QStringList &SeparatorEntries();

// The host's name=label items followed by the built-in fields.
QString EditorFieldList(const QString &hostFieldList);

// Field tokens "{name}" and "{name[DB]...}" shown with labels and stored
// with names, converted in one pass over the tokens, so a label that is
// also another field's name is not converted twice. Case counts; a token
// with a format after ":" is left as it is.
QString StoredToDisplayTokens(const QString &text, const QString &fieldList);
QString DisplayToStoredTokens(const QString &text, const QString &fieldList);

struct EexField
{
    QString name;
    QString templateText; // with labels
    QString comment;
    int number = 0; // the position shown in its caption, kept until the file is read again
};
QString EexFieldCaption(const EexField &field);

struct EexEditorState
{
    QString header; // as read; written back with the edited items
    int application = 0;
    QString folder; // stored path
    bool numbered = true;
    QString extension;
    QString prefix;
    QString suffix;
    int digits = 8;
    QString fileName;
    QString separator = QStringLiteral("{Tab}");
    QString textSeparator = QStringLiteral("{ingen}");
    bool withNames = false;
    QString photoField; // an export field's name; empty: not used
    QString signatureField;
    QString client;
    bool autoExport = true;
    bool exportButton = false;
    QString photoTemplate; // with labels
    QString signatureTemplate;
    std::vector<EexField> fields;
    std::vector<database::FilterRule> rules; // with field names
    std::vector<ReplaceRule> replacements;
    std::array<bool, 6> events{true, true, true, true, true, true};
    std::array<QString, 6> eventCodes{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("3")};
};

// The editor's state of a file's lines; fieldList: the editor field list.
EexEditorState ReadEexLines(const QStringList &lines, const QString &fieldList);
QStringList WriteEexLines(const EexEditorState &state, const QString &fieldList);
// The "Events" value of the event boxes; empty when every event is on with its default code.
QString EventsValueOf(const EexEditorState &state);

// Reads the customer details of a layout: from the folder "client" beside
// the layout's folder, the file "<client> *.clt", or without a customer
// number the one file matching "*.clt;client*.enc". False when none is read.
// The details go into the editor's own record, never into the program's.
bool LoadEditorClientInfo(const QString &layoutPath, const QString &client, TClientInfo &details);

// Refusals: empty when the text can be stored, else the message to show.
QString RuleValueRefusal(const QString &values);
QString ReplaceTextRefusal(const QString &text);
QString TemplateRefusal(const QString &templateText);
QString FieldNameRefusal(const QString &name);
QString LayoutNameRefusal(const QString &name);

} // namespace vantix::exchange

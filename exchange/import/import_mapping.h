#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The mapping page of the data import: one row per destination field with
// its import formula (text with {column} or {column[format]} tokens over the
// source row), and the key and update fields of an update run.
namespace vantix::exchange {

enum class MappingIcon { None, Photo, Signature, Note, Text, Integer, DateTime, Bit };

struct MappingRow
{
    QString name;     // destination field
    QString caption;  // as the list shows it
    QString typeText; // "Datatyp"
    QString formula;  // "Importdata"
    MappingIcon icon = MappingIcon::None;
};
using MappingRows = std::vector<MappingRow>;

// destinationFields: TAB list of name=caption (a bare item is its own
// caption); fieldDescriptions: lines name=description (GetCardFieldTypeText
// items plus dtImage); fieldDefinitions: TAB list of name=formula.
MappingRows BuildMappingRows(const QString &destinationFields, const QString &fieldDescriptions,
                             const QString &fieldDefinitions);

// name=formula of every row with a formula, TAB apart, in row order.
QString CollectFieldDefinitions(const MappingRows &rows);

// The column names of a formula's tokens, in order.
QStringList FormulaColumns(const QString &formula);
// The formula without the tokens of columns the source lacks (ignoring
// case), and without the separators they leave: a lost token goes with the
// text after it up to the next kept token, one after the last kept token
// with the text from that token to it; the text before the first token and
// after the last stays.
QString RemoveMissingColumns(const QString &formula, const QStringList &sourceColumns);

// A row whose formula lost columns to a new source: its caption, the
// columns lost, and the formula left (empty when it lost every column).
struct MappingCut
{
    QString caption;
    QStringList columns;
    QString formula;
};

// After the source changed: formulas lose the tokens of missing columns,
// and rows without a formula get {column} of the column named like their
// caption (ignoring case; the last one when several are). A formula that
// loses every token it had maps nothing and is emptied, so the text between
// its tokens alone is never written. cuts gets every row that lost a
// column. True when a formula was cut, which empties the update fields.
bool AdaptMappingToColumns(MappingRows &rows, const QStringList &sourceColumns, QList<MappingCut> *cuts = nullptr);
// The message telling which rows lost their mapping that way (one row's
// one column said as one).
QString EmptiedMappingText(const QList<MappingCut> &emptied);
// The one message telling the rows emptied (as EmptiedMappingText), then
// each row cut in part with the columns it lost and what is left of it.
QString MappingCutText(const QList<MappingCut> &cuts);

// Empty when the mapping can be imported; otherwise the message: a token
// names a column the source lacks, or no row has a formula.
QString ValidateMapping(const MappingRows &rows, const QStringList &sourceColumns);

// The key choice and the update fields of the last page.
struct UpdateChoices
{
    QStringList captions; // entries, in row order
    QStringList names;    // their destination names
    QList<bool> ticked;
    QString key;          // the key's caption (or a free text)
    bool anyTicked() const { return ticked.contains(true); }
};
// As the wizard opens: rows with a formula; ticked when updateFields is
// empty or names the row; the key is the caption of updateId (updateId
// itself when it is no destination name).
UpdateChoices InitialUpdateChoices(const MappingRows &rows, const QString &updateId, const QString &updateFields);
// Before the last page: rows with a formula; ticked when nothing was ticked
// before or the row was; the key kept when it is still listed.
UpdateChoices RebuildUpdateChoices(const MappingRows &rows, const UpdateChoices &before);

// The destination name of the chosen key caption (the caption itself when
// it is no destination caption).
QString KeyFieldName(const MappingRows &rows, const QString &keyCaption);
// The ticked names as a TAB list, empty when every entry is ticked.
QString UpdateFieldList(const UpdateChoices &choices);

} // namespace vantix::exchange

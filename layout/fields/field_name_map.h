#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// Between the field names the editor shows and the names a layout stores:
// lines "shown=stored", or a bare name that is both.
namespace vantix::layout {

class FieldNameMap
{
public:
    const QStringList &lines() const { return m_lines; }
    void setLines(const QStringList &lines) { m_lines = lines; }

    // The customer's field names in field-number order (TAB list).
    QString customerFields;
    // Set while the caller supplies the map: nothing then replaces it.
    bool givenByCaller = false;

    // Unless given by the caller: the map becomes the file's lines; for the
    // standard table ("tessalyn.tab") of a customer layout the customer's
    // names are added by BuildFieldNameMap. False when the file cannot be read.
    bool LoadFieldNameMap(const QString &tableFile);
    // Rebuilds the map from the customer field list; the layout file (may be
    // empty) decides between the prefixes "Fält " and "Field".
    void BuildFieldNameMap(const QString &layoutFile);

    QString DisplayToStoredFieldName(const QString &reference) const;
    QString StoredToDisplayFieldName(const QString &reference) const;
    QString DisplayToStoredFieldList(const QString &list) const;
    QString StoredToDisplayFieldList(const QString &list) const;
    // The shown names each followed by "[DB]": in map order, and sorted for a combo.
    QString GetFieldNameList() const;
    QStringList SortedFieldNames() const;

private:
    QStringList m_lines;
};

// Fills the combo with the shown names, each followed by "[DB]", sorted.
void FillFieldNameCombo(QComboBox *combo, const FieldNameMap &map);

// The placeholder prefix a layout uses: "Field" when its first placeholder
// reference is the English one, else "Fält ".
QString DetectPlaceholderPrefix(const QStringList &records);
// The table file of a header's tbl value: the program folder, then "Sys";
// for an empty name "Sys/TessalyN.tab". "" when none exists.
QString FindTableFile(const QString &tableName);
// The text before the first "-" of the file's name; "" when it has none.
QString GetCustomerPrefix(const QString &fileName);

} // namespace vantix::layout

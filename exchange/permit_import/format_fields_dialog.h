#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;

// "Formatera data": which import data (a field token or a formula over
// the import fields) goes into each destination column. The definitions
// are kept with the import settings.
namespace vantix::exchange {

// One row: the destination column, its label and data type, its template.
struct FormatRow
{
    QString name;
    QString label;
    QString type;
    QString templateText;
};

// Rows for the destination fields (TAB list of name=label) with the types
// of info (name=type items between ";") and the templates of formats.
QList<FormatRow> BuildFormatRows(const QString &formats, const QString &destinationFields, const QString &info);
// One name=template item per row with a template, TAB-separated.
QString CollectFormats(const QList<FormatRow> &rows);
// A template that is a single field token: "{...}" with nothing after it.
bool IsSingleFieldToken(const QString &templateText);
// "Lev. " before the label of a delivery address column whose label equals
// that of its address column (name=label TAB list in, out).
QString MarkDeliveryAddressLabels(const QString &fields);

class FormatFieldsDialog : public QDialog
{
    Q_OBJECT
public:
    FormatFieldsDialog(const QList<FormatRow> &rows, const QStringList &importFields, QWidget *parent = nullptr);
    QList<FormatRow> rows() const { return m_rows; }
    QStringList importFields() const { return m_importFields; }
    // Sets the current row's template (the menu's choices).
    void setTemplate(int row, const QString &templateText);
    void chooseField();
    void combineData();
    void addNewField();

    QTableWidget *grid;
    QLabel *laNote;
    QPushButton *btField;
    QPushButton *btCombine;
    QPushButton *btOK;
    QPushButton *btCancel;

private:
    void fillMenu();
    void showRow(int row);

    QList<FormatRow> m_rows;
    QStringList m_importFields;
    QMenu *m_menu;
    QMenu *m_fieldMenu;
};

// True on OK with formats replaced by the rows' templates.
bool EditFormatFields(QString &formats, const QString &destinationFields, const QString &settings);

} // namespace vantix::exchange

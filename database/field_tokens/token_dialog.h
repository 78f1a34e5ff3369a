#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QMenu;
class QRadioButton;
class QSpinBox;

// The field dialog: choose a field and a format for a field token, and the
// editors' "Insert field" action built on it.
namespace vantix::database {

// While set, the field box accepts typed names.
extern bool FieldDialogFreeNames;

// The controls' state of a field format.
struct TokenFormatControls
{
    bool date = false;
    QString datePattern = QStringLiteral("Standard"); // entry text
    bool fromEnd = false;
    int start = 0;
    int count = 0;
    QString tail; // a replacement part ("&old,new") the controls do not show
};
inline const QString kLongDateEntry = QStringLiteral("Långt datum");

TokenFormatControls ReadTokenFormat(const QString &format);
// The dialog's result: the name, and when a format was chosen the marker
// (unless the name holds "[" or ":"), TAB and the format.
QString BuildTokenText(const QString &name, const TokenFormatControls &controls, const QString &marker);
// The names a field list offers (the text after "=" of an item that has one).
QStringList FieldListNames(const QString &fieldList);

class TokenDialog : public QDialog
{
    Q_OBJECT
public:
    TokenDialog(const QString &fieldList, bool freeNames, QWidget *parent = nullptr);

    void fill(const QString &fieldName, const QString &format);
    TokenFormatControls controls() const;
    QString fieldText() const;
    // The token text for OK; marker as the caller's FieldTokenSourceMarker.
    QString tokenText(const QString &marker) const;
    // Refreshes the examples of the pattern menu with the current date.
    void updatePatternMenu();

    QComboBox *fieldBox() const { return m_fields; }
    QRadioButton *textChoice() const { return m_text; }
    QRadioButton *dateChoice() const { return m_date; }
    QComboBox *directionBox() const { return m_direction; }
    QSpinBox *startBox() const { return m_start; }
    QSpinBox *countBox() const { return m_count; }
    QComboBox *datePatternBox() const { return m_datePattern; }
    QMenu *patternMenu() const { return m_patternMenu; }

private:
    void updateEnabled();

    QStringList m_names;
    bool m_free;
    QString m_tail;
    QComboBox *m_fields;
    QRadioButton *m_text;
    QRadioButton *m_date;
    QComboBox *m_direction;
    QSpinBox *m_start;
    QSpinBox *m_count;
    QComboBox *m_datePattern;
    QMenu *m_patternMenu;
};

// tokenText is empty on Cancel; typed names the list lacks are appended to it.
bool ShowEditFieldDialog(const QString &caption, const QString &fieldName, const QString &format,
                         QString &tokenText, QString &fieldList);
// "Insert field" of an editor (line, plain or rich edit, editable combo).
void InsertFieldToken(const QString &fieldList, QWidget *edit);
void EditFieldTokenAtCaret(QString &fieldList, QWidget *edit);

// The marker written between name and format; the card database's "[DB]".
QString TokenDialogMarker();

} // namespace vantix::database

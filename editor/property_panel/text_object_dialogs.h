#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QMenu;
class QTextEdit;
class QToolButton;
class QWidget;

// The text editor of text objects ("Redigera"), also a plain editor for
// barcode data, and the choice of the data field a text is the label of.
namespace vantix::editor {

// What the text editor edits: the text with its line mode, vertical
// placement (0 top, 1 centre, 2 bottom) and automatic font shrinking.
struct TextEditState
{
    QString text;
    bool multiLine = false;
    int layout = 0;
    bool shrink = false;
};

// The text with one final CR LF removed.
QString WithoutFinalLineBreak(const QString &text);

class TdlgEditText : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgEditText(QWidget *parent = nullptr);

    // Fills the dialog: the mode buttons from the state, the text, the field menu.
    void setState(const TextEditState &state, const QString &fieldList, bool selectAll);
    // The state the dialog shows now: a single line is always laid at the top.
    TextEditState state() const;
    void setToolBarVisible(bool visible);

    // A click on either mode button (that button first set down).
    void btSingleClick();
    void layoutClick(int tag);
    void shrinkClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_toolBar;
    QToolButton *m_single, *m_multi, *m_shrink;
    QToolButton *m_layouts[3];
    QTextEdit *m_re;
    QMenu *m_pmFields;
    QString m_fieldList;
};

// True on OK with the text object's text, word wrap, layout and afs written.
bool EditTextObjectDialog(QWidget *textObject, const QString &fieldList, bool selectAll, QWidget *parent = nullptr);
// True on OK with text replaced; false leaves it as it was.
bool EditDataText(QString &text, const QString &fieldList, bool multiLine, bool selectAll,
                  QWidget *parent = nullptr);
// result: "-1" when cancelled, "" for no label text, else a field name.
void SelectLabelDataField(const QString &currentField, const QString &fieldList, QString &result,
                          QWidget *parent = nullptr);

} // namespace vantix::editor

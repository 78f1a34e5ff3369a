#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// A plain multi-line text editor in a dialog, for notes and other long texts.
namespace vantix::database {

class TextEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TextEditDialog(QWidget *parent = nullptr);

    // Caption and text, the whole text selected.
    void fill(const QString &caption, const QString &text);
    // Options: font (empty keeps the memo's font), width, height (kept when
    // not an integer).
    void applyOptions(const QString &options);
    QString text() const;
    QPlainTextEdit *memo() const { return m_memo; }

private:
    QPlainTextEdit *m_memo;
};

// OK gives the edited text, Cancel the text given.
void EditText(const QString &text, const QString &caption, QString &result);
// Changes text only on OK (true).
bool EditTextWithOptions(const QString &caption, QString &text, const QString &options);

} // namespace vantix::database

#pragma once

#include <QString>
#include <QSyntaxHighlighter>

#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTextDocument;
class QTextEdit;
class QWidget;

// Finding, reading and replacing the field token ({Name}, {Name:fmt},
// {Name[DB]fmt}) around the caret of a text editor, and colouring tokens.
namespace vantix::database {

// Text and selection of an editor; the caret is selStart.
struct CaretText
{
    QString text;
    int selStart = 0;
    int selLength = 0;
};

// Positions of the "{" and "}" of the token around the caret.
struct TokenSpan
{
    int open = -1;
    int close = -1;
    bool found() const { return open >= 0 && close > open; }
};
TokenSpan FieldTokenAtCaret(const CaretText &state);
// The token without braces, ":" turned into TAB and a TAB put after "]";
// empty outside a token.
QString GetFieldTokenAtCaret(const CaretText &state);
// Replaces the token around the caret (or the selection, or inserts) with
// "{" + token + "}" (nothing for an empty token); the caret ends after it.
void ReplaceFieldTokenAtCaret(const QString &token, CaretText &state);
// The token text (TAB form) the dialog returns, made into the braced form.
QString TokenTextToBraced(const QString &tokenText);
// Combo variant: only the opening brace before the caret is needed; start
// is 1-based inside the braces, length 0 when no closing brace follows.
bool FindFieldTokenInCombo(const QString &text, int caret, int &start, int &length);
// The [open, close] ranges from each "{" to the next "}".
std::vector<std::pair<int, int>> FieldTokenRanges(const QString &text);

// Editor adapters.
CaretText ReadCaret(const QWidget *edit);
void WriteCaret(QWidget *edit, const CaretText &state);
QString GetFieldTokenAtCaret(const QWidget *edit);
void ReplaceFieldTokenAtCaret(const QString &token, QWidget *edit);
bool FindFieldTokenInCombo(int &start, int &length, const QComboBox *combo);

// Colours every run from "{" to the next "}" blue; kept on the document and
// refreshed on every change.
class FieldTokenHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    explicit FieldTokenHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};
void HighlightFieldTokens(QTextEdit *richEdit);

} // namespace vantix::database

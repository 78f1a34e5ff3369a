/*
 * Locates a field token in braces around an editor's caret, reads it in a TAB-separated form,
 * replaces or removes it, and colours tokens in text editors. The work is done on a plain
 * CaretText snapshot: ReadCaret copies text and selection out of a line edit, text edit, plain
 * text edit or editable combo, the pure functions change the snapshot, and WriteCaret puts it
 * back. FieldTokenAtCaret is the one test of whether the caret sits inside a token, and reading,
 * replacing and removing all go through it. FieldTokenHighlighter colours the ranges
 * FieldTokenRanges reports, one text block at a time.
 */
#include "database/field_tokens/field_token_caret.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace vantix::database {

TokenSpan FieldTokenAtCaret(const CaretText &state)
{
    const QString &t = state.text;
    int p = state.selStart;
    if (state.selLength > 0) {
        const QString selected = t.mid(state.selStart, state.selLength);
        // Selecting "{Name}" from index 1 gives selStart 1, and the backward scan from index 0
        // would miss the brace; moving p to 2 puts the caret inside. A selection holding a second
        // "{" is left as it is.
        if (selected.startsWith('{') && selected.indexOf('{', 1) < 0)
            ++p; // a token selected from its opening brace
    }
    if (p <= 0 || p >= t.size())
        return {};
    TokenSpan span;
    // In "a{Name}b" a caret at 3 walks back to the "{" at 1; a caret at 7, just after "}", meets
    // that "}" first and finds no token.
    for (int i = p - 1; i >= 0; --i) {
        if (t[i] == '}')
            return {};
        if (t[i] == '{') {
            span.open = i;
            break;
        }
    }
    if (span.open < 0)
        return {};
    // The forward scan starts at the caret itself, so a caret right before "}" still counts; a "{"
    // reached first means the caret is in no token.
    for (int i = p; i < t.size(); ++i) {
        if (t[i] == '{')
            return {};
        if (t[i] == '}') {
            span.close = i;
            break;
        }
    }
    return span.close < 0 ? TokenSpan{} : span;
}

QString GetFieldTokenAtCaret(const CaretText &state)
{
    const TokenSpan span = FieldTokenAtCaret(state);
    if (!span.found())
        return {};
    QString token = state.text.mid(span.open + 1, span.close - span.open - 1);
    // "{Price:5}" gives "Price\t5" and "{Name[DB]fmt}" gives "Name[DB]\tfmt".
    token.replace(':', '\t');
    token.replace(']', QStringLiteral("]\t"));
    return token;
}

QString TokenTextToBraced(const QString &tokenText)
{
    if (tokenText.isEmpty())
        return {};
    QString t = tokenText;
    t.remove('\t');
    return QLatin1Char('{') + t + QLatin1Char('}');
}

void ReplaceFieldTokenAtCaret(const QString &token, CaretText &state)
{
    const TokenSpan span = FieldTokenAtCaret(state);
    int from = state.selStart;
    int length = state.selLength;
    // Inside a token the run from "{" to "}" is replaced, otherwise the selection, or nothing at a
    // bare caret. "a{X}b" with the caret at 2 and token "Y" becomes "a{Y}b" with the caret at 4.
    if (span.found()) {
        from = span.open;
        length = span.close - span.open + 1;
    }
    const QString inserted = token.isEmpty() ? QString() : QLatin1Char('{') + token + QLatin1Char('}');
    state.text.replace(from, length, inserted);
    state.selStart = from + inserted.size();
    state.selLength = 0;
}

bool FindFieldTokenInCombo(const QString &text, int caret, int &start, int &length)
{
    int open = -1;
    for (int i = qMin(caret, int(text.size())) - 1; i >= 0; --i) {
        if (text[i] == '}')
            return false;
        if (text[i] == '{') {
            open = i;
            break;
        }
    }
    if (open < 0)
        return false;
    start = open + 2; // 1-based, first character inside the braces
    length = 0;
    for (int i = open + 1; i < text.size(); ++i) {
        if (text[i] == '{')
            break;
        if (text[i] == '}') {
            // "x{Ab}" with caret 3 gives open 1, start 3 and length 2; a "{" or the end of the
            // text reached first leaves length 0 but still returns true.
            length = i - open - 1;
            break;
        }
    }
    return true;
}

std::vector<std::pair<int, int>> FieldTokenRanges(const QString &text)
{
    std::vector<std::pair<int, int>> ranges;
    int open = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            // A later "{" replaces an unclosed one, so "{a{b}" gives only (2, 4); a "}" with no
            // open "{" gives no range.
            open = i;
        } else if (text[i] == '}' && open >= 0) {
            ranges.emplace_back(open, i);
            open = -1;
        }
    }
    return ranges;
}

namespace {

CaretText fromCursor(const QString &text, const QTextCursor &cursor)
{
    CaretText s;
    s.text = text;
    s.selStart = cursor.selectionStart();
    s.selLength = cursor.selectionEnd() - cursor.selectionStart();
    return s;
}

template <typename Edit> void writeDocumentEdit(Edit *edit, const CaretText &state)
{
    QTextCursor cursor = edit->textCursor();
    // Rewriting only when the text differs leaves the document and its undo steps untouched when
    // just the caret moves.
    if (edit->toPlainText() != state.text) {
        // One edit step, so that undo restores the former text.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(state.text);
        cursor.endEditBlock();
    }
    cursor.setPosition(state.selStart);
    if (state.selLength > 0)
        cursor.setPosition(state.selStart + state.selLength, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

} // namespace

CaretText ReadCaret(const QWidget *edit)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(edit)) {
        CaretText s;
        s.text = line->text();
        s.selStart = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        s.selLength = line->hasSelectedText() ? int(line->selectedText().size()) : 0;
        return s;
    }
    if (const auto *rich = qobject_cast<const QTextEdit *>(edit))
        return fromCursor(rich->toPlainText(), rich->textCursor());
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(edit))
        return fromCursor(plain->toPlainText(), plain->textCursor());
    // A combo without a line edit, and any other widget, falls through to an empty CaretText,
    // where no token is ever found.
    if (const auto *combo = qobject_cast<const QComboBox *>(edit); combo && combo->lineEdit())
        return ReadCaret(combo->lineEdit());
    return {};
}

void WriteCaret(QWidget *edit, const CaretText &state)
{
    if (auto *line = qobject_cast<QLineEdit *>(edit)) {
        line->setText(state.text);
        if (state.selLength > 0)
            line->setSelection(state.selStart, state.selLength);
        else
            line->setCursorPosition(state.selStart);
    } else if (auto *rich = qobject_cast<QTextEdit *>(edit)) {
        writeDocumentEdit(rich, state);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(edit)) {
        writeDocumentEdit(plain, state);
    } else if (auto *combo = qobject_cast<QComboBox *>(edit); combo && combo->lineEdit()) {
        WriteCaret(combo->lineEdit(), state);
    }
}

QString GetFieldTokenAtCaret(const QWidget *edit)
{
    return GetFieldTokenAtCaret(ReadCaret(edit));
}

void ReplaceFieldTokenAtCaret(const QString &token, QWidget *edit)
{
    CaretText s = ReadCaret(edit);
    ReplaceFieldTokenAtCaret(token, s);
    WriteCaret(edit, s);
}

bool FindFieldTokenInCombo(int &start, int &length, const QComboBox *combo)
{
    const CaretText s = ReadCaret(combo);
    return FindFieldTokenInCombo(s.text, s.selStart, start, length);
}

FieldTokenHighlighter::FieldTokenHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{}

void FieldTokenHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat blue;
    blue.setForeground(Qt::blue);
    // Each call gets one block's text, so a token broken over two lines is not coloured.
    for (const auto &[open, close] : FieldTokenRanges(text))
        setFormat(open, close - open + 1, blue);
}

void HighlightFieldTokens(QTextEdit *richEdit)
{
    if (!richEdit)
        return;
    // The QSyntaxHighlighter constructor makes the document its parent, so findChild reuses an
    // earlier highlighter instead of stacking a second one.
    auto *highlighter = richEdit->document()->findChild<FieldTokenHighlighter *>();
    if (!highlighter)
        highlighter = new FieldTokenHighlighter(richEdit->document());
    highlighter->rehighlight();
}

} // namespace vantix::database

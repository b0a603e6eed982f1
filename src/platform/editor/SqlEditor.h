#pragma once

#include "SqlLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArrayView>

// A text editor for SQL on QScintilla: highlighting, line numbers, the current line
// marked, braces matched. Its text is kept exactly as typed or loaded (every
// character, line breaks as they came); Enter writes CR LF.
class SqlEditor : public QsciScintilla
{
    Q_OBJECT
public:
    explicit SqlEditor(QWidget *parent = nullptr);

    // Highlighting and line numbers; off for a plain text memo.
    void setSqlLook(bool on);
    void setDialect(SqlLexer::Dialect dialect);
    SqlLexer::Dialect dialect() const;

    // The whole text as UTF-8, without a copy; valid until the text changes.
    QByteArrayView bytes() const;
    // Lines as a reader sees them: a final line break starts no further line.
    int lineCount() const;
    // A line without its line break.
    QString lineText(int line) const;
    // The line that holds the start of the selection, or the caret.
    int selectionStartLine() const;
    // The text with every line break as '\n'.
    QString plainText() const;

    // Replaces the text with UTF-8 bytes, as one step the user can undo.
    void setBytes(QByteArrayView utf8);
    // Appends UTF-8 bytes without recording an undo step, for loading in pieces.
    void appendBytes(QByteArrayView utf8);
    // Starts an empty text of about this size, with undo off until endLoading().
    void beginLoading(qsizetype expectedBytes);
    void endLoading();

private:
    SqlLexer *m_lexer;
    bool m_sqlLook = false;
    void updateMarginWidth();
};

#pragma once

#include "SqlLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArrayView>

#include <algorithm>

// A text editor for SQL on QScintilla: highlighting, line numbers, the current line
// marked, braces matched. Its text is kept exactly as typed or loaded (every
// character, line breaks as they came); Enter writes CR LF.
// The longest line of a text that arrives in pieces.
class LineLengths
{
public:
    void add(QByteArrayView piece);
    qint64 longest() const { return std::max(m_longest, m_current); }

private:
    qint64 m_longest = 0;
    qint64 m_current = 0;
};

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
    // A piece of the text where it lies: Scintilla's gap moves only within the piece,
    // never through the whole document. Valid until the text changes.
    QByteArrayView bytesAt(qsizetype from, qsizetype length) const;
    // Lines as a reader sees them: a final line break starts no further line.
    int lineCount() const;
    // A line with its line break as the text holds it (CR LF, LF or CR; none at the end).
    QString lineWithBreak(int line) const;
    // The line that holds the start of the selection, or the caret.
    int selectionStartLine() const;
    // The text with every line break as '\n'.
    QString plainText() const;

    // Replaces the text with UTF-8 bytes, as one step the user can undo.
    void setBytes(QByteArrayView utf8);
    // Where the caret is and what part of the text shows: the first visible line and the
    // horizontal scroll in pixels. placeView puts all of it back, so a text restored after
    // a restart looks as it was left; a negative firstLine leaves the view to the caret.
    void readView(int *line, int *index, int *firstLine, int *xOffset) const;
    void placeView(int line, int index, int firstLine, int xOffset);
    // Replaces the text with UTF-8 bytes as a freshly opened file: nothing to undo,
    // unmodified, the caret at the start; also in a read-only editor.
    void loadBytes(QByteArrayView utf8);
    // A new document for a text of about this size, filled through Scintilla's loader
    // interface from any thread; adoptDocument() then shows it and takes it over.
    void *createLoader(qint64 expectedBytes);
    // longestLine: the bytes of the document's longest line, as LineLengths counted them.
    void adoptDocument(void *document, qint64 longestLine = 0);

    // Scintilla measures a line's text in short pieces and keeps their widths in a cache
    // of a fixed number of pieces; a line with more pieces than that is measured whole
    // again at every key and every paint (about a second per key at 1 MB). The cache
    // grows with the longest line the editor meets.
    void fitPositionCache(qint64 lineBytes);

    // Above this size a loaded text keeps no highlighting: the styles would double
    // the memory it takes.
    static constexpr qint64 kHighlightBytes = 16 * 1024 * 1024;

protected:
    // The editor's own menu, with the keys this program gives them (Ctrl+A opens a file
    // here, so "select all" has none).
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    SqlLexer *m_lexer;
    bool m_sqlLook = false;
    int m_marginDigits = 0;
    int m_positionCache = 0;
    void updateMarginWidth();
    void applyLexerToDocument();
    void leaveRoomToType(qint64 bytes);
};

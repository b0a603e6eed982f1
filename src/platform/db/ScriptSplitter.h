#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// Splits a MySQL script into statements at "GO" words, in one pass over its text:
// comments dropped, whitespace between tokens folded to one space, quoted texts
// kept as they are (their line breaks as CR LF), empty statements dropped.
namespace ScriptSplitter {

// How the script's bytes are read. Statements always come out as UTF-8.
enum class Encoding { Utf8, Windows1252 };

class Statements;
// Every statement at once, in one buffer.
Statements split(QByteArrayView script, Encoding encoding = Encoding::Utf8);

// Walks a script once, handing out its statements one at a time.
class Reader
{
public:
    // A UTF-8 byte-order mark at the start is dropped.
    explicit Reader(QByteArrayView script, Encoding encoding = Encoding::Utf8);

    // Moves to the next statement; false at the end of the script.
    bool next();
    // The statement, valid until next().
    QByteArrayView statement() const { return QByteArrayView(m_text.constData() + m_start, m_text.size() - m_start); }
    // Where the statement's first token starts in the script.
    qsizetype offset() const { return m_offset; }
    // How much of the script has been read.
    qsizetype position() const { return m_p - m_begin; }
    // ";" outside quotes in the statement, and whether it ends with one.
    int semicolons() const { return m_semicolons; }
    bool endsWithSemicolon() const;
    // A quoted text ran to the end of the script.
    bool unclosedQuote() const { return m_unclosedQuote; }
    // Counts the statements without building them.
    qsizetype count();

private:
    friend Statements split(QByteArrayView script, Encoding encoding);
    void startRun(const unsigned char *p) { m_run = p; }
    bool inRun(const unsigned char *p) const { return m_run && p > m_run; }
    void flush(const unsigned char *p);
    void append(const unsigned char *from, const unsigned char *to);
    void whitespace();
    bool finish();
    void trimEnd();
    void reset();

    const unsigned char *m_begin;
    const unsigned char *m_p;
    const unsigned char *m_end;
    const Encoding m_encoding;
    bool m_counting = false;
    bool m_keep = false;    // statements stay in m_text one after another
    qsizetype m_base = 0;   // where the current statement's text begins in m_text
    bool m_content = false; // something but blanks went into the statement
    QByteArray m_text;
    qsizetype m_start = 0; // where the statement starts in m_text, after leading blanks
    qsizetype m_offset = -1;
    int m_semicolons = 0;
    bool m_unclosedQuote = false;
    const unsigned char *m_run = nullptr;
};

// Every statement, held in one buffer.
class Statements
{
public:
    qsizetype size() const { return qsizetype(m_ends.size()); }
    QByteArrayView operator[](qsizetype i) const
    {
        const qsizetype start = m_starts[size_t(i)];
        return QByteArrayView(m_text.constData() + start, m_ends[size_t(i)] - start);
    }

private:
    friend Statements split(QByteArrayView script, Encoding encoding);
    QByteArray m_text;
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_ends;
};

// The line, counted from 1, that holds offset (CR LF, LF and CR each end a line).
qsizetype lineAt(QByteArrayView script, qsizetype offset);

} // namespace ScriptSplitter

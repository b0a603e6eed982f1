#pragma once

#include <QString>
#include <QVector>

// The server whose SQL is read: its keywords, quotes and comments.
enum class SqlDialect { Common, MySql, Oracle };

// A statement cut into words, names, quoted texts, comments and punctuation by the
// dialect's own rules (MySQL: backslash escapes, # comments, double quotes around a
// text); what a comment or a text holds is never read as a word.
struct SqlToken
{
    enum Kind { Word, Quoted, Text, Comment, LineComment, Punct };
    Kind kind = Punct;
    int start = 0;
    int end = 0;          // past the last character
    bool closed = true;   // a quote or comment that reaches its closing mark
    QString value;        // a word, a quoted name or text without its quotes
};

QVector<SqlToken> sqlTokens(const QString &statement, SqlDialect dialect);

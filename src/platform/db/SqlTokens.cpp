/*
 * Cuts a statement into tokens in one left-to-right pass, choosing the token kind from the
 * character at i and, for comments, the one after it. Each branch sets the token's end, which is
 * where the next round resumes, and quoted runs share one lambda. Whitespace yields no token,
 * while comments do. Unclosed quotes and comments run to the end of the text with closed false.
 */
#include "SqlTokens.h"

namespace {

bool wordChar(QChar c, SqlDialect dialect)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || (c == u'#' && dialect == SqlDialect::Oracle);
}

} // namespace

QVector<SqlToken> sqlTokens(const QString &s, SqlDialect dialect)
{
    const bool mysql = dialect == SqlDialect::MySql;
    QVector<SqlToken> out;
    const int n = int(s.size());
    int i = 0;
    // Scans a quoted run opened at i by q; a doubled q stands for itself, and in MySQL a
    // backslash escapes the next character of a text.
    const auto quoted = [&](QChar q, bool backslash, SqlToken &t) {
        int j = i + 1;
        t.closed = false;
        while (j < n) {
            if (backslash && s[j] == u'\\') {
                // The escaped character goes in as it is, so \n adds the letter n, and an escaped
                // quote cannot end the run.
                t.value += j + 1 < n ? s[j + 1] : QChar();
                j += 2;
                continue;
            }
            if (s[j] == q) {
                if (j + 1 < n && s[j + 1] == q) {
                    t.value += q;
                    j += 2;
                    continue;
                }
                t.closed = true;
                ++j;
                break;
            }
            t.value += s[j++];
        }
        // A backslash as the last character moves j to n + 1, so the end is held at n.
        t.end = std::min(j, n);
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        SqlToken t;
        t.start = i;
        if ((c == u'-' && i + 1 < n && s[i + 1] == u'-') || (c == u'#' && mysql)) {
            t.kind = SqlToken::LineComment;
            int j = i;
            while (j < n && s[j] != u'\n' && s[j] != u'\r')
                ++j;
            t.end = j;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            t.kind = SqlToken::Comment;
            const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
            t.closed = close >= 0;
            t.end = close >= 0 ? close + 2 : n;
        } else if (c == u'\'') {
            t.kind = SqlToken::Text;
            quoted(c, mysql, t);
        } else if (c == u'"') {
            // MySQL reads double quotes as a text; the others as a name.
            t.kind = mysql ? SqlToken::Text : SqlToken::Quoted;
            quoted(c, mysql, t);
        } else if (c == u'`' && mysql) {
            t.kind = SqlToken::Quoted;
            quoted(c, false, t);
        } else if (wordChar(c, dialect)) {
            t.kind = SqlToken::Word;
            int j = i;
            while (j < n && wordChar(s[j], dialect))
                ++j;
            t.end = j;
            t.value = s.mid(i, j - i);
        } else {
            t.kind = SqlToken::Punct;
            t.end = i + 1;
            t.value = c;
        }
        out.append(t);
        i = std::max(t.end, i + 1);
    }
    return out;
}

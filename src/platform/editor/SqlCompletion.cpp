#include "SqlCompletion.h"

#include <QSet>

namespace SqlCompletion {

namespace {

struct Token
{
    enum Kind { Word, Quoted, Text, Comment, LineComment, Punct };
    Kind kind = Punct;
    int start = 0;
    int end = 0;          // past the last character
    bool closed = true;   // a quote or comment that reaches its closing mark
    QString value;        // a word, or a quoted name without its quotes
};

bool wordChar(QChar c, SqlLexer::Dialect dialect)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || (c == u'#' && dialect == SqlLexer::Dialect::Oracle);
}

// The statement as tokens, comments and quoted texts kept as such.
QVector<Token> tokens(const QString &s, SqlLexer::Dialect dialect)
{
    const bool mysql = dialect == SqlLexer::Dialect::MySql;
    QVector<Token> out;
    const int n = int(s.size());
    int i = 0;
    // Scans a quoted run opened at i by q; a doubled q stands for itself, and in MySQL a
    // backslash escapes the next character of a text.
    const auto quoted = [&](QChar q, bool backslash, Token &t) {
        int j = i + 1;
        t.closed = false;
        while (j < n) {
            if (backslash && s[j] == u'\\') {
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
        t.end = std::min(j, n);
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.start = i;
        if ((c == u'-' && i + 1 < n && s[i + 1] == u'-') || (c == u'#' && mysql)) {
            t.kind = Token::LineComment;
            int j = i;
            while (j < n && s[j] != u'\n' && s[j] != u'\r')
                ++j;
            t.end = j;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            t.kind = Token::Comment;
            const int close = int(s.indexOf(QLatin1String("*/"), i + 2));
            t.closed = close >= 0;
            t.end = close >= 0 ? close + 2 : n;
        } else if (c == u'\'') {
            t.kind = Token::Text;
            quoted(c, mysql, t);
        } else if (c == u'"') {
            // MySQL reads double quotes as a text; the others as a name.
            t.kind = mysql ? Token::Text : Token::Quoted;
            quoted(c, mysql, t);
        } else if (c == u'`' && mysql) {
            t.kind = Token::Quoted;
            quoted(c, false, t);
        } else if (wordChar(c, dialect)) {
            t.kind = Token::Word;
            int j = i;
            while (j < n && wordChar(s[j], dialect))
                ++j;
            t.end = j;
            t.value = s.mid(i, j - i);
        } else {
            t.kind = Token::Punct;
            t.end = i + 1;
            t.value = c;
        }
        out.append(t);
        i = std::max(t.end, i + 1);
    }
    return out;
}

bool isName(const Token &t)
{
    return t.kind == Token::Word || t.kind == Token::Quoted;
}

bool isWord(const Token &t, QLatin1StringView word)
{
    return t.kind == Token::Word && t.value.compare(word, Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token &t, char c)
{
    return t.kind == Token::Punct && t.value == QLatin1Char(c);
}

// Words that end a table's name in a FROM list; any other word right after it is
// its alias.
bool endsTableName(const Token &t)
{
    static const QSet<QString> clauses = {
        QStringLiteral("where"),   QStringLiteral("on"),       QStringLiteral("join"),
        QStringLiteral("inner"),   QStringLiteral("left"),     QStringLiteral("right"),
        QStringLiteral("outer"),   QStringLiteral("cross"),    QStringLiteral("natural"),
        QStringLiteral("full"),    QStringLiteral("straight_join"), QStringLiteral("set"),
        QStringLiteral("values"),  QStringLiteral("value"),    QStringLiteral("select"),
        QStringLiteral("order"),   QStringLiteral("group"),    QStringLiteral("having"),
        QStringLiteral("limit"),   QStringLiteral("union"),    QStringLiteral("using"),
        QStringLiteral("partition"), QStringLiteral("use"),    QStringLiteral("force"),
        QStringLiteral("ignore"),  QStringLiteral("for"),      QStringLiteral("lock"),
        QStringLiteral("window"),  QStringLiteral("with"),     QStringLiteral("except"),
        QStringLiteral("intersect"), QStringLiteral("minus"),  QStringLiteral("returning"),
        QStringLiteral("connect"), QStringLiteral("start"),    QStringLiteral("fetch"),
        QStringLiteral("offset"),  QStringLiteral("into"),     QStringLiteral("default"),
        QStringLiteral("from"),    QStringLiteral("as"),       QStringLiteral("procedure"),
        QStringLiteral("sample"),  QStringLiteral("pivot"),    QStringLiteral("unpivot")};
    return t.kind == Token::Word && clauses.contains(t.value.toLower());
}

// The tables named after FROM, JOIN, UPDATE and INTO, with their aliases.
QVector<TableRef> tablesOf(const QVector<Token> &t)
{
    QVector<TableRef> refs;
    const int n = int(t.size());
    for (int i = 0; i < n; ++i) {
        const bool list = isWord(t[i], QLatin1StringView("from"));
        if (!list && !isWord(t[i], QLatin1StringView("join")) && !isWord(t[i], QLatin1StringView("update"))
            && !isWord(t[i], QLatin1StringView("into")) && !isWord(t[i], QLatin1StringView("straight_join")))
            continue;
        int j = i + 1;
        for (;;) {
            if (j >= n || !isName(t[j]) || endsTableName(t[j]))
                break;
            QStringList parts{t[j].value};
            ++j;
            while (j + 1 < n && isPunct(t[j], '.') && isName(t[j + 1])) {
                parts.append(t[j + 1].value);
                j += 2;
            }
            TableRef ref;
            ref.table = parts.constLast();
            if (parts.size() >= 2)
                ref.schema = parts[parts.size() - 2];
            if (j + 1 < n && isWord(t[j], QLatin1StringView("as")) && isName(t[j + 1])) {
                ref.alias = t[j + 1].value;
                j += 2;
            } else if (j < n && isName(t[j]) && !endsTableName(t[j])) {
                ref.alias = t[j].value;
                ++j;
            }
            refs.append(ref);
            if (!(list && j < n && isPunct(t[j], ',')))
                break;
            ++j;
        }
        i = j - 1;
    }
    return refs;
}

} // namespace

Context analyze(const QString &statement, int caret, SqlLexer::Dialect dialect)
{
    Context context;
    caret = std::clamp(caret, 0, int(statement.size()));
    context.replaceFrom = caret;
    const QVector<Token> all = tokens(statement, dialect);
    QVector<Token> significant;
    significant.reserve(all.size());
    int atCaret = -1; // the significant token the caret ends or sits in
    for (const Token &t : all) {
        const bool skipped = t.kind == Token::Comment || t.kind == Token::LineComment || t.kind == Token::Text;
        if (skipped) {
            // Inside: past its opening mark and before its closing one; a line comment
            // and anything left open go on to the caret at their end.
            const bool open = t.kind == Token::LineComment || !t.closed;
            if (t.start < caret && (caret < t.end || (open && caret == t.end)))
                context.quiet = true;
            continue;
        }
        if (isName(t) && t.start < caret && caret <= t.end)
            atCaret = int(significant.size());
        significant.append(t);
    }
    context.tables = tablesOf(significant);
    if (context.quiet)
        return context;

    int before = int(significant.size()); // the first token that starts at or past the caret
    for (int k = 0; k < significant.size(); ++k) {
        if (significant[k].start >= caret) {
            before = k;
            break;
        }
    }
    if (atCaret >= 0) {
        const Token &t = significant[atCaret];
        context.replaceFrom = t.start;
        context.prefix = t.kind == Token::Word ? statement.mid(t.start, caret - t.start)
                         : caret == t.end && t.closed ? t.value
                                                      : t.value.left(std::max(0, caret - t.start - 1));
        before = atCaret;
    }
    // The dots right before the name, each with the name before it.
    int k = before - 1;
    int edge = context.replaceFrom;
    while (k >= 1 && isPunct(significant[k], '.') && significant[k].end == edge && isName(significant[k - 1])
           && significant[k - 1].end == significant[k].start) {
        context.qualifier.prepend(significant[k - 1].value);
        edge = significant[k - 1].start;
        k -= 2;
    }
    return context;
}

std::optional<TableRef> resolve(const Context &context, const QString &qualifier)
{
    for (const TableRef &ref : context.tables) {
        if (!ref.alias.isEmpty() && ref.alias.compare(qualifier, Qt::CaseInsensitive) == 0)
            return ref;
    }
    for (const TableRef &ref : context.tables) {
        if (ref.table.compare(qualifier, Qt::CaseInsensitive) == 0)
            return ref;
    }
    return std::nullopt;
}

} // namespace SqlCompletion

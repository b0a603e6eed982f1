/*
 * Finds what completion needs around a caret by working on tokens rather than on an SQL parse.
 * analyze() splits the statement with sqlTokens(), drops comments and quoted texts, and hands the
 * rest to tablesOf(), which gathers table references by keyword and position. It then uses the
 * token at the caret for the prefix and walks backwards over dots for the qualifier. The Context
 * it returns is what resolve() later searches, so resolve() sees only tables of that one
 * statement. Nothing is kept between calls.
 */
#include "SqlCompletion.h"
#include "platform/db/SqlTokens.h"

#include <QSet>

namespace SqlCompletion {

namespace {

using Token = SqlToken;

// Keywords are Word tokens too, so a caller that must not take WHERE for a name also has to ask
// endsTableName().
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
    // Kept in lower case because the lookup lowers the token first. Only Word tokens are tested,
    // so a quoted "order" still passes as a table or an alias.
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
        // Only FROM goes on past a comma; after the other keywords one table is read, so the comma
        // in "into t, x" ends the search there.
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
            // The last two parts count: "a.b.c" gives table c in schema b, and a is dropped.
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
        // The loop's ++i resumes at the token that stopped the reading, so in "from a join b" the
        // JOIN is still seen, as is a FROM inside a parenthesis.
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
    const QVector<Token> all = sqlTokens(statement, dialect);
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
        // The end counts and the start does not: for "ab" at offset 0, caret 2 is still typing the
        // name, while caret 0 stands before it.
        if (isName(t) && t.start < caret && caret <= t.end)
            atCaret = int(significant.size());
        significant.append(t);
    }
    // Done before the quiet check, so the tables are filled in even when the caret is in a
    // comment.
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
        // The extra 1 is the opening quote: with "client" quoted from offset 10 and the caret at
        // 14, the prefix is the first 3 characters, cli. Past the closing quote the whole value
        // counts.
        context.prefix = t.kind == Token::Word ? statement.mid(t.start, caret - t.start)
                         : caret == t.end && t.closed ? t.value
                                                      : t.value.left(std::max(0, caret - t.start - 1));
        before = atCaret;
    }
    // The dots right before the name, each with the name before it.
    int k = before - 1;
    // Each dot and name must touch what follows, so a space breaks the chain. For "esquema.t.co"
    // with the caret at 12, edge goes 10, 8, 0 and prepending leaves esquema before t.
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
    // A full pass over aliases comes first, so in "from a, b a" the qualifier a means table b. The
    // empty check keeps an empty qualifier from matching a table without an alias.
    for (const TableRef &ref : context.tables) {
        if (!ref.alias.isEmpty() && ref.alias.compare(qualifier, Qt::CaseInsensitive) == 0)
            return ref;
    }
    // A table that has an alias is still found by its own name; among equal names the first in the
    // statement wins, whatever its schema.
    for (const TableRef &ref : context.tables) {
        if (ref.table.compare(qualifier, Qt::CaseInsensitive) == 0)
            return ref;
    }
    return std::nullopt;
}

} // namespace SqlCompletion

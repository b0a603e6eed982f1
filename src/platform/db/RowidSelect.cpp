/*
 * Works on tokens instead of raw text: comments are filtered out, the top-level FROM is found, and
 * the table part, the rest of the query and the select list are each checked in turn. The first
 * check that fails returns at once, with text, schema, table and columns still empty. The result
 * is filled in only at the end, and its text is cut from the original statement by token offsets,
 * so the comments and spacing dropped from the token list survive in what is sent.
 */
#include "RowidSelect.h"

#include "SqlTokens.h"

namespace {

// Matches unquoted words only, so a column written "FROM" in quotes is never taken for the
// keyword.
bool is(const SqlToken &t, const char *word)
{
    return t.kind == SqlToken::Word && t.value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const SqlToken &t, char c)
{
    return t.kind == SqlToken::Punct && t.value == QChar::fromLatin1(c);
}

// Keywords pass as names too, so callers must rule out the words that have a meaning at their
// position.
bool isName(const SqlToken &t)
{
    return (t.kind == SqlToken::Word && !t.value.front().isDigit()) || (t.kind == SqlToken::Quoted && t.closed);
}

// A name as Oracle keeps it: unquoted in capitals, quoted as written.
QString asStored(const SqlToken &t)
{
    return t.kind == SqlToken::Quoted ? t.value : t.value.toUpper();
}

bool anyOf(const SqlToken &t, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return is(t, w); });
}

} // namespace

RowidSelect withRowid(const QString &statement)
{
    RowidSelect out;
    QVector<SqlToken> tokens;
    for (const SqlToken &t : sqlTokens(statement, SqlDialect::Oracle)) {
        if (t.kind != SqlToken::Comment && t.kind != SqlToken::LineComment)
            tokens.append(t);
    }
    // A trailing ";" or "/" is not part of the query.
    while (!tokens.isEmpty() && (isPunct(tokens.last(), ';') || isPunct(tokens.last(), '/')))
        tokens.removeLast();
    // The reason stays empty here, which tells the caller this is no query, not one that was
    // turned down.
    if (tokens.isEmpty() || !is(tokens[0], "SELECT"))
        return out;
    const QString grouped = QStringLiteral("resultado agrupado o combinado");
    const QString several = QStringLiteral("resultado de varias tablas");
    const QString computed = QStringLiteral("columna calculada");

    // Where the select list ends: FROM at the top level.
    int depth = 0;
    int from = -1;
    // Depth keeps a FROM inside parentheses from ending the list, as in EXTRACT(YEAR FROM d) or a
    // scalar subquery.
    for (int i = 1; i < tokens.size(); ++i) {
        if (isPunct(tokens[i], '('))
            ++depth;
        else if (isPunct(tokens[i], ')'))
            --depth;
        else if (depth == 0 && is(tokens[i], "FROM")) {
            from = i;
            break;
        }
    }
    if (from < 0)
        return out;
    if (anyOf(tokens[1], {"DISTINCT", "UNIQUE"})) {
        out.whyNot = grouped;
        return out;
    }

    // The table, its alias, and nothing else in FROM.
    int i = from + 1;
    if (i >= tokens.size() || !isName(tokens[i])) {
        // value(i) gives a default token when FROM is the last one, where tokens[i] would be out
        // of range.
        out.whyNot = isPunct(tokens.value(i), '(') ? several : QString();
        return out;
    }
    const int tableStart = i;
    QString schema;
    QString table = asStored(tokens[i]);
    if (i + 2 < tokens.size() && isPunct(tokens[i + 1], '.') && isName(tokens[i + 2])) {
        schema = table;
        table = asStored(tokens[i + 2]);
        i += 2;
    }
    const int tableEnd = i;
    ++i;
    static const std::initializer_list<const char *> after = {"WHERE", "ORDER", "FOR", "FETCH", "OFFSET"};
    // Taken from the statement as typed, quotes included, because it goes back into SQL; the
    // stored form in table has lost its quotes. An alias replaces it below, since Oracle then no
    // longer accepts the table's name as a qualifier.
    QString qualifier = statement.mid(tokens[tableStart].start, tokens[tableEnd].end - tokens[tableStart].start);
    QString alias;
    if (i < tokens.size() && isName(tokens[i]) && !anyOf(tokens[i], after)
        && !anyOf(tokens[i], {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL", "GROUP", "HAVING",
                              "CONNECT", "START", "UNION", "INTERSECT", "MINUS", "PARTITION", "SAMPLE", "AS"})) {
        alias = asStored(tokens[i]);
        qualifier = statement.mid(tokens[i].start, tokens[i].end - tokens[i].start);
        ++i;
    }
    if (i < tokens.size() && !anyOf(tokens[i], after)) {
        const bool join = isPunct(tokens[i], ',') || anyOf(tokens[i], {"JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "NATURAL"});
        out.whyNot = join ? several : grouped;
        return out;
    }
    // Nothing after it may group or combine rows.
    depth = 0;
    // Only the top level counts: a GROUP BY within WHERE id IN (SELECT ...) does not merge the
    // outer rows.
    for (int j = i; j < tokens.size(); ++j) {
        if (isPunct(tokens[j], '('))
            ++depth;
        else if (isPunct(tokens[j], ')'))
            --depth;
        else if (depth == 0 && anyOf(tokens[j], {"GROUP", "HAVING", "CONNECT", "START", "UNION", "INTERSECT", "MINUS", "MODEL"})) {
            out.whyNot = grouped;
            return out;
        }
    }

    // The select list: "*", "x.*", or columns with their aliases.
    QStringList columns;
    bool star = false;
    int itemStart = 1;
    // Takes one item of the list and returns false unless it is a plain column or a star. An empty
    // item, as between two commas, fails at the k >= b test.
    const auto item = [&](int a, int b) -> bool { // [a, b)
        const int n = b - a;
        const auto ownQualifier = [&](const SqlToken &t) {
            const QString q = asStored(t);
            return q == (alias.isEmpty() ? table : alias);
        };
        if (n == 1 && isPunct(tokens[a], '*')) {
            star = true;
            return true;
        }
        if (n == 3 && isName(tokens[a]) && isPunct(tokens[a + 1], '.') && isPunct(tokens[a + 2], '*') && ownQualifier(tokens[a])) {
            star = true;
            return true;
        }
        int k = a;
        if (n >= 3 && isName(tokens[a]) && isPunct(tokens[a + 1], '.') && isName(tokens[a + 2])) {
            if (!ownQualifier(tokens[a]))
                return false;
            k = a + 2;
        }
        if (k >= b || !isName(tokens[k]) || is(tokens[k], "ROWID") || is(tokens[k], "ROWNUM") || is(tokens[k], "LEVEL"))
            return false;
        const QString column = asStored(tokens[k]);
        ++k;
        if (k < b && is(tokens[k], "AS"))
            ++k;
        if (k < b && isName(tokens[k]))
            ++k;
        // Anything left over means an expression: in "price * 2 total" k stops at "*", and in
        // "UPPER(name)" at the parenthesis.
        if (k != b)
            return false;
        columns << column;
        return true;
    };
    depth = 0;
    // Runs up to and including FROM, which closes the last item as a comma closes the others.
    // Commas within parentheses do not split: "NVL(a, 0), b" gives two items, and the first is
    // then refused.
    for (int j = 1; j <= from; ++j) {
        if (j < from && isPunct(tokens[j], '('))
            ++depth;
        else if (j < from && isPunct(tokens[j], ')'))
            --depth;
        if (j == from || (depth == 0 && isPunct(tokens[j], ','))) {
            if (!item(itemStart, j)) {
                out.whyNot = computed;
                return out;
            }
            itemStart = j + 1;
        }
    }
    // "*" beside other columns names them again: the result's names are not the table's.
    if (star && !columns.isEmpty()) {
        out.whyNot = computed;
        return out;
    }

    // The ROWID goes right before FROM, after whatever ends the list (a comment's line too);
    // Oracle takes "*" only alone, so it is named after the table to have a column beside it.
    const int listEnd = tokens[from].start;
    QString head = statement.left(listEnd);
    // from == 2 means the star is the whole list. "SELECT * FROM emp e" becomes "SELECT e.* ,
    // e.ROWID FROM emp e"; a list already written "e.*" needs no change.
    if (star && from == 2 && tokens[1].kind == SqlToken::Punct)
        head = statement.left(tokens[1].start) + qualifier + QStringLiteral(".*")
               + statement.mid(tokens[1].end, listEnd - tokens[1].end);
    out.text = head + QStringLiteral(", ") + qualifier + QStringLiteral(".ROWID ") + statement.mid(listEnd);
    out.schema = schema;
    out.table = table;
    if (!star)
        out.columns = columns;
    return out;
}

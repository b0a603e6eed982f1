#pragma once

#include "SqlLexer.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Reads a statement the way completion needs it: what name the caret is in, what
// stands before its dot, and which tables the statement names under which aliases.
// Comments and quoted texts are skipped by the dialect's own rules, so a name inside
// them is never taken for a table, and the caret inside them asks for nothing.
namespace SqlCompletion {

struct TableRef
{
    QString schema; // empty: the connection's current schema
    QString table;
    QString alias;  // empty when the statement gives none
};

struct Context
{
    // The caret is inside a comment or a quoted text: nothing is offered.
    bool quiet = false;
    // The part of the name typed before the caret, unquoted.
    QString prefix;
    // Where the name being typed begins (an opening quote included), as an offset into
    // the statement: completing replaces from here to the caret.
    int replaceFrom = 0;
    // The names before the dot that precedes the name, outermost first: {"a"} after
    // "a.", {"esquema", "t"} after "esquema.t.". Empty when there is no dot.
    QStringList qualifier;
    // The tables the statement names, in order.
    QVector<TableRef> tables;
};

Context analyze(const QString &statement, int caret, SqlLexer::Dialect dialect);

// The table a one-part qualifier stands for: an alias first, then a table the
// statement names, compared without case.
std::optional<TableRef> resolve(const Context &context, const QString &qualifier);

} // namespace SqlCompletion
